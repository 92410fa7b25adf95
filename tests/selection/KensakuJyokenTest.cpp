// The operator's saved search conditions in KENSAKUJYOKEN, and the wizard's conditions
// applied to a list loaded from a real system database.

#include "DataListFixture.h"

#include "config/SystemDef.h"
#include "selection/DataKensaku.h"

namespace zeruba::selection::test {
namespace {

// Tests how operator search conditions in KENSAKUJYOKEN are loaded and sorted, using
// LoadKensakuJyoken and SaveKensakuSort against the fixture database, then runs merged conditions
// through the data list control and FilterDataList. Each test seeds rows, by SQL or putRow, and
// then calls the selection functions. It checks both the returned record and the table itself
// through count and value, along with the fixture's captured messages. In the first test the load
// creates the operator's row before SaveKensakuSort updates it.
class KensakuJyoken : public DataListFixture {};

TEST_F(KensakuJyoken, AnOperatorWithoutConditionsGetsAnEmptyRowThatKeepsItsSortOrder) {
    const int opCode = config::SystemDef.OperatorCode;
    TDataKensakuRec rec;
    rec.DATACODE = "stale";
    // Loading for an operator with no stored row adds one and resets the record, so the stale
    // DATACODE must come back empty.
    ASSERT_TRUE(LoadKensakuJyoken(*m_dm, opCode, 0, rec));
    EXPECT_EQ(rec.OPCODE, opCode);
    EXPECT_EQ(rec.JYOKENUSE, 0);
    EXPECT_EQ(rec.DATACODE, "");
    EXPECT_EQ(rec.SortCol, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KENSAKUJYOKEN WHERE OPCODE=" + std::to_string(opCode) + " AND LISTTYPE=0"),
              1);

    // The saved and loaded sort columns differ, so this checks the mapping in both directions: 6
    // is written as 4 and read back as 6.
    rec.SortCol = 6; // data folder column, saved as 4
    rec.SortType = 1;
    ASSERT_TRUE(SaveKensakuSort(*m_dm, rec));
    EXPECT_EQ(value("SELECT SORTCOL || ',' || SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=" + std::to_string(opCode)),
              "4,1");

    TDataKensakuRec again;
    ASSERT_TRUE(LoadKensakuJyoken(*m_dm, opCode, 0, again));
    EXPECT_EQ(again.SortCol, 6);
    EXPECT_EQ(again.SortType, 1);
    // Loading twice and saving between them still leaves a single row, so neither call adds a
    // duplicate.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KENSAKUJYOKEN"), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(KensakuJyoken, SavedConditionsAreReadAsStored) {
    db::test::execSql(
        db(),
        "INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,"
        "SEIHINNAME,SORTCOL,SORTTYPE) VALUES(100010001,0,1,3,1,'AB',:NAME,12,'15.2',:PRODUCT,6,0)",
        {{"NAME", "さくら"}, {"PRODUCT", "財務"}});
    TDataKensakuRec rec;
    ASSERT_TRUE(LoadKensakuJyoken(*m_dm, 100010001, 0, rec));
    EXPECT_EQ(rec.JYOKENUSE, 1);
    EXPECT_EQ(rec.DATATYPE, 3);
    EXPECT_EQ(rec.CODETYPE, 1);
    EXPECT_EQ(rec.DATACODE, "AB");
    EXPECT_EQ(rec.DATANAME, "さくら");
    EXPECT_EQ(rec.TANTO, 12);
    EXPECT_EQ(rec.DATAVER, "15.2");
    EXPECT_EQ(rec.SEIHINNAME, "財務");
    // The stored SORTCOL is mapped on read rather than copied, so a stored 6 reads as 1.
    EXPECT_EQ(rec.SortCol, 1); // saved 6: the code column
}

TEST_F(KensakuJyoken, FailuresAreReportedWithTheirOwnTexts) {
    // Pointing the definitions connection at the data database file makes both KENSAKUJYOKEN
    // queries fail.
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    TDataKensakuRec rec;
    rec.DATACODE = "kept";
    EXPECT_FALSE(LoadKensakuJyoken(*m_dm, 1, 0, rec));
    // On failure the load returns false and leaves the caller's record unchanged.
    EXPECT_EQ(rec.DATACODE, "kept");
    EXPECT_FALSE(SaveKensakuSort(*m_dm, rec));
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_NE(messages()[0].find("検索条件レコードの参照に失敗しました。"), std::string::npos);
    EXPECT_NE(messages()[1].find("検索条件レコードの更新に失敗しました。"), std::string::npos);
}

TEST_F(KensakuJyoken, TheWizardsConditionsListCorporateDataOfMajorVersion15) {
    putRow({.rec = 1, .name = "法人15.0", .folder = "/d/1", .dataType = 1, .verMajor = 15, .verMinor1 = 0});
    putRow({.rec = 2, .name = "個人15.2", .folder = "/d/2", .dataType = 2, .verMajor = 15, .verMinor1 = 2});
    putRow({.rec = 3, .name = "医療15.9", .folder = "/d/3", .dataType = 3, .verMajor = 15, .verMinor1 = 9});
    putRow({.rec = 4, .name = "法人16.0", .folder = "/d/4", .dataType = 1, .verMajor = 16});
    putRow({.rec = 5, .name = "法人14.3", .folder = "/d/5", .dataType = 1, .verMajor = 14, .verMinor1 = 3});
    putRow({.rec = 6, .folder = "/d/6", .dataType = 0, .verMajor = 0}); // a free row

    TDataKensakuRec saved;
    ASSERT_TRUE(LoadKensakuJyoken(*m_dm, config::SystemDef.OperatorCode, 0, saved));
    const TDataKensakuRec conditions = EffectiveConditions(saved, WizardLaunchConditions());
    auto ctl = makeCtl();
    ctl->Execute(false, SortKindOfColumn(conditions.SortCol), "", conditions.SortType == 1);
    // FilterDataList returns indices into ctl->DataList, so they are turned back into REC numbers
    // before comparison.
    const TDataSentakuRecDispArray shown = FilterDataList(ctl->DataList, conditions);
    std::vector<int> recs;
    for (const int index : shown) {
        recs.push_back(ctl->DataList[static_cast<std::size_t>(index)].REC);
    }
    // Of the six rows, only 1 and 3 survive. Rows 2, 4 and 5 and the free row 6 are all filtered
    // out.
    EXPECT_EQ(recs, (std::vector<int>{1, 3}));
}

} // namespace
} // namespace zeruba::selection::test
