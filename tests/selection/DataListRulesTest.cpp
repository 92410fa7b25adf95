// The rules of a data list row and of the search conditions that need no database:
// working folders, period texts, state names, the filter and the sort columns.

#include "selection/DataKensaku.h"
#include "selection/DataList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeruba::selection {
namespace {

// Sets only REC, ROWNO, NETDRIVE and PASNAME; every other field keeps its default.
TDataListRec rowOf(int rec, int rowNo, int netDrive, const std::string& folder) {
    TDataListRec row;
    row.REC = rec;
    row.ROWNO = rowNo;
    row.NETDRIVE = netDrive;
    row.PASNAME = folder;
    return row;
}

// WorkFolderOf strips trailing '/' or '\\' from an unshared row's folder. A shared row (NETDRIVE
// 1) maps to dataDir + "/" + REC padded to four digits, and a shared child also appends the last
// element of its folder. A shared row with no folder gives an empty text.
TEST(DataListWorkFolder, SharedRowsOpenTheirLocalCopyOtherRowsTheirOwnFolder) {
    struct Case {
        const char* what;
        TDataListRec row;
        const char* expected;
    };
    const std::string dataDir = "/inst/data";
    const Case cases[] = {
        {"ordinary row", rowOf(3, 0, 0, "/inst/data/0003"), "/inst/data/0003"},
        {"trailing separators dropped", rowOf(3, 0, 0, "/srv/a/b//"), "/srv/a/b"},
        {"Windows folder text keeps its separators", rowOf(3, 0, 0, "C:\\DATA\\0003\\"), "C:\\DATA\\0003"},
        {"shared top-level row", rowOf(12, 0, 1, "\\\\server\\share\\x"), "/inst/data/0012"},
        {"shared child row", rowOf(12, 1, 1, "\\\\server\\share\\x"), "/inst/data/0012/x"},
        {"shared child row of a server written with /", rowOf(7, 2, 1, "//server/share/y/"), "/inst/data/0007/y"},
        {"shared row without folder", rowOf(12, 0, 1, ""), ""},
        {"more than four digits", rowOf(12345, 0, 1, "\\\\s\\x"), "/inst/data/12345"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkFolderOf(c.row, dataDir), c.expected) << c.what;
    }
}

// SetWorkFolder stores the working folder. It clears NETDRIVE only when PASNAME already is that
// working folder, as for row 13 here.
TEST(DataListWorkFolder, NetDriveIsClearedOnlyWhenTheFolderIsItsOwnWorkingFolder) {
    TDataListRec shared = rowOf(12, 0, 1, "\\\\server\\share\\x");
    SetWorkFolder(shared, "/inst/data");
    EXPECT_EQ(shared.WorkFolder, "/inst/data/0012");
    EXPECT_EQ(shared.NETDRIVE, 1);

    TDataListRec local = rowOf(13, 0, 1, "/inst/data/0013");
    SetWorkFolder(local, "/inst/data");
    EXPECT_EQ(local.WorkFolder, "/inst/data/0013");
    EXPECT_EQ(local.NETDRIVE, 0);
}

// TPeriodStyle defaults to calendar dates. A default-constructed fb::Date at either end gives an
// empty text in both styles.
TEST(DataListRow, PeriodTextAndStateNames) {
    const TPeriodStyle calendar;
    const TPeriodStyle era{.useEraDates = true};
    // The era form is the data page's: the era sign, two-digit era year, month and day;
    // a period across the change of era writes each day in its own era.
    EXPECT_EQ(DataListPeriodText(fb::Date::fromYmd(2019, 4, 1), fb::Date::fromYmd(2020, 3, 31), calendar),
              "2019/04/01 ～ 2020/03/31");
    EXPECT_EQ(DataListPeriodText(fb::Date::fromYmd(2019, 4, 1), fb::Date::fromYmd(2020, 3, 31), era),
              "H 31/04/01 ～ R 02/03/31");
    EXPECT_EQ(DataListPeriodText(fb::Date::fromYmd(2020, 10, 1), fb::Date::fromYmd(2021, 3, 31), era),
              "R 02/10/01 ～ R 03/03/31");
    for (const TPeriodStyle* style : {&calendar, &era}) {
        EXPECT_EQ(DataListPeriodText(fb::Date(), fb::Date::fromYmd(2020, 3, 31), *style), "");
        EXPECT_EQ(DataListPeriodText(fb::Date::fromYmd(2019, 4, 1), fb::Date(), *style), "");
    }

    // States 0 and 1 share "－", and state 11 shares "状態不明" with any value outside 0 to 10, such as
    // -1.
    const std::vector<std::pair<int, const char*>> names = {
        {0, "－"},     {1, "－"},        {2, "使用中"},     {3, "データロック中"}, {4, "保存中"},
        {5, "復元中"}, {6, "コピー中"},  {7, "貼り付け中"}, {8, "削除中"},         {9, "新規作成中"},
        {10, "破損"},  {11, "状態不明"}, {-1, "状態不明"},
    };
    for (const auto& [state, name] : names) {
        EXPECT_EQ(GetDataStatusName(state), name) << state;
    }
}

// The first character is taken whole: "Ｘ" is three bytes in UTF-8 and all three come back.
TEST(DataListRow, DriveLetterIsTheFirstCharacterNotItsFirstByte) {
    EXPECT_EQ(FirstCharacter("X:\\a"), "X");
    EXPECT_EQ(FirstCharacter("Ｘ:\\a"), "Ｘ");
    EXPECT_EQ(FirstCharacter(""), "");
}

// ---------------------------------------------------------------------------------------
// Filtering
// ---------------------------------------------------------------------------------------

struct FilterRow {
    // The defaults make a type 1, version 15.0 row, so each case sets only the fields it tests.
    int dataType = 1;
    int codeType = 0;
    int verMajor = 15;
    int verMinor1 = 0;
    const char* name = "";
    const char* code = "";
    int tantou = 0;
};

TDataListRec toRow(const FilterRow& f) {
    TDataListRec row;
    row.DATATYPE = f.dataType;
    row.CODETYPE = f.codeType;
    row.VER_MAJOR = f.verMajor;
    row.VER_MINOR1 = f.verMinor1;
    row.ENTTEXT = f.name;
    row.DATACODE = f.code;
    row.TANTOU = f.tantou;
    return row;
}

// JYOKENUSE stays 0 in the saved record, so only the wizard's launch conditions apply. The
// conditions test below shows the result: DATATYPE -13, DATAVER "15" and SameMajor.
TDataKensakuRec wizardConditions() {
    TDataKensakuRec saved;
    saved.OPCODE = 100010001;
    return EffectiveConditions(saved, WizardLaunchConditions());
}

// PassesConditions checks each field of TDataKensakuRec against one row. A field left at its
// default does not filter.
TEST(DataListFilter, EachConditionPassesAndHidesTheRightRows) {
    struct Case {
        const char* what;
        TDataKensakuRec conditions;
        FilterRow row;
        bool shown;
    };
    TDataKensakuRec none;
    TDataKensakuRec type1 = none;
    type1.DATATYPE = 1;
    TDataKensakuRec type1code2 = type1;
    type1code2.CODETYPE = 2;
    TDataKensakuRec type11code1 = none;
    type11code1.DATATYPE = 11;
    type11code1.CODETYPE = 1;
    TDataKensakuRec negative = none;
    negative.DATATYPE = -2;
    TDataKensakuRec atLeast152 = none;
    atLeast152.DATAVER = "15.2";
    atLeast152.VerMode = VersionMatch::AtLeast;
    TDataKensakuRec equal152 = atLeast152;
    equal152.VerMode = VersionMatch::Equal;
    TDataKensakuRec equalText = equal152;
    equalText.DATAVER = "15.02";
    TDataKensakuRec majorJunk = none;
    majorJunk.DATAVER = "x";
    majorJunk.VerMode = VersionMatch::SameMajor;
    TDataKensakuRec codeAb = none;
    codeAb.DATACODE = " ab ";
    TDataKensakuRec codeBlank = none;
    codeBlank.DATACODE = "   ";
    TDataKensakuRec nameWide = none;
    nameWide.DATANAME = "ａｂｃ"; // full-width small letters
    TDataKensakuRec nameKana = none;
    nameKana.DATANAME = "ｶﾌﾞ"; // half-width katakana
    TDataKensakuRec tantou10 = none;
    tantou10.TANTO = 10;
    const TDataKensakuRec wizard = wizardConditions();

    const Case cases[] = {
        {"no conditions", none, {.dataType = 2, .verMajor = 3}, true},
        {"type 1 equals", type1, {.dataType = 1, .codeType = 5}, true},
        {"type 1 differs", type1, {.dataType = 3}, false},
        {"type and code %d%d equal", type1code2, {.dataType = 1, .codeType = 2}, true},
        {"type and code %d%d differ", type1code2, {.dataType = 1, .codeType = 1}, false},
        // "11" + "1" is "111", as is "1" + "11": the rule compares the joined texts.
        {"type and code joined texts match", type11code1, {.dataType = 1, .codeType = 11}, true},
        {"negative type: no test", negative, {.dataType = 7}, true},
        {"wizard: corporation", wizard, {.dataType = 1, .verMajor = 15, .verMinor1 = 0}, true},
        {"wizard: medical corporation, other minor", wizard, {.dataType = 3, .verMajor = 15, .verMinor1 = 9}, true},
        {"wizard: individual", wizard, {.dataType = 2, .verMajor = 15}, false},
        {"wizard: major 16", wizard, {.dataType = 1, .verMajor = 16}, false},
        {"wizard: major 14", wizard, {.dataType = 1, .verMajor = 14, .verMinor1 = 99}, false},
        {"at least 15.2: 15.2", atLeast152, {.verMajor = 15, .verMinor1 = 2}, true},
        {"at least 15.2: 15.10", atLeast152, {.verMajor = 15, .verMinor1 = 10}, true},
        {"at least 15.2: 16.0", atLeast152, {.verMajor = 16, .verMinor1 = 0}, true},
        {"at least 15.2: 15.1", atLeast152, {.verMajor = 15, .verMinor1 = 1}, false},
        {"at least 15.2: 14.9", atLeast152, {.verMajor = 14, .verMinor1 = 9}, false},
        {"equal 15.2", equal152, {.verMajor = 15, .verMinor1 = 2}, true},
        {"equal 15.2: 15.20", equal152, {.verMajor = 15, .verMinor1 = 20}, false},
        {"equal is textual: 15.02 matches nothing", equalText, {.verMajor = 15, .verMinor1 = 2}, false},
        {"a major that is no number counts as 0", majorJunk, {.verMajor = 0}, true},
        {"code ab: AB1", codeAb, {.code = "AB1"}, true},
        {"code ab: ab", codeAb, {.code = "ab"}, true},
        {"code ab: A (padded with a blank)", codeAb, {.code = "A"}, false},
        {"code ab: BA", codeAb, {.code = "BA"}, false},
        {"blank code condition", codeBlank, {.code = "Z"}, true},
        {"full-width small letters match half-width capitals", nameWide, {.name = "株式会社ABC商事"}, true},
        {"full-width small letters match full-width small letters", nameWide, {.name = "ａｂｃ"}, true},
        {"name not contained", nameWide, {.name = "ABD"}, false},
        {"half-width katakana match full-width katakana", nameKana, {.name = "カブ"}, true},
        {"operator in charge equal", tantou10, {.tantou = 10}, true},
        {"operator in charge differs", tantou10, {.tantou = 12}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassesConditions(toRow(c.row), c.conditions), c.shown) << c.what;
    }
}

// FilterDataList returns the indices of the passing rows in their original order. Types 1, 2, 3,
// 1, 3 with majors 15, 15, 15, 16, 15 keep 0, 2 and 4: index 1 fails on type 2 and index 3 on
// major 16.
TEST(DataListFilter, DisplayArrayHoldsThePassingRowsInLoadOrder) {
    TDataSentakuRecArray rows(5);
    const int types[] = {1, 2, 3, 1, 3};
    const int majors[] = {15, 15, 15, 16, 15};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].DATATYPE = types[i];
        rows[i].VER_MAJOR = majors[i];
    }
    EXPECT_EQ(FilterDataList(rows, wizardConditions()), (TDataSentakuRecDispArray{0, 2, 4}));
    EXPECT_TRUE(FilterDataList({}, wizardConditions()).empty());
}

// Column 1 maps to saved value 6 and sort kind 7. Columns 3 to 7 map to saved values 1 to 5 and
// kinds 2 to 6. Columns 0, 2 and 8 map to saved value 0 and kind 1. ColumnOfSavedSortCol inverts
// the nonzero values, and 0 and 9 give column 0.
TEST(DataListConditions, SortColumnsMapToSavedValuesAndSortKinds) {
    struct Case {
        int column;
        int saved;
        int sortKind;
    };
    const Case cases[] = {{1, 6, 7}, {3, 1, 2}, {4, 2, 3}, {5, 3, 4}, {6, 4, 5},
                          {7, 5, 6}, {0, 0, 1}, {2, 0, 1}, {8, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(SavedSortColOfColumn(c.column), c.saved) << c.column;
        EXPECT_EQ(SortKindOfColumn(c.column), c.sortKind) << c.column;
        if (c.saved != 0) {
            EXPECT_EQ(ColumnOfSavedSortCol(c.saved), c.column) << c.saved;
        }
    }
    EXPECT_EQ(ColumnOfSavedSortCol(0), 0);
    EXPECT_EQ(ColumnOfSavedSortCol(9), 0);
}

// EffectiveConditions merges saved conditions with those passed at launch. SortCol and SortType
// always come from the saved record.
TEST(DataListConditions, SavedConditionsApplyOnlyWhenInUseAndPassedOnesReplaceThem) {
    TDataKensakuRec saved;
    saved.OPCODE = 100010001;
    saved.DATATYPE = 2;
    saved.CODETYPE = 1;
    saved.DATACODE = "AB";
    saved.DATANAME = "x";
    saved.TANTO = 4;
    saved.DATAVER = "14.1";
    saved.SEIHINNAME = "p";
    saved.SortCol = 4;
    saved.SortType = 1;

    // With JYOKENUSE 0 every condition field is cleared, but the sort settings are kept.
    const TDataKensakuRec off = EffectiveConditions(saved, {});
    EXPECT_EQ(off.DATATYPE, 0);
    EXPECT_EQ(off.CODETYPE, 0);
    EXPECT_EQ(off.DATACODE, "");
    EXPECT_EQ(off.DATANAME, "");
    EXPECT_EQ(off.TANTO, 0);
    EXPECT_EQ(off.DATAVER, "");
    EXPECT_EQ(off.SEIHINNAME, "");
    EXPECT_EQ(off.SortCol, 4);
    EXPECT_EQ(off.SortType, 1);

    // With JYOKENUSE 1 the saved conditions apply as stored.
    saved.JYOKENUSE = 1;
    const TDataKensakuRec on = EffectiveConditions(saved, {});
    EXPECT_EQ(on.DATATYPE, 2);
    EXPECT_EQ(on.DATACODE, "AB");
    EXPECT_EQ(on.DATAVER, "14.1");

    // The wizard's conditions replace all saved ones: DATACODE, DATANAME and TANTO are cleared.
    // OPCODE, JYOKENUSE and the sort settings are kept.
    const TDataKensakuRec wizard = EffectiveConditions(saved, WizardLaunchConditions());
    EXPECT_EQ(wizard.OPCODE, 100010001);
    EXPECT_EQ(wizard.JYOKENUSE, 1);
    EXPECT_EQ(wizard.DATATYPE, -13);
    EXPECT_EQ(wizard.CODETYPE, 0);
    EXPECT_EQ(wizard.DATAVER, "15");
    EXPECT_EQ(wizard.VerMode, VersionMatch::SameMajor);
    EXPECT_EQ(wizard.DATACODE, "");
    EXPECT_EQ(wizard.DATANAME, "");
    EXPECT_EQ(wizard.TANTO, 0);
    EXPECT_EQ(wizard.SortCol, 4);
    EXPECT_EQ(wizard.SortType, 1);

    // Conditions passed at a launch replace the saved ones, whatever JYOKENUSE says.
    DataSentakuParams launch;
    launch.jyokenSet = true;
    launch.dataType = 1;
    launch.version = "15.2";
    launch.versionMatch = VersionMatch::AtLeast;
    saved.JYOKENUSE = 0;
    // Conditions passed with jyokenSet replace the saved ones even when JYOKENUSE is 0. A field
    // the launch does not give, such as DATACODE, becomes empty instead of keeping "AB".
    const TDataKensakuRec more = EffectiveConditions(saved, launch);
    EXPECT_EQ(more.DATATYPE, 1);
    EXPECT_EQ(more.DATAVER, "15.2");
    EXPECT_EQ(more.VerMode, VersionMatch::AtLeast);
    EXPECT_EQ(more.DATACODE, "");
    EXPECT_EQ(more.SortCol, 4);
}

} // namespace
} // namespace zeruba::selection
