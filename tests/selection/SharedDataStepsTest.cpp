// The main window's shared data steps without a screen: real data sets in real folders
// (the shared folder is a local one), the real progress dialog on the offscreen
// platform, the real data check (validation in its own process) of a data file with a
// damaged page, and the cloud share gate with the exchange's codes.

#include "SharedDataFixture.h"

#include "config/SystemDef.h"
#include "controls/TxAnimeProgressDialog.h"
#include "db/AccInfo.h"
#include "selection/SharedDataSteps.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <filesystem>
#include <stdexcept>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::listDir;
using zeruba::test::readFile;
using zeruba::test::writeFile;

// The arguments of one call to the host's CloudShareExchange, kept in call order so that a test
// can check which way each exchange ran and with which two flags; -1 marks a flag that was never
// set.
struct ExchangeCall {
    std::string path;
    bool send = false;
    int flag1 = -1;
    int flag2 = -1;
};

class SharedDataSteps : public SharedDataFixture {
protected:
    // Each test starts from an empty AccInf and a host whose data-open flag, data check and cloud
    // exchange belong to the fixture; the steps object is built only after the host is filled in,
    // so that it sees these callbacks.
    void SetUp() override {
        SharedDataFixture::SetUp();
        db::AccInf = db::TACCINF{};
        m_host.DataOpen = &m_dataOpen;
        m_host.RunDataCheck = validate;
        // Every exchange is logged in m_calls and answers with m_exchangeCode, so a test sets the
        // code before a step and reads the calls back afterwards.
        m_host.CloudShareExchange = [this](const std::string& path, bool send, int flag1, int flag2) {
            m_calls.push_back({path, send, flag1, flag2});
            return m_exchangeCode;
        };
        m_steps = std::make_unique<TSharedDataSteps>(*m_dm, m_host);
    }
    void TearDown() override {
        // The steps object is destroyed before the fixture tears down, because it was built on the
        // fixture's m_dm.
        m_steps.reset();
        SharedDataFixture::TearDown();
    }
    // The captions of the progress windows seen during the copies.
    void watchProgress() {
        // Runs for each copied file and records the caption of every visible progress form at that
        // moment, so one data set of three files copied under the dialog leaves three captions.
        m_ctlInfo().OnCopyProgress = [this](const std::string&) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && qobject_cast<controls::TxProgressForm*>(w)) {
                    m_progressSeen.push_back(w->windowTitle().toStdString());
                }
            }
        };
    }
    // The data information of the list control inside the steps object, where copy hooks such as
    // OnCopyProgress are set.
    db::TDataInfomation& m_ctlInfo() { return m_steps->ListCtl().DataInfo(); }

    // Set true before a take-out; a take-out of stand-alone data must clear it.
    bool m_dataOpen = false;
    TSharedDataHost m_host;
    std::unique_ptr<TSharedDataSteps> m_steps;
    std::vector<ExchangeCall> m_calls;
    // The result every exchange returns: codes 1 to 9 count as failures, while 0, 10, 11 and -1
    // let the gate pass.
    int m_exchangeCode = 0;
    std::vector<std::string> m_progressSeen;
};

// Data that is not shared passes through both steps with result 1, whether its folder is
// registered or not and whether automation is on or off: nothing is copied, the share root is
// never made, no message appears and the cloud is not called.
TEST_F(SharedDataSteps, StandAloneDataThatIsNotSharedIsUsedAsItIs) {
    putRow({.rec = 1, .name = "普通", .company = "株式会社みなと精機", .folder = m_dataFolder, .startYear = 2025});
    const std::vector<std::string> before = listDir(m_dataFolder);
    for (const bool autoOn : {false, true}) {
        config::SystemDef.KyoyuDataAuto = autoOn;
        // Two paths times two automation settings give four rounds through both steps, and each
        // round must clear the data-open flag again.
        for (const std::string& path : {m_dataFolder, m_temp.path() + "/unregistered"}) {
            config::SystemDef.DataPath = path;
            m_dataOpen = true;
            EXPECT_EQ(m_steps->TakeOutSharedData(), 1) << path;
            EXPECT_FALSE(m_dataOpen);
            EXPECT_EQ(m_steps->StoreBackSharedData(), 1) << path;
        }
    }
    EXPECT_EQ(listDir(m_dataFolder), before);
    EXPECT_FALSE(fs::exists(m_shareRoot));
    EXPECT_EQ(listDir(config::SystemDef.DataDir), (std::vector<std::string>{"0001"}));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_TRUE(m_calls.empty()) << "no cloud line";
}

// A registered shared set that was never taken out, with automation off: the take-out fails with
// one message, no work folder is made, and the shared record keeps SHARE_STATUS 1.
TEST_F(SharedDataSteps, SharedDataNotTakenOutWithoutAutomationSendsTheUserBackToTheSelection) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    config::SystemDef.DataPath = workFolder(5);
    config::SystemDef.KyoyuDataAuto = false;
    EXPECT_EQ(m_steps->TakeOutSharedData(), kTakeOutFailed);
    EXPECT_EQ(shownTexts(),
              std::vector<std::string>{"このデータは共有取得が行われていません。データ選択画面を開きます。"});
    EXPECT_FALSE(fs::exists(workFolder(5)));
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
}

// A shared set with STATUS 10 is refused both by AutoTakeOut (result -1) and by TakeOutSharedData;
// each try shows the status box once, which gives exactly two texts, and neither status field
// changes.
TEST_F(SharedDataSteps, ADamagedSharedCopyIsNeverCopied) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared, {.status = 10});
    putSharedRow(5, shared);
    config::SystemDef.DataPath = workFolder(5);
    config::SystemDef.KyoyuDataAuto = true;
    EXPECT_EQ(m_steps->AutoTakeOut(true), -1);
    EXPECT_EQ(m_steps->TakeOutSharedData(), kTakeOutFailed);
    EXPECT_FALSE(fs::exists(workFolder(5) + "/vnacc.fdb"));
    ASSERT_EQ(shownTexts().size(), 2u) << "the status box at each try";
    EXPECT_TRUE(shownTexts()[0].starts_with("共有サーバー上のデータが破損しているため")) << shownTexts()[0];
    EXPECT_EQ(fileRecord(shared).STATUS, 10);
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
}

TEST_F(SharedDataSteps, AutomaticTakeOutAndStoreBackWithARealCopy) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    config::SystemDef.DataPath = workFolder(5);
    config::SystemDef.KyoyuDataAuto = true;
    watchProgress();

    // The shown messages are printed when the take-out fails, so the cause appears in the test
    // output.
    ASSERT_EQ(m_steps->TakeOutSharedData(), 1) << ::testing::PrintToString(shownTexts());
    EXPECT_EQ(m_progressSeen, std::vector<std::string>(3, "共有データ受信中")) << "over each file copied";
    // The work copy's aux file still holds the text the shared set was made with, which shows that
    // the files were really copied.
    EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "shared " + shared);
    EXPECT_TRUE(fs::exists(workFolder(5) + "/vnacc.fdb"));
    EXPECT_EQ(db::AccInf.SHOUGOU, "株式会社みなと精機") << "the basic information of the copy";
    // After the take-out the data database is left detached; lock 1 and SHARE_STATUS 2 mark the
    // set as taken out on this computer.
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2);

    // Taken out already: the next take-out copies nothing.
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");
    m_progressSeen.clear();
    EXPECT_EQ(m_steps->TakeOutSharedData(), 1);
    EXPECT_TRUE(m_progressSeen.empty());
    EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "worked on here");

    // The store-back copies the three files the other way under the send caption, then resets
    // SHARE_STATUS to 1 and the lock to 0.
    ASSERT_EQ(m_steps->StoreBackSharedData(), 1) << ::testing::PrintToString(shownTexts());
    EXPECT_EQ(m_progressSeen, std::vector<std::string>(3, "共有データ送信中"));
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 1);
    EXPECT_EQ(kyoyuLockOf(5), 0);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(m_steps->Progress().Handle(), nullptr) << "the progress dialog is closed";

    // Damage found by the last data check: nothing is stored back.
    ASSERT_EQ(m_steps->TakeOutSharedData(), 1);
    writeFile(workFolder(5) + "/vnacc.aux", "later work");
    // A second steps object is built from a copy of the host whose DataDamaged answers 1; it
    // refuses the store-back silently, so the shared aux file keeps the text of the previous
    // store-back.
    TSharedDataHost host = m_host;
    host.DataDamaged = [] { return 1; };
    TSharedDataSteps damagedSteps(*m_dm, host);
    EXPECT_EQ(damagedSteps.StoreBackSharedData(), kStoreBackFailed);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "without a message";

    // Automation switched off: the data stays taken out until stored back by hand.
    config::SystemDef.KyoyuDataAuto = false;
    // With automation off the store-back still returns 1, but it copies nothing and leaves the
    // lock at 1, so the set taken out in the previous step stays taken out.
    EXPECT_EQ(m_steps->StoreBackSharedData(), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(kyoyuLockOf(5), 1);
}

TEST_F(SharedDataSteps, AStoreBackThatFailsHalfwayIsTriedAgainAtTheNextRelease) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    config::SystemDef.DataPath = workFolder(5);
    config::SystemDef.KyoyuDataAuto = true;
    ASSERT_EQ(m_steps->TakeOutSharedData(), 1) << ::testing::PrintToString(shownTexts());
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");

    // The progress hook throws on the first copied file, standing for a disk that fills partway
    // through the store-back.
    m_ctlInfo().OnCopyProgress = [](const std::string&) { throw std::runtime_error("No space left on device"); };
    // The failure leaves the shared files as they were taken out and both records at SHARE_STATUS
    // 2, and it still closes the progress dialog, so a later store-back can start cleanly.
    EXPECT_EQ(m_steps->StoreBackSharedData(), kStoreBackFailed);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "shared " + shared);
    EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2);
    EXPECT_EQ(fileRecord(workFolder(5)).SHARE_STATUS, 2);
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_EQ(m_steps->Progress().Handle(), nullptr);

    // With the hook removed, the next store-back finishes and releases the lock.
    m_ctlInfo().OnCopyProgress = nullptr;
    EXPECT_EQ(m_steps->StoreBackSharedData(), 1);
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "worked on here");
    EXPECT_EQ(kyoyuLockOf(5), 0);
}

TEST_F(SharedDataSteps, ACombinedDataSetWithADamagedChildIsNotStoredBackAutomatically) {
    const std::string shared = m_shareRoot + "/gassan";
    // A combined set (gassan 1) whose two child sets sit in subfolders; the take-out must bring
    // the children along, as the check on shiten2 shows.
    makeSharedDataSet(shared, {.gassan = 1});
    makeSharedDataSet(shared + "/shiten1", {.listName = "支店１"});
    makeSharedDataSet(shared + "/shiten2", {.listName = "支店２"});
    putSharedRow(5, shared, 1);
    config::SystemDef.DataPath = workFolder(5);
    config::SystemDef.KyoyuDataAuto = true;
    ASSERT_EQ(m_steps->TakeOutSharedData(), 1) << ::testing::PrintToString(shownTexts());
    ASSERT_TRUE(fs::exists(workFolder(5) + "/shiten2/vnacc.fdb"));

    // Work on the set; then a page of the second child's file goes bad on this computer.
    writeFile(workFolder(5) + "/vnacc.aux", "worked on here");
    // One page of the second child's data file is spoiled in the work copy only; the data check
    // must find it before anything is stored back.
    damageDataFile(workFolder(5) + "/shiten2");
    const std::string damagedBytes = readFile(workFolder(5) + "/shiten2/vnacc.fdb");

    EXPECT_EQ(m_steps->StoreBackSharedData(), kStoreBackFailed);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{
                                "合算・分散データに破損したデータが存在するため、共有データの自動保管を中止します。\r"
                                "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。"});
    EXPECT_EQ(readFile(shared + "/vnacc.aux"), "shared " + shared) << "nothing stored back";
    // The shared child's file differs from the damaged bytes, so nothing from the work copy
    // reached the share.
    EXPECT_FALSE(readFile(shared + "/shiten2/vnacc.fdb") == damagedBytes) << "the damage stays here";
    EXPECT_EQ(fileRecord(shared).SHARE_STATUS, 2) << "still taken out here";
    EXPECT_EQ(fileRecord(shared + "/shiten2").SHARE_STATUS, 2);
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_EQ(readFile(workFolder(5) + "/vnacc.aux"), "worked on here");
}

TEST_F(SharedDataSteps, TheCloudGateCountsCodesOneToNineAsFailures) {
    config::SystemDef.DataPath = m_dataFolder;
    db::AccInf.CLOUD_LINE = 2;
    struct Case {
        int code;
        int gate;
    };
    // Each code is tried once as a receive and once as a send with "APP_CLOSE": the receive passes
    // flags (1, 0) and the send passes (0, 1), both on DataPath. The gate gives -1 for codes 1 to
    // 9 and 1 otherwise, for example 5 gives -1 while 10 and -1 give 1.
    for (const Case c : {Case{0, 1}, Case{10, 1}, Case{11, 1}, Case{1, -1}, Case{5, -1}, Case{9, -1}, Case{-1, 1}}) {
        m_exchangeCode = c.code;
        m_calls.clear();
        EXPECT_EQ(m_steps->CloudShareGate(false), c.gate) << c.code;
        EXPECT_EQ(m_steps->CloudShareGate(true, "APP_CLOSE"), c.gate) << c.code;
        ASSERT_EQ(m_calls.size(), 2u);
        EXPECT_EQ(m_calls[0].path, m_dataFolder);
        EXPECT_FALSE(m_calls[0].send);
        EXPECT_EQ(std::pair(m_calls[0].flag1, m_calls[0].flag2), std::pair(1, 0));
        EXPECT_TRUE(m_calls[1].send);
        EXPECT_EQ(std::pair(m_calls[1].flag1, m_calls[1].flag2), std::pair(0, 1));
    }

    // The wizard's steps: a failed receive or send has its own result; a failed send
    // leaves the store-back for later.
    m_exchangeCode = 3;
    // With code 3 the wizard's take-out and store-back each return their own cloud failure result;
    // with code 10 both pass.
    EXPECT_EQ(m_steps->TakeOutSharedData(), kCloudReceiveFailed);
    EXPECT_EQ(m_steps->StoreBackSharedData(), kCloudSendFailed);
    m_exchangeCode = 10;
    EXPECT_EQ(m_steps->TakeOutSharedData(), 1);
    EXPECT_EQ(m_steps->StoreBackSharedData(), 1);

    // Without a cloud line the exchange is not asked.
    db::AccInf.CLOUD_LINE = 0;
    m_calls.clear();
    EXPECT_EQ(m_steps->CloudShareGate(false), 1);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(SharedDataSteps, TheMerivaldEditionAndModeTwoNeverCallTheCloud) {
    config::SystemDef.DataPath = m_dataFolder;
    db::AccInf.CLOUD_LINE = 2;
    m_exchangeCode = 1;
    struct Case {
        int edition;
        int mode;
    };
    // Edition 1 with mode 0 or 1, and edition 0 with mode 2: all three steps return 1 even though
    // code 1 would fail, and no exchange is called; a fresh steps object is built after the
    // globals are set in each case.
    for (const Case c : {Case{1, 0}, Case{1, 1}, Case{0, 2}}) {
        config::EditionKind = static_cast<std::uint8_t>(c.edition);
        config::SystemMode = static_cast<std::uint8_t>(c.mode);
        TSharedDataSteps steps(*m_dm, m_host);
        EXPECT_EQ(steps.TakeOutSharedData(), 1);
        EXPECT_EQ(steps.StoreBackSharedData(), 1);
        EXPECT_EQ(steps.CloudShareGate(true, "APP_CLOSE"), 1);
        EXPECT_EQ(steps.DataTusin(), nullptr) << "the data communication screen is not even made";
    }
    EXPECT_TRUE(m_calls.empty());

    // Client/server mode: no shared data work, but the gate runs.
    config::EditionKind = 0;
    config::SystemMode = 1;
    m_exchangeCode = 0;
    EXPECT_EQ(m_steps->TakeOutSharedData(), 1);
    EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(SharedDataSteps, WithoutARelayExchangeCloudDataIsNotPassedAsExchanged) {
    config::SystemDef.DataPath = m_dataFolder;
    db::AccInf.CLOUD_LINE = 1;
    // With CLOUD_LINE 1 and no exchange function, the take-out fails with the cloud receive result
    // and shows the no-exchange message; the communication object still exists, and a send through
    // it returns kCloudShareNoExchange.
    m_host.CloudShareExchange = nullptr;
    TSharedDataSteps steps(*m_dm, m_host);
    EXPECT_EQ(steps.TakeOutSharedData(), kCloudReceiveFailed);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{kCloudShareNoExchangeMessage});
    ASSERT_NE(steps.DataTusin(), nullptr);
    EXPECT_EQ(steps.DataTusin()->CloudShareSend(m_dataFolder, 0, 1), kCloudShareNoExchange);
}

} // namespace
} // namespace zeruba::selection::test
