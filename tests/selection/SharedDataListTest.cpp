// Taking shared data out of a shared folder into its working folder and storing it
// back, with real data sets in real folders and the data list and the shared data list
// in a real system database: the copies and their marks, the rows written, the
// refusals (unreachable, damaged, in use, taken out by someone else), combined data
// sets with their children, and a copy that fails halfway losing nothing.

#include "SharedDataFixture.h"

#include "config/SystemDef.h"
#include "db/TDataInfomation.h"
#include "selection/ServerDataList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <stdexcept>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::listDir;
using zeruba::test::readFile;
using zeruba::test::writeFile;

// Adds two helpers to the fixture: the messages with details as title and text pairs, and a row
// lookup through a given controller.
class SharedDataList : public SharedDataFixture {
protected:
    // The message dialogs with details shown, as title and text.
    std::vector<std::pair<std::string, std::string>> boxes() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            if (r.type == platform::RecordedRequest::Type::Message2) {
                out.emplace_back(r.message2.title, platform::message2Text(r.message2));
            }
        }
        return out;
    }
    TDataSentakuRec rowOf(TDataSentakuListCtl& ctl, int rec) {
        TDataSentakuRec row;
        EXPECT_EQ(ctl.GetSharedRowByPath(workFolder(rec), row), 1);
        return row;
    }
};

// A full round trip through the controller. Take-out copies the three files and marks both
// information files and the lock; store-back copies local work back and clears all of them, with
// no message shown.
TEST_F(SharedDataList, TakeOutAndStoreBackCopyTheDataSetAndMoveBothMarks) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    auto ctl = makeCtl();

    TDataSentakuRec row = rowOf(*ctl, 5);
    EXPECT_EQ(row.PASNAME, shared);
    EXPECT_EQ(row.WorkFolder, workFolder(5));
    // The second argument false is the non-quiet mode.
    ASSERT_EQ(ctl->KyoyuDataDown(row, false), 1);

    EXPECT_EQ(listDir(workFolder(5)), (std::vector<std::string>{"vnacc.aux", "vnacc.fdb", "vnacc.ini"}));
    // The working folder's data file is byte for byte the shared one.
    EXPECT_TRUE(readFile(workFolder(5) + "/vnacc.fdb") == readFile(shared + "/vnacc.fdb"));
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2);
    EXPECT_EQ(fileRecord(shared).SHARE_OPCODE, kOperatorCode);
    EXPECT_EQ(fileRecord(workFolder(5)).SHARE_STATUS, 2);
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_EQ(row.KYOYULOCK, 1);
    // The shared data list knows the folder now.
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST WHERE PASNAME=:P", {{"P", shared}}), "湊精機（共有）");
    // The shared folder is registered in SERVERDATALIST with its list name and a drive letter of
    // "/".
    EXPECT_EQ(value("SELECT DRIVELETTER FROM SERVERDATALIST WHERE PASNAME=:P", {{"P", shared}}), "/");

    // Work done here goes back to the shared folder.
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");
    ASSERT_EQ(ctl->KyoyuDataUp(row, false), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
    // Store-back also leaves the shared copy's STATUS at 1.
    EXPECT_EQ(fileRecord(shared).STATUS, 1);
    EXPECT_EQ(fileRecord(workFolder(5)).SHARE_STATUS, 1);
    EXPECT_EQ(kyoyuLockOf(5), 0);
    EXPECT_EQ(row.KYOYULOCK, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// GetSharedRowByPath finds a shared row through its working folder and a plain row through its own
// folder. A child's working folder is nested under the parent's working folder by the child
// folder's name.
TEST_F(SharedDataList, TheRowOfAWorkingFolder) {
    const std::string shared = m_shareRoot + "/kumiai";
    makeSharedDataSet(shared, {.gassan = 1});
    putSharedRow(7, shared, 1, 1);
    putChild({.rec = 7, .rowNo = 1, .name = "子", .folder = shared + "/c1", .netDrive = 1, .gassan = 10});
    putRow({.rec = 8, .name = "普通", .folder = "/srv/kaisha"});
    auto ctl = makeCtl();

    TDataSentakuRec row;
    ASSERT_EQ(ctl->GetSharedRowByPath(workFolder(7), row), 1);
    EXPECT_EQ(row.REC, 7);
    EXPECT_EQ(row.PASNAME, shared);
    EXPECT_EQ(row.KYOYULOCK, 1);
    ASSERT_EQ(row.Children.size(), 1u);
    EXPECT_EQ(row.Children[0].WorkFolder, workFolder(7) + "/c1");

    // A registered folder that is no working copy is found by its folder.
    ASSERT_EQ(ctl->GetSharedRowByPath("/srv/kaisha", row), 1);
    EXPECT_EQ(row.REC, 8);
    EXPECT_EQ(row.NETDRIVE, 0);

    // An unknown working folder, an unregistered path and an empty string all return 0. They also
    // reset the row, so the 42 put into REC comes back as 0.
    for (const std::string& unknown : {workFolder(99), std::string("/srv/nowhere"), std::string()}) {
        row.REC = 42;
        EXPECT_EQ(ctl->GetSharedRowByPath(unknown, row), 0) << unknown;
        EXPECT_EQ(row.REC, 0) << unknown;
        EXPECT_EQ(row.PASNAME, "") << unknown;
    }
}

TEST_F(SharedDataList, TakeOutRefusals) {
    struct Case {
        const char* what;
        bool exists;
        SharedState state;
        int result;
        std::string boxText;
    };
    const Case cases[] = {
        {"unreachable shared folder",
         false,
         {},
         0,
         "共有サーバーが起動していない、接続が切断されている または "
         "共有サーバー上のデータ領域が削除された可能性があります。\r【共有データパス】\r" +
             m_shareRoot + "/case"},
        {"damaged shared copy",
         true,
         {.status = 10},
         -1,
         "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
         "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
         "【データフォルダ】\r　" +
             m_shareRoot + "/case\r\r【オペレータ】\r　2\r\r【オペレータ名】\r　共有　太郎"},
        {"taken out by someone else",
         true,
         {.shareStatus = 2, .shareOpCode = kOtherOperatorCode, .shareOperator = kOtherOperatorName},
         -1,
         "共有データは現在使用されています。\r【データフォルダ】\r　" + m_shareRoot +
             "/case\r\r【オペレータ】\r　2\r\r【オペレータ名】\r　共有　太郎"},
    };
    // Each case starts clean: both folders removed, DATALIST emptied and a new controller made, so
    // no earlier case's marks carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = m_shareRoot + "/case";
        fs::remove_all(shared);
        fs::remove_all(workFolder(5));
        sys("DELETE FROM DATALIST");
        if (c.exists) {
            makeSharedDataSet(shared, c.state);
        }
        putSharedRow(5, shared);
        auto ctl = makeCtl();
        TDataSentakuRec row = rowOf(*ctl, 5);
        m_ui.clear();
        // An unreachable folder gives 0; damage or another operator's take-out gives -1. Each
        // shows exactly one box with this title, and the lock stays 0.
        EXPECT_EQ(ctl->KyoyuDataDown(row, false), c.result);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].first, "選択データの状態");
        EXPECT_EQ(boxes()[0].second, c.boxText);
        EXPECT_EQ(kyoyuLockOf(5), 0);
        if (c.exists) {
            // A refused take-out leaves the shared copy's state keys untouched.
            EXPECT_EQ(fileRecord(shared).STATUS, c.state.status) << "the shared copy keeps its state";
            EXPECT_EQ(fileRecord(shared).SHARE_STATUS, c.state.shareStatus);
        }
        // The in-use case is not checked here, since it leaves a copy that is not taken out.
        if (c.state.status == 10 || !c.exists) {
            EXPECT_FALSE(fs::exists(workFolder(5) + "/vnacc.fdb")) << "nothing copied";
        }
    }

    // Quiet: an unreachable folder gives no box.
    const std::string gone = m_shareRoot + "/gone";
    putSharedRow(6, gone);
    auto ctl = makeCtl();
    TDataSentakuRec row = rowOf(*ctl, 6);
    m_ui.clear();
    EXPECT_EQ(ctl->KyoyuDataDown(row, true), 0);
    EXPECT_TRUE(boxes().empty());
}

// A combined set takes its children with it. Only sub-folders holding a data set become children,
// and they are numbered by their place among all the sub-folders.
TEST_F(SharedDataList, ACombinedDataSetTravelsWithItsChildren) {
    const std::string shared = m_shareRoot + "/gassan";
    makeSharedDataSet(shared, {.gassan = 1});
    makeSharedDataSet(shared + "/shiten2", {.listName = "支店２"});
    makeSharedDataSet(shared + "/shiten1", {.listName = "支店１"});
    // The folder "empty" sorts first and so uses number 1 without becoming a child. shiten1 then
    // gets 2 and shiten2 gets 3, though they were made in the other order.
    fs::create_directories(shared + "/empty");
    putSharedRow(5, shared, 1);
    auto ctl = makeCtl();
    TDataSentakuRec row = rowOf(*ctl, 5);

    ASSERT_EQ(ctl->KyoyuDataDown(row, false), 1);
    // Children in folder order, numbered by their place among the sub-folders.
    ASSERT_EQ(row.Children.size(), 2u);
    EXPECT_EQ(row.Children[0].ENTTEXT, "支店１");
    EXPECT_EQ(row.Children[0].ROWNO, 2);
    EXPECT_EQ(row.Children[1].ROWNO, 3);
    for (const char* child : {"shiten1", "shiten2"}) {
        EXPECT_EQ(readFile(workFolder(5) + "/" + child + "/vnacc.aux"), "shared " + shared + "/" + child);
        EXPECT_EQ(fileRecord(shared + "/" + child).SHARE_STATUS, 2) << child;
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=5 AND KYOYULOCK=1"), "2");
    // STARTING WITH is a prefix match in the database's SQL, so this counts child entries under
    // the shared folder.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE PASNAME STARTING WITH :P", {{"P", shared}}), "2");

    // Store-back: every child goes back and is free again.
    writeFile(workFolder(5) + "/shiten2/vnacc.aux", "branch work");
    ASSERT_EQ(ctl->KyoyuDataUp(row, false), 1);
    EXPECT_EQ(readFile(shared + "/shiten2/vnacc.aux"), "branch work");
    EXPECT_EQ(fileRecord(shared + "/shiten2").SHARE_STATUS, 1);
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=5 AND KYOYULOCK=0"), "2");
    EXPECT_EQ(kyoyuLockOf(5), 0);

    // A damaged child stops the next take-out before anything is copied.
    setState(shared + "/shiten2", {.status = 10});
    fs::remove_all(workFolder(5));
    row = rowOf(*ctl, 5);
    m_ui.clear();
    // A damaged child gives -1 and shows its box even in quiet mode, unlike the unreachable case,
    // which stays silent. The parent's shared mark stays at 1.
    EXPECT_EQ(ctl->KyoyuDataDown(row, true), -1);
    EXPECT_FALSE(fs::exists(workFolder(5) + "/vnacc.fdb"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].second.starts_with("共有サーバー上のデータが破損しているため")) << boxes()[0].second;
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
}

// Store-back checks the shared copy's marks first. A copy taken out by another operator, or not
// taken out at all, is refused with 0: both sides' files are kept, the marks are unchanged and the
// lock stays 1. Once the marks name this operator again, the copy succeeds.
TEST_F(SharedDataList, AStoreBackNeverOverwritesASharedCopyThatIsNotThisOperatorsTakeOut) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    auto ctl = makeCtl();
    TDataSentakuRec row = rowOf(*ctl, 5);
    ASSERT_EQ(ctl->KyoyuDataDown(row, false), 1);
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");

    struct Case {
        const char* what;
        SharedState state;
        std::string text;
    };
    const Case cases[] = {
        {"taken out by another operator",
         {.shareStatus = 2, .shareOpCode = kOtherOperatorCode, .shareOperator = kOtherOperatorName},
         "共有サーバー上のデータは他のオペレータが共有取得しているため、共有保管を中止します。\r"
         "このコンピュータのデータはそのまま残っています。\r【データフォルダ】\r　" +
             shared + "\r\r【オペレータ】\r　2\r\r【オペレータ名】\r　共有　太郎"},
        {"not taken out at all",
         {},
         "共有サーバー上のデータは共有取得の状態ではないため、共有保管を中止します。\r"
         "このコンピュータのデータはそのまま残っています。\r【データフォルダ】\r　" +
             shared + "\r\r【オペレータ】\r　\r\r【オペレータ名】\r　"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared aux file is rewritten in each case to prove the refused store-back did not
        // overwrite it.
        setState(shared, c.state);
        writeFile(shared + "/vnacc.aux", "their work");
        m_ui.clear();
        EXPECT_EQ(ctl->KyoyuDataUp(row, true), 0);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].second, c.text);
        EXPECT_EQ(readFile(shared + "/vnacc.aux"), "their work");
        EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "worked on here");
        EXPECT_EQ(fileRecord(shared).SHARE_STATUS, c.state.shareStatus);
        EXPECT_EQ(kyoyuLockOf(5), 1) << "still taken out here";
    }

    // Marked as this operator's take-out again: stored back.
    setState(shared, {.shareStatus = 2, .shareOpCode = kOperatorCode, .shareOperator = kOperatorName});
    EXPECT_EQ(ctl->KyoyuDataUp(row, true), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");

    // A shared area that was deleted holds no one's work: it is made again.
    ASSERT_EQ(ctl->KyoyuDataDown(row, true), 1);
    fs::remove_all(shared);
    m_ui.clear();
    EXPECT_EQ(ctl->KyoyuDataUp(row, true), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
}

// OnCopyProgress is used to throw in the middle of a copy. A failed take-out leaves the working
// folder empty and the shared marks free. A failed store-back leaves both copies byte for byte as
// they were, keeps both marks and the lock, and shows the exception's text. A later store-back
// without the failure succeeds.
TEST_F(SharedDataList, ACopyThatFailsHalfwayLosesNothingAndKeepsBothMarks) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    auto ctl = makeCtl();
    TDataSentakuRec row = rowOf(*ctl, 5);
    const std::string sharedDatabase = readFile(shared + "/vnacc.fdb");

    // Take-out: the disk fills after the first file.
    ctl->DataInfo().OnCopyProgress = [](const std::string&) { throw std::runtime_error("No space left on device"); };
    // In quiet mode the failed take-out returns 0.
    EXPECT_EQ(ctl->KyoyuDataDown(row, true), 0);
    EXPECT_EQ(listDir(workFolder(5)), std::vector<std::string>{}) << "nothing half-copied";
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
    EXPECT_EQ(fileRecord(shared).STATUS, 1);
    EXPECT_EQ(kyoyuLockOf(5), 0);

    ctl->DataInfo().OnCopyProgress = nullptr;
    ASSERT_EQ(ctl->KyoyuDataDown(row, true), 1);
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");
    const std::string localDatabase = readFile(workFolder(5) + "/vnacc.fdb");

    // Store-back: the same failure in the middle.
    ctl->DataInfo().OnCopyProgress = [](const std::string&) { throw std::runtime_error("No space left on device"); };
    m_ui.clear();
    EXPECT_EQ(ctl->KyoyuDataUp(row, false), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"No space left on device"});
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "shared " + shared) << "the shared copy as it was";
    EXPECT_TRUE(readFile(shared + "/vnacc.fdb") == sharedDatabase);
    EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "worked on here") << "the local work kept";
    EXPECT_TRUE(readFile(workFolder(5) + "/vnacc.fdb") == localDatabase);
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2);
    EXPECT_EQ(fileRecord(shared).SHARE_OPCODE, kOperatorCode);
    EXPECT_EQ(fileRecord(shared).STATUS, 1);
    EXPECT_EQ(fileRecord(workFolder(5)).SHARE_STATUS, 2);
    EXPECT_EQ(kyoyuLockOf(5), 1);
    // The failed store-back leaves no extra file in the shared folder.
    EXPECT_EQ(listDir(shared), (std::vector<std::string>{"vnacc.aux", "vnacc.fdb", "vnacc.ini"}));

    // The next store-back tries again and succeeds.
    ctl->DataInfo().OnCopyProgress = nullptr;
    EXPECT_EQ(ctl->KyoyuDataUp(row, false), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
}

// UpdateSharedCopyInfo writes only for a row taken out here. It then carries the name and the two
// lock flags into the shared information file and SERVERDATALIST, keeps the share marks, and does
// nothing silently when the folder is gone.
TEST_F(SharedDataList, ARefreshedTakenOutRowReachesTheSharedCopy) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    auto ctl = makeCtl();
    TDataSentakuRec row = rowOf(*ctl, 5);
    // Not taken out: the shared copy is not this computer's to describe.
    row.ENTTEXT = "改名";
    ctl->UpdateSharedCopyInfo(row);
    EXPECT_EQ(fileRecord(shared).DATALISTNAME, "湊精機（共有）");

    ASSERT_EQ(ctl->KyoyuDataDown(row, true), 1);
    row.ENTTEXT = "改名";
    row.UPDATE_LOCK = 1;
    row.READ_ONLY = 1;
    ctl->UpdateSharedCopyInfo(row);
    const db::TDataInfomationRec rec = fileRecord(shared);
    EXPECT_EQ(rec.DATALISTNAME, "改名");
    EXPECT_EQ(rec.UPDATE_LOCK, 1);
    EXPECT_EQ(rec.READ_ONLY, 1);
    EXPECT_EQ(rec.SHARE_STATUS, 2) << "the marks stay";
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST WHERE PASNAME=:P", {{"P", shared}}), "改名");

    // A shared folder that is gone: nothing is written, nothing is shown.
    fs::remove_all(shared);
    m_ui.clear();
    // Writing to a folder that is gone does not recreate it.
    ctl->UpdateSharedCopyInfo(row);
    EXPECT_FALSE(fs::exists(shared));
    EXPECT_TRUE(messages().empty());
}

// UpdateServerDataListRecord keeps one SERVERDATALIST entry per folder. It overwrites the entry on
// a repeat call and also copies DATALOCK into this computer's DATALIST rows for the same folder.
TEST_F(SharedDataList, TheSharedDataListKeepsOneEntryPerSharedFolder) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putRow({.rec = 9, .name = "同じ共有", .folder = shared, .netDrive = 0});
    TServerDataList list(*m_dm);
    TDataListRec row;
    row.PASNAME = shared;
    row.ENTTEXT = "一回目";
    row.DATALOCK = 3;
    ASSERT_TRUE(list.UpdateServerDataListRecord(row));
    row.ENTTEXT = "二回目";
    ASSERT_TRUE(list.UpdateServerDataListRecord(row));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "1");
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST"), "二回目");
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=9"), "3") << "this computer's rows follow the lock";

    // Duplicates left behind are cleared; a folder that is gone gets no entry.
    sys("INSERT INTO SERVERDATALIST(GROUPID,DRIVELETTER,REC,PASNAME) VALUES(10000,'/',50,:P)", {{"P", shared}});
    ASSERT_TRUE(list.UpdateServerDataListRecord(row));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "1");
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST"), "二回目");
    // A folder that no longer exists still returns true but adds no entry.
    row.PASNAME = m_shareRoot + "/gone";
    ASSERT_TRUE(list.UpdateServerDataListRecord(row));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "1");

    // A child entry takes its parent's number; a child without a parent entry is not kept.
    makeSharedDataSet(shared + "/c1");
    TDataListRec child;
    child.PASNAME = shared + "/c1";
    child.ROWNO = 4;
    child.ENTTEXT = "子";
    ASSERT_TRUE(list.UpdateServerDataListChildRecord(child));
    EXPECT_EQ(value("SELECT REC || '-' || ROWNO FROM CHILD_SERVERDATALIST"), "1-4");
    const std::string orphan = m_shareRoot + "/other/c1";
    // This child's parent folder has no SERVERDATALIST entry, so the call returns true but keeps
    // nothing.
    makeSharedDataSet(orphan);
    child.PASNAME = orphan;
    ASSERT_TRUE(list.UpdateServerDataListChildRecord(child));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), "1");

    // Failures are reported with the operation's name.
    // (A folder whose name the database's character set cannot hold.)
    child.PASNAME = shared + "/子会社😀";
    fs::create_directories(child.PASNAME);
    m_ui.clear();
    // The failed write returns false, and the message shown contains the child list's
    // update-failure text.
    EXPECT_FALSE(list.UpdateServerDataListChildRecord(child));
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages()[0].find("共有(子)データリストの更新に失敗しました。"), std::string::npos) << messages()[0];
}

} // namespace
} // namespace zeruba::selection::test
