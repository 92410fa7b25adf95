// Opening the chosen data with its checks (app/DataOpening) on a real demo installation:
// the operators log in through the login logic, the data selection screen is played
// through the launch hook, and every box and dialog is answered by the scripted
// interaction. The data check validates in the real zeruba-datacheck.

#include "app/DataOpening.h"
#include "app/Form1.h"
#include "bench/PageDamage.h"
#include "config/AppInfo.h"
#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DataCheckHook.h"
#include "db/DataValidation.h"
#include "db/ErrorReport.h"
#include "db/Logon.h"
#include "db/TDM.h"
#include "fb/Database.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/ScriptedInteraction.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"
#include "tests/support/TestSupport.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::app::test {
namespace {

namespace demo = tools::demo;

constexpr const char* kCancelScreen = "<cancel>";
const std::string kMinimum = "15.0.0";

// The boxes' first lines.
const std::string kVersionLine = "このプログラムで処理できるデータバージョンに達していません。";
const std::string kPasswordLine = "このデータに設定されている「パスワード」と一致しませんでした。";
const std::string kRightLine = "このデータを扱う権限がありません。";
const std::string kBranchLine = "このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）";

struct DemoLogin {
    int code;
    const char* password;
};
constexpr DemoLogin kAdministrator{10, "kanri"};
constexpr DemoLogin kOfficeStaff{11, "jimusho"};
constexpr DemoLogin kRestricted{12, "tanto"};

class DataOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setInteraction(&m_ui);
        demo::InstallOptions options;
        options.folder = m_temp.file("appdata");
        m_install = demo::createInstallation(options);
        config::TAppInfoRec profile;
        ASSERT_EQ(config::ReadAppInfoFile(m_install.folder + "/AppInfo.ini", profile), config::AppInfoResult::Read);
        config::ApplyAppProfile(profile);
        config::SystemDef = config::TSystemDef();
        config::SystemDef.DataRoot = m_install.dataRoot;
        config::SystemDef.SettingsFile = m_install.settingsFile;
        config::SystemDef.LogDir = m_temp.file("log");
        platform::makeDirs(config::SystemDef.LogDir);
        config::SystemMode = 0;
        db::FatalDbStop = false;
        db::DataDamaged = 0;
        db::DataCheckHook = db::VerifyData;
        m_dm = std::make_unique<db::TDM>();
        m_dm->ValidationStallLimit = std::chrono::seconds(10);

        m_opening = std::make_unique<TDataOpening>(m_dataOpen);
        m_opening->MinDataVersion = kMinimum;
        m_opening->SelectionParams = selection::dataSentakuParamText(1, "15");
        // Both steps detach the data first, as the main window's do.
        m_opening->TakeOutSharedData = [this] {
            m_events.push_back("take-out");
            detach();
            return m_takeOutResult;
        };
        m_opening->StoreBackSharedData = [this] {
            m_events.push_back("store-back");
            detach();
            return 1;
        };
        m_opening->ShowProgress = [this](const TProgressText& text) {
            m_events.push_back("progress " + text.caption + " " + text.info);
        };
        m_opening->HideProgress = [this] { m_events.push_back("progress hidden"); };
        selection::SyoriKidou = [this](const std::string& name, int mode, const std::string& params) {
            EXPECT_EQ(name, "DoVizaZezever");
            EXPECT_EQ(mode, 1);
            EXPECT_EQ(params, "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=15");
            m_events.push_back("screen");
            if (m_choices.empty() || m_choices.front() == kCancelScreen) {
                if (!m_choices.empty()) {
                    m_choices.pop_front();
                }
                return 2;
            }
            config::SystemDef.DataPath = m_choices.front();
            m_choices.pop_front();
            return 1;
        };
    }
    void TearDown() override {
        if (db::DM != nullptr) {
            db::DM->AccDatDisconnect("", false, false);
            if (m_loggedIn) {
                db::DM->ReleaseLogon();
            }
        }
        m_opening.reset();
        m_dm.reset();
        selection::SyoriKidou = nullptr;
        db::DataCheckHook = nullptr;
        db::AccInf = db::TACCINF{};
        platform::setInteraction(nullptr);
        config::SystemDef = config::TSystemDef();
    }

    void detach() {
        m_dm->AccDatDisconnect("", false, false);
        m_dataOpen = false;
    }

    void logIn(const DemoLogin& login) {
        if (m_loggedIn) {
            db::DM->ReleaseLogon();
        }
        db::TLogonRequest request;
        request.OperatorCode = std::to_string(login.code);
        request.Password = login.password;
        db::TLogon logon(*db::DM);
        ASSERT_EQ(logon.OKBtnClick(request).Result, db::TLogonResult::LoggedOn) << login.code;
        m_loggedIn = true;
        ASSERT_TRUE(db::DM->fnGetSysDef());
        // The validating process logs in as the installation's database user.
        ASSERT_FALSE(config::SystemDef.UserName.empty());
    }

    std::string folder(int rec) const { return m_install.dataDir + "/" + demo::folderName(rec); }
    std::string database(int rec) const { return folder(rec) + "/" + demo::install::kDataDatabaseFile; }
    // STATUS of the data's information file (its in-use and damage mark).
    std::string infoStatus(int rec) const {
        return platform::ProfileFile(folder(rec) + "/vnacc.ini").readString("DATASTS", "STATUS");
    }
    int dataListStatus(int rec) const {
        fb::Database db;
        db.setName(m_install.systemDatabase);
        db.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        db.attach();
        fb::Transaction t(db);
        t.start();
        fb::Query q(db, t);
        q.add("SELECT DATA_STATUS FROM DATALIST WHERE REC=:REC AND GROUPID=10000");
        q.setInt("REC", rec);
        q.open();
        const int status = q.atEnd() ? -1 : q.field("DATA_STATUS").asInt();
        q.close();
        t.commit();
        return status;
    }
    // The confirmation boxes shown, each as its lines joined with "\r".
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            if (r.type == platform::RecordedRequest::Type::Message2) {
                EXPECT_EQ(r.message2.title, "確認");
                EXPECT_EQ(r.message2.kind, platform::kMessage2Confirmation);
                out.push_back(platform::message2Text(r.message2));
            }
        }
        return out;
    }
    static std::string box(const std::string& line) { return line + "\r" + kChooseAgainQuestion; }
    std::size_t passwordDialogs() const {
        std::size_t n = 0;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            n += r.type == platform::RecordedRequest::Type::Text ? 1 : 0;
        }
        return n;
    }
    std::vector<std::string> plainMessages() const {
        std::vector<std::string> out;
        for (const platform::RecordedRequest& r : m_ui.recorded()) {
            if (r.type == platform::RecordedRequest::Type::Message) {
                out.push_back(r.message.text);
            }
        }
        return out;
    }
    void clearRecords() {
        m_ui.clear();
        m_events.clear();
    }

    zeruba::test::TempDir m_temp;
    demo::InstallResult m_install;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<db::TDM> m_dm;
    bool m_dataOpen = false;
    bool m_loggedIn = false;
    std::unique_ptr<TDataOpening> m_opening;
    std::deque<std::string> m_choices;
    std::vector<std::string> m_events;
    int m_takeOutResult = 1;
};

// Every demo data set with every demo operator: the data is chosen once; a refusal is
// answered with Cancel.
TEST_F(DataOpeningTest, EveryDemoDataSetOpensWithItsOutcomeForEachOperator) {
    struct Outcome {
        int rec;
        std::string refusal; // the box's first line; "" opens
    };
    struct Case {
        DemoLogin login;
        std::vector<Outcome> outcomes;
    };
    // Job level 9 and office staff have every right; operator 12 is licensed for data
    // sets 1, 4 and 7 only, and for one facility of data set 2. Data set 6 is version
    // 11.0.0; data set 3 has a data password (typed right here).
    const std::vector<Outcome> unrestricted{{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, kVersionLine}, {7, ""}};
    const std::vector<Case> cases{
        {kAdministrator, unrestricted},
        {kOfficeStaff, unrestricted},
        {kRestricted,
         {{1, ""}, {2, kBranchLine}, {3, kRightLine}, {4, ""}, {5, kRightLine}, {6, kVersionLine}, {7, ""}}},
    };
    for (const Case& c : cases) {
        logIn(c.login);
        for (const Outcome& o : c.outcomes) {
            SCOPED_TRACE("operator " + std::to_string(c.login.code) + " data " + std::to_string(o.rec));
            clearRecords();
            m_choices = {folder(o.rec)};
            m_ui.setAnswers({"Aoba2020", "Cancel"});
            const bool opened = m_opening->OpenSelectedData(3, true);
            EXPECT_EQ(opened, o.refusal.empty());
            EXPECT_EQ(passwordDialogs(), o.rec == 3 ? 1u : 0u);
            EXPECT_TRUE(plainMessages().empty()) << plainMessages().front();
            if (o.refusal.empty()) {
                EXPECT_TRUE(boxes().empty());
                EXPECT_TRUE(m_dataOpen);
                EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
                EXPECT_EQ(config::SystemDef.DataPath, folder(o.rec));
                EXPECT_EQ(m_opening->LastDataPath, folder(o.rec));
                EXPECT_EQ(db::AccInf.SHOUGOU, demo::companies()[o.rec - 1].name);
                EXPECT_EQ(infoStatus(o.rec), "2") << "in use while the wizard holds it";
                m_opening->ReleaseOnClose();
                EXPECT_FALSE(m_dataOpen);
            } else {
                const std::vector<std::string> shown = boxes();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].substr(0, o.refusal.size()), o.refusal);
                EXPECT_FALSE(m_dataOpen);
            }
            EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached() && !opened);
            EXPECT_EQ(infoStatus(o.rec), "1") << "free again";
        }
    }
}

TEST_F(DataOpeningTest, CancelOnFirstUseOpensNothing) {
    logIn(kAdministrator);
    m_choices = {kCancelScreen};
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, std::vector<std::string>{"screen"}) << "no take-out, no store-back, no progress";
    EXPECT_EQ(config::SystemDef.DataPath, "") << "the operator's last data is cleared too";
    EXPECT_EQ(m_opening->LastDataPath, "");
    EXPECT_FALSE(m_opening->DataOpenedOnce);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_TRUE(m_ui.recorded().empty());
}

TEST_F(DataOpeningTest, CancelAfterDataWasOpenedBringsThePreviousDataBack) {
    logIn(kAdministrator);
    m_choices = {folder(1)};
    ASSERT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "progress 接続中 会計データに接続中です…",
                                                  "progress hidden"}));
    clearRecords();
    m_choices = {kCancelScreen};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    // The previous data is released and stored back, the screen cancelled, and the same
    // data attached, taken out and checked again without the screen in between.
    EXPECT_EQ(m_events, (std::vector<std::string>{"store-back", "screen", "take-out",
                                                  "progress 接続中 会計データに接続中です…", "progress hidden"}));
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_TRUE(m_dataOpen);
    EXPECT_EQ(infoStatus(1), "2");
}

// A refused check, answered with OK: the data is released before the screen opens
// again, its folder is still remembered, and the next choice opens.
TEST_F(DataOpeningTest, OkAfterARefusedCheckChoosesAgain) {
    logIn(kRestricted);
    m_choices = {folder(2), folder(1)};
    m_ui.setAnswers({"Ok"});
    std::string lastPathAtSecondScreen;
    bool attachedAtSecondScreen = true;
    const auto play = selection::SyoriKidou;
    selection::SyoriKidou = [&](const std::string& name, int mode, const std::string& params) {
        if (m_choices.size() == 1) {
            lastPathAtSecondScreen = m_opening->LastDataPath;
            attachedAtSecondScreen = m_dm->IBDatabaseDAT.isAttached();
            EXPECT_EQ(infoStatus(2), "1") << "released before the screen opens again";
        }
        return play(name, mode, params);
    };
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kBranchLine)});
    EXPECT_EQ(lastPathAtSecondScreen, folder(2));
    EXPECT_FALSE(attachedAtSecondScreen);
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "progress 接続中 会計データに接続中です…",
                                                  "progress hidden", "store-back", "screen", "take-out",
                                                  "progress 接続中 会計データに接続中です…", "progress hidden"}));
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_EQ(m_opening->LastDataPath, folder(1));
    EXPECT_TRUE(m_dataOpen);
}

// The data password: a dialog per try, at most three, then the sequence's own box once.
TEST_F(DataOpeningTest, DataPasswordTries) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        bool opens;
        std::size_t dialogs;
    };
    const std::vector<Case> cases{
        {"right", {"Aoba2020"}, true, 1},
        {"full-width and half-width blanks around it", {"\u3000Aoba2020 \u3000"}, true, 1},
        {"right at the third try", {"aoba2020", "AOBA2020", "Aoba2020"}, true, 3},
        {"three wrong tries (letter case)", {"aoba2020", "AOBA2020", "Aoba2021"}, false, 3},
        {"cancelled", {"<cancel>"}, false, 1},
    };
    logIn(kAdministrator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearRecords();
        m_choices = {folder(3)};
        std::vector<std::string> answers = c.typed;
        answers.push_back("Cancel");
        m_ui.setAnswers(answers);
        EXPECT_EQ(m_opening->OpenSelectedData(3, true), c.opens);
        EXPECT_EQ(passwordDialogs(), c.dialogs);
        EXPECT_EQ(boxes(), c.opens ? std::vector<std::string>{} : std::vector<std::string>{box(kPasswordLine)});
        if (c.opens) {
            m_opening->ReleaseOnClose();
        }
        EXPECT_EQ(infoStatus(3), "1");
    }
    // No password set: no dialog at all.
    clearRecords();
    m_choices = {folder(1)};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(passwordDialogs(), 0u);
}

TEST_F(DataOpeningTest, AVersionWithoutRowIsZeroAndRefused) {
    {
        fb::Database db;
        db.setName(database(1));
        db.setLogin(config::SystemDef.UserName.empty() ? demo::install::kDatabaseUser : config::SystemDef.UserName,
                    demo::install::kDatabasePassword);
        db.attach();
        fb::Transaction t(db);
        t.start();
        fb::Query q(db, t);
        q.add("DELETE FROM ACCVERSION");
        q.execute();
        t.commit();
    }
    logIn(kAdministrator);
    m_choices = {folder(1)};
    m_ui.setAnswers({"Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(config::SystemDef.DataVersionText, "0.0.0");
    EXPECT_EQ(boxes(),
              std::vector<std::string>{kVersionLine + "\rデータバージョン:15.0.0以降のデータを選択して下さい。\r" +
                                       kChooseAgainQuestion});
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    // The final failure stores the taken-out data back.
    EXPECT_EQ(m_events.back(), "store-back");
}

// Without the screen: the data of DataPath is the first choice; a further choice counts
// as cancelled, which brings back the data that went through the checks last.
TEST_F(DataOpeningTest, WithoutTheScreenTheDataPathIsTheChoice) {
    logIn(kRestricted);
    config::SystemDef.DataPath = folder(1);
    EXPECT_TRUE(m_opening->OpenSelectedData(3, false));
    m_opening->ReleaseOnClose();
    config::SystemDef.DataPath = folder(2);
    m_ui.setAnswers({"Ok", "Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, false));
    // Refused, OK: the refused data is the one that went through the checks last.
    EXPECT_EQ(boxes(), (std::vector<std::string>{box(kBranchLine), box(kBranchLine)}));
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "screen"), 0);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(infoStatus(2), "1");
}

TEST_F(DataOpeningTest, AnOperatorWithUnrestrictedRightsPassesTheRightChecks) {
    logIn(kRestricted);
    config::SystemDef.UnrestrictedRights = true;
    m_choices = {folder(2)};
    EXPECT_TRUE(m_opening->OpenSelectedData(3, true));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DataOpeningTest, AFailedTakeOutChoosesAgainAndLeavesTheDataFree) {
    logIn(kAdministrator);
    m_takeOutResult = -912;
    m_choices = {folder(1), kCancelScreen};
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(m_events, (std::vector<std::string>{"screen", "take-out", "screen"}));
    EXPECT_EQ(infoStatus(1), "1");
    EXPECT_FALSE(m_opening->DataOpenedOnce);
}

TEST_F(DataOpeningTest, ReleaseOnCloseSendsStoresBackAndFreesTheData) {
    logIn(kAdministrator);
    for (const int gate : {1, -1}) {
        SCOPED_TRACE(gate);
        m_choices = {folder(1)};
        ASSERT_TRUE(m_opening->OpenSelectedData(3, true));
        m_events.clear();
        std::vector<std::string> gateCalls;
        m_opening->CloudShareGate = [&](bool send, const std::string& reason) {
            gateCalls.push_back(std::string(send ? "send " : "receive ") + reason);
            return gate;
        };
        // Detached by a step in between: attached again for the release.
        m_dm->AccDatDisconnect("", false, false);
        m_opening->ReleaseOnClose();
        EXPECT_EQ(gateCalls, std::vector<std::string>{"send APP_CLOSE"});
        EXPECT_EQ(m_events, gate == 1 ? std::vector<std::string>{"store-back"} : std::vector<std::string>{});
        EXPECT_FALSE(m_dataOpen);
        EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
        EXPECT_EQ(infoStatus(1), "1");
        m_opening->CloudShareGate = nullptr;
    }
}

// A data file with a broken page: the check before the attachment finds it, says so,
// and marks the data damaged in the data list (the selection screen shows it red) and in
// its information file; the data is never attached.
TEST_F(DataOpeningTest, DamagedDataIsMarkedAndNotAttached) {
    logIn(kAdministrator);
    // A data page of data set 4 emptied behind its header: the validation
    // reports it (a data page error) and ends normally.
    constexpr std::uint32_t kDataPage = 76;
    const std::string file = database(4);
    const std::uint32_t pageSize = bench::databasePageSize(file);
    ASSERT_EQ(bench::pageType(file, pageSize, kDataPage), bench::kDataPageType) << "the demo's data set 4 has changed";
    bench::emptyPage(file, pageSize, kDataPage);
    m_choices = {folder(4)};
    m_ui.setAnswers({"Ok", "Cancel"});
    EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
    EXPECT_EQ(plainMessages(), std::vector<std::string>{db::kDataDamagedMessage});
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kConnectFailedLine)});
    EXPECT_EQ(db::DataDamaged, 1);
    EXPECT_EQ(dataListStatus(4), 1);
    EXPECT_EQ(infoStatus(4), "10");
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(dataListStatus(1), 0) << "no other row";
}

// A validating process that crashes or hangs on a damaged file is the damage message
// with its signal; the program carries on.
TEST_F(DataOpeningTest, AValidationThatCrashesOrHangsIsTheDamageMessage) {
    logIn(kAdministrator);
    const std::string file = database(1);
    const std::string sound = zeruba::test::readFile(file);
    struct Case {
        std::uint32_t page;
        std::uint32_t seed;
    };
    for (const Case& c : std::vector<Case>{{86, 20261300}, {6, 20261220}}) {
        SCOPED_TRACE(c.page);
        clearRecords();
        zeruba::test::writeFile(file, sound);
        bench::damagePage(file, bench::databasePageSize(file), c.page, c.seed);
        m_choices = {folder(1)};
        m_ui.setAnswers({"Ok", "Cancel"});
        EXPECT_FALSE(m_opening->OpenSelectedData(3, true));
        const std::vector<std::string> shown = plainMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, std::string(db::kDataDamagedMessage).size()), db::kDataDamagedMessage);
        EXPECT_NE(shown[0].find("データ検証の処理が"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("（SIG"), std::string::npos) << shown[0];
        EXPECT_EQ(boxes(), std::vector<std::string>{box(kConnectFailedLine)});
        EXPECT_EQ(infoStatus(1), "10");
    }
}

// The main window's own path: it installs the data check when it is created, opens the
// chosen data through its opening (the real progress dialog over it), releases the data
// when it closes and takes the data check away when it is destroyed.
TEST_F(DataOpeningTest, TheMainWindowOpensTheDataAndReleasesItAtTheClose) {
    m_opening.reset();
    m_dm.reset();
    db::DataCheckHook = nullptr;
    const zeruba::test::ScopedEnv common("ZERUBA_COMMON_APPDATA", m_install.folder);
    const auto play = selection::SyoriKidou;
    auto form = std::make_unique<TForm1>(std::vector<std::string>{});
    form->FormCreate();
    ASSERT_TRUE(form->InitializeApplication()) << m_ui.messageTexts().front();
    ASSERT_TRUE(db::DataCheckHook) << "installed by the window";
    ASSERT_NE(form->dataOpening(), nullptr);
    EXPECT_EQ(form->dataOpening()->LastDataPath, "");
    EXPECT_FALSE(form->dataOpening()->DataOpenedOnce);
    logIn(kRestricted);
    selection::SyoriKidou = play;
    m_choices = {folder(2), folder(1)};
    m_ui.setAnswers({"Ok"});
    EXPECT_TRUE(form->OpenSelectedData(3, true));
    EXPECT_EQ(boxes(), std::vector<std::string>{box(kBranchLine)});
    EXPECT_TRUE(form->dataOpen());
    EXPECT_EQ(config::SystemDef.DataPath, folder(1));
    EXPECT_EQ(infoStatus(1), "2");
    EXPECT_EQ(infoStatus(2), "1");
    EXPECT_TRUE(form->isEnabled()) << "the progress dialog has gone";

    form->close();
    EXPECT_FALSE(form->dataOpen());
    EXPECT_FALSE(db::DM->IBDatabaseDAT.isAttached());
    EXPECT_EQ(infoStatus(1), "1");
    db::DM->ReleaseLogon();
    m_loggedIn = false;
    form.reset();
    EXPECT_FALSE(db::DataCheckHook) << "taken away with the window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zeruba::app::test
