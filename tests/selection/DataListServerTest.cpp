// The data list of client/server mode through the Firebird server on 127.0.0.1:3050
// (scripts/fbserver start): rows added above DataListCnt, removed and closed up, per
// data place, and the guard against overwriting a row another computer gave to another
// folder. Outside CI a missing server skips these tests with a note; with CI set they fail.

#include "DataListServerFixture.h"
#include "selection/DataSentakuListCtl.h"

namespace zeruba::selection::test {
namespace {

TEST_F(DataListServer, AddedRowsAreRemovedAndClosedUpInTheirPlace) {
    for (const int place : {0, 2}) {
        if (place > 0) {
            db::test::execSql(m_dm->IBDatabaseDEF,
                              "INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(2,2,'p2','\\\\srv\\P2')");
        }
        const std::string folder = place > 0 ? "\\\\srv\\P2" : "\\\\srv\\DATA";
        EXPECT_EQ(serverValue("SELECT COUNT(*) FROM SP_DATALIST_INSERT(" + std::to_string(place) + ", '" + folder +
                              "', 120)"),
                  "120");
        TDataSentakuListCtl ctl(*m_dm);
        ctl.SetDataPlace(place);
        std::vector<int> added;
        for (int i = 0; i < 10; ++i) {
            TDataListRec row;
            row.PASNAME = folder + "\\x" + std::to_string(i);
            row.ENTTEXT = "追加" + std::to_string(i);
            ASSERT_TRUE(ctl.InsertDataListRecord(row, true));
            added.push_back(row.REC);
        }
        ASSERT_EQ(added.front(), 121);
        for (int i = 0; i < 10; ++i) {
            if (added[i] != 125 && added[i] != 130) {
                TDataListRec row;
                row.PASNAME = folder + "\\x" + std::to_string(i);
                ASSERT_TRUE(ctl.DeleteDataListRecord(row, true));
            }
        }
        EXPECT_TRUE(ctl.CompactExtraRows());
        ctl.Execute(false, sortkind::kRec, "", false);
        ASSERT_EQ(ctl.DataList.size(), 122u) << "place " << place;
        EXPECT_EQ(ctl.DataList[119].REC, 120);
        EXPECT_EQ(ctl.DataList[119].PASNAME, folder + "\\0120");
        EXPECT_EQ(ctl.DataList[120].REC, 121);
        EXPECT_EQ(ctl.DataList[120].ENTTEXT, "追加4");
        EXPECT_EQ(ctl.DataList[121].REC, 122);
        EXPECT_EQ(ctl.DataList[121].ENTTEXT, "追加9");
    }
    EXPECT_TRUE(m_ui.messageTexts().empty());
}

TEST_F(DataListServer, ARowRenumberedByAnotherComputerIsNotOverwritten) {
    serverValue("SELECT COUNT(*) FROM SP_DATALIST_INSERT(0, '\\\\srv\\DATA', 3)");
    TDataSentakuListCtl ctl(*m_dm);
    ctl.Execute(false, sortkind::kRec, "", false);
    ASSERT_EQ(ctl.DataList.size(), 3u);
    TDataListRec mine = ctl.DataList[1];
    // Another computer gives number 2 to another folder.
    db::test::execSql(m_dm->IBDatabaseDEF, "UPDATE DATALIST SET PASNAME='\\\\srv\\DATA\\other' WHERE REC=2");
    mine.ENTTEXT = "上書き";
    EXPECT_TRUE(ctl.UpdateDataListRecord(mine, true));
    EXPECT_EQ(serverValue("SELECT ENTTEXT || '|' || PASNAME FROM DATALIST WHERE REC=2"), "|\\\\srv\\DATA\\other");
}

} // namespace
} // namespace zeruba::selection::test
