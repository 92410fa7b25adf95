// Reading single rows back and writing the data list: rows, child rows, the rows
// added in client/server mode and their compaction, the detached mark, and failures.

#include "DataListFixture.h"

#include "config/SystemDef.h"
#include "fb/DbError.h"

namespace zeruba::selection::test {
namespace {

// Adds nothing to DataListFixture and only names the suite, so each test gets the fixture's
// database, its putRow, putChild and makeCtl helpers, and its value, count and messages readers.
class DataListWrite : public DataListFixture {};

TEST_F(DataListWrite, RowsAreReadBackByNumber) {
    putRow({.rec = 7, .name = "七", .company = "七社", .folder = "/d/7", .nendo = 4, .gassan = 1});
    putChild({.rec = 7, .rowNo = 2, .name = "子二", .folder = "/d/7/b", .gassan = 10});
    putChild({.rec = 7, .rowNo = 1, .name = "子一", .folder = "/d/7/a", .gassan = 10});
    auto ctl = makeCtl();

    TDataListRec row;
    row.REC = 7;
    // The record is found by REC alone. ROWNO reads back as 0 for a parent row, and GASSAN keeps
    // the stored 1.
    ctl->GetDataListRecord(0, row, true);
    EXPECT_EQ(row.ENTTEXT, "七");
    EXPECT_EQ(row.SHOUGOU, "七社");
    EXPECT_EQ(row.ROWNO, 0);
    EXPECT_EQ(row.GASSAN, 1);

    TDataListRec child;
    child.REC = 7;
    child.ROWNO = 2;
    child.GASSAN = gassan::kChild;
    // With the child mark set, the same call reads CHILD_DATALIST by REC and ROWNO, so ROWNO 2
    // finds 子二 and not the child inserted first.
    ctl->GetDataListRecord(0, child, true);
    EXPECT_EQ(child.ENTTEXT, "子二");
    EXPECT_EQ(child.ROWNO, 2);

    TDataListRec missing;
    missing.REC = 99;
    missing.ENTTEXT = "old";
    // An unknown number clears the record it was given: REC becomes 0 and the old ENTTEXT is gone,
    // so a caller checks REC to tell whether the row was found.
    ctl->GetDataListRecord(0, missing, true);
    EXPECT_EQ(missing.REC, 0);
    EXPECT_EQ(missing.ENTTEXT, "");

    TDataListRec other = row;
    // A first argument of 5 finds nothing for REC 7 and clears the record in the same way, REC 0.
    ctl->GetDataListRecord(5, other, true);
    EXPECT_EQ(other.REC, 0);

    TDataSentakuRec combined;
    combined.REC = 7;
    combined.GASSAN = gassan::kCombined;
    // A combined row collects its children in folder order, so /d/7/a (子一) comes first even though
    // it was inserted second.
    ctl->GetDataListChildRecord(combined, true);
    ASSERT_EQ(combined.ChildCount, 2);
    EXPECT_EQ(combined.Children[0].ENTTEXT, "子一"); // by folder
    // For an ordinary row the call empties Children and sets ChildCount to 0, even though both
    // held two children before.
    combined.GASSAN = gassan::kOrdinary;
    ctl->GetDataListChildRecord(combined, true);
    EXPECT_EQ(combined.ChildCount, 0);
    EXPECT_TRUE(combined.Children.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataListWrite, UpdateWritesEveryColumnAndEmptyingARowRemovesItsChildren) {
    putRow({.rec = 3, .name = "合算", .company = "合算社", .folder = "/d/3", .startYear = 2020, .gassan = 1});
    putChild({.rec = 3, .rowNo = 1, .folder = "/d/3/a", .gassan = 10});
    putChild({.rec = 3, .rowNo = 2, .folder = "/d/3/b", .gassan = 10});
    auto ctl = makeCtl();
    TDataListRec row;
    row.REC = 3;
    ctl->GetDataListRecord(0, row, true);
    row.ENTTEXT = "新しい名前";
    row.DATACODE = "NEW";
    row.VER_MAJOR = 16;
    row.CLOUD = 1;
    row.READ_ONLY = 1;
    // Every changed column is written: DATACODE NEW, VER_MAJOR 16, CLOUD 1 and READ_ONLY 1
    // concatenate to NEW1611.
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=3"), "新しい名前");
    EXPECT_EQ(value("SELECT DATACODE || VER_MAJOR || CLOUD || READ_ONLY FROM DATALIST WHERE REC=3"), "NEW1611");
    // The children stay while the row still has a name, a company and a period.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 2);

    // Emptied: no company name and no period.
    row.SHOUGOU = "";
    row.ENTTEXT = "";
    row.KISHU = fb::Date();
    row.KIMATU = fb::Date();
    // An emptied row has no company, no name and no period dates. Writing it keeps the DATALIST
    // row but deletes all of its children.
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 1);

    TDataListRec noFolder = row;
    noFolder.PASNAME = "  ";
    // A folder made only of blanks counts as no folder, so the update fails.
    EXPECT_FALSE(ctl->UpdateDataListRecord(noFolder, true));
    TDataListRec noNumber = row;
    noNumber.REC = 0;
    // REC 0 names no row, so the update fails.
    EXPECT_FALSE(ctl->UpdateDataListRecord(noNumber, true));
}

TEST_F(DataListWrite, ClientServerUpdateLeavesARowThatNowBelongsToAnotherFolder) {
    putRow({.rec = 4, .name = "元", .folder = "\\\\srv\\DATA\\0004"});
    // SystemMode 1 is client/server mode, which is the mode in which the folder guard below
    // applies.
    config::SystemMode = 1;
    auto ctl = makeCtl();
    TDataListRec row;
    row.REC = 4;
    ctl->GetDataListRecord(0, row, true);

    row.ENTTEXT = "同じフォルダ";
    // The stored folder and the new folder differ only in case. They compare equal, so the write
    // goes ahead, and the new spelling replaces the stored one, as the last check shows.
    row.PASNAME = "\\\\SRV\\data\\0004"; // compared in upper case
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=4"), "同じフォルダ");

    row.ENTTEXT = "別のフォルダ";
    row.PASNAME = "\\\\srv\\DATA\\0005";
    // Here REC 4 now carries a different folder. The call still returns true but writes nothing,
    // so ENTTEXT and PASNAME keep what the previous update stored.
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=4"), "同じフォルダ");
    EXPECT_EQ(value("SELECT PASNAME FROM DATALIST WHERE REC=4"), "\\\\SRV\\data\\0004");
}

TEST_F(DataListWrite, SharedRowsArePassedOnToTheSharedListAfterTheyWereWritten) {
    putRow({.rec = 1, .name = "共有", .folder = "\\\\s\\x", .netDrive = 1});
    putRow({.rec = 2, .name = "普通", .folder = "/d/2"});
    auto ctl = makeCtl();
    std::vector<int> passed;
    // The two callbacks receive rows only after they have been written, one for list rows and one
    // for child rows.
    ctl->UpdateServerDataListRecord = [&](const TDataListRec& r) { passed.push_back(r.REC); };
    std::vector<int> passedChildren;
    ctl->UpdateServerDataListChildRecord = [&](const TDataListRec& r) { passedChildren.push_back(r.ROWNO); };
    ctl->Execute(false, 1, "", false);
    ASSERT_EQ(ctl->DataList.size(), 2u);
    EXPECT_TRUE(ctl->UpdateDataListRecord(ctl->DataList[0], true));
    EXPECT_TRUE(ctl->UpdateDataListRecord(ctl->DataList[1], true));
    // Only REC 1, the row with netDrive 1, is passed on. The ordinary row 2 is written but not
    // handed over.
    EXPECT_EQ(passed, (std::vector<int>{1}));

    TDataListRec child;
    child.REC = 1;
    child.ROWNO = 3;
    child.GASSAN = gassan::kChild;
    child.PASNAME = "\\\\s\\x\\c";
    child.NETDRIVE = 1;
    // A row carrying the child mark is written to CHILD_DATALIST. It reaches the child callback
    // with its ROWNO and never reaches the row callback.
    EXPECT_TRUE(ctl->UpdateDataListRecord(child, true)); // a child row goes to the child list
    EXPECT_EQ(passedChildren, (std::vector<int>{3}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=1 AND ROWNO=3"), 1);
}

TEST_F(DataListWrite, ChildRowsAreInsertedUpdatedAndDeletedInStandAloneModeOnly) {
    putRow({.rec = 5, .name = "合算", .folder = "/d/5", .gassan = 1});
    auto ctl = makeCtl();
    TDataListRec child;
    child.REC = 5;
    child.ROWNO = 1;
    child.GASSAN = gassan::kChild;
    child.ENTTEXT = "一";
    child.PASNAME = "/d/5/a";
    // A REC and ROWNO pair that is not stored yet is inserted. The second call with the same pair
    // updates it, so the count stays at one row per ROWNO.
    EXPECT_TRUE(ctl->UpdateDataListChildRecord(child, true));
    child.ENTTEXT = "一改";
    EXPECT_TRUE(ctl->UpdateDataListChildRecord(child, true));
    child.ROWNO = 2;
    child.ENTTEXT = "二";
    child.PASNAME = "/d/5/b";
    EXPECT_TRUE(ctl->UpdateDataListChildRecord(child, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=5"), 2);
    EXPECT_EQ(value("SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=5 AND ROWNO=1"), "一改");

    // One child row by its number; the parent's own row takes all of them.
    EXPECT_TRUE(ctl->DeleteDataListChildRecord(child, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=5"), 1);
    TDataListRec parent;
    parent.REC = 5;
    parent.GASSAN = gassan::kCombined;
    parent.PASNAME = "/d/5";
    // With the combined mark and no particular ROWNO, every child of REC 5 is deleted.
    EXPECT_TRUE(ctl->DeleteDataListChildRecord(parent, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
    parent.PASNAME = "";
    // Without a folder, both the delete and the update return false.
    EXPECT_FALSE(ctl->DeleteDataListChildRecord(parent, true));
    EXPECT_FALSE(ctl->UpdateDataListChildRecord(parent, true));

    // Client/server mode: nothing is written, and the result is true.
    config::SystemMode = 1;
    auto server = makeCtl();
    child.PASNAME = "/d/5/b";
    // In client/server mode both calls report success and touch no table, so the earlier deletes
    // leave the count at 0.
    EXPECT_TRUE(server->UpdateDataListChildRecord(child, true));
    EXPECT_TRUE(server->DeleteDataListChildRecord(child, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
    TDataListRec insert;
    insert.PASNAME = "/d/x";
    config::SystemMode = 0;
    auto local = makeCtl();
    // In stand-alone mode an insert with REC unset still adds a row.
    EXPECT_TRUE(local->InsertDataListRecord(insert, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 1);
}

TEST_F(DataListWrite, DeletingAStandAloneRowKeepsItButRemovesItsChildren) {
    putRow({.rec = 5, .name = "合算", .folder = "/d/5", .gassan = 1});
    putChild({.rec = 5, .rowNo = 1, .folder = "/d/5/a", .gassan = 10});
    putChild({.rec = 5, .rowNo = 2, .folder = "/d/5/b", .gassan = 10});
    auto ctl = makeCtl();
    TDataListRec child;
    child.REC = 5;
    child.ROWNO = 2;
    child.GASSAN = gassan::kChild;
    child.PASNAME = "/d/5/b";
    // The child mark limits the delete to the child with ROWNO 2 and leaves its sibling.
    EXPECT_TRUE(ctl->DeleteDataListRecord(child, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 1);

    TDataListRec row;
    row.REC = 5;
    ctl->GetDataListRecord(0, row, true);
    // The parent row stays because it lies within the first DataListCnt rows. Only its children
    // are removed.
    EXPECT_TRUE(ctl->DeleteDataListRecord(row, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 1); // a row among the first DataListCnt stays
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
}

TEST_F(DataListWrite, ClientServerRowsAreAddedRemovedAndClosedUp) {
    struct Case {
        const char* what;
        int place;
    };
    const Case cases[] = {{"place 0 (DATALIST)", 0}, {"place 3 (DATALIST_EX)", 3}};
    config::SystemMode = 1;
    for (const Case& c : cases) {
        const std::string folder = "\\\\srv\\P" + std::to_string(c.place);
        // Fills 120 rows for this folder and place. Row 7 later carries folder\0007.
        putFreeRows(folder, 120, c.place);
        auto ctl = makeCtl(c.place);
        const std::string table = c.place > 0 ? "DATALIST_EX WHERE DATAPLACEREC=3 AND " : "DATALIST WHERE ";
        // Argument 0 gives 120, the highest of the 120 rows. After compaction, argument 1 gives
        // 123, one past 122.
        EXPECT_EQ(ctl->GetDataFolderName(0), 120) << c.what;

        std::vector<int> added;
        for (int i = 0; i < 10; ++i) {
            TDataListRec row;
            row.PASNAME = folder + "\\added" + std::to_string(i);
            row.ENTTEXT = "追加" + std::to_string(i);
            // Each insert above DataListCnt takes the next free number and writes it back into
            // row.REC, so the ten rows get 121 through 130.
            ASSERT_TRUE(ctl->InsertDataListRecord(row, true)) << c.what;
            added.push_back(row.REC);
        }
        EXPECT_EQ(added.front(), 121) << c.what;
        EXPECT_EQ(added.back(), 130) << c.what;
        // Remove every added row except 125 and 130; an added row removes itself, a row
        // among the first 120 carrying the same folder stays.
        for (int i = 0; i < 10; ++i) {
            // The test deletes 121 to 124 and 126 to 129, eight rows, and leaves gaps around 125
            // and 130.
            if (added[i] == 125 || added[i] == 130) {
                continue;
            }
            TDataListRec row;
            row.REC = added[i];
            row.PASNAME = folder + "\\added" + std::to_string(i);
            ASSERT_TRUE(ctl->DeleteDataListRecord(row, true)) << c.what;
        }
        TDataListRec fixed;
        fixed.REC = 7;
        ctl->GetDataListRecord(0, fixed, true);
        // REC 7 is among the first 120 rows. Its delete returns true, yet the row stays in the
        // table.
        EXPECT_TRUE(ctl->DeleteDataListRecord(fixed, true));
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + table + "REC=7"), 1) << c.what;

        // Compaction closes the gaps above 120. Row 125 (added[4], 追加4) becomes 121 and row 130
        // (追加9) becomes 122, which gives the unbroken 1..122 checked below.
        EXPECT_TRUE(ctl->CompactExtraRows()) << c.what;
        ctl->Execute(false, 1, "", false);
        std::vector<int> expected;
        for (int rec = 1; rec <= 122; ++rec) {
            expected.push_back(rec);
        }
        EXPECT_EQ(recsOf(ctl->DataList), expected) << c.what;
        EXPECT_EQ(ctl->DataList[120].ENTTEXT, "追加4") << c.what;
        EXPECT_EQ(ctl->DataList[121].ENTTEXT, "追加9") << c.what;
        EXPECT_EQ(ctl->DataList[6].PASNAME, folder + "\\0007") << c.what;
        EXPECT_EQ(ctl->GetDataFolderName(1), 123) << c.what;
    }
    // Each place kept its own rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 122);
    // Place 0 writes to DATALIST and place 3 to DATALIST_EX with DATAPLACEREC 3, so each table
    // holds 122 rows of its own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST_EX"), 122);
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataListWrite, CompactionDoesNothingInStandAloneMode) {
    putRow({.rec = 125, .name = "x", .folder = "/d/125"});
    auto ctl = makeCtl();
    EXPECT_TRUE(ctl->CompactExtraRows());
    // count reads the single REC value here. Row 125 is still 125, because stand-alone compaction
    // renumbers nothing.
    EXPECT_EQ(count("SELECT REC FROM DATALIST"), 125);
}

TEST_F(DataListWrite, TheDetachedMarkKeepsEveryOperationAwayFromThisComputersList) {
    putRow({.rec = 1, .name = "一", .folder = "/d/1", .gassan = 1});
    putChild({.rec = 1, .rowNo = 1, .folder = "/d/1/a", .gassan = 10});
    putRow({.rec = 125, .name = "x", .folder = "/d/125"});
    config::SystemMode = 1;
    auto ctl = makeCtl();
    // With the detached mark, the calls below return success or neutral values, but the checks at
    // the end find the tables unchanged.
    ctl->SetDetached(true);
    ctl->Execute(false, 1, "", false);
    // Reading the list is not blocked: both rows are still listed.
    EXPECT_EQ(ctl->DataList.size(), 2u);

    TDataListRec row = ctl->DataList[0];
    row.ENTTEXT = "変更";
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_TRUE(ctl->DeleteDataListRecord(ctl->DataList[1], true));
    TDataListRec added;
    added.PASNAME = "/d/new";
    EXPECT_TRUE(ctl->InsertDataListRecord(added, true));
    EXPECT_TRUE(ctl->CompactExtraRows());
    // The calls return neutral values instead of reading the list: 0 for the folder number, and
    // true for a path that is registered nowhere.
    EXPECT_EQ(ctl->GetDataFolderName(1), 0);
    EXPECT_TRUE(ctl->IsDataPathToroku("/nowhere"));
    TDataListRec kept = row;
    // The record is not read back: kept keeps 変更, although the table still holds 一.
    ctl->GetDataListRecord(0, kept, true);
    EXPECT_EQ(kept.ENTTEXT, "変更");
    std::string share = "unchanged";
    std::int32_t lock = 5, drive = 6;
    // The call returns true and leaves share and lock exactly as they were passed in.
    EXPECT_TRUE(ctl->ConvLocalPathToSharePath("/d/1", share, lock, drive));
    EXPECT_EQ(share, "unchanged");
    EXPECT_EQ(lock, 5);
    // Status 2 still maps to its text 使用中 while detached.
    EXPECT_EQ(ctl->GetDataStatusName(2), "使用中");

    config::SystemMode = 0;
    auto local = makeCtl();
    local->SetDetached(true);
    TDataListRec child;
    child.REC = 1;
    child.ROWNO = 1;
    child.GASSAN = gassan::kChild;
    child.PASNAME = "/d/1/a";
    EXPECT_TRUE(local->DeleteDataListChildRecord(child, true));
    EXPECT_TRUE(local->UpdateDataListChildRecord(child, true));
    // The call returns true and leaves child.PASNAME as it was.
    EXPECT_TRUE(local->GetLocalPathToData("/d/1", child));
    EXPECT_EQ(child.PASNAME, "/d/1/a");

    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "一");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DATALIST"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHILD_DATALIST"), 1);
    EXPECT_EQ(count("SELECT MAX(REC) FROM DATALIST"), 125);
}

TEST_F(DataListWrite, FailuresAreReportedOrRaisedAndLeaveNothingHalfWritten) {
    putRow({.rec = 1, .name = "一", .folder = "/d/1", .gassan = 1});
    auto ctl = makeCtl();
    TDataListRec row;
    row.REC = 1;
    ctl->GetDataListRecord(0, row, true);
    // After this reattach, the data list's statements fail, as every expectation below shows.
    reattach(m_dm->IBDatabaseDEF, dataDbFile());

    TDataListRec kept = row;
    // When asked to report, the failed read leaves kept as it was. Without reporting, the error
    // propagates as fb::DbError.
    ctl->GetDataListRecord(0, kept, true);
    EXPECT_EQ(kept.ENTTEXT, "一");
    EXPECT_THROW(ctl->GetDataListRecord(0, kept, false), fb::DbError);

    struct Case {
        const char* operation;
        std::function<bool(bool)> run;
        const char* message;
    };
    TDataListRec child = row;
    child.GASSAN = gassan::kChild;
    child.ROWNO = 1;
    const Case cases[] = {
        {"UpdateDataListRecord", [&](bool r) { return ctl->UpdateDataListRecord(row, r); },
         "データリストの更新に失敗しました。"},
        {"DeleteDataListRecord", [&](bool r) { return ctl->DeleteDataListRecord(row, r); },
         "データリストの削除に失敗しました。"},
        {"UpdateDataListChildRecord", [&](bool r) { return ctl->UpdateDataListChildRecord(child, r); },
         "(子)データリストの更新に失敗しました。"},
        {"DeleteDataListChildRecord", [&](bool r) { return ctl->DeleteDataListChildRecord(child, r); },
         "(子)データリストの削除に失敗しました。"},
    };
    for (const Case& c : cases) {
        m_ui.clear();
        // With reporting on, each operation returns false, shows one message with its own text and
        // logs TDataSentakuListCtl.<operation> to ErrFbAccess.txt. Without reporting it throws.
        // Either way the transaction is not left open.
        EXPECT_FALSE(c.run(true)) << c.operation;
        ASSERT_EQ(messages().size(), 1u) << c.operation;
        EXPECT_NE(messages()[0].find(c.message), std::string::npos) << c.operation;
        EXPECT_NE(logLines("ErrFbAccess.txt").back().find(std::string("TDataSentakuListCtl.") + c.operation),
                  std::string::npos);
        EXPECT_THROW(c.run(false), fb::DbError) << c.operation;
        EXPECT_FALSE(m_dm->IBTransactionDEF.isActive()) << c.operation;
    }

    m_ui.clear();
    // A failed lookup of the highest number returns 0 after showing its message.
    EXPECT_EQ(ctl->GetDataFolderName(1), 0);
    EXPECT_NE(messages().at(0).find("最大のレコー番号の取得に失敗しました。"), std::string::npos);
    m_ui.clear();
    EXPECT_FALSE(ctl->IsDataPathToroku("/d/1"));
    EXPECT_NE(messages().at(0).find("データリストの登録チェックに失敗しました。"), std::string::npos);
    config::SystemMode = 1;
    auto server = makeCtl();
    // CompactExtraRows has no report flag, so its failure always arrives as fb::DbError.
    EXPECT_THROW(server->CompactExtraRows(), fb::DbError);
    m_ui.clear();
    TDataListRec added;
    added.PASNAME = "/d/new";
    // A failed insert shows its message and leaves REC at 0, so no number is handed out.
    EXPECT_FALSE(server->InsertDataListRecord(added, true));
    EXPECT_NE(messages().at(0).find("データリストの追加に失敗しました。"), std::string::npos);
    EXPECT_EQ(added.REC, 0);
}

TEST_F(DataListWrite, AWriteInsideTheCallersTransactionIsLeftToTheCaller) {
    putRow({.rec = 1, .name = "一", .folder = "/d/1"});
    auto ctl = makeCtl();
    TDataListRec row;
    row.REC = 1;
    ctl->GetDataListRecord(0, row, true);
    // Starting IBTransactionDEF first makes the update join it: it is still active afterwards, and
    // the rollback discards 保留, leaving 一.
    m_dm->IBTransactionDEF.start();
    row.ENTTEXT = "保留";
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, true));
    EXPECT_TRUE(m_dm->IBTransactionDEF.isActive());
    m_dm->IBTransactionDEF.rollback();
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "一");
}

} // namespace
} // namespace zeruba::selection::test
