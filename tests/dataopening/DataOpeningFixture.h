#pragma once

// A demo installation with its operators logged in through the login logic, the data
// selection screen played through the launch hook and every box and dialog answered by
// the scripted interaction. Stand-alone by default; a fixture that returns true from
// serverMode() sets the installation up on the Firebird server on 127.0.0.1:3050 as
// well and works in client/server mode (a missing server skips, or fails under CI).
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
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/ScriptedInteraction.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <sys/stat.h>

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
    // Client/server mode on the Firebird server on 127.0.0.1:3050.
    virtual bool serverMode() const { return false; }

    void SetUp() override {
        demo::InstallOptions options;
        if (serverMode()) {
            if (zeruba::test::fbServerMissing(zeruba::test::loopbackAnswers(kServerPort))) {
                return;
            }
            // The server's user must reach the installation's folders.
            ::chmod(m_temp.path().c_str(), 0755);
            options.server = true;
        }
        platform::setInteraction(&m_ui);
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
        config::SystemMode = serverMode() ? 1 : 0;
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
        request.Mode = serverMode() ? 1 : 0;
        request.OperatorCode = std::to_string(login.code);
        request.Password = login.password;
        db::TLogon logon(*db::DM);
        ASSERT_EQ(logon.OKBtnClick(request).Result, db::TLogonResult::LoggedOn) << login.code;
        m_loggedIn = true;
        ASSERT_TRUE(db::DM->fnGetSysDef());
        // The validating process logs in as the installation's database user.
        ASSERT_FALSE(config::SystemDef.UserName.empty());
    }

    // The main window created and started as the program does it, in place of the
    // fixture's module and opening; nullptr (with a failure) when the start fails.
    std::unique_ptr<TForm1> startMainWindow() {
        m_opening.reset();
        m_dm.reset();
        db::DataCheckHook = nullptr;
        m_common.emplace("ZERUBA_COMMON_APPDATA", m_install.folder);
        const auto play = selection::SyoriKidou;
        auto form = std::make_unique<TForm1>(std::vector<std::string>{});
        form->FormCreate();
        if (!form->InitializeApplication()) {
            ADD_FAILURE() << m_ui.messageTexts().front();
            return nullptr;
        }
        // The window's start registers the real screens; the test plays the selection.
        selection::SyoriKidou = play;
        return form;
    }
    // The data set chosen once on the screen; the data password typed right, a refusal
    // answered with Cancel.
    bool openOnce(int rec) {
        clearRecords();
        m_choices = {folder(rec)};
        m_ui.setAnswers({"Aoba2020", "Cancel"});
        return m_opening->OpenSelectedData(3, true);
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
        const std::string status = zeruba::test::queryText(
            db, "SELECT DATA_STATUS FROM DATALIST WHERE REC=:REC AND GROUPID=10000", {{"REC", std::to_string(rec)}});
        return status.empty() ? -1 : std::stoi(status);
    }
    // One statement on the system database through the server, as another computer
    // sees it; the first column of its first row (empty without a result).
    std::string serverValue(const std::string& sql) const {
        return zeruba::test::serverSql(m_install.systemDatabase, sql);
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

    static constexpr std::uint16_t kServerPort = 3050;
    // Inside the data root of the server file procedures that the tests use (server mode).
    zeruba::test::TempDir m_temp{zeruba::test::serverTestRoot()};
    std::optional<zeruba::test::ScopedEnv> m_common;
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

} // namespace zeruba::app::test
