// The data selection screen's shared data buttons as plain logic: their enabling by
// row, and the clicks on real shared data sets with the questions answered by the
// scripted interaction, the real progress dialog (offscreen) and the real data check.

#include "SharedDataFixture.h"

#include "config/SystemDef.h"
#include "db/SysDefRec.h"
#include "selection/SharedDataButtons.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::readFile;
using zeruba::test::writeFile;

// Each row is checked twice. Without automation it must give the table's state; with automation on
// both buttons must be off, whatever the row holds. In these cases the first flag is on only for a
// nameless row that is not shared (NETDRIVE 0). The second is on only for a named shared row whose
// KYOYULOCK is exactly 1 and whose DATA_STATUS is 0, so a lock of 2 or a damaged row turns both
// off.
TEST(ShareButtonStates, FollowTheRowAndTheAutomation) {
    struct Case {
        const char* what;
        std::string name;
        int netDrive;
        int lock;
        int damaged;
        TShareButtonState state;
    };
    const Case cases[] = {
        {"free ordinary row", "", 0, 0, 0, {true, false}},
        {"named ordinary row", "普通", 0, 0, 0, {false, false}},
        {"shared, not taken out", "共有", 1, 0, 0, {true, false}},
        {"shared, taken out", "共有", 1, 1, 0, {false, true}},
        {"shared, taken out, damaged", "共有", 1, 1, 1, {false, false}},
        {"shared, another lock value", "共有", 1, 2, 0, {false, false}},
        {"free shared row", "", 1, 1, 0, {false, false}},
        {"blank name", "　", 1, 0, 0, {false, false}},
    };
    // Only these four fields are filled; the rest of the row keeps its default values.
    for (const Case& c : cases) {
        TDataListRec row;
        row.ENTTEXT = c.name;
        row.NETDRIVE = c.netDrive;
        row.KYOYULOCK = c.lock;
        // DATA_STATUS is a byte, so the case's int is narrowed; the cases hold only 0 and 1.
        row.DATA_STATUS = static_cast<std::uint8_t>(c.damaged);
        EXPECT_EQ(ShareButtonStates(&row, false), c.state) << c.what;
        EXPECT_EQ(ShareButtonStates(&row, true), TShareButtonState{}) << c.what << ", automation on";
    }
    // A null row gives the default state, the same as with automation on.
    EXPECT_EQ(ShareButtonStates(nullptr, false), TShareButtonState{});
}

// The button tests run against a real list controller, and the host's callbacks are replaced by
// recorders. A refresh records the row's REC, and a show or hide of the screen records its flag. A
// server-folder choice records the last folder passed in and returns m_selection, which stays
// empty until a test sets it, so until then the choice behaves as cancelled.
class ShareButtons : public SharedDataFixture {
protected:
    void SetUp() override {
        SharedDataFixture::SetUp();
        m_ctl = makeCtl();
        // The data check is the fixture's real validation of vnacc.fdb, so a file broken by
        // damageDataFile fails it.
        m_host.RunDataCheck = validate;
        m_host.DataListRefresh = [this](TDataSentakuRec& row) { m_refreshed.push_back(row.REC); };
        m_host.ShowScreen = [this](bool visible) { m_screen.push_back(visible); };
        m_host.SelectServerData = [this](const std::string& last) {
            m_lastFolders.push_back(last);
            return m_selection;
        };
    }
    void TearDown() override {
        // The controller came from makeCtl, so it is released before the fixture's own teardown
        // runs.
        m_ctl.reset();
        SharedDataFixture::TearDown();
    }
    // Looks the row up by its working folder, not by REC. A failed lookup fails the test but still
    // returns the row as the lookup left it.
    TDataSentakuRec rowOf(int rec) {
        TDataSentakuRec row;
        EXPECT_EQ(m_ctl->GetSharedRowByPath(workFolder(rec), row), 1);
        return row;
    }

    std::unique_ptr<TDataSentakuListCtl> m_ctl;
    TShareButtonsHost m_host;
    std::vector<int> m_refreshed;
    std::vector<bool> m_screen;
    std::vector<std::string> m_lastFolders;
    std::optional<TServerSelection> m_selection;
};

// Take-out asks first. A "No" returns false, copies nothing and records only the question. A "Yes"
// copies the set, sets KYOYULOCK to 1 in both the row and DATALIST, refreshes row 5 once, and
// leaves only the store-back button enabled.
TEST_F(ShareButtons, TakeOutAndStoreBackOfASharedRowAfterTheQuestion) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    TShareButtons buttons(*m_dm, *m_ctl, m_host);
    TDataSentakuRec row = rowOf(5);

    // Each queued answer is used by the next question asked.
    m_ui.addAnswer("No");
    EXPECT_FALSE(buttons.ShareTakeOutClick(row));
    EXPECT_FALSE(fs::exists(workFolder(5) + "/vnacc.fdb"));
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    EXPECT_EQ(m_ui.recorded()[0].message.text, "共有データの取得を行います。よろしいですか？");

    m_ui.addAnswer("Yes");
    EXPECT_TRUE(buttons.ShareTakeOutClick(row));
    EXPECT_EQ(row.KYOYULOCK, 1);
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_EQ(m_refreshed, std::vector<int>{5});
    EXPECT_EQ(ShareButtonStates(&row, false), (TShareButtonState{false, true}));

    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");
    // The recording is cleared so shownTexts below holds only the store-back's question.
    m_ui.clear();
    m_ui.addAnswer("Yes");
    EXPECT_TRUE(buttons.ShareStoreBackClick(row));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"共有データの保管を行います。よろしいですか？"});
    // The aux file changed locally after the take-out reaches the shared folder, which shows the
    // store-back copies in that direction.
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(kyoyuLockOf(5), 0);
    EXPECT_EQ(row.KYOYULOCK, 0);
    // The progress dialog has no handle left once the click returns.
    EXPECT_EQ(buttons.Progress().Handle(), nullptr);
}

// The shared set is marked as taken out by another operator. After the "Yes", the click returns
// false, and the in-use message comes second, after the question. A local copy is still made, but
// with share status 1, so it is not a take-out. The shared marks keep the other operator, and this
// row's lock stays 0.
TEST_F(ShareButtons, DataInUseElsewhereLeavesALocalCopyThatIsNotTakenOut) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared,
                      {.shareStatus = 2, .shareOpCode = kOtherOperatorCode, .shareOperator = kOtherOperatorName});
    putSharedRow(5, shared);
    TShareButtons buttons(*m_dm, *m_ctl, m_host);
    TDataSentakuRec row = rowOf(5);
    m_ui.addAnswer("Yes");
    EXPECT_FALSE(buttons.ShareTakeOutClick(row));
    ASSERT_EQ(shownTexts().size(), 2u);
    EXPECT_TRUE(shownTexts()[1].starts_with("共有データは現在使用されています。")) << shownTexts()[1];
    EXPECT_EQ(fileRecord(workFolder(5)).SHARE_STATUS, 1) << "the copy to look at is not taken out";
    EXPECT_EQ(fileRecord(shared).SHARE_OPCODE, kOtherOperatorCode);
    EXPECT_EQ(kyoyuLockOf(5), 0);
}

TEST_F(ShareButtons, AFreeRowTakesOutDataChosenFromASharedFolder) {
    // The operator's SYSDEF row must exist for the remembered shared root to be written to it.
    sys("INSERT INTO SYSDEF(OPCODE) VALUES(" + std::to_string(kOperatorCode) + ")");
    putRow({.rec = 2, .name = "普通", .folder = workFolder(2)});
    putRow({.rec = 3, .folder = workFolder(3)});
    const std::string shared = m_shareRoot + "/sv0001";
    makeSharedDataSet(shared);
    TShareButtons buttons(*m_dm, *m_ctl, m_host);

    TDataSentakuRec named = rowOf(2);
    // A named row is refused before any dialog: one message, and the screen is never hidden.
    EXPECT_FALSE(buttons.ShareTakeOutClick(named));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"選択したフォルダには既にデータが登録されています。\r"});
    EXPECT_TRUE(m_screen.empty());

    // The dialog cancelled: nothing changes, the screen comes back.
    TDataSentakuRec row = rowOf(3);
    // m_selection is still empty, so the folder choice returns nothing. The screen is hidden and
    // shown again, and row 3 stays a non-shared row.
    EXPECT_FALSE(buttons.ShareTakeOutClick(row));
    EXPECT_EQ(m_screen, (std::vector<bool>{false, true}));
    EXPECT_EQ(value("SELECT NETDRIVE FROM DATALIST WHERE REC=3"), "0");

    // With a folder chosen, the free row becomes that folder's shared row with PASNAME, NETDRIVE 1
    // and KYOYULOCK 1. The set's aux file arrives in workFolder(3), and the shared copy is marked
    // as taken out.
    m_selection = TServerSelection{shared, "湊精機（共有）", m_shareRoot};
    m_screen.clear();
    EXPECT_TRUE(buttons.ShareTakeOutClick(row));
    EXPECT_EQ(m_screen, (std::vector<bool>{false, true}));
    // Both calls were given an empty last folder: the cancelled call remembered nothing.
    EXPECT_EQ(m_lastFolders, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(row.REC, 3);
    EXPECT_EQ(row.PASNAME, shared);
    EXPECT_EQ(row.KYOYULOCK, 1);
    EXPECT_EQ(value("SELECT PASNAME FROM DATALIST WHERE REC=3"), shared);
    EXPECT_EQ(value("SELECT NETDRIVE || '/' || KYOYULOCK FROM DATALIST WHERE REC=3"), "1/1");
    EXPECT_EQ(readFile(workFolder(3) + "/vnacc.aux"), "shared " + shared);
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2);
    // The shared folder is remembered for the operator.
    EXPECT_EQ(db::SysDefRec.ZenkaiDrive, m_shareRoot);
    EXPECT_EQ(value("SELECT ZenkaiDrive FROM SYSDEF WHERE OPCODE=" + std::to_string(kOperatorCode)), m_shareRoot);
}

// A combined set (gassan 1) with two children is taken out quietly and changed locally. Store-back
// is then tried three ways: under SyoriType 2 with this data in use, with a damaged child, and
// with the row's own file damaged.
TEST_F(ShareButtons, AStoreBackStopsOnDamageOrOnTheDataInUseHere) {
    const std::string shared = m_shareRoot + "/gassan";
    makeSharedDataSet(shared, {.gassan = 1});
    makeSharedDataSet(shared + "/shiten1", {.listName = "支店１"});
    makeSharedDataSet(shared + "/shiten2", {.listName = "支店２"});
    putSharedRow(5, shared, 1);
    TDataSentakuRec row = rowOf(5);
    // The quiet take-out records no question or message before the store-back checks start.
    ASSERT_EQ(m_ctl->KyoyuDataDown(row, true), 1);
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");

    // Choosing a destination (type 2) with this very data in use.
    TShareButtonsHost typeTwo = m_host;
    typeTwo.SyoriType = 2;
    config::SystemDef.DataListPath = shared;
    EXPECT_FALSE(TShareButtons(*m_dm, *m_ctl, typeTwo).ShareStoreBackClick(row));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"このデータは自分で使用中の為、共有保管は行えません。"});
    config::SystemDef.DataListPath.clear();

    // A damaged child: the set stays here, the child is marked.
    damageDataFile(workFolder(5) + "/shiten2");
    TShareButtons buttons(*m_dm, *m_ctl, m_host);
    m_ui.clear();
    EXPECT_FALSE(buttons.ShareStoreBackClick(row));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{
                                "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。\r"
                                "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
                                "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"});
    ASSERT_EQ(row.Children.size(), 2u);
    EXPECT_EQ(row.Children[0].DATA_STATUS, 0);
    EXPECT_EQ(row.Children[1].DATA_STATUS, 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "shared " + shared);
    EXPECT_EQ(m_refreshed, std::vector<int>{5});
    m_ui.clear();
    // With the second argument true the click stops the same way but records no message.
    EXPECT_FALSE(buttons.ShareStoreBackClick(row, true)) << "the automatic use stops as well";
    EXPECT_TRUE(shownTexts().empty());

    // The row's own copy damaged: marked, refreshed, nothing stored.
    damageDataFile(workFolder(5));
    m_refreshed.clear();
    EXPECT_FALSE(buttons.ShareStoreBackClick(row, true));
    EXPECT_EQ(row.DATA_STATUS, 1);
    EXPECT_EQ(m_refreshed, std::vector<int>{5});
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "shared " + shared);
    EXPECT_EQ(kyoyuLockOf(5), 1);
}

} // namespace
} // namespace zeruba::selection::test
