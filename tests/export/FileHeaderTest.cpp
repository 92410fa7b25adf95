/*
 * These tests cover the SYSTEM and BASIC parts of an export file. The fixture writes a CP932
 * registry file holding the product name and version. write builds a Shift_JIS TXmlSaveDoc, calls
 * SetSystemNode, SetBasicNode and, when asked, SetDataNode in that order, then saves the document
 * and returns its bytes for exact or parsed checks. The BASIC children depend on the variant's
 * file prefix, the function number and the profile's flags. A prefix without a layout raises
 * EDataExportError with code 256.
 */
#include "export/ComDataExport.h"

#include "SampleExport.h"
#include "XmlCheck.h"
#include "export/DataExportError.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"
#include "text/Cp932.h"

#include <gtest/gtest.h>

using namespace zeruba::exporting;
using namespace zeruba::test;

namespace {

constexpr std::int32_t k20240401 = 45383; // serial day numbers worked out by hand
constexpr std::int32_t k20250331 = 45747;

// The profile always gets an empty export file and uses the given folder as its base.
class Profile : public SampleProfile {
public:
    Profile(const ExportVariant& variant, std::int32_t functionNo, const std::string& common)
        : SampleProfile(variant, functionNo, {}, common) {}
};

class FileHeader : public ::testing::Test {
protected:
    void SetUp() override {
        applyTestAppInfo("Vorne");
        writeFile(m_dir.file("registry.ini"),
                  zeruba::text::toCp932("[SOFTWARE\\Vorne\\RODUZEDUVE15]\nProduct=PALVEX財務\nVersion=15.0.3\n"));
        zeruba::platform::setInteraction(&m_ui);
    }
    void TearDown() override { zeruba::platform::setInteraction(nullptr); }

    // Header, basic part and (when asked) body, saved and read back.
    std::string write(TComDataExport& p, bool body) {
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        p.SetSystemNode(doc);
        p.SetBasicNode(doc);
        // The layout tests leave out DATA so that only SYSTEM and BASIC are built.
        if (body) {
            p.SetDataNode(doc);
        }
        doc.SaveToFile(m_file);
        return readFile(m_file);
    }

    TempDir m_dir;
    // m_dir is declared first, so it already exists when m_file is initialised from it.
    std::string m_file = m_dir.file("HJ19.xml");
    zeruba::platform::ScriptedInteraction m_ui;
};

// The head is compared byte for byte: no blanks between elements, and a CR LF only after the
// declaration. PROGRAMVER comes from the registry file, while CONNECTEDPROGRAMVER comes from the
// variant.
TEST_F(FileHeader, TheBeginningOfEveryDepreciationFile) {
    Profile p(kHojinZeiGenkaVariant, 0, m_dir.path());
    p.KomonsakiName = "株式会社ゼルバ&Co";
    p.JigyouNendoFrom = k20240401;
    p.JigyouNendoTo = k20250331;
    const std::string bytes = write(p, true);
    const std::string head = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<REPORT><SYSTEM>"
                             "<GYOUMUPREFIX>HJ19</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>1</FUNCTIONID>"
                             "<CONNECTEDPROGRAMVER>15.0.1</CONNECTEDPROGRAMVER>"
                             "<PROGRAMNAME>PALVEX\x8D\xE0\x96\xB1</PROGRAMNAME><PROGRAMVER>15.0.3</PROGRAMVER></SYSTEM>"
                             "<BASIC><KOMONSAKINAME>\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\x83\x5B\x83\x8B\x83\x6F&amp;amp;Co"
                             "</KOMONSAKINAME><JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM>"
                             "<JIGYOUNENDOTO>20250331</JIGYOUNENDOTO></BASIC><DATA>";
    EXPECT_EQ(bytes.substr(0, head.size()), head);

    // The parsed file must pass the schema check, have no text between elements, and keep SYSTEM,
    // BASIC, DATA in that order under REPORT.
    const ParsedXml xml = ParsedXml::fromBytes(bytes);
    EXPECT_EQ(xml.validate(hj19SchemaPath()), std::vector<std::string>{});
    EXPECT_FALSE(xml.hasTextBetweenElements());
    EXPECT_EQ(xml.text("/REPORT/BASIC/KOMONSAKINAME"), "株式会社ゼルバ&amp;Co");
    EXPECT_EQ(xml.childNames("/REPORT"), (std::vector<std::string>{"SYSTEM", "BASIC", "DATA"}));
}

// A caller's function number goes straight into FUNCTIONID.
TEST_F(FileHeader, TheFunctionIdIsTheCallersFunctionNumber) {
    Profile p(kHojinZeiGenkaVariant, 3, m_dir.path());
    const ParsedXml xml = ParsedXml::fromBytes(write(p, true));
    EXPECT_EQ(xml.text("/REPORT/SYSTEM/FUNCTIONID"), "3");
    EXPECT_EQ(xml.validate(hj19SchemaPath()), std::vector<std::string>{});
}

TEST_F(FileHeader, DatesAreEightGregorianDigits) {
    // Serial 0 formats as 18991230 and 1 as the next day. 36585 shows that the leap day is
    // counted.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "18991230"}, {1, "18991231"}, {36585, "20000229"}, {43556, "20190401"}, {k20250331, "20250331"}};
    for (const auto& [serial, text] : cases) {
        EXPECT_EQ(FormatYyyymmdd(serial), text) << serial;
    }
}

// The BASIC layouts of the family, chosen by the file prefix.
TEST_F(FileHeader, BasicLayoutOfEachFilePrefix) {
    using Texts = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* filePrefix;
        std::int32_t functionNo;
        std::int32_t dataKind, simpleTax, tumiage, incomeKind, rounding;
        // The expected children come after KOMONSAKINAME, which is checked on its own below.
        Texts expected; // BASIC's children after KOMONSAKINAME, with their texts
    };
    const Texts period = {{"JIGYOUNENDOFROM", "20240401"}, {"JIGYOUNENDOTO", "20250331"}};
    // with puts the two period entries first and the prefix's own children after them.
    const auto with = [&](Texts more) {
        Texts t = period;
        t.insert(t.end(), more.begin(), more.end());
        return t;
    };
    // HJ13 to HJ19 and the UG prefixes add nothing after the period. HJ21, RC25 and GC34 add
    // PATTERN, whose text is the seven leaf codes run together. The SY prefixes derive five fields
    // from DataKind, SimpleTaxFlag and TumiageFlag, e.g. SY31 with 3, 1, 1 gives KAZEIKUBUN 2 and
    // an empty SHIIREZEIGAKUKEISAN. For ST14, functions 0 and 3 put AOSIROKUBUN before the period
    // and copy IncomeKind. Functions 2 and 4 map RoundingKind 1 to 3 and 2 to 2, and others to 1.
    const Case cases[] = {
        {"HJ16", 0, 0, 0, 0, 0, 0, period},
        {"HJ13", 0, 0, 0, 0, 0, 0, period},
        {"UG16", 0, 0, 0, 0, 0, 0, period},
        {"UG13", 0, 0, 0, 0, 0, 0, period},
        {"HJ18", 0, 0, 0, 0, 0, 0, period},
        {"HJ19", 0, 0, 0, 0, 0, 0, period},
        {"HJ21", 0, 0, 0, 0, 0, 0, with({{"PATTERN", "A2B6C2D6E3F1G1"}})},
        {"RC25", 0, 0, 0, 0, 0, 0, with({{"PATTERN", "A2B6C2D6E3F1G1"}})},
        {"GC34", 0, 0, 0, 0, 0, 0, with({{"PATTERN", "A2B6C2D6E3F1G1"}})},
        {"SY13", 0, 1, 0, 0, 0, 0,
         with({{"HOUJINKOJINKUBUN", "1"},
               {"KAZEIKUBUN", "1"},
               {"KEIKASHOCHIKAZEISHISAN", "2"},
               {"URIAGEZEIGAKUKEISAN", "1"},
               {"SHIIREZEIGAKUKEISAN", "1"}})},
        {"SY26", 0, 2, 0, 1, 0, 0,
         with({{"HOUJINKOJINKUBUN", "2"},
               {"KAZEIKUBUN", "1"},
               {"KEIKASHOCHIKAZEISHISAN", "1"},
               {"URIAGEZEIGAKUKEISAN", "2"},
               {"SHIIREZEIGAKUKEISAN", "2"}})},
        {"SY31", 0, 3, 1, 1, 0, 0,
         with({{"HOUJINKOJINKUBUN", "1"},
               {"KAZEIKUBUN", "2"},
               {"KEIKASHOCHIKAZEISHISAN", "1"},
               {"URIAGEZEIGAKUKEISAN", "2"},
               {"SHIIREZEIGAKUKEISAN", ""}})},
        {"ST14", 0, 2, 0, 0, 4, 0, {{"AOSIROKUBUN", "1"}, period[0], period[1], {"SYOTOKUSYURUI", "4"}}},
        {"ST14", 3, 2, 0, 0, 1, 0, {{"AOSIROKUBUN", "1"}, period[0], period[1], {"SYOTOKUSYURUI", "1"}}},
        {"ST14", 2, 2, 0, 0, 0, 0, with({{"HASUU_SYOUKYAKU", "1"}})},
        {"ST14", 4, 2, 0, 0, 0, 1, with({{"HASUU_SYOUKYAKU", "3"}})},
        {"ST14", 2, 2, 0, 0, 0, 2, with({{"HASUU_SYOUKYAKU", "2"}})},
        {"ST14", 2, 2, 0, 0, 0, 9, with({{"HASUU_SYOUKYAKU", "1"}})},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.filePrefix) + " function " + std::to_string(c.functionNo);
        ExportVariant v = kHojinZeiGenkaVariant;
        v.filePrefix = c.filePrefix;
        Profile p(v, c.functionNo, m_dir.path());
        p.KomonsakiName = "X";
        p.JigyouNendoFrom = k20240401;
        p.JigyouNendoTo = k20250331;
        p.DataKind = c.dataKind;
        p.SimpleTaxFlag = c.simpleTax;
        p.TumiageFlag = c.tumiage;
        p.IncomeKind = c.incomeKind;
        p.RoundingKind = c.rounding;
        const ParsedXml xml = ParsedXml::fromBytes(write(p, false));
        EXPECT_EQ(xml.text("/REPORT/SYSTEM/GYOUMUPREFIX"), c.filePrefix) << what;
        Texts actual;
        const std::vector<std::string> names = xml.childNames("/REPORT/BASIC");
        // A non-empty list is asserted first so that front() is defined.
        ASSERT_FALSE(names.empty()) << what;
        EXPECT_EQ(names.front(), "KOMONSAKINAME") << what;
        for (std::size_t i = 1; i < names.size(); ++i) {
            actual.emplace_back(names[i], xml.text("/REPORT/BASIC/" + names[i]));
        }
        EXPECT_EQ(actual, c.expected) << what;
    }
}

// Each leaf appears once, and the leaf texts read in order give "A2B6C2D6E3F1G1", the PATTERN text
// seen in the layout test. IOA is the one group with two leaves.
TEST_F(FileHeader, ThePatternSubtree) {
    ExportVariant v = kHojinZeiGenkaVariant;
    v.filePrefix = "HJ21";
    Profile p(v, 0, m_dir.path());
    const ParsedXml xml = ParsedXml::fromBytes(write(p, false));
    EXPECT_EQ(xml.childNames("/REPORT/BASIC/PATTERN"), (std::vector<std::string>{"BS", "PL"}));
    EXPECT_EQ(xml.childNames("/REPORT/BASIC/PATTERN/BS"), (std::vector<std::string>{"CA", "PPE", "IOA"}));
    EXPECT_EQ(xml.childNames("/REPORT/BASIC/PATTERN/PL"), (std::vector<std::string>{"Sales", "Cos", "Sga"}));
    const std::pair<const char*, const char*> leaves[] = {
        {"BS/CA/Doubtful", "A2"}, {"BS/PPE/DepImp", "B6"}, {"BS/IOA/Doubtful", "C2"}, {"BS/IOA/DepImp", "D6"},
        {"PL/Sales", "E3"},       {"PL/Cos", "F1"},        {"PL/Sga", "G1"},
    };
    for (const auto& [path, text] : leaves) {
        EXPECT_EQ(xml.count(std::string("/REPORT/BASIC/PATTERN/") + path), 1) << path;
        EXPECT_EQ(xml.text(std::string("/REPORT/BASIC/PATTERN/") + path), text) << path;
    }
    EXPECT_EQ(xml.childNames("/REPORT/BASIC/PATTERN/BS/IOA"), (std::vector<std::string>{"Doubtful", "DepImp"}));
}

// A file prefix without a layout stops the export after KOMONSAKINAME, with code 256.
TEST_F(FileHeader, AFilePrefixWithoutLayoutRaises256) {
    // The cases are an unknown prefix, an empty one, a lower-case one, and ST14 with a function
    // number that has no layout.
    const std::pair<const char*, std::int32_t> cases[] = {{"HJ99", 0}, {"", 0}, {"hj19", 0}, {"ST14", 5}};
    for (const auto& [prefix, functionNo] : cases) {
        ExportVariant v = kHojinZeiGenkaVariant;
        v.filePrefix = prefix;
        Profile p(v, functionNo, m_dir.path());
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        p.SetSystemNode(doc);
        // No throw means failure. The error carries the message, the place it came from and code
        // 256.
        try {
            p.SetBasicNode(doc);
            ADD_FAILURE() << prefix << ": no error";
        } catch (const EDataExportError& e) {
            EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
            EXPECT_EQ(e.Detail(), "SetBasicNode(BASICﾉｰﾄﾞを作成)");
            EXPECT_EQ(e.ErrorCode(), 256);
        }
        // Saving after the error shows that KOMONSAKINAME, added before the check, stays in BASIC.
        doc.SaveToFile(m_file);
        const ParsedXml xml = ParsedXml::fromFile(m_file);
        EXPECT_EQ(xml.childNames("/REPORT/BASIC"), std::vector<std::string>{"KOMONSAKINAME"}) << prefix;
    }
}

} // namespace
