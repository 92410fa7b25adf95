// The data information record against real data databases and real information files:
// the file's form and its round trip, bad files, the in-use and free marks of the
// database module, the shared-data copies (with copies that fail halfway), the list
// name written back, the version names and the two access checks.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DataPasswordV2.h"
#include "db/SysDefRec.h"
#include "db/TDataInfomation.h"
#include "fb/DbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "platform/ProfileFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

namespace zeruba::db::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::listDir;
using zeruba::test::readFile;
using zeruba::test::writeFile;

// Also put into SystemDef in SetUp, so every in-use or take-out mark the tests write carries this
// code and name.
constexpr int kOperatorCode = 100010001;
constexpr const char* kOperatorName = "経理　花子";

// A full record, every field away from its default.
TDataInfomationRec sampleRecord() {
    // Every field differs from its default, so a round trip that dropped or swapped any field
    // fails the comparison.
    TDataInfomationRec r;
    r.STATUS = 2;
    r.OPCODE = kOperatorCode;
    r.OPERATOR = kOperatorName;
    r.SHARE_STATUS = 2;
    r.SHARE_OPCODE = 100010002;
    r.SHARE_OPERATOR = "共有　太郎";
    r.UPDATE_LOCK = 1;
    r.READ_ONLY = 1;
    r.DATALISTNAME = "みなと精機（第３期）";
    r.CODE = "A001";
    r.DATAKBN = 1;
    r.CODEKBN = 3;
    r.SHOUGOU = "株式会社みなと精機";
    r.KANA = "ﾐﾅﾄｾｲｷ";
    r.NENDO = 3;
    r.KISHU = "2025/04/01";
    r.KIMATU = "2026/03/31";
    r.TANTO = 11;
    r.SITEN = 1;
    r.SITENCNT = 2;
    r.BUMON = 1;
    r.BUMONCNT = 4;
    r.SIWAKE = 1200;
    r.TOTALSIWAKE = 1234;
    r.VERSION1[0] = 15;
    r.VERSION1[1] = 2;
    r.VERSION1[2] = 1;
    r.VERSION2 = "23版";
    r.GASSANKBN = 1;
    r.USEMYNUMBER = 1;
    r.CLOUD_SHARE = 1;
    return r;
}

class DataInfo : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        config::SystemDef.OperatorCode = kOperatorCode;
        config::SystemDef.OperatorName = kOperatorName;
        config::SystemDef.JobLevel = 9;
        // The appdata folder holds no registry.ini yet, so version names fall back to the fixed
        // list or to "major.minor", as "15.2" below.
        m_info = std::make_unique<TDataInfomation>(*m_dm, m_temp.path() + "/appdata");
    }
    void TearDown() override {
        // m_info holds a reference to *m_dm, so it is destroyed before the base fixture's TearDown
        // runs.
        m_info.reset();
        DbFixture::TearDown();
    }
    // The company of the fixture's data database: version 15.2.1, two branches (and the
    // blank head-office row), three departments, journals 70 + 30 valid, 5 deleted.
    void fillCompany(const std::string& version = "15.2.1") {
        dat("INSERT INTO ACCDEF1(REC,ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,"
            "BUMON,DATALOCK) VALUES(1,:E,1,3,'C-77',:K,:S,12,9,'2025-04-01','2026-03-31',1,1,0)",
            {{"E", "湊（本決算）"}, {"K", "ﾐﾅﾄｾｲｷ"}, {"S", "株式会社みなと精機"}});
        // Splits at the first two dots. For "15.2.1", dot1 is 2 and dot2 is 4, giving 15, 2 and 1.
        // A version needs both dots.
        const auto dot1 = version.find('.');
        const auto dot2 = version.find('.', dot1 + 1);
        dat("INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1," + version.substr(0, dot1) + "," +
            version.substr(dot1 + 1, dot2 - dot1 - 1) + "," + version.substr(dot2 + 1) + ")");
        // The blank-code rows are left out of the record's branch and department counts.
        dat("INSERT INTO SISETUMST(SCODE,SNAME,SIWAKECOUNT) VALUES('',:N,0)", {{"N", "本社"}});
        dat("INSERT INTO SISETUMST(SCODE,SNAME,SIWAKECOUNT) VALUES('01',:N,70)", {{"N", "横浜"}});
        dat("INSERT INTO SISETUMST(SCODE,SNAME,SIWAKECOUNT) VALUES('02',:N,30)", {{"N", "川崎"}});
        for (const char* code : {"", "10", "20", "30"}) {
            dat(std::string("INSERT INTO BUMONMST(BCODE) VALUES('") + code + "')");
        }
        // These five deleted journals count toward TOTALSIWAKE only. SIWAKE sums the branches'
        // SIWAKECOUNT values.
        for (int i = 1; i <= 5; ++i) {
            dat("INSERT INTO SIWAKE(REC,DELFLG,TAISHAKU,SCODE) VALUES(" + std::to_string(i) + ",1,1,'01')");
        }
    }
    std::string infoFile(const std::string& folder) const { return folder + "/vnacc.ini"; }
    // Reads with ReadDataInfoFile directly, without m_info or the database, so the test sees
    // exactly what is on disk.
    TDataInfomationRec readFileRecord(const std::string& folder) const {
        TDataInfomationRec rec;
        ReadDataInfoFile(infoFile(folder), rec);
        return rec;
    }

    std::unique_ptr<TDataInfomation> m_info;
};

// ---------------------------------------------------------------------------------------
// The information file
// ---------------------------------------------------------------------------------------

TEST_F(DataInfo, TheFileHoldsBothSectionsInKeyOrderInCodePage932AndReadsBack) {
    const TDataInfomationRec rec = sampleRecord();
    m_info->WriteIniFile(m_dataFolder, "", rec);
    EXPECT_EQ(m_info->Info, rec) << "the record written becomes the working copy";
    // DATASTS comes before DATAINFO and keys keep a fixed order. Lines end in CRLF, VERSION1's
    // numbers are joined by dots, and the whole text is code page 932.
    const std::string expected = text::toCp932(
        "[DATASTS]\r\nSTATUS=2\r\nOPCODE=100010001\r\nOPERATOR=経理　花子\r\nSHARE_STATUS=2\r\n"
        "SHARE_OPCODE=100010002\r\nSHARE_OPERATOR=共有　太郎\r\nUPDATE_LOCK=1\r\nREAD_ONLY=1\r\n"
        "[DATAINFO]\r\nDATALISTNAME=みなと精機（第３期）\r\nCODE=A001\r\nDATAKBN=1\r\nCODEKBN=3\r\n"
        "SHOUGOU=株式会社みなと精機\r\nKANA=ﾐﾅﾄｾｲｷ\r\nNENDO=3\r\nKISHU=2025/04/01\r\nKIMATU=2026/03/31\r\n"
        "TANTO=11\r\nSITEN=1\r\nSITENCNT=2\r\nBUMON=1\r\nBUMONCNT=4\r\nSIWAKE=1200\r\nTOTALSIWAKE=1234\r\n"
        "VERSION1=15.2.1\r\nVERSION2=23版\r\nGASSANKBN=1\r\nUSEMYNUMBER=1\r\nCLOUD_SHARE=1\r\n");
    EXPECT_EQ(readFile(infoFile(m_dataFolder)), expected);
    EXPECT_EQ(readFileRecord(m_dataFolder), rec);

    // Without operators the operator keys are left out; rewriting one section keeps the other.
    TDataInfomationRec free = rec;
    // A free state has no operator: both states are 1 and both codes are 0.
    free.STATUS = 1;
    free.OPCODE = 0;
    free.SHARE_STATUS = 1;
    free.SHARE_OPCODE = 0;
    // Only DATASTS is rewritten. Operator keys whose code is 0 are dropped, the lock keys stay,
    // and DATAINFO is kept as written above.
    m_info->WriteIniFile(m_dataFolder, "DATASTS", free);
    const platform::ProfileFile file(infoFile(m_dataFolder));
    EXPECT_EQ(file.readSection("DATASTS"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"STATUS", "1"}, {"SHARE_STATUS", "1"}, {"UPDATE_LOCK", "1"}, {"READ_ONLY", "1"}}));
    EXPECT_EQ(file.readString("DATAINFO", "SHOUGOU"), "株式会社みなと精機");
    // The names were not written, so reading gives empty strings in their place.
    free.OPERATOR.clear();
    free.SHARE_OPERATOR.clear();
    EXPECT_EQ(readFileRecord(m_dataFolder), free);
}

// One malformed information file, and the check applied to the record read from it.
struct BadFileCase {
    const char* what;
    std::string content; // UTF-8, written in CP932 ("<none>": no file)
    void (*check)(const TDataInfomationRec& rec);
    bool raw = false;            // content written as it stands
    bool refusesRewrite = false; // no profile at all: a state change is refused and the file kept
};

TEST_F(DataInfo, BadInformationFilesReadAsDefaultsWhereTheyAreBadAndNothingElseIsLost) {
    // The default record, which a wholly unreadable file yields.
    const auto defaults = [](const TDataInfomationRec& r) { EXPECT_EQ(r, TDataInfomationRec{}); };
    const std::vector<BadFileCase> cases{
        {"missing", "<none>", defaults},
        {"empty", "", defaults},
        {"truncated inside a key", "[DATASTS]\r\nSTATUS=7\r\nOPCO",
         [](const TDataInfomationRec& r) {
             // STATUS before the cut is kept. The cut key is lost, so OPCODE and SHARE_STATUS keep
             // their defaults of 0 and 1.
             EXPECT_EQ(r.STATUS, 7);
             EXPECT_EQ(r.OPCODE, 0);
             EXPECT_EQ(r.SHARE_STATUS, 1);
         }},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\xff\xfe\x81",
                     13) +
             "\nSTATUS=5\n",
         defaults, true, true},
        {"duplicate sections and keys: the first key wins",
         "[DATAINFO]\r\nSHOUGOU=一番目\r\nSHOUGOU=二番目\r\n[DATASTS]\r\nSTATUS=2\r\n[DATAINFO]\r\nNENDO=4\r\n",
         [](const TDataInfomationRec& r) {
             // Within a section the first SHOUGOU counts, yet a second DATAINFO section still
             // supplies NENDO.
             EXPECT_EQ(r.SHOUGOU, "一番目");
             EXPECT_EQ(r.DATALISTNAME, "一番目") << "an empty list name shows the company name";
             EXPECT_EQ(r.NENDO, 4);
             EXPECT_EQ(r.STATUS, 2);
         }},
        {"VERSION1 of three pieces", "[DATAINFO]\r\nVERSION1=12.1.3\r\n",
         [](const TDataInfomationRec& r) {
             // The three pieces fill the three version numbers in order.
             EXPECT_EQ(r.VERSION1[0], 12);
             EXPECT_EQ(r.VERSION1[1], 1);
             EXPECT_EQ(r.VERSION1[2], 3);
         }},
        {"VERSION1 empty", "[DATAINFO]\r\nVERSION1=\r\n", defaults},
        {"VERSION1 of one piece", "[DATAINFO]\r\nVERSION1=12\r\n",
         [](const TDataInfomationRec& r) {
             // Missing pieces read as 0.
             EXPECT_EQ(r.VERSION1[0], 12);
             EXPECT_EQ(r.VERSION1[1], 0);
             EXPECT_EQ(r.VERSION1[2], 0);
         }},
        {"VERSION1 of five pieces", "[DATAINFO]\r\nVERSION1=15.2.1.9.9\r\n",
         [](const TDataInfomationRec& r) {
             // Pieces after the third are ignored.
             EXPECT_EQ(r.VERSION1[0], 15);
             EXPECT_EQ(r.VERSION1[1], 2);
             EXPECT_EQ(r.VERSION1[2], 1);
         }},
        {"VERSION1 with pieces that are no numbers", "[DATAINFO]\r\nVERSION1=x.7.99999999999\r\n",
         [](const TDataInfomationRec& r) {
             // A piece that is no number, or that overflows int like 99999999999, reads as 0 on
             // its own; the others keep their values.
             EXPECT_EQ(r.VERSION1[0], 0);
             EXPECT_EQ(r.VERSION1[1], 7);
             EXPECT_EQ(r.VERSION1[2], 0);
         }},
        {"numbers out of range or not numbers",
         "[DATASTS]\r\nSTATUS=256\r\nSHARE_STATUS=-1\r\nOPCODE=99999999999\r\nUPDATE_LOCK=1x\r\nREAD_ONLY= 1 \r\n"
         "[DATAINFO]\r\nNENDO=-3\r\nGASSANKBN=300\r\nCLOUD_SHARE=abc\r\nSIWAKE=2147483647\r\nTOTALSIWAKE=+5\r\n",
         [](const TDataInfomationRec& r) {
             // 256 is outside the field's range and reads as the default 1, not clamped to 255. -1
             // also gives the default. 99999999999 gives 0, as does "1x".
             EXPECT_EQ(r.STATUS, 1);
             EXPECT_EQ(r.SHARE_STATUS, 1);
             EXPECT_EQ(r.OPCODE, 0);
             EXPECT_EQ(r.UPDATE_LOCK, 0);
             // Blanks around a number are ignored, so " 1 " reads as 1.
             EXPECT_EQ(r.READ_ONLY, 1);
             // NENDO is signed and keeps -3, while GASSANKBN 300 is out of range and reads as 0.
             // "+5" reads as 5, and the largest int stands as it is.
             EXPECT_EQ(r.NENDO, -3);
             EXPECT_EQ(r.GASSANKBN, 0);
             EXPECT_EQ(r.CLOUD_SHARE, 0);
             EXPECT_EQ(r.SIWAKE, 2147483647);
             EXPECT_EQ(r.TOTALSIWAKE, 5);
         }},
    };
    const std::string folder = m_temp.path() + "/files";
    fs::create_directories(folder);
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file.
        fs::remove(infoFile(folder));
        const bool hasFile = c.content != "<none>";
        if (hasFile) {
            // Readable cases are encoded in code page 932, as the module writes them. The raw case
            // goes to disk byte for byte.
            writeFile(infoFile(folder), c.raw ? c.content : text::toCp932(c.content));
        }
        const std::string before = hasFile ? readFile(infoFile(folder)) : "";
        // Starting from a full record shows that ReadIniFile replaces every field. Its result
        // tells only whether a file exists, not whether it parsed.
        TDataInfomationRec rec = sampleRecord();
        // Stand-alone: no database and no file is "nothing there".
        EXPECT_EQ(m_info->ReadIniFile("", folder, rec), hasFile);
        c.check(rec);
        // Reading never rewrites the file, not even a bad one.
        EXPECT_EQ(hasFile ? readFile(infoFile(folder)) : "", before) << "reading changes nothing";

        if (c.refusesRewrite) {
            // For bytes that are no profile, a state change throws ProfileError rather than
            // replacing the file.
            EXPECT_THROW(m_info->SetDataStatus(folder, 2), platform::ProfileError);
            EXPECT_EQ(readFile(infoFile(folder)), before) << "a refused state change leaves the file";
            continue;
        }
        // A rewrite of the state keeps whatever else the file holds, and reads back.
        if (hasFile) {
            // A foreign section is appended, so the checks below show that a state rewrite keeps
            // sections it does not know.
            writeFile(infoFile(folder), readFile(infoFile(folder)) + text::toCp932("\r\n[他]\r\n残す=値\r\n"));
            m_info->SetDataStatus(folder, 2);
            const TDataInfomationRec after = readFileRecord(folder);
            EXPECT_EQ(after.STATUS, 2);
            // The in-use mark takes the operator code set in SetUp.
            EXPECT_EQ(after.OPCODE, kOperatorCode);
            EXPECT_EQ(platform::ProfileFile(infoFile(folder)).readString("他", "残す"), "値");
        }
    }
}

TEST_F(DataInfo, AnInformationFileThatCannotBeWrittenIsRaisedWithItsPath) {
    const std::string folder = m_temp.path() + "/blocked";
    // A folder stands where vnacc.ini belongs, so reading finds no file and writing must fail.
    fs::create_directories(infoFile(folder)); // a folder where the file belongs
    TDataInfomationRec rec;
    EXPECT_FALSE(m_info->ReadIniFile("", folder, rec)) << "no information file there";
    try {
        m_info->SetDataStatus(folder, 2);
        FAIL() << "expected a profile error";
    } catch (const platform::ProfileError& e) {
        // The exception text names the information file's full path.
        EXPECT_NE(std::string(e.what()).find(infoFile(folder)), std::string::npos) << e.what();
    }
    EXPECT_THROW(m_info->WriteIniFile(folder, "", sampleRecord()), platform::ProfileError);
    // The failed write leaves the folder in place.
    EXPECT_TRUE(fs::is_directory(infoFile(folder)));
}

// An information file is written only as a regular file of its own data folder: a
// symbolic link in its place is refused, also by the in-use mark, and what the link
// leads to stays as it was (the values come from the data database, which its users
// can fill); a hard link is replaced by a file of the folder's own.
TEST_F(DataInfo, AnInformationFileIsNeverWrittenThroughALink) {
    fillCompany();
    const std::string elsewhere = m_temp.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string target = elsewhere + "/profile.sh";
    // Content that looks like a script with a state section, so both a write through the link and
    // a read from it would show.
    const std::string kept = "#!/bin/sh\n[DATASTS]\nSTATUS=1\n";
    enum class Link { Symbolic, Dangling, Hard };
    for (const Link link : {Link::Symbolic, Link::Dangling, Link::Hard}) {
        SCOPED_TRACE(static_cast<int>(link));
        fs::remove(infoFile(m_dataFolder));
        fs::remove(target);
        m_ui.clear();
        if (link != Link::Dangling) {
            writeFile(target, kept);
        }
        if (link == Link::Hard) {
            // The information file becomes a second name of the outside file.
            fs::create_hard_link(target, infoFile(m_dataFolder));
            // Marking the data in use writes STATUS 2. The folder then has a regular file of its
            // own, with a link count of 1, and the outside file keeps its bytes.
            ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, true));
            EXPECT_EQ(readFileRecord(m_dataFolder).STATUS, 2);
            m_dm->AccDatDisconnect(m_dataFolder, true, false);
            EXPECT_EQ(readFileRecord(m_dataFolder).SHOUGOU, "株式会社みなと精機");
            EXPECT_EQ(fs::hard_link_count(infoFile(m_dataFolder)), 1u);
            EXPECT_EQ(messages(), std::vector<std::string>{});
        } else {
            fs::create_symlink(target, infoFile(m_dataFolder));
            // Each of the three writers refuses the symbolic link with ProfileError, whether or
            // not its target exists.
            EXPECT_THROW(m_info->SetDataStatus(m_dataFolder, 2), platform::ProfileError);
            EXPECT_THROW(m_info->WriteIniFile(m_dataFolder, "", sampleRecord()), platform::ProfileError);
            EXPECT_THROW(m_info->WriteIniValue(m_dataFolder, "DATAINFO", false, "x", "SHOUGOU"),
                         platform::ProfileError);
            // Attaching with the in-use mark fails with one message about the information file
            // that names the symbolic link.
            EXPECT_FALSE(m_dm->fnAccDatConnected("", m_dataFolder, true));
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_TRUE(messages()[0].starts_with("データの情報ファイル（vnacc.ini）を読み書きできないため"))
                << messages()[0];
            EXPECT_NE(messages()[0].find("シンボリックリンク"), std::string::npos) << messages()[0];
            // Releases what the failed attach left, without a free mark.
            m_dm->AccDatDisconnect(m_dataFolder, false, false);
            EXPECT_TRUE(fs::is_symlink(infoFile(m_dataFolder)));
            // Reading through the link gives defaults, although the linked file holds a state
            // section.
            EXPECT_EQ(readFileRecord(m_dataFolder), TDataInfomationRec{}) << "a link describes nothing";
        }
        if (link == Link::Dangling) {
            EXPECT_FALSE(fs::exists(target)) << "nothing is created where the link leads";
        } else {
            EXPECT_EQ(readFile(target), kept);
        }
    }
}

// What stands in the place of the information file and is no profile file stops the
// in-use mark with a message about that file, not about the database.
TEST_F(DataInfo, AnInformationFileThatIsNoProfileStopsTheMarkWithItsOwnMessage) {
    fillCompany();
    // Each kind of non-profile content from the test support is put in place of vnacc.ini in turn.
    for (const zeruba::test::ProfileImpostor kind : zeruba::test::allProfileImpostors()) {
        SCOPED_TRACE(zeruba::test::impostorName(kind));
        m_ui.clear();
        zeruba::test::putProfileImpostor(infoFile(m_dataFolder), kind);
        EXPECT_FALSE(m_dm->fnAccDatConnected("", m_dataFolder, true));
        ASSERT_EQ(messages().size(), 1u);
        const std::string text = messages()[0];
        EXPECT_TRUE(text.starts_with("データの情報ファイル（vnacc.ini）を読み書きできないため")) << text;
        // The message carries the kind's own text and the file's path, not the wording used for a
        // database file.
        EXPECT_NE(text.find(zeruba::test::impostorMessage(kind)), std::string::npos) << text;
        EXPECT_NE(text.find(infoFile(m_dataFolder)), std::string::npos) << text;
        EXPECT_EQ(text.find("DBファイル"), std::string::npos) << text;
        m_dm->AccDatDisconnect(m_dataFolder, false, false);
        // remove_all clears the impostor in whatever form it took, so the next kind starts with
        // nothing in place.
        fs::remove_all(infoFile(m_dataFolder));
    }
}

TEST_F(DataInfo, StateKeysFollowTheStateAndOnlyStandAloneFoldersAreWritten) {
    // Starts from a default record, so only keys written by the calls below are present.
    m_info->WriteIniFile(m_dataFolder, "", TDataInfomationRec{});
    // A state other than 1 writes the operator code and name from SystemDef. The share state does
    // the same with its SHARE_ keys.
    m_info->SetDataStatus(m_dataFolder, 7);
    m_info->SetShareStatus(m_dataFolder, 2);
    platform::ProfileFile file(infoFile(m_dataFolder));
    EXPECT_EQ(file.readString("DATASTS", "STATUS"), "7");
    EXPECT_EQ(file.readString("DATASTS", "OPCODE"), std::to_string(kOperatorCode));
    EXPECT_EQ(file.readString("DATASTS", "OPERATOR"), kOperatorName);
    EXPECT_EQ(file.readString("DATASTS", "SHARE_OPERATOR"), kOperatorName);
    // State 1 removes OPCODE and OPERATOR but leaves the share keys alone: each mark touches only
    // its own keys.
    m_info->SetDataStatus(m_dataFolder, 1);
    file.reload();
    EXPECT_EQ(file.readString("DATASTS", "STATUS"), "1");
    EXPECT_FALSE(file.hasKey("DATASTS", "OPCODE"));
    EXPECT_FALSE(file.hasKey("DATASTS", "OPERATOR"));
    EXPECT_TRUE(file.hasKey("DATASTS", "SHARE_OPCODE"));

    // ChangeShareStatus gives false when the share state already is the one asked for, and true
    // after changing it. Going back to 1 drops SHARE_OPCODE.
    EXPECT_FALSE(m_info->ChangeShareStatus(m_dataFolder, 2)) << "already taken out";
    EXPECT_TRUE(m_info->ChangeShareStatus(m_dataFolder, 1));
    file.reload();
    EXPECT_EQ(file.readString("DATASTS", "SHARE_STATUS"), "1");
    EXPECT_FALSE(file.hasKey("DATASTS", "SHARE_OPCODE"));

    // The arguments run folder, section, flag, value, key, with the value before the key.
    m_info->WriteIniValue(m_dataFolder, "DATAINFO", false, "新名称", "DATALISTNAME");
    EXPECT_EQ(readFileRecord(m_dataFolder).DATALISTNAME, "新名称");
    // With the flag set the key is removed, whatever the value.
    m_info->WriteIniValue(m_dataFolder, "DATAINFO", true, "", "DATALISTNAME");
    file.reload();
    EXPECT_FALSE(file.hasKey("DATAINFO", "DATALISTNAME"));

    // Client/server places keep no information file; an empty folder names none.
    const std::string before = readFile(infoFile(m_dataFolder));
    // PlaceMode 1 and 2 make every writer leave the file alone, so it stays byte for byte as
    // before.
    for (const std::uint8_t mode : {1, 2}) {
        m_info->PlaceMode = mode;
        m_info->SetDataStatus(m_dataFolder, 2);
        m_info->WriteIniFile(m_dataFolder, "", sampleRecord());
        m_info->WriteIniValue(m_dataFolder, "DATASTS", false, "9", "STATUS");
    }
    EXPECT_EQ(readFile(infoFile(m_dataFolder)), before);
    m_info->PlaceMode = 0;
    // An empty folder is accepted and nothing is written.
    EXPECT_NO_THROW(m_info->SetDataStatus("", 2));
}

// ---------------------------------------------------------------------------------------
// The record from the data database, and the marks of the database module
// ---------------------------------------------------------------------------------------

TEST_F(DataInfo, TheRecordComesFromTheDataDatabase) {
    fillCompany();
    // DATALOCK, READ_ONLY and CLOUD_LINE feed UPDATE_LOCK, READ_ONLY and CLOUD_SHARE; a CLOUD_LINE
    // of 2 gives CLOUD_SHARE 1.
    dat("UPDATE ACCDEF1 SET CLOUD_LINE=2,READ_ONLY=1,DATALOCK=1 WHERE REC=1");
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, false));
    TDataInfomationRec rec;
    // With the data already attached, the record is read through that attachment.
    ASSERT_TRUE(m_info->GetDataInfoRec(rec));
    EXPECT_EQ(rec.DATALISTNAME, "湊（本決算）");
    EXPECT_EQ(rec.CODE, "C-77");
    EXPECT_EQ(rec.DATAKBN, 1);
    EXPECT_EQ(rec.CODEKBN, 3);
    EXPECT_EQ(rec.SHOUGOU, "株式会社みなと精機");
    EXPECT_EQ(rec.KANA, "ﾐﾅﾄｾｲｷ");
    EXPECT_EQ(rec.NENDO, 9);
    // Dates stored as 2025-04-01 come out with slashes.
    EXPECT_EQ(rec.KISHU, "2025/04/01");
    EXPECT_EQ(rec.KIMATU, "2026/03/31");
    EXPECT_EQ(rec.TANTO, 12);
    EXPECT_EQ(rec.SITENCNT, 2) << "the blank head-office row does not count";
    // Four department rows with the blank one left out give 3.
    EXPECT_EQ(rec.BUMONCNT, 3);
    EXPECT_EQ(rec.SIWAKE, 100) << "70 + 30";
    EXPECT_EQ(rec.TOTALSIWAKE, 105) << "100 valid + 5 deleted";
    EXPECT_EQ(rec.VERSION1[0], 15);
    EXPECT_EQ(rec.VERSION1[2], 1);
    EXPECT_EQ(rec.VERSION2, "15.2") << "no product of that version in the registry";
    EXPECT_EQ(rec.UPDATE_LOCK, 1);
    EXPECT_EQ(rec.READ_ONLY, 1);
    EXPECT_EQ(rec.CLOUD_SHARE, 1);
    // The state built from the data itself is 1, free.
    EXPECT_EQ(rec.STATUS, 1);
    // The module's attachment stays, but the read's transaction is ended.
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    m_dm->AccDatDisconnect("", false, false);

    // GetDataInfoRecOf attaches and releases by itself; a folder without data gives false.
    TDataInfomationRec of;
    // Attaches the folder's data itself, fills the same record as above and detaches again.
    ASSERT_TRUE(m_info->GetDataInfoRecOf(m_dataFolder, of));
    EXPECT_EQ(of, rec);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    // The temp folder has no data file, so the call gives false without a message.
    EXPECT_FALSE(m_info->GetDataInfoRecOf(m_temp.path(), of));
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DataInfo, AColumnMissingInAnOlderDataDatabaseIsPassedOnAndTheDataIsNotMarked) {
    const std::string folder = m_temp.path() + "/data/0002";
    // This layout lacks the READ_ONLY and CLOUD_LINE columns that the record's query reads.
    createDataDb(folder, false); // without READ_ONLY and CLOUD_LINE
    execSql(*attach(folder + "/vnacc.fdb"), "INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1,12,0,0)");
    ASSERT_TRUE(m_dm->fnAccDatConnected("", folder, false));
    TDataInfomationRec rec;
    try {
        // The database error leaves GetDataInfoRec as it stands, with its dynamic SQL status, and
        // the transaction is ended.
        m_info->GetDataInfoRec(rec);
        FAIL() << "expected the dynamic SQL error";
    } catch (const fb::DbError& e) {
        EXPECT_EQ(e.statusCode(), fb::status::kDsqlError);
    }
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    EXPECT_EQ(messages(), std::vector<std::string>{}) << "passed on unreported";

    // Attaching with the in-use mark fails on the same query and reports a connection failure
    // instead.
    EXPECT_FALSE(m_dm->fnAccDatConnected("", folder, true));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("ユーザーデータベースの接続処理に失敗しました。"));
    // No information file is written from a record that could not be read in full.
    EXPECT_FALSE(fs::exists(infoFile(folder))) << "no half-read description is written";
    m_dm->AccDatDisconnect(folder, false, false);
}

TEST_F(DataInfo, OtherFailuresAreReportedAndDetachWhatTheOperationAttached) {
    fillCompany();
    // The data database is not attached: the operation attaches DataPath itself.
    config::SystemDef.DataPath = m_temp.path() + "/nowhere";
    TDataInfomationRec rec = sampleRecord();
    // On failure the call returns false and resets the record to defaults.
    EXPECT_FALSE(m_info->GetDataInfoRec(rec));
    EXPECT_EQ(rec, TDataInfomationRec{});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("基本情報の取得に失敗しました。\r(iniファイル)"));
    // The attachment the operation made is released even on failure.
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    config::SystemDef.DataPath = m_dataFolder;
    // With DataPath back at the data, the same call attaches it and succeeds.
    EXPECT_TRUE(m_info->GetDataInfoRec(rec));
    EXPECT_EQ(rec.SHOUGOU, "株式会社みなと精機");
}

TEST_F(DataInfo, AttachingAndReleasingMarksTheDataInUseAndFree) {
    fillCompany();
    // A data list row for the folder, which the release below fills from the description.
    sys("INSERT INTO DATALIST(REC,GROUPID,ENTTEXT,PASNAME) VALUES(1,10000,:E,:P)", {{"E", "湊"}, {"P", m_dataFolder}});
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    // Attaching with the in-use mark writes STATUS 2, this operator and the full description from
    // the data.
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, true));
    TDataInfomationRec inUse = readFileRecord(m_dataFolder);
    EXPECT_EQ(inUse.STATUS, 2);
    EXPECT_EQ(inUse.OPCODE, kOperatorCode);
    EXPECT_EQ(inUse.OPERATOR, kOperatorName);
    EXPECT_EQ(inUse.SHOUGOU, "株式会社みなと精機");
    EXPECT_EQ(inUse.SIWAKE, 100);

    // Another program's view of the folder: in use.
    TDataInfomation other(*m_dm);
    TDataInfomationRec seen;
    ASSERT_TRUE(other.ReadIniFile("", m_dataFolder, seen));
    EXPECT_EQ(seen.STATUS, 2);

    // The year changes while the data is attached.
    dat("UPDATE ACCDEF1 SET NENDO=10 WHERE REC=1");
    // Releasing with both flags writes the free mark with a freshly read description and updates
    // the data list row.
    m_dm->AccDatDisconnect(m_dataFolder, true, true);
    const TDataInfomationRec free = readFileRecord(m_dataFolder);
    EXPECT_EQ(free.STATUS, 1);
    EXPECT_EQ(free.OPCODE, 0);
    EXPECT_EQ(free.NENDO, 10);
    EXPECT_FALSE(platform::ProfileFile(infoFile(m_dataFolder)).hasKey("DATASTS", "OPCODE"));
    // The data list row now describes the data; its name is left as the list has it.
    EXPECT_EQ(sysValue("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "株式会社みなと精機");
    EXPECT_EQ(sysValue("SELECT NENDO FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(sysValue("SELECT DATACODE FROM DATALIST WHERE REC=1"), "C-77");
    // The row's fields follow the description, with VER_TEXT holding the version name, here
    // "15.2". ENTTEXT, the list name, stays as the list has it.
    EXPECT_EQ(sysValue("SELECT CAST(KISHU AS DATE) FROM DATALIST WHERE REC=1"), "2025/04/01");
    EXPECT_EQ(sysValue("SELECT VER_MAJOR||'.'||VER_MINOR1||'.'||VER_MINOR2||' '||VER_TEXT FROM DATALIST WHERE REC=1"),
              "15.2.1 15.2");
    EXPECT_EQ(sysValue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "湊");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DataInfo, AFreeMarkWhoseDescriptionCannotBeReadStillClearsTheInUseState) {
    fillCompany();
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, true));
    ASSERT_EQ(readFileRecord(m_dataFolder).STATUS, 2);
    // Another attachment holds an uncommitted settings key that the description's read
    // must create: the read fails on the lock (no wait) while the data is open.
    dat("DELETE FROM ACCREG");
    const std::unique_ptr<fb::Database> other = attach(dataDbFile());
    fb::Transaction holding(*other);
    holding.start();
    fb::Statement insert(*other, holding);
    insert.add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:G,:K,'整数','1')");
    insert.setString("G", "基本設定");
    insert.setString("K", "合算データ区分");
    // The insert stays uncommitted, holding its lock until the rollback at the end.
    insert.execute();
    // The description read fails on the held lock without waiting, yet STATUS still goes to 1 and
    // OPCODE to 0.
    m_dm->AccDatDisconnect(m_dataFolder, true, false);
    const TDataInfomationRec after = readFileRecord(m_dataFolder);
    EXPECT_EQ(after.STATUS, 1);
    EXPECT_EQ(after.OPCODE, 0);
    EXPECT_EQ(after.SHOUGOU, "株式会社みなと精機") << "the description stays as it was";
    ASSERT_FALSE(messages().empty());
    EXPECT_TRUE(messages()[0].starts_with("基本情報の取得に失敗しました。")) << messages()[0];
    // Ends the other transaction before the fixture tears down.
    holding.rollback();
}

// The in-use mark that a holder left when it ended without releasing the data is set
// free for that operator once no engine has the data file open; another operator's mark,
// and a mark whose data is still open, stay.
TEST_F(DataInfo, AStaleInUseMarkIsFreedOnlyWhenNobodyHoldsTheData) {
    fillCompany();
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, true));
    const std::int32_t holder = readFileRecord(m_dataFolder).OPCODE;
    ASSERT_EQ(readFileRecord(m_dataFolder).STATUS, 2);
    TDataInfomation info(*m_dm);
    // The data is still attached in this process, so even the holder's own mark is kept.
    EXPECT_EQ(info.FreeStaleInUseMark(m_dataFolder, holder), TStaleMark::HeldElsewhere) << "the data is open here";
    // Released without the free mark, as by a process that died; the test's own helper
    // attachments go too.
    m_dm->AccDatDisconnect(m_dataFolder, false, false);
    // Closes the test's own attachments, so no engine has the data file open any more.
    releaseHelpers();
    ASSERT_EQ(readFileRecord(m_dataFolder).STATUS, 2);
    // A different operator code does not free the mark, even with nobody holding the data.
    EXPECT_EQ(info.FreeStaleInUseMark(m_dataFolder, holder + 1), TStaleMark::HeldElsewhere) << "another operator";
    EXPECT_EQ(readFileRecord(m_dataFolder).STATUS, 2);
    // The holder's mark is freed: state 1 and no operator, with the description untouched.
    EXPECT_EQ(info.FreeStaleInUseMark(m_dataFolder, holder), TStaleMark::Freed);
    const TDataInfomationRec after = readFileRecord(m_dataFolder);
    EXPECT_EQ(after.STATUS, 1);
    EXPECT_EQ(after.OPCODE, 0);
    EXPECT_EQ(after.OPERATOR, "");
    EXPECT_EQ(after.SHOUGOU, "株式会社みなと精機");
    // No in-use mark is left, so the call reports None.
    EXPECT_EQ(info.FreeStaleInUseMark(m_dataFolder, holder), TStaleMark::None);
}

TEST_F(DataInfo, AFolderWithDataButNoInformationFileGetsOneOnItsFirstRead) {
    fillCompany();
    ASSERT_FALSE(fs::exists(infoFile(m_dataFolder)));
    TDataInfomationRec rec;
    // With no information file, the first read attaches the data, builds the description, writes
    // the file and detaches again.
    ASSERT_TRUE(m_info->ReadIniFile("", m_dataFolder, rec));
    EXPECT_EQ(rec.STATUS, 1);
    EXPECT_EQ(rec.SHOUGOU, "株式会社みなと精機");
    EXPECT_EQ(rec.DATALISTNAME, "湊（本決算）");
    EXPECT_TRUE(fs::exists(infoFile(m_dataFolder)));
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());

    // A data file that cannot be attached: state 0, nothing written.
    const std::string broken = m_temp.path() + "/data/0003";
    fs::create_directories(broken);
    // A data file that is no database.
    writeFile(broken + "/vnacc.fdb", "not a database");
    // The read still returns true, since a data file is present. It gives state 0 and writes no
    // information file.
    ASSERT_TRUE(m_info->ReadIniFile("", broken, rec));
    EXPECT_EQ(rec.STATUS, 0);
    EXPECT_FALSE(fs::exists(infoFile(broken)));
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
}

TEST_F(DataInfo, RefreshRewritesTheDescriptionFromTheData) {
    fillCompany();
    m_info->WriteIniFile(m_dataFolder, "", sampleRecord());
    // Only DATAINFO is rewritten from the data, so the sample's STATUS 2 remains.
    m_info->RefreshIniFile(m_dataFolder, "DATAINFO");
    TDataInfomationRec rec = readFileRecord(m_dataFolder);
    EXPECT_EQ(rec.SHOUGOU, "株式会社みなと精機");
    EXPECT_EQ(rec.STATUS, 2) << "the state section is not touched";
    // An empty section rewrites both, and the state becomes the data's own, 1.
    m_info->RefreshIniFile(m_dataFolder, "");
    rec = readFileRecord(m_dataFolder);
    EXPECT_EQ(rec.STATUS, 1);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
}

// ---------------------------------------------------------------------------------------
// Client/server: the lock of the data list and the data database
// ---------------------------------------------------------------------------------------

TEST_F(DataInfo, ClientServerReadsTheLockHolderFromTheDataList) {
    fillCompany();
    // Client/server mode on the loopback host.
    config::SystemMode = 1;
    config::SystemDef.HostName = "127.0.0.1"; // the local attachment of the embedded engine
    m_info->PlaceMode = 1;
    // Operator 5 of group 10000 holds the lock that DATALOCK 5 names in the row below.
    sys("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME) VALUES(10000,5,:N)", {{"N", "山田　一郎"}});
    sys("INSERT INTO DATALIST(REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,DATALOCK,NENDO,KISHU,VER_MAJOR,VER_TEXT) "
        "VALUES(1,10000,:E,:S,:P,5,8,'2024-04-01',15,:V)",
        {{"E", "湊"}, {"S", "みなと"}, {"P", m_dataFolder + "/"}, {"V", "23版"}});
    // The folder in the list is "/data/0001/" against "/data/0001": another row.
    TDataInfomationRec rec;
    sys("UPDATE DATALIST SET PASNAME=:P WHERE REC=1", {{"P", m_dataFolder}});
    // A locked row gives false and state 3, with the holder taken from the list. OPCODE puts the
    // group above the code: 10000 × 10000 + 5 = 100000005.
    EXPECT_FALSE(m_info->ReadIniFile("", m_dataFolder, rec));
    EXPECT_EQ(rec.STATUS, 3);
    EXPECT_EQ(rec.OPCODE, 5 + 10000 * 10000);
    EXPECT_EQ(rec.OPERATOR, "山田　一郎");
    EXPECT_EQ(rec.SHOUGOU, "みなと");
    EXPECT_EQ(rec.KISHU, "2024/04/01");
    EXPECT_EQ(rec.VERSION2, "23版");
    // The system database the read attached is released again.
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached()) << "released: the operation attached it";

    sys("UPDATE DATALIST SET DATALOCK=0 WHERE REC=1");
    // Unlocked, the read returns true and takes the description from the data database, writing no
    // information file.
    ASSERT_TRUE(m_info->ReadIniFile("", m_dataFolder, rec));
    EXPECT_EQ(rec.STATUS, 1);
    EXPECT_EQ(rec.SHOUGOU, "株式会社みなと精機");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_FALSE(fs::exists(infoFile(m_dataFolder))) << "no information file in client/server mode";

    // A folder without data still returns true, with state 0.
    ASSERT_TRUE(m_info->ReadIniFile("", m_temp.path() + "/data/0009", rec));
    EXPECT_EQ(rec.STATUS, 0) << "data that cannot be attached";
}

// ---------------------------------------------------------------------------------------
// Shared data
// ---------------------------------------------------------------------------------------

// Runs a copy in a forked child whose files may grow to 64 KiB only: the small files of
// the data set are copied, the database is not. The child's exit code: 0 when the copy
// gave 0 (failed), 1 when it gave anything else, 2 when the limit could not be set.
int copyWithFileSizeLimit(const std::function<int()>& copy) {
    return zeruba::test::runInChild([&] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // child, so the copy's own failure path runs.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 × 1024 = 65536 bytes, as both the soft and the hard limit.
        rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        return copy() == 0 ? 0 : 1;
    });
}

class SharedData : public DataInfo {
protected:
    void SetUp() override {
        DataInfo::SetUp();
        // The test's helper attachments are closed before the data file is copied into the shared
        // folder.
        releaseHelpers();
        m_shared = m_temp.path() + "/share/0001";
        m_local = m_temp.path() + "/local/0001";
        fs::create_directories(m_shared);
        fs::copy_file(dataDbFile(), m_shared + "/vnacc.fdb");
        // vnacc.aux belongs to the data set and is copied; other.txt lies outside it and is never
        // touched.
        writeFile(m_shared + "/vnacc.aux", "auxiliary file of the data set");
        writeFile(m_shared + "/other.txt", "not part of the data set");
        TDataInfomationRec rec = sampleRecord();
        rec.STATUS = 1;
        rec.OPCODE = 0;
        rec.SHARE_STATUS = 1;
        rec.SHARE_OPCODE = 0;
        // The shared copy starts free on both marks.
        m_info->WriteIniFile(m_shared, "", rec);
        // The shared database's bytes, kept so later tests can show a failed copy left them
        // unchanged.
        m_sharedDatabase = readFile(m_shared + "/vnacc.fdb");
    }
    std::string m_shared;
    std::string m_local;
    std::string m_sharedDatabase;
};

TEST_F(SharedData, TakeOutCopiesTheDataSetAndMarksBothCopies) {
    // The take-out returns 1 and copies only the vnacc.* files. The local information file gets
    // the share mark and the description.
    ASSERT_EQ(m_info->TakeFromShare(m_shared, m_local, false), 1);
    EXPECT_EQ(listDir(m_local), (std::vector<std::string>{"vnacc.aux", "vnacc.fdb", "vnacc.ini"}));
    EXPECT_EQ(readFile(m_local + "/vnacc.fdb"), m_sharedDatabase);
    const TDataInfomationRec local = readFileRecord(m_local);
    EXPECT_EQ(local.STATUS, 1);
    EXPECT_EQ(local.SHARE_STATUS, 2);
    EXPECT_EQ(local.SHARE_OPCODE, kOperatorCode);
    EXPECT_EQ(local.SHOUGOU, "株式会社みなと精機");
    // The shared information file is also marked taken out by this operator.
    const TDataInfomationRec shared = readFileRecord(m_shared);
    EXPECT_EQ(shared.STATUS, 1);
    EXPECT_EQ(shared.SHARE_STATUS, 2);
    EXPECT_EQ(shared.SHARE_OPERATOR, kOperatorName);

    // Taken out already: a fresh copy to look at, and the refusal.
    fs::remove_all(m_temp.path() + "/local2");
    // With the data already taken out, the call gives -1 yet still copies the files into the new
    // folder so they can be looked at.
    EXPECT_EQ(m_info->TakeFromShare(m_shared, m_temp.path() + "/local2", true), -1);
    EXPECT_TRUE(fs::exists(m_temp.path() + "/local2/vnacc.fdb"));

    // Stored back: the local changes reach the shared folder, both are free again.
    writeFile(m_local + "/vnacc.aux", "changed locally");
    // Storing back copies the local files over the shared ones and frees both share marks.
    ASSERT_EQ(m_info->StoreToShare(m_shared, m_local, false), 1);
    EXPECT_EQ(readFile(m_shared + "/vnacc.aux"), "changed locally");
    EXPECT_EQ(readFileRecord(m_shared).SHARE_STATUS, 1);
    EXPECT_EQ(readFileRecord(m_shared).STATUS, 1);
    EXPECT_EQ(readFileRecord(m_local).SHARE_STATUS, 1);
    EXPECT_EQ(readFile(m_shared + "/other.txt"), "not part of the data set");
    EXPECT_EQ(listDir(m_shared), (std::vector<std::string>{"other.txt", "vnacc.aux", "vnacc.fdb", "vnacc.ini"}));
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(SharedData, RefusalsOfTheTakeOut) {
    // An empty shared or local folder name gives 0.
    EXPECT_EQ(m_info->TakeFromShare("", m_local, false), 0);
    EXPECT_EQ(m_info->StoreToShare(m_shared, "", false), 0);

    // State 10 makes a take-out refuse. With the flag set it returns -1 silently; without it, it
    // raises EDataInfoError. Either way nothing is copied.
    m_info->SetDataStatus(m_shared, 10);
    EXPECT_EQ(m_info->TakeFromShare(m_shared, m_local, true), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    try {
        m_info->TakeFromShare(m_shared, m_local, false);
        FAIL() << "expected the refusal";
    } catch (const EDataInfoError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("共有サーバー上のデータが破損しているため"));
    }
    EXPECT_FALSE(fs::exists(m_local + "/vnacc.fdb"));

    const std::string gone = m_temp.path() + "/share/0002";
    // A missing shared folder gives 0 with the flag and raises without it.
    EXPECT_EQ(m_info->TakeFromShare(gone, m_local, true), 0);
    EXPECT_THROW(m_info->TakeFromShare(gone, m_local, false), EDataInfoError);

    // A local folder that cannot be made.
    writeFile(m_temp.path() + "/plainfile", "x");
    // A local folder under a plain file cannot be made. This gives 0 and a message naming the
    // folder, even without the flag.
    EXPECT_EQ(m_info->TakeFromShare(m_shared, m_temp.path() + "/plainfile/0001", false), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "\"" + m_temp.path() + "/plainfile/0001\"の作成に失敗しました。");
}

TEST_F(SharedData, ATakeOutThatHitsTheFileSizeLimitCopiesNothingAndMarksNothingTakenOut) {
    // The small vnacc.aux is copied first; the database is larger than the limit.
    const int code = copyWithFileSizeLimit([&] { return m_info->TakeFromShare(m_shared, m_local, true); });
    ASSERT_EQ(code, 0) << "1: the take-out did not fail, 2: setrlimit failed";
    // The file already copied is removed again, so the local folder ends up empty.
    EXPECT_EQ(listDir(m_local), std::vector<std::string>{}) << "nothing half-copied";
    EXPECT_EQ(readFile(m_shared + "/vnacc.fdb"), m_sharedDatabase);
    const TDataInfomationRec shared = readFileRecord(m_shared);
    EXPECT_EQ(shared.STATUS, 1);
    // Neither mark on the shared copy changes.
    EXPECT_EQ(shared.SHARE_STATUS, 1);
}

TEST_F(SharedData, ASharedFolderThatDisappearsDuringTheCopy) {
    // Take-out: the shared folder goes after the first file.
    const std::string sharedCopy = m_temp.path() + "/keep";
    fs::copy(m_shared, sharedCopy);
    // The callback runs during the copy, here removing the shared folder.
    m_info->OnCopyProgress = [&](const std::string&) { fs::remove_all(m_shared); };
    EXPECT_EQ(m_info->TakeFromShare(m_shared, m_local, true), 0);
    EXPECT_EQ(listDir(m_local), std::vector<std::string>{});
    // The failed take-out does not recreate the vanished folder to write a mark into it.
    EXPECT_FALSE(fs::exists(m_shared)) << "no information file written into a vanished folder";

    // Store-back of a taken-out copy: the shared folder goes in the middle again.
    fs::copy(sharedCopy, m_shared);
    m_info->OnCopyProgress = nullptr;
    // A complete take-out, for the store-back below.
    ASSERT_EQ(m_info->TakeFromShare(m_shared, m_local, false), 1);
    writeFile(m_local + "/vnacc.aux", "local work");
    const std::string localDatabase = readFile(m_local + "/vnacc.fdb");
    m_info->OnCopyProgress = [&](const std::string&) { fs::remove_all(m_shared); };
    EXPECT_EQ(m_info->StoreToShare(m_shared, m_local, true), 0);
    const TDataInfomationRec local = readFileRecord(m_local);
    // The failed store-back leaves the local copy marked taken out, with its files as they were.
    EXPECT_EQ(local.SHARE_STATUS, 2) << "the local copy still counts as taken out";
    EXPECT_EQ(local.STATUS, 1);
    EXPECT_EQ(readFile(m_local + "/vnacc.aux"), "local work");
    EXPECT_EQ(readFile(m_local + "/vnacc.fdb"), localDatabase);

    // A store-back into a folder that is gone from the start recreates it.
    m_info->OnCopyProgress = nullptr;
    m_ui.clear();
    // The missing folder is recreated with one message. The files are copied and both marks freed.
    ASSERT_EQ(m_info->StoreToShare(m_shared, m_local, false), 1);
    EXPECT_EQ(readFile(m_shared + "/vnacc.aux"), "local work");
    EXPECT_EQ(readFileRecord(m_shared).SHARE_STATUS, 1);
    EXPECT_EQ(readFileRecord(m_local).SHARE_STATUS, 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "共有サーバー上のデータ領域が削除された可能性があります。\r現在の領域設定情報でデータ領域を作成します。");
}

TEST_F(SharedData, AStoreBackThatFailsLeavesTheSharedCopyAsItWasAndBothMarkedTakenOut) {
    ASSERT_EQ(m_info->TakeFromShare(m_shared, m_local, false), 1);
    writeFile(m_local + "/vnacc.aux", "local work");
    // The store-back fails on the database file, which exceeds the limit.
    const int code = copyWithFileSizeLimit([&] { return m_info->StoreToShare(m_shared, m_local, true); });
    ASSERT_EQ(code, 0);
    // The shared files stay as before, both copies stay marked taken out, and no extra file
    // remains in the shared folder.
    EXPECT_EQ(readFile(m_shared + "/vnacc.aux"), "auxiliary file of the data set") << "nothing half-copied";
    EXPECT_EQ(readFile(m_shared + "/vnacc.fdb"), m_sharedDatabase);
    EXPECT_EQ(readFileRecord(m_shared).SHARE_STATUS, 2);
    EXPECT_EQ(readFileRecord(m_shared).STATUS, 1);
    EXPECT_EQ(readFileRecord(m_local).SHARE_STATUS, 2);
    EXPECT_EQ(readFile(m_local + "/vnacc.aux"), "local work");
    EXPECT_EQ(listDir(m_shared), (std::vector<std::string>{"other.txt", "vnacc.aux", "vnacc.fdb", "vnacc.ini"}));
}

// ---------------------------------------------------------------------------------------
// The list name written back, versions, access checks
// ---------------------------------------------------------------------------------------

TEST_F(DataInfo, TheListNameIsFittedToFortyBytesAndWrittenWithTheLocks) {
    // Version 12.0.0, so VERSION1 shows the record is filled from the data.
    fillCompany("12.0.0");
    struct Case {
        const char* what;
        std::string name;
        std::string stored;
    };
    // A name of only blanks keeps the stored list name, and blanks of both widths are trimmed at
    // both ends. In the kanji case, nineteen two-byte kanji and "A" fill 39 bytes. The last kanji
    // would need bytes 40 and 41, so it is dropped rather than split.
    const std::vector<Case> cases{
        {"blank: the stored name stays", "　 ", "湊（本決算）"},
        {"kanji cut in half at byte 40", "一二三四五六七八九十一二三四五六七八九A十",
         "一二三四五六七八九十一二三四五六七八九A"},
        {"blanks at both ends trimmed", "　 みなと ", "みなと"},
        {"forty half-width letters", std::string(45, 'x'), std::string(40, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDataInfomationRec rec;
        rec.DATALISTNAME = c.name;
        rec.UPDATE_LOCK = 1;
        rec.READ_ONLY = 1;
        // Fits the name, fills the rest of the record from the data and writes the name and both
        // locks into ACCDEF1.
        m_info->UpdateDataInfomation("", m_dataFolder, rec);
        EXPECT_EQ(rec.DATALISTNAME, c.stored);
        EXPECT_EQ(rec.VERSION1[0], 12);
        releaseHelpers();
        EXPECT_EQ(datValue("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1"), c.stored);
        EXPECT_EQ(datValue("SELECT DATALOCK||','||READ_ONLY FROM ACCDEF1 WHERE REC=1"), "1,1");
        releaseHelpers();
        // The operation leaves the data detached.
        EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DataInfo, VersionNamesComeFromTheFixedListAndTheInstalledProducts) {
    const std::string appdata = m_temp.path() + "/appdata";
    fs::create_directories(appdata);
    // The registry holds a section name that differs only in letter case, a second section with
    // the same major and minor, a Version of only two pieces and a section outside the product
    // key.
    writeFile(appdata + "/registry.ini",
              text::toCp932("[SOFTWARE\\Vorne\\RODUZEDUVE14]\r\nVersion=14.3.2\r\nType=22版\r\n"
                            "[SOFTWARE\\Vorne\\roduzeduve15]\r\nVersion=15.2.1\r\nType=23版\r\n"
                            "[SOFTWARE\\Vorne\\RODUZEDUVE15B]\r\nVersion=15.2.9\r\nType=重複\r\n"
                            "[SOFTWARE\\Vorne\\RODUZEDUVE16]\r\nVersion=16.0\r\nType=二つだけ\r\n"
                            "[SOFTWARE\\Vorne\\VIZAZOVA]\r\nVersion=2.0.0\r\nType=他製品\r\n"));
    config::AppInfo.RegKey = "SOFTWARE\\Vorne";
    config::AppInfo.ZaimuRegKey = "RODUZEDUVE";
    const TDataInfomation info(*m_dm, appdata);
    const struct {
        int major, minor;
        const char* name;
    } cases[] = {{1, 0, "09版"},  {3, 0, "11版"}, {14, 3, "22版"}, {15, 2, "23版"},
                 {16, 0, "16.0"}, {2, 1, "2.1"},  {0, 0, "0.0"}};
    // Low majors take their names from the fixed list. 14.3 and 15.2 take the Type of a matching
    // section, where the first 15.2 section wins. 16.0 is not named from its two-piece section,
    // and like any unknown version it comes out as "major.minor".
    for (const auto& c : cases) {
        EXPECT_EQ(info.VersionText(c.major, c.minor), c.name) << c.major << "." << c.minor;
    }
    // The version list holds five entries.
    EXPECT_EQ(info.VersionList().Items().size(), 5u);

    // With EditionKind 1 the fixed list no longer applies, so 1.0 stays "1.0", while the registry
    // name for 15.2 still does.
    config::EditionKind = 1;
    const TDataInfomation merivald(*m_dm, appdata);
    EXPECT_EQ(merivald.VersionText(1, 0), "1.0");
    EXPECT_EQ(merivald.VersionText(15, 2), "23版");
}

TEST_F(DataInfo, AccessChecksAskTheDataAndNeverLeaveItAttached) {
    fillCompany();
    dat("UPDATE ACCDEF1 SET CODETYPE=1 WHERE REC=1"); // a code system the basic information knows
    dat("INSERT INTO OPLICENSE(OPCODE,SCODE) VALUES(:O,'01')", {{"O", std::to_string(kOperatorCode)}});
    config::SystemDef.JobLevel = 1;

    // No usual branch: no right on the data.
    EXPECT_FALSE(m_info->IsDataSiyouKengen(m_dataFolder));
    // The operator has a licence for branch 01 but no usual branch. The check gives one message
    // and leaves the data detached.
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    EXPECT_EQ(m_ui.recorded()[0].message2.lines[0].text,
              "このデータを扱う権限がありません、他のデータを選択して下さい。");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());

    // A usual branch, but licences for one of the two branches only.
    dat("INSERT INTO OPDEFSISETU(OPCODE,SCODE) VALUES(:O,'01')", {{"O", std::to_string(kOperatorCode)}});
    // A usual branch is not enough while the licences cover one of the two branches. With both
    // covered, the check passes silently.
    EXPECT_FALSE(m_info->IsDataSiyouKengen(m_dataFolder));
    dat("INSERT INTO OPLICENSE(OPCODE,SCODE) VALUES(:O,'02')", {{"O", std::to_string(kOperatorCode)}});
    m_ui.clear();
    EXPECT_TRUE(m_info->IsDataSiyouKengen(m_dataFolder));
    EXPECT_TRUE(m_ui.recorded().empty()) << ::testing::PrintToString(messages());
    EXPECT_TRUE(m_info->IsDataSiyouKengen(m_temp.path())) << "no data there: nothing to check";

    // The data password: none set, then right on the second try, then three wrong ones.
    EXPECT_TRUE(m_info->IsDataPasswordAuth(m_dataFolder));
    // No data password is set, so access is granted without a prompt.
    EXPECT_TRUE(m_ui.recorded().empty());
    releaseHelpers();
    // Stores an encoded V2 data password in the settings table.
    dat("UPDATE ACCREG SET ATEXT=:V WHERE AGROUP=:G AND ACODE=:K",
        {{"G", "基本設定"}, {"K", "データパスワードV2"}, {"V", encodeDataPasswordV2("Aoba2020")}});
    releaseHelpers();
    // The first answer differs from the password only in letter case and is refused. The second is
    // the password with a trailing blank and is accepted.
    m_ui.setAnswers({"aoba2020", "Aoba2020 "});
    EXPECT_TRUE(m_info->IsDataPasswordAuth(m_dataFolder));
    ASSERT_EQ(m_ui.recorded().size(), 2u);
    // The second prompt asks again for the correct password.
    EXPECT_EQ(m_ui.recorded()[1].input.prompt, "正しいパスワードを入力して下さい。");
    m_ui.clear();
    m_ui.setAnswers({"a", "b", "c"});
    // Three wrong answers refuse access, giving three prompts and a closing message.
    EXPECT_FALSE(m_info->IsDataPasswordAuth(m_dataFolder));
    ASSERT_EQ(m_ui.recorded().size(), 4u);
    EXPECT_EQ(m_ui.recorded()[3].message2.lines[0].text,
              "このデータに設定されている「パスワード」と一致しませんでした。");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
}

} // namespace
} // namespace zeruba::db::test
