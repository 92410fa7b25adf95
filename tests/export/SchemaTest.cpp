// The schema of the intermediate file must tell a complete file from a broken one:
// each case breaks one rule of a valid file and expects the validation to fail.

#include "export/ComDataExport.h"

#include "SampleExport.h"
#include "XmlCheck.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zeruba::exporting;
using namespace zeruba::test;

namespace {

// Builds the valid sample once for the whole suite and keeps its bytes; every test then parses its
// own copy.
class Schema : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        applyTestAppInfo("");
        // The interaction object is a local, so it is unset again below, before this function
        // returns and the object is destroyed.
        zeruba::platform::ScriptedInteraction ui;
        zeruba::platform::setInteraction(&ui);
        TempDir dir;
        {
            SampleProfile p(kHojinZeiGenkaVariant, 0, {}, dir.path());
            p.KomonsakiName = "株式会社ゼルバ";
            p.JigyouNendoFrom = 45383;
            p.JigyouNendoTo = 45747;
            TXmlSaveDoc doc("1.0", "Shift_JIS", "");
            // The three sections are written in the order the checks below expect them under
            // REPORT: SYSTEM, BASIC, then DATA.
            p.SetSystemNode(doc);
            p.SetBasicNode(doc);
            p.SetDataNode(doc);
            doc.SaveToFile(dir.file("valid.xml"));
            // The bytes are read into memory while dir, a local of this function, still exists.
            s_valid = new std::string(readFile(dir.file("valid.xml")));
        }
        zeruba::platform::setInteraction(nullptr);
    }
    static void TearDownTestSuite() {
        delete s_valid;
        s_valid = nullptr;
    }
    // Parses afresh on each call, so the edits one case makes never reach the next.
    static ParsedXml valid() { return ParsedXml::fromBytes(*s_valid); }

    static std::string* s_valid;
};

std::string* Schema::s_valid = nullptr;

constexpr const char* kRow1 = "/REPORT/DATA/HJK160119/TEIGAKU_MEISAI_19[1]";

TEST_F(Schema, TheSampleFileIsValid) {
    const ParsedXml xml = valid();
    // An empty list of messages means the schema accepted the file.
    EXPECT_EQ(xml.validate(hj19SchemaPath()), std::vector<std::string>{});
    EXPECT_EQ(xml.count("/REPORT/DATA/*"), 6);
    // Each count is the number of items in that schedule's column list: kTeigaku runs from ZOKUSEI
    // to 4700, which is 61 items, and IKKATU_TOUKI holds the 9 items of its own list.
    EXPECT_EQ(xml.count("//TEIGAKU_MEISAI_19[1]/*"), 61);
    EXPECT_EQ(xml.count("//TEIRITU_MEISAI_19[1]/*"), 69);
    EXPECT_EQ(xml.count("//LEASE_MEISAI[1]/*"), 60);
    EXPECT_EQ(xml.count("//KINTOUSHOUKYAKU_MEISAI[1]/*"), 17);
    EXPECT_EQ(xml.count("//SHOUGAKU_MEISAI[1]/*"), 15);
    EXPECT_EQ(xml.count("//IKKATU_MEISAI[1]/*"), 15);
    EXPECT_EQ(xml.count("//IKKATU_TOUKI/*"), 9);
}

TEST_F(Schema, EachSingleBreakIsCaught) {
    struct Case {
        const char* what;
        std::function<void(ParsedXml&)> breakIt;
    };
    // Kept as a string so the lambdas, which capture it by reference, can append column paths; it
    // outlives every call in the loop below.
    const std::string row = kRow1;
    const Case cases[] = {
        {"a column is missing", [&](ParsedXml& x) { x.removeNode(row + "/TEIGAKU_MEISAI_19_0300"); }},
        {"two columns are swapped",
         [&](ParsedXml& x) { x.moveAfter(row + "/TEIGAKU_MEISAI_19_0100", row + "/TEIGAKU_MEISAI_19_0300"); }},
        {"the last column is missing",
         [](ParsedXml& x) { x.removeNode("//TEIRITU_MEISAI_19[2]/TEIRITU_MEISAI_19_5100"); }},
        {"the schedules are out of order",
         [](ParsedXml& x) { x.moveAfter("/REPORT/DATA/HJK160119", "/REPORT/DATA/HJK160219"); }},
        {"a row has no line attribute", [&](ParsedXml& x) { x.removeNode(row + "/@line"); }},
        {"the line attribute is not a positive number", [&](ParsedXml& x) { x.setText(row + "/@line", "0"); }},
        {"LEASE_OTHER is missing", [](ParsedXml& x) { x.removeNode("//LEASE_OTHER"); }},
        {"LEASE_OTHER comes before the rows", [](ParsedXml& x) { x.moveAfter("//LEASE_MEISAI[2]", "//LEASE_OTHER"); }},
        {"IKKATU_TOUKI is missing", [](ParsedXml& x) { x.removeNode("//IKKATU_TOUKI"); }},
        {"a schedule without rows",
         [](ParsedXml& x) {
             // After the first row is removed, the second becomes [1], so removing the same path
             // twice leaves the schedule without rows.
             x.removeNode("//KINTOUSHOUKYAKU_MEISAI[1]");
             x.removeNode("//KINTOUSHOUKYAKU_MEISAI[1]");
         }},
        {"DATA without any schedule",
         [](ParsedXml& x) {
             // All six schedules are removed, leaving DATA empty.
             for (const char* form : {"HJK160119", "HJK160219", "HJK160419", "HJK160619", "HJK160719", "HJK160819"}) {
                 x.removeNode(std::string("/REPORT/DATA/") + form);
             }
         }},
        {"DATA is missing", [](ParsedXml& x) { x.removeNode("/REPORT/DATA"); }},
        {"a header element is missing", [](ParsedXml& x) { x.removeNode("/REPORT/SYSTEM/PROGRAMVER"); }},
        {"header elements are swapped",
         [](ParsedXml& x) { x.moveAfter("/REPORT/SYSTEM/VERSION", "/REPORT/SYSTEM/FUNCTIONID"); }},
        {"the period end is missing", [](ParsedXml& x) { x.removeNode("/REPORT/BASIC/JIGYOUNENDOTO"); }},
        {"another file prefix", [](ParsedXml& x) { x.setText("/REPORT/SYSTEM/GYOUMUPREFIX", "HJ18"); }},
        {"a date with separators", [](ParsedXml& x) { x.setText("/REPORT/BASIC/JIGYOUNENDOFROM", "2024-04-01"); }},
        {"an empty row kind", [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_ZOKUSEI", ""); }},
        {"an amount with a leading zero", [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_0700", "01000"); }},
        {"a zero amount where the column writes it empty",
         [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_1400", "0"); }},
        {"an empty period limit", [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_3000", ""); }},
        {"a rate with two decimals", [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_2000", "0.10"); }},
        {"text in an always-empty column", [&](ParsedXml& x) { x.setText(row + "/TEIGAKU_MEISAI_19_0200", "x"); }},
    };
    // Each case breaks a fresh parse of the valid file and passes only if validation reports at
    // least one error.
    for (const Case& c : cases) {
        ParsedXml xml = valid();
        c.breakIt(xml);
        EXPECT_FALSE(xml.validate(hj19SchemaPath()).empty()) << c.what;
    }
}

} // namespace
