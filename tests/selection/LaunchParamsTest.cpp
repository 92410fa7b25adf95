// The parameter lines of a launch: how a text splits into lines, how keys are found,
// how the data selection screen reads its keys, and the wizard's three parameter texts.

#include "selection/DataSentakuParams.h"
#include "selection/ParamList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zeruba::selection;

// Each case compares the whole line vector from fromText, so both the number of lines and their
// content are checked. A break at the end adds nothing, but a break at the start or between two
// breaks yields an empty line. For example, "a=1\r\rb=2" gives three lines, the middle one empty.
TEST(ParamList, TextSplitsAtCrLfOrCrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"SyoriType=3\rJyokenSet=1", {"SyoriType=3", "JyokenSet=1"}},
        {"SyoriType=3\nJyokenSet=1", {"SyoriType=3", "JyokenSet=1"}},
        {"SyoriType=3\r\nJyokenSet=1", {"SyoriType=3", "JyokenSet=1"}},
        {"a=1\rb=2\nc=3\r\nd=4", {"a=1", "b=2", "c=3", "d=4"}},
        // A break at the very end adds no empty line; empty lines inside are kept.
        {"a=1\r", {"a=1"}},
        {"a=1\r\n", {"a=1"}},
        {"a=1\r\rb=2", {"a=1", "", "b=2"}},
        // LF then CR is two breaks, not one.
        {"a=1\n\rb=2", {"a=1", "", "b=2"}},
        {"\ra=1", {"", "a=1"}},
        {"", {}},
    };
    // The input text is streamed as the failure message, so a failing case names its input; its CR
    // and LF characters print raw.
    for (const Case& c : cases) {
        EXPECT_EQ(ParamList::fromText(c.text).lines(), c.lines) << c.text;
    }
}

TEST(ParamList, KeysAreNamesBeforeTheFirstEqualsSignWithoutLetterCase) {
    // One text holds every name rule: a value that contains "=", two names that differ only in
    // case, a line with no "=", an empty value, a name ending in a space, and a line starting with
    // "=".
    const ParamList p = ParamList::fromText("DataPath=/srv/a=b\rsyoritype=4\rSyoriType=1\rJyokenSet\rEmpty=\r"
                                            "Padded =7\r=orphan");
    EXPECT_EQ(p.value("DataPath"), "/srv/a=b");
    // The first line of a name wins, whatever its letter case.
    EXPECT_EQ(p.value("SYORITYPE"), "4");
    EXPECT_EQ(p.indexOfName("SyoriType"), 1);
    // A line without "=" has no name.
    EXPECT_FALSE(p.hasName("JyokenSet"));
    // An empty value still counts as present: value gives "" rather than nullopt, and hasName
    // agrees.
    EXPECT_EQ(p.value("Empty"), "");
    EXPECT_TRUE(p.hasName("Empty"));
    // Names are not trimmed.
    EXPECT_FALSE(p.hasName("Padded"));
    EXPECT_EQ(p.value("Padded "), "7");
    // A name found on no line gives nullopt, which differs from the "" of "Empty=".
    EXPECT_EQ(p.value("Missing"), std::nullopt);
    // intValue reads the same first matching line as value, so it gives 4, not 1.
    EXPECT_EQ(p.intValue("SyoriType"), 4);
    // A value that does not parse as an integer, such as "/srv/a=b", gives nullopt rather than 0.
    EXPECT_EQ(p.intValue("DataPath"), std::nullopt);
}

// Integer 0 maps to MdiChild, 1 to MdiForm and 2 to Normal, and every other integer, negative or
// large, maps to StayOnTop. An absent or non-numeric value falls back to MdiChild.
TEST(ParamList, FormStyleByValue) {
    const std::pair<const char*, FormStyle> cases[] = {
        {"", FormStyle::MdiChild},
        {"FormStyle=0", FormStyle::MdiChild},
        {"FormStyle=1", FormStyle::MdiForm},
        {"FormStyle=2", FormStyle::Normal},
        {"FormStyle=3", FormStyle::StayOnTop},
        {"FormStyle=-1", FormStyle::StayOnTop},
        {"FormStyle=99", FormStyle::StayOnTop},
        {"FormStyle=x", FormStyle::MdiChild},
        // The caller's own line comes before the launcher's and wins.
        {"FormStyle=2\rFormStyle=0", FormStyle::Normal},
    };
    for (const auto& [text, style] : cases) {
        EXPECT_EQ(readFormStyle(ParamList::fromText(text)), style) << text;
    }
}

// Applies the text to a copy of a starting struct and returns it, so a case can start from a
// preset and show which fields the text leaves alone.
DataSentakuParams read(const std::string& text, DataSentakuParams start = {}) {
    applyDataSentakuParams(ParamList::fromText(text), start);
    return start;
}

TEST(DataSentakuParams, ProcessingType) {
    DataSentakuParams preset;
    preset.syoriType = 2;
    // The preset type 2 shows what keeps the old value: an empty value, a non-number, a negative
    // number, or " 3" with a leading space.
    const std::pair<const char*, int> cases[] = {
        {"SyoriType=0", 0},
        {"SyoriType=3", 3},
        {"SyoriType=5", 5},
        // Absent, not a number, or negative: the type stays.
        {"", 2},
        {"SyoriType=-1", 2},
        {"SyoriType=abc", 2},
        {"SyoriType=", 2},
        {"SyoriType= 3", 2},
    };
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(read(text, preset).syoriType, type) << text;
    }
}

// Each text carries a type above 5, once after JyokenSet and once at the int32 maximum.
// applyDataSentakuParams throws ESyoriTypeRange before it changes any field, whatever the line
// order.
TEST(DataSentakuParams, ATypeAboveFiveIsRefusedAndChangesNothing) {
    DataSentakuParams p;
    p.syoriType = 1;
    for (const char* text :
         {"SyoriType=6\rJyokenSet=1\rDataType=2", "SyoriType=9", "JyokenSet=1\rSyoriType=2147483647"}) {
        try {
            applyDataSentakuParams(ParamList::fromText(text), p);
            // ADD_FAILURE rather than FAIL, so the loop goes on and checks the fields for every
            // text.
            ADD_FAILURE() << "no exception for " << text;
        } catch (const ESyoriTypeRange& e) {
            EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
        }
        // These checks sit outside the try, so they also run after the exception and prove that
        // syoriType, jyokenSet and dataType kept their earlier values.
        EXPECT_EQ(p.syoriType, 1) << text;
        EXPECT_FALSE(p.jyokenSet) << text;
        EXPECT_EQ(p.dataType, 0) << text;
    }
}

// The non-zero preset values show whether the condition keys are skipped (first case) or reset.
// "JyokenSet=" with an empty value still turns the conditions on, so only the presence of the name
// counts. ManualFree is true only for "1"; "2" and "" both give false.
TEST(DataSentakuParams, ConditionsAreReadOnlyWithJyokenSet) {
    DataSentakuParams preset;
    preset.dataType = 7;
    preset.codeType = 4;
    preset.version = "12.1";
    struct Case {
        const char* text;
        bool jyokenSet;
        int dataType;
        int codeType;
        const char* version;
        bool manualFree;
    };
    const Case cases[] = {
        // Without JyokenSet the condition keys are not read.
        {"DataType=2\rCodeType=1\rDataVer=15.0\rManualFree=1", false, 7, 4, "12.1", false},
        // With it the conditions start empty: absent or unreadable values are 0.
        {"JyokenSet=\rDataType=2\rCodeType=x", true, 2, 0, "", false},
        {"JyokenSet=1\rCodeType=1\rManualFree=1", true, 0, 1, "", true},
        {"JyokenSet=1\rManualFree=2", true, 0, 0, "", false},
        {"JyokenSet=1\rManualFree=", true, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        const DataSentakuParams p = read(c.text, preset);
        EXPECT_EQ(p.jyokenSet, c.jyokenSet) << c.text;
        EXPECT_EQ(p.dataType, c.dataType) << c.text;
        EXPECT_EQ(p.codeType, c.codeType) << c.text;
        EXPECT_EQ(p.version, c.version) << c.text;
        EXPECT_EQ(p.manualFree, c.manualFree) << c.text;
    }
}

// DataVer sets Equal, DataVerMajor sets SameMajor and DataVerMore sets AtLeast. The keys are read
// in that fixed order and each present key overwrites the one before, so DataVerMore beats both
// others and DataVerMajor beats DataVer. With none present, version is "" and the match is Equal.
TEST(DataSentakuParams, OfTheVersionKeysTheLastOneInTheirOrderWins) {
    struct Case {
        const char* lines;
        const char* version;
        VersionMatch match;
    };
    const Case cases[] = {
        {"DataVer=15.2", "15.2", VersionMatch::Equal},
        {"DataVerMajor=15", "15", VersionMatch::SameMajor},
        {"DataVerMore=14.3", "14.3", VersionMatch::AtLeast},
        {"DataVer=15.2\rDataVerMajor=15", "15", VersionMatch::SameMajor},
        // The order of the keys, not of the lines, decides.
        {"DataVerMajor=15\rDataVer=15.2", "15", VersionMatch::SameMajor},
        {"DataVerMore=14.3\rDataVer=15.2", "14.3", VersionMatch::AtLeast},
        {"DataVerMore=14.3\rDataVerMajor=15", "14.3", VersionMatch::AtLeast},
        {"DataVerMore=14.3\rDataVerMajor=15\rDataVer=15.2", "14.3", VersionMatch::AtLeast},
        {"", "", VersionMatch::Equal},
    };
    for (const Case& c : cases) {
        // JyokenSet=1 is put first because the version keys are only read when the conditions are
        // on.
        const DataSentakuParams p = read(std::string("JyokenSet=1\r") + c.lines);
        EXPECT_EQ(p.version, c.version) << c.lines;
        EXPECT_EQ(p.versionMatch, c.match) << c.lines;
    }
}

// The restore keys count only with SyoriType=5. For type 3, restore and backupPath both keep their
// defaults even though the lines are present.
TEST(DataSentakuParams, RestoreKeysOnlyForType5) {
    const DataSentakuParams restore = read("SyoriType=5\rOnlySA_Syori=Restore\rOnlySA_BackupPath=/backup/a.fbk");
    EXPECT_TRUE(restore.restore);
    EXPECT_EQ(restore.backupPath, "/backup/a.fbk");

    EXPECT_FALSE(read("SyoriType=5\rOnlySA_Syori=Backup").restore);
    // Values, unlike names, are compared with their letter case, so "restore" is not "Restore".
    EXPECT_FALSE(read("SyoriType=5\rOnlySA_Syori=restore").restore);
    EXPECT_FALSE(read("SyoriType=5").restore);

    const DataSentakuParams other = read("SyoriType=3\rOnlySA_Syori=Restore\rOnlySA_BackupPath=/backup/a.fbk");
    EXPECT_FALSE(other.restore);
    EXPECT_EQ(other.backupPath, "");
}

TEST(DataSentakuParams, FormStyleIsReadWithTheOtherKeys) {
    EXPECT_EQ(read("SyoriType=3\rFormStyle=2").formStyle, FormStyle::Normal);
    // With no FormStyle line the struct gets MdiChild, the same fallback readFormStyle uses.
    EXPECT_EQ(read("SyoriType=3").formStyle, FormStyle::MdiChild);
}

// Every text starts with SyoriType=3 and JyokenSet=1 and ends with DataVerMajor set to the given
// version. Kind 1 adds DataType=-13 and CodeType=0, kind 2 adds DataType=2 and CodeType=0, and
// kind 0 adds no condition keys. Kind 3 throws invalid_argument.
TEST(WizardParamText, ByDataSelectionKind) {
    EXPECT_EQ(dataSentakuParamText(1, "15"), "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=15");
    EXPECT_EQ(dataSentakuParamText(2, "15"), "SyoriType=3\rJyokenSet=1\rDataType=2\rCodeType=0\rDataVerMajor=15");
    EXPECT_EQ(dataSentakuParamText(0, "15"), "SyoriType=3\rJyokenSet=1\rDataVerMajor=15");
    EXPECT_EQ(dataSentakuParamText(1, "7"), "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=7");
    EXPECT_THROW(dataSentakuParamText(3, "15"), std::invalid_argument);
}

TEST(WizardParamText, ReadsBackAsTheWizardsConditions) {
    // The depreciation variant: data type -13, code type 0, version "15" by its major number.
    const DataSentakuParams p = read(dataSentakuParamText(1, "15") + "\rFormStyle=2");
    EXPECT_EQ(p.syoriType, 3);
    EXPECT_TRUE(p.jyokenSet);
    EXPECT_EQ(p.dataType, -13);
    EXPECT_EQ(p.codeType, 0);
    EXPECT_EQ(p.version, "15");
    EXPECT_EQ(p.versionMatch, VersionMatch::SameMajor);
    // False because the wizard's text carries no ManualFree line.
    EXPECT_FALSE(p.manualFree);
    EXPECT_EQ(p.formStyle, FormStyle::Normal);
}

} // namespace
