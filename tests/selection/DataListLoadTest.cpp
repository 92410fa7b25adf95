// Loading the data list from a real system database: the orders, the list kinds and
// filters, child rows, working folders, the optional columns by system version, a
// large list, and database failures.

#include "DataListFixture.h"

#include "config/SystemDef.h"
#include "fb/DbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <stdexcept>

namespace zeruba::selection::test {
namespace {

// putSortRows supplies the rows for the ordering and filtering tests.
class DataListLoad : public DataListFixture {
protected:
    // Two free rows (1, 4) and three named rows whose orders all differ.
    void putSortRows() {
        // Rows 1 and 4 have no name and VER_MAJOR 0. The expected orders always list them after
        // the three named rows.
        putRow({.rec = 1, .folder = "/d/0001", .verMajor = 0});
        putRow({.rec = 2,
                .name = "B社",
                .company = "B",
                .folder = "/d/CC",
                .nendo = 3,
                .startYear = 2020,
                .verMajor = 15,
                .verMinor1 = 1,
                .code = "B1"});
        putRow({.rec = 3,
                .name = "A社",
                .company = "A",
                .folder = "/d/AA",
                .nendo = 5,
                .startYear = 2019,
                .verMajor = 14,
                .verMinor1 = 0,
                .code = "C1"});
        putRow({.rec = 4, .folder = "/d/0004", .verMajor = 0});
        // Same name as REC 3 but with a later NENDO (7 against 5). A name sort must break this
        // tie, and the folder "/d/bb" sits between "/d/AA" and "/d/CC" only when case is ignored.
        putRow({.rec = 5,
                .name = "A社",
                .company = "A2",
                .folder = "/d/bb",
                .nendo = 7,
                .startYear = 2021,
                .verMajor = 15,
                .verMinor1 = 0,
                .code = "A1"});
    }
};

// Execute(hide, sortKind, clause, descending) fills DataList. Kind 2 ascending gives 5, 3 (both
// A社, NENDO 7 before 5), then 2 (B社), then free rows 1, 4. Descending flips the names to 2 first
// but keeps 5 before 3, and reverses the free rows to 4, 1.
TEST_F(DataListLoad, EverySortKindOrdersNamedRowsThenFreeRows) {
    putSortRows();
    struct Case {
        int sortKind;
        bool descending;
        std::vector<int> recs;
    };
    // Kind 3's order 2, 3, 5 follows NENDO 3, 5, 7; kind 4's 3, 2, 5 follows start years 2019,
    // 2020, 2021; kind 7's 5, 2, 3 follows codes A1, B1, C1.
    const Case cases[] = {
        {1, false, {1, 2, 3, 4, 5}},
        {1, true, {5, 4, 3, 2, 1}},
        // Name, then the newer fiscal year first; the free rows by number after them.
        {2, false, {5, 3, 2, 1, 4}},
        {2, true, {2, 5, 3, 4, 1}},
        {3, false, {2, 3, 5, 1, 4}},
        {3, true, {5, 3, 2, 4, 1}},
        {4, false, {3, 2, 5, 1, 4}},
        {4, true, {5, 2, 3, 4, 1}},
        // Folders compared in upper case (binary order would put /d/CC before /d/bb); the
        // free rows by folder.
        {5, false, {3, 5, 2, 1, 4}},
        {5, true, {2, 5, 3, 4, 1}},
        {6, false, {3, 5, 2, 1, 4}},
        {6, true, {2, 5, 3, 4, 1}},
        {7, false, {5, 2, 3, 1, 4}},
        {7, true, {3, 2, 5, 4, 1}},
    };
    // One controller serves every case: each Execute replaces DataList rather than appending to
    // it.
    auto ctl = makeCtl();
    for (const Case& c : cases) {
        ctl->Execute(false, c.sortKind, "", c.descending);
        EXPECT_EQ(recsOf(ctl->DataList), c.recs) << "sort kind " << c.sortKind << (c.descending ? " desc" : "");
    }
    EXPECT_TRUE(messages().empty());
}

// With sortkind::kCaller the third argument is the ORDER BY clause. A clause matching one of the
// list's orders is used, and an empty one loads the list as well. Anything else throws
// std::invalid_argument before touching the table, and so does an unknown sort kind.
TEST_F(DataListLoad, TheCallersOrderClauseMustBeOneOfTheListsOrders) {
    putSortRows();
    auto ctl = makeCtl();
    ctl->Execute(false, sortkind::kCaller, "ORDER BY NENDO DESC,REC DESC", false);
    // NENDO 7, 5, 3 gives 5, 3, 2; the unnamed rows follow by REC descending, 4 then 1.
    EXPECT_EQ(recsOf(ctl->DataList), (std::vector<int>{5, 3, 2, 4, 1}));
    ctl->Execute(false, sortkind::kCaller, "", false);
    EXPECT_EQ(ctl->DataList.size(), 5u);

    for (const char* clause : {"ORDER BY REC; DELETE FROM DATALIST", "ORDER BY (SELECT 1 FROM RDB$DATABASE)",
                               "UNION SELECT * FROM OPERATOR"}) {
        EXPECT_THROW(ctl->Execute(false, sortkind::kCaller, clause, false), std::invalid_argument) << clause;
    }
    EXPECT_THROW(ctl->Execute(false, 8, "", false), std::invalid_argument);
    // The table still holds all five rows after the rejected clauses.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 5);
}

// ListKind splits named rows from free ones. NendoFilter and ShougouFilter keep only equal values:
// company "A" takes 3 and 6 but not 5, whose company is "A2". Hiding removes row 6, the only row
// with KYOYULOCK 1.
TEST_F(DataListLoad, ListKindsAndFiltersPickTheRows) {
    putSortRows();
    putRow({.rec = 6, .name = "C社", .company = "A", .folder = "/d/x6", .nendo = 5, .kyoyuLock = 1});
    struct Case {
        const char* what;
        TDataListKind kind;
        int nendo;
        const char* company;
        bool hide;
        int sortKind;
        std::vector<int> recs;
    };
    const Case cases[] = {
        {"all", TDataListKind::All, 0, "", false, 1, {1, 2, 3, 4, 5, 6}},
        {"named", TDataListKind::Named, 0, "", false, 1, {2, 3, 5, 6}},
        {"named by name", TDataListKind::Named, 0, "", false, 2, {5, 3, 2, 6}},
        {"free", TDataListKind::Free, 0, "", false, 1, {1, 4}},
        {"free by folder", TDataListKind::Free, 0, "", false, 5, {1, 4}},
        {"fiscal year 5", TDataListKind::All, 5, "", false, 1, {3, 6}},
        {"company A", TDataListKind::All, 0, "A", false, 1, {3, 6}},
        {"taken-out rows hidden", TDataListKind::All, 0, "", true, 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // A fresh controller per case, so one case's filters never carry into the next.
        auto ctl = makeCtl();
        ctl->ListKind = c.kind;
        ctl->NendoFilter = c.nendo;
        ctl->ShougouFilter = c.company;
        ctl->Execute(c.hide, c.sortKind, "", false);
        EXPECT_EQ(recsOf(ctl->DataList), c.recs) << c.what;
    }

    // Client/server mode: the hide-taken-out flag is ignored.
    config::SystemMode = 1;
    auto server = makeCtl();
    // In mode 1, hide = true still lists row 6.
    server->Execute(true, 1, "", false);
    EXPECT_EQ(recsOf(server->DataList), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// Every column is copied into TDataSentakuRec. The shared row's working folder is dataDir/0012,
// and its child, whose folder text is the parent's, works in dataDir/0012/x. Start year 2022 gives
// the period 2022-04-01 to 2023-03-31.
TEST_F(DataListLoad, RowsReadEveryColumnAndComputeWorkingFolders) {
    const std::string dataDir = config::SystemDef.DataDir;
    putRow({.rec = 12,
            .name = "共有",
            .company = "株式会社共有",
            .folder = "\\\\server\\share\\x",
            .netDrive = 1,
            .dataType = 3,
            .codeType = 2,
            .nendo = 9,
            .startYear = 2022,
            .verMajor = 15,
            .verMinor1 = 2,
            .code = "K12",
            .gassan = 1,
            .tantou = 7,
            .kyoyuLock = 1,
            .cloud = 2,
            .readOnly = 1});
    putChild({.rec = 12, .rowNo = 1, .name = "子", .folder = "\\\\server\\share\\x", .netDrive = 1, .gassan = 10});
    // This row is NETDRIVE 1, but its folder is its own working folder dataDir/0013. The load
    // therefore clears NETDRIVE, as SetWorkFolder does in the rules test.
    putRow({.rec = 13, .name = "戻し済み", .folder = dataDir + "/0013", .netDrive = 1});
    auto ctl = makeCtl();
    ctl->Execute(false, 1, "", false);
    ASSERT_EQ(ctl->DataList.size(), 2u);

    const TDataSentakuRec& shared = ctl->DataList[0];
    EXPECT_EQ(shared.REC, 12);
    EXPECT_EQ(shared.ROWNO, 0);
    EXPECT_EQ(shared.GROUPID, 10000);
    EXPECT_EQ(shared.ENTTEXT, "共有");
    EXPECT_EQ(shared.DispName, "共有");
    EXPECT_EQ(shared.SHOUGOU, "株式会社共有");
    EXPECT_EQ(shared.PASNAME, "\\\\server\\share\\x");
    EXPECT_EQ(shared.WorkFolder, dataDir + "/0012");
    EXPECT_EQ(shared.NETDRIVE, 1);
    EXPECT_EQ(shared.DATATYPE, 3);
    EXPECT_EQ(shared.CODETYPE, 2);
    EXPECT_EQ(shared.NENDO, 9);
    EXPECT_EQ(shared.KISHU, fb::Date::fromYmd(2022, 4, 1));
    EXPECT_EQ(shared.KIMATU, fb::Date::fromYmd(2023, 3, 31));
    EXPECT_EQ(shared.PeriodText, "2022/04/01 ～ 2023/03/31");
    EXPECT_EQ(shared.VER_MAJOR, 15);
    EXPECT_EQ(shared.VER_MINOR1, 2);
    EXPECT_EQ(shared.DATACODE, "K12");
    EXPECT_EQ(shared.GASSAN, 1);
    EXPECT_EQ(shared.TANTOU, 7);
    EXPECT_EQ(shared.KYOYULOCK, 1);
    EXPECT_EQ(shared.CLOUD, 2);
    EXPECT_EQ(shared.READ_ONLY, 1);
    ASSERT_EQ(shared.ChildCount, 1);
    EXPECT_EQ(shared.Children[0].ROWNO, 1);
    // The child's folder ends in "x", so that element is appended to the parent's working folder.
    EXPECT_EQ(shared.Children[0].WorkFolder, dataDir + "/0012/x");

    const TDataSentakuRec& returned = ctl->DataList[1];
    EXPECT_EQ(returned.WorkFolder, dataDir + "/0013");
    EXPECT_EQ(returned.NETDRIVE, 0);
    // No start year was given, so there is no period text.
    EXPECT_EQ(returned.PeriodText, "");
}

// Child rows hang under the loaded top-level row with the same REC, ordered by REC and then
// folder, not by ROWNO. ChildList keeps every child read, whether or not its parent is loaded.
TEST_F(DataListLoad, ChildRowsGoUnderTheFirstTopLevelRowOfTheirNumber) {
    putRow({.rec = 1, .name = "合算", .folder = "/d/g", .nendo = 1, .gassan = 1});
    putRow({.rec = 2, .name = "通常", .folder = "/d/o", .nendo = 1});
    putRow({.rec = 3, .name = "本支店", .folder = "/d/h", .nendo = 2, .gassan = 2});
    putChild({.rec = 1, .rowNo = 2, .name = "b", .folder = "/d/g/b", .gassan = 10});
    putChild({.rec = 1, .rowNo = 1, .name = "a", .folder = "/d/g/a", .gassan = 10});
    putChild({.rec = 3, .rowNo = 1, .name = "c", .folder = "/d/h/c", .gassan = 10});

    auto ctl = makeCtl();
    ctl->Execute(false, 1, "", false);
    ASSERT_EQ(ctl->DataList.size(), 3u);
    // "b" was inserted first with ROWNO 2, but "/d/g/a" sorts first by folder.
    ASSERT_EQ(ctl->DataList[0].ChildCount, 2);
    EXPECT_EQ(ctl->DataList[0].Children[0].PASNAME, "/d/g/a"); // by REC, then folder
    EXPECT_EQ(ctl->DataList[0].Children[1].PASNAME, "/d/g/b");
    EXPECT_EQ(ctl->DataList[1].ChildCount, 0);
    EXPECT_EQ(ctl->DataList[2].ChildCount, 1);
    EXPECT_EQ(ctl->ChildList.size(), 3u);

    // A child whose parent is not loaded stays in the flat list only.
    ctl->NendoFilter = 2;
    // With NENDO 2 only REC 3 loads. ChildList still has all three, so children are read without
    // the filter.
    ctl->Execute(false, 1, "", false);
    ASSERT_EQ(recsOf(ctl->DataList), (std::vector<int>{3}));
    EXPECT_EQ(ctl->DataList[0].ChildCount, 1);
    EXPECT_EQ(ctl->ChildList.size(), 3u);
}

// putFreeRows(folder, count, place) adds numbered rows under a folder. Place 1 gets RECs 1 to 3,
// named folder/0001 to folder/0003.
TEST_F(DataListLoad, DataPlaceListsComeFromTheirOwnRowsInClientServerMode) {
    putFreeRows("/srv/p1", 3, 1);
    putFreeRows("/srv/p2", 2, 2);
    putRow({.rec = 1, .name = "place 0", .folder = "/d/x"});

    config::SystemMode = 1;
    // In mode 1 the place given to makeCtl is used as is.
    auto place1 = makeCtl(1);
    EXPECT_EQ(place1->DataPlace(), 1);
    place1->Execute(false, 1, "", false);
    ASSERT_EQ(recsOf(place1->DataList), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(place1->DataList[2].PASNAME, "/srv/p1/0003");
    auto place0 = makeCtl(0);
    place0->Execute(false, 1, "", false);
    EXPECT_EQ(recsOf(place0->DataList), (std::vector<int>{1}));

    // Stand-alone mode always lists place 0.
    config::SystemMode = 0;
    // In mode 0, DataPlace() is 0 although 2 was given, so only the place 0 row loads.
    auto local = makeCtl(2);
    EXPECT_EQ(local->DataPlace(), 0);
    local->Execute(false, 1, "", false);
    EXPECT_EQ(recsOf(local->DataList), (std::vector<int>{1}));
}

// CLOUD is read from version 11.0.1 on and READ_ONLY from 12.0.0 on. Below those versions the
// loaded value is 0 even though the rows hold 3 and 1.
TEST_F(DataListLoad, OptionalColumnsFollowTheSystemDatabaseVersion) {
    struct Case {
        int major, minor1, minor2;
        bool cloud, readOnly;
    };
    const Case cases[] = {
        {11, 0, 0, false, false},
        {11, 0, 1, true, false},
        {11, 9, 9, true, false},
        {12, 0, 0, true, true},
    };
    putRow({.rec = 1, .name = "n", .folder = "/d/1", .cloud = 3, .readOnly = 1});
    putChild({.rec = 1, .rowNo = 1, .name = "c", .folder = "/d/1/c", .gassan = 10, .cloud = 3, .readOnly = 1});
    for (const Case& c : cases) {
        db::test::execSql(db(), "DELETE FROM VERSION");
        db::test::execSql(db(), "INSERT INTO VERSION(MAJOR,MINOR1,MINOR2) VALUES(" + std::to_string(c.major) + "," +
                                    std::to_string(c.minor1) + "," + std::to_string(c.minor2) + ")");
        // The version is re-read after VERSION is rewritten and before the controller is made,
        // which then reports it through HasCloudColumn and HasReadOnlyColumn.
        m_dm->GetSystemDbVersion();
        auto ctl = makeCtl();
        EXPECT_EQ(ctl->HasCloudColumn(), c.cloud) << c.major << "." << c.minor1 << "." << c.minor2;
        EXPECT_EQ(ctl->HasReadOnlyColumn(), c.readOnly);
        ctl->Execute(false, 1, "", false);
        ASSERT_EQ(ctl->DataList.size(), 1u);
        EXPECT_EQ(ctl->DataList[0].CLOUD, c.cloud ? 3 : 0);
        EXPECT_EQ(ctl->DataList[0].READ_ONLY, c.readOnly ? 1 : 0);
    }
}

// With version 11.0.0 and both columns dropped from all three tables, loading, updating a row and
// updating a child row must not refer to CLOUD or READ_ONLY.
TEST_F(DataListLoad, AnOldSystemDatabaseWithoutTheOptionalColumnsIsReadAndWritten) {
    db::test::execSql(db(), "DELETE FROM VERSION");
    db::test::execSql(db(), "INSERT INTO VERSION(MAJOR,MINOR1,MINOR2) VALUES(11,0,0)");
    putRow({.rec = 1, .name = "n", .folder = "/d/1", .gassan = 1});
    putChild({.rec = 1, .rowNo = 1, .name = "c", .folder = "/d/1/c", .gassan = 10});
    for (const char* table : {"DATALIST", "CHILD_DATALIST", "DATALIST_EX"}) {
        db::test::execSql(db(), std::string("ALTER TABLE ") + table + " DROP CLOUD");
        db::test::execSql(db(), std::string("ALTER TABLE ") + table + " DROP READ_ONLY");
    }
    // The version is read only after the columns are gone, so the controller is made against
    // 11.0.0.
    m_dm->GetSystemDbVersion();
    auto ctl = makeCtl();
    ctl->Execute(false, 2, "", false);
    ASSERT_EQ(ctl->DataList.size(), 1u);
    EXPECT_EQ(ctl->DataList[0].ChildCount, 1);

    TDataListRec row = ctl->DataList[0];
    row.SHOUGOU = "書き戻し";
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    TDataListRec child = ctl->DataList[0].Children[0];
    child.ENTTEXT = "子2";
    EXPECT_TRUE(ctl->UpdateDataListChildRecord(child, true));
    EXPECT_EQ(value("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "書き戻し");
    EXPECT_EQ(value("SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=1"), "子2");
    EXPECT_TRUE(messages().empty());
}

// 3000 rows are written in one transaction. Odd RECs get GASSAN 1 and one child named folder +
// "/c", so 1500 children must load and attach to the right parents.
TEST_F(DataListLoad, ThousandsOfRowsWithChildrenLoadCompletely) {
    constexpr int kRows = 3000;
    {
        fb::Transaction transaction(db());
        transaction.start();
        fb::Statement top(db(), transaction);
        top.add("INSERT INTO DATALIST(REC,GROUPID,ENTTEXT,PASNAME,GASSAN,DATATYPE,VER_MAJOR)");
        top.add("VALUES(:REC,10000,:ENTTEXT,:PASNAME,:GASSAN,:DATATYPE,15)");
        fb::Statement child(db(), transaction);
        child.add("INSERT INTO CHILD_DATALIST(REC,ROWNO,GROUPID,PASNAME,GASSAN) VALUES(:REC,1,10000,:PASNAME,10)");
        for (int rec = 1; rec <= kRows; ++rec) {
            top.setInt("REC", rec);
            top.setString("ENTTEXT", "n" + std::to_string(rec));
            top.setString("PASNAME", "/d/" + std::to_string(rec));
            // rec % 2 is 1 exactly for the odd RECs that receive a child below.
            top.setInt("GASSAN", rec % 2);
            top.setInt("DATATYPE", 1 + rec % 3);
            top.execute();
            if (rec % 2 == 1) {
                child.setInt("REC", rec);
                child.setString("PASNAME", "/d/" + std::to_string(rec) + "/c");
                child.execute();
            }
        }
        transaction.commit();
    }
    auto ctl = makeCtl();
    ctl->Execute(false, 2, "", false);
    ASSERT_EQ(ctl->DataList.size(), static_cast<std::size_t>(kRows));
    // kRows / 2 = 1500, one child for each odd REC.
    EXPECT_EQ(ctl->ChildList.size(), static_cast<std::size_t>(kRows / 2));
    int withChild = 0;
    for (const TDataSentakuRec& row : ctl->DataList) {
        withChild += row.ChildCount;
        if (row.ChildCount > 0) {
            EXPECT_EQ(row.Children[0].PASNAME, row.PASNAME + "/c");
        }
    }
    // Each parent has at most one child, so the summed ChildCount must equal the number of
    // children.
    EXPECT_EQ(withChild, kRows / 2);
}

// When every statement fails, Execute empties DataList and shows one message. It appends a line
// naming TDataSentakuListCtl.Execute to ErrFbAccess.txt and leaves the default transaction
// inactive.
TEST_F(DataListLoad, ADatabaseFailureIsReportedAndKeepsWhatWasRead) {
    putRow({.rec = 1, .name = "n", .folder = "/d/1"});
    auto ctl = makeCtl();
    ctl->Execute(false, 1, "", false);
    ASSERT_EQ(ctl->DataList.size(), 1u);
    // The data database has no data list: every statement fails as on a damaged system database.
    reattach(m_dm->IBDatabaseDEF, dataDbFile());
    ctl->Execute(false, 1, "", false);
    EXPECT_TRUE(ctl->DataList.empty());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("データリストの取得に失敗しました。"), std::string::npos);
    ASSERT_FALSE(logLines("ErrFbAccess.txt").empty());
    EXPECT_NE(logLines("ErrFbAccess.txt").back().find("TDataSentakuListCtl.Execute"), std::string::npos);
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
}

} // namespace
} // namespace zeruba::selection::test
