/*
 * These tests cover the export profile built from an ExportVariant, a function number, a requested
 * export file and a base folder. They check its fixed and derived fields, the product name and
 * version found in a CP932 registry file, and the section of the profile ini chosen by the
 * business prefix. The ini section is read when a Profile is constructed and written back when it
 * is destroyed, so tests scope each Profile in a block and inspect the file afterwards. Function
 * number 0 is a start by the user: the export path is restored from the ini and saved back. Other
 * numbers keep the caller's path and leave the saved one alone.
 */
#include "export/ComDataExport.h"

#include "SampleExport.h"
#include "XmlCheck.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"
#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zeruba::exporting;
using namespace zeruba::test;
using zeruba::platform::Registry;
using zeruba::platform::ScriptedInteraction;

namespace {

using Profile = SampleProfile;

// Messages for the user go to m_ui. TearDown clears the hook so later code never reaches the
// member after the fixture is gone.
class ExportProfile : public ::testing::Test {
protected:
    void SetUp() override {
        applyTestAppInfo("Vorne\\Zaimu");
        zeruba::platform::setInteraction(&m_ui);
    }
    void TearDown() override { zeruba::platform::setInteraction(nullptr); }

    // The registry file is CP932 on disk, as the installation writes it.
    void writeRegistry(const std::string& content) {
        writeFile(m_dir.file("registry.ini"), zeruba::text::toCp932(content));
    }
    std::string iniDir() const { return m_dir.path() + "/Vorne/Zaimu/ini"; }
    std::string iniFile() const { return iniDir() + "/Zeruba.ini"; }
    void writeIni(const std::string& bytes) {
        // A fresh TempDir has no ini folder, so it is created before the file is written.
        ASSERT_TRUE(zeruba::platform::makeDirs(iniDir()));
        writeFile(iniFile(), bytes);
    }
    // Each profile uses m_dir as its base folder, so the registry and ini files written by the
    // test are the ones it reads.
    Profile make(std::int32_t functionNo, std::string exportFile = {},
                 const ExportVariant& variant = kHojinZeiGenkaVariant) {
        return Profile(variant, functionNo, std::move(exportFile), m_dir.path());
    }

    TempDir m_dir;
    ScriptedInteraction m_ui;
};

// Construction creates the ini folder. Caption joins the target name and the product name from the
// registry. Function 0 gets FunctionId 1, while a caller's number is passed through (3 gives 3).
TEST_F(ExportProfile, FieldsOfTheDepreciationVariant) {
    writeRegistry("[SOFTWARE\\Vorne\\RoduZeduve15]\r\nProduct=PALVEX財務\r\nVersion=15.2.3\r\n");
    const Profile p = make(0, "/ignored.xml");
    EXPECT_EQ(p.ProfileDir, m_dir.path() + "/Vorne/Zaimu");
    EXPECT_EQ(p.ProfileIniDir, iniDir());
    EXPECT_TRUE(zeruba::platform::dirExists(iniDir()));
    EXPECT_EQ(p.Caption, "法人税のゼルバ（平成21年度版 以降） from PALVEX財務（減価償却）");
    EXPECT_EQ(p.TargetName, "法人税のゼルバ（減価償却）");
    EXPECT_EQ(p.BusinessPrefix, "HJ_G");
    EXPECT_EQ(p.FunctionNo, 0);
    EXPECT_EQ(p.FilePrefix, "HJ19");
    EXPECT_EQ(p.FileVersion, 1);
    EXPECT_EQ(p.FunctionId, 1);
    EXPECT_EQ(p.ConnectedProgramVer, "15.0.1");
    EXPECT_EQ(p.ProgramName, "PALVEX財務");
    EXPECT_EQ(p.ProgramVer, "15.2.3");
    EXPECT_EQ(p.MinProgramVer, "15.0.0");
    EXPECT_EQ(p.KomonsakiName, "");
    EXPECT_EQ(p.FiscalTerm, 0);
    EXPECT_EQ(p.JigyouNendoFrom, 0);
    EXPECT_EQ(p.JigyouNendoTo, 0);
    EXPECT_EQ(p.ClosingDay, 99);
    EXPECT_EQ(p.SelectKind, 1);
    EXPECT_EQ(p.DataVerMajor, "15");
    EXPECT_EQ(p.ExportFile, ""); // started by the user: the remembered path, none yet

    const Profile called = make(3, "/srv/in/a.xml");
    EXPECT_EQ(called.FunctionNo, 3);
    EXPECT_EQ(called.FunctionId, 3);
    EXPECT_EQ(called.ExportFile, "/srv/in/a.xml");
}

// With no registry file the name and version are empty, and the Caption keeps its "from " and the
// bracketed part with nothing between.
TEST_F(ExportProfile, WithoutARegistryEntryTheProductNameAndVersionAreEmpty) {
    const Profile p = make(0);
    EXPECT_EQ(p.ProgramName, "");
    EXPECT_EQ(p.ProgramVer, "");
    EXPECT_EQ(p.Caption, "法人税のゼルバ（平成21年度版 以降） from （減価償却）");
}

// SelectKind depends only on the business prefix: ST and ST_G give 2, SY gives 0, the others
// listed give 1. MinProgramVer joins major, minor and revision (7.1.2), and DataVerMajor is the
// major alone.
TEST_F(ExportProfile, VersionTextsAndDataSelectionKindFollowTheVariant) {
    struct Case {
        const char* prefix;
        int selectKind;
    };
    const Case cases[] = {{"HJ_G", 1}, {"HJ", 1}, {"RC_G", 1}, {"ST", 2}, {"ST_G", 2}, {"SY", 0}, {"UG", 1}};
    for (const Case& c : cases) {
        ExportVariant v = kHojinZeiGenkaVariant;
        v.businessPrefix = c.prefix;
        v.productMajor = 7;
        v.minProductMinor = 1;
        v.minProductRevision = 2;
        const Profile p = make(0, {}, v);
        EXPECT_EQ(p.SelectKind, c.selectKind) << c.prefix;
        EXPECT_EQ(p.MinProgramVer, "7.1.2");
        EXPECT_EQ(p.DataVerMajor, "7");
    }
}

// The accounting product's entry below the application's registry key: the last subkey
// whose name contains the product's key and the major version as two digits.
TEST_F(ExportProfile, RegistryLookup) {
    struct Case {
        const char* what;
        std::string registry;
        int major;
        const char* value;
        const char* expected;
    };
    // Matching ignores case and needs only containment, so "RoduZeduve15 Pro" matches. The major
    // is padded to two digits, so 5 looks for "05". The last matching subkey decides even when it
    // lacks the value.
    const Case cases[] = {
        {"the one listed later wins",
         "[SOFTWARE\\Vorne\\RODUZEDUVE15]\nProduct=First\n[SOFTWARE\\Vorne\\Tools]\nProduct=Tools\n"
         "[SOFTWARE\\Vorne\\RoduZeduve15 Pro]\nProduct=Second\n",
         15, "Product", "Second"},
        {"non-matching subkeys after the match are passed over",
         "[SOFTWARE\\Vorne\\roduzeduve15]\nVersion=15.0.2\n[SOFTWARE\\Vorne\\RODUZEDUVE14]\nVersion=14.9.9\n", 15,
         "Version", "15.0.2"},
        {"another major version does not match", "[SOFTWARE\\Vorne\\RODUZEDUVE14]\nProduct=Old\n", 15, "Product", ""},
        {"the major version has two digits", "[SOFTWARE\\Vorne\\RODUZEDUVE05]\nProduct=Five\n", 5, "Product", "Five"},
        {"a later match without the value gives empty, not an earlier value",
         "[SOFTWARE\\Vorne\\RODUZEDUVE15]\nProduct=First\n[SOFTWARE\\Vorne\\RODUZEDUVE15B]\nVersion=1\n", 15, "Product",
         ""},
        {"a subkey that exists only as the parent of another has no values",
         "[SOFTWARE\\Vorne\\RODUZEDUVE15\\Options]\nProduct=Deeper\n", 15, "Product", ""},
        {"the application key is missing", "[SOFTWARE\\Other\\RODUZEDUVE15]\nProduct=Elsewhere\n", 15, "Product", ""},
        {"no registry file", "", 15, "Product", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // An empty registry text writes no file at all, covering the absent-file case.
        if (!c.registry.empty()) {
            writeFile(dir.file("registry.ini"), c.registry);
        }
        const Registry registry(dir.path());
        EXPECT_EQ(AccountingProductValue(registry, "SOFTWARE\\Vorne", "RODUZEDUVE", c.major, c.value), c.expected)
            << c.what;
    }
}

// Prefixes match exactly and with case, so "hj_g" finds no section. An empty section means the
// profile neither reads nor writes the ini.
TEST(ExportProfileSections, EachBusinessPrefixHasItsSection) {
    const std::pair<const char*, const char*> cases[] = {
        {"HJ", "HOJINZEI"},
        {"HJ_G", "HOJINZEI_G"},
        {"SY", "SYOUHIZEI"},
        {"UG", "UTIWAKESYO"},
        {"UG_G", "GAIKYOUSYO"},
        {"ST", "SYOTOKUZEI"},
        {"ST_G", "SYOTOKUZEI_G"},
        {"RC", "RENKETUNOUZEI"},
        {"RC_G", "RENKETUNOUZEI_G"},
        {"GC", "GROUPTSUSAN"},
        {"GC_G", "GROUPTSUSAN_G"},
        {"hj_g", ""},
        {"XX", ""},
        {"", ""},
    };
    for (const auto& [prefix, section] : cases) {
        EXPECT_EQ(ProfileSection(prefix), section) << prefix;
    }
}

// "Zeruba.ini" as another product of the family leaves it: CP932, CR LF, a comment and
// another section that must survive.
const std::string kIniBefore = "[HOJINZEI]\r\nDATA=/other\r\n[HOJINZEI_G]\r\n; last run\r\nDATA=/data/001\r\n"
                               "KOMONSAKI=\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\x83\x5B\x83\x8B\x83\x6F\r\n"
                               "EXPORTFILE=/home/u/last.xml\r\n";

// The comment line, the other section and the key order survive. DATA is rewritten unchanged,
// KOMONSAKI is re-encoded to CP932, and EXPORTFILE takes the new path.
TEST_F(ExportProfile, StartedByTheUserTheFilePathIsRestoredAndRemembered) {
    writeIni(kIniBefore);
    {
        Profile p = make(0, "/from/caller.xml");
        EXPECT_EQ(p.LastData, "/data/001");
        EXPECT_EQ(p.KomonsakiName, "株式会社ゼルバ");
        EXPECT_EQ(p.ExportFile, "/home/u/last.xml");
        p.KomonsakiName = "新会社＆ゼルバ";
        p.ExportFile = "/home/u/new.xml";
    }
    EXPECT_EQ(readFile(iniFile()), "[HOJINZEI]\r\nDATA=/other\r\n[HOJINZEI_G]\r\n; last run\r\nDATA=/data/001\r\n"
                                   "KOMONSAKI=\x90\x56\x89\xEF\x8E\xD0\x81\x95\x83\x5B\x83\x8B\x83\x6F\r\n"
                                   "EXPORTFILE=/home/u/new.xml\r\n");
    EXPECT_TRUE(m_ui.recorded().empty());
}

// LastData is still saved for a caller's start, but EXPORTFILE keeps the path remembered from a
// user's start.
TEST_F(ExportProfile, StartedByACallerTheFilePathIsNeitherRestoredNorRemembered) {
    writeIni(kIniBefore);
    {
        Profile p = make(3, "/from/caller.xml");
        EXPECT_EQ(p.ExportFile, "/from/caller.xml");
        EXPECT_EQ(p.KomonsakiName, "株式会社ゼルバ");
        p.LastData = "/data/002";
        p.ExportFile = "/from/caller2.xml";
    }
    EXPECT_EQ(readFile(iniFile()), "[HOJINZEI]\r\nDATA=/other\r\n[HOJINZEI_G]\r\n; last run\r\nDATA=/data/002\r\n"
                                   "KOMONSAKI=\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\x83\x5B\x83\x8B\x83\x6F\r\n"
                                   "EXPORTFILE=/home/u/last.xml\r\n");
}

// Without a file the keys read empty, and destruction creates the section with DATA, KOMONSAKI and
// EXPORTFILE in that order. The second profile (function 5) leaves the same bytes.
TEST_F(ExportProfile, WithoutAProfileFileTheKeysReadEmptyAndAreCreated) {
    {
        const Profile p = make(0, "/x.xml");
        EXPECT_EQ(p.LastData, "");
        EXPECT_EQ(p.KomonsakiName, "");
        EXPECT_EQ(p.ExportFile, "");
    }
    EXPECT_EQ(readFile(iniFile()), "[HOJINZEI_G]\r\nDATA=\r\nKOMONSAKI=\r\nEXPORTFILE=\r\n");
    { const Profile p = make(5, "/x.xml"); }
    EXPECT_EQ(readFile(iniFile()), "[HOJINZEI_G]\r\nDATA=\r\nKOMONSAKI=\r\nEXPORTFILE=\r\n");
}

// With no section even function 0 keeps the requested path, and the file stays byte for byte as
// before.
TEST_F(ExportProfile, APrefixWithoutSectionReadsAndWritesNothing) {
    writeIni(kIniBefore);
    ExportVariant v = kHojinZeiGenkaVariant;
    v.businessPrefix = "ZZ";
    {
        const Profile p = make(0, "/given.xml", v);
        EXPECT_EQ(p.KomonsakiName, "");
        EXPECT_EQ(p.ExportFile, "/given.xml");
    }
    EXPECT_EQ(readFile(iniFile()), kIniBefore);
}

// A failed write of the profile file at the end loses nothing already on disk and is
// reported to the user instead of escaping the destructor.
TEST_F(ExportProfile, AProfileFileThatCannotBeWrittenIsReported) {
    writeIni(kIniBefore);
    {
        Profile p = make(0);
        p.KomonsakiName = "𠮷野家"; // a character code page 932 cannot hold
    }
    // The failed encoding aborts the whole write, so none of the old file is replaced. The single
    // Error message names the character as U+20BB7.
    EXPECT_EQ(readFile(iniFile()), kIniBefore);
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0].rfind("設定ファイル(Zeruba.ini)を保存できませんでした。\r", 0), 0u)
        << m_ui.messageTexts()[0];
    EXPECT_NE(m_ui.messageTexts()[0].find("U+20BB7"), std::string::npos) << m_ui.messageTexts()[0];
    EXPECT_EQ(m_ui.recorded()[0].message.kind, zeruba::platform::MsgKind::Error);

    // Clearing m_ui lets the second part count only its own message.
    m_ui.clear();
    {
        const Profile p = make(0);
        // Swapping the file for a folder between construction and destruction makes only the final
        // write fail.
        ASSERT_EQ(std::remove(iniFile().c_str()), 0);
        ASSERT_EQ(mkdir(iniFile().c_str(), 0755), 0); // a folder where the file should be
    }
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_NE(m_ui.messageTexts()[0].find("Zeruba.ini"), std::string::npos);
}

// A failure while reading, at construction, throws ProfileError instead of being reported like a
// failed write.
TEST_F(ExportProfile, AnUnreadableProfileFileStopsTheCreation) {
    ASSERT_TRUE(zeruba::platform::makeDirs(iniFile())); // a folder in place of the file
    EXPECT_THROW(make(0), zeruba::platform::ProfileError);
}

} // namespace
