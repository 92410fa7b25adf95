// The login in client/server mode against the server on 127.0.0.1:3050 (scripts/fbserver
// start), reached as "localhost" as a client names its server. Outside CI a missing
// server skips these tests with a note; with CI set it fails them.

#include "LogonTestSupport.h"

#include "config/SystemDef.h"
#include "db/Logon.h"

#include <cstdlib>
#include <filesystem>

namespace zeruba::db::test {
namespace {

constexpr const char* kServerHost = "localhost";

class LogonServerTest : public LogonFixture {
protected:
    // One system database on the server for the suite: building it through the server
    // takes seconds. Each test starts without logon records.
    static void SetUpTestSuite() {
        if (!serverAnswers()) {
            return;
        }
        s_folder = std::make_unique<zeruba::test::TempDir>();
        // The server runs as its own user: the folder must be open to it.
        std::filesystem::permissions(s_folder->path(), std::filesystem::perms::all);
        s_server = std::make_unique<SystemDbBuilder>(std::string(kServerHost) + ":" + systemDbFile());
        s_server->addOperator({10000, 15, "山田太郎", "secret", 9, 1, 0, 1});
    }

    static void TearDownTestSuite() {
        s_server.reset();
        s_folder.reset();
    }

    static std::string systemDbFile() { return s_folder->path() + "/vnaccdef.fdb"; }

    void SetUp() override {
        if (zeruba::test::fbServerMissing(s_server != nullptr)) {
            return;
        }
        LogonFixture::SetUp();
        s_server->exec("DELETE FROM LOGONUSERLIST");
        config::AppInfo.ZaimuServerDir = "/srv/vorne/data";
        writeSection("SERVER", kServerHost, s_folder->path());
    }

    TLogonOutcome attempt(const std::string& code, const std::string& password) {
        TLogon logon(*m_dm);
        return logon.OKBtnClick({1, code, password});
    }

    static inline std::unique_ptr<zeruba::test::TempDir> s_folder;
    static inline std::unique_ptr<SystemDbBuilder> s_server;
};

TEST_F(LogonServerTest, SuccessThroughTheServerStoresTheClientServerMode) {
    writeConnectMode("0");
    const TLogonOutcome outcome = attempt("15", "secret");
    ASSERT_EQ(outcome.Result, TLogonResult::LoggedOn)
        << testing::PrintToString(messages()) << testing::PrintToString(message2Texts());
    EXPECT_EQ(config::SystemMode, 1);
    EXPECT_EQ(m_dm->IBDatabaseDEF.name(), std::string(kServerHost) + ":" + systemDbFile());
    EXPECT_EQ(config::SystemDef.OperatorCode, 100000015);
    EXPECT_EQ(config::SystemDef.OperatorName, "山田太郎");
    EXPECT_EQ(config::SystemDef.JobLevel, 9);
    EXPECT_TRUE(LogonOperator.Approver);
    // A server folder without a drive letter: the profile's server folder alone.
    EXPECT_EQ(LogonOperator.ServerDataRoot, "/srv/vorne/data");
    EXPECT_EQ(s_server->logonRecords(), (std::vector<LogonRecord>{{100000015, kComputerName}}));
    EXPECT_EQ(settingsValue("APPLICATION", "CONNECT"), "1");
    EXPECT_EQ(LastConnectMode(), 1);

    m_dm->DeleteLogonInfo();
    EXPECT_TRUE(s_server->logonRecords().empty());
}

TEST_F(LogonServerTest, ProcedureAnswersThroughTheServer) {
    EXPECT_EQ(attempt("15", "wrong").ProcedureResult, kLogonNumWrongCodeOrPassword);
    EXPECT_TRUE(s_server->logonRecords().empty());

    s_server->exec("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME) "
                   "VALUES (100000015, 10000, 15, 'OTHER-PC')");
    m_ui.clear();
    const TLogonOutcome outcome = attempt("15", "secret");
    EXPECT_EQ(outcome.ProcedureResult, kLogonNumAlreadyLoggedOn);
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonAlreadyLoggedOn});
    EXPECT_EQ(config::SystemDef.OperatorCode, 0);
    EXPECT_EQ(settingsValue("APPLICATION", "CONNECT"), "");
}

// Runs of one operator on this computer share one logon record (the procedure lets the
// same computer log on again). Each keeps it while it runs: one that ends, or one that
// dies and is cleaned up after, leaves it for the others, so that the operator stays
// logged on for other computers until the last run ends.
TEST_F(LogonServerTest, RunsOfOneOperatorOnOneComputerEachKeepTheLogonRecord) {
    const std::vector<LogonRecord> held{{100000015, kComputerName}};
    ASSERT_EQ(attempt("15", "secret").Result, TLogonResult::LoggedOn);
    {
        TDM second;
        const TLogonOutcome outcome = TLogon(second).OKBtnClick({1, "15", "secret"});
        ASSERT_EQ(outcome.Result, TLogonResult::LoggedOn);
        EXPECT_EQ(outcome.ProcedureResult, 1) << "logged on again from the same computer";
        second.DeleteLogonInfo();
        EXPECT_EQ(s_server->logonRecords(), held) << "the first run still holds it";
    }
    {
        // A run that dies without deleting, and the process that cleans up after it.
        {
            TDM killed;
            ASSERT_EQ(TLogon(killed).OKBtnClick({1, "15", "secret"}).Result, TLogonResult::LoggedOn);
        }
        TDM cleaner;
        EXPECT_TRUE(cleaner.ReleaseLogon());
        EXPECT_EQ(s_server->logonRecords(), held);
    }
    {
        config::SystemDef.ComputerName = "OTHER-PC";
        TDM other;
        EXPECT_EQ(TLogon(other).OKBtnClick({1, "15", "secret"}).ProcedureResult, kLogonNumAlreadyLoggedOn);
        config::SystemDef.ComputerName = kComputerName;
        config::SystemDef.OperatorCode = 100000015;
    }
    DM = m_dm.get();
    m_dm->DeleteLogonInfo();
    EXPECT_TRUE(s_server->logonRecords().empty()) << "the last run deletes it";
    // Nobody holds it any more: the cleaner of a dead run deletes a record left behind.
    ASSERT_EQ(attempt("15", "secret").Result, TLogonResult::LoggedOn);
    m_dm.reset();
    TDM cleaner;
    EXPECT_TRUE(cleaner.ReleaseLogon());
    EXPECT_TRUE(s_server->logonRecords().empty());
}

TEST_F(LogonServerTest, AWrongDatabasePasswordShowsTheStatusCode) {
    writeSection("SERVER", kServerHost, s_folder->path(), kDbUser, "not-the-password");
    EXPECT_EQ(attempt("15", "secret").Result, TLogonResult::NotConnected);
    EXPECT_EQ(message2Texts(),
              std::vector<std::string>{"財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r"
                                       "(IBXエラーコード:335544472) "
                                       "（ユーザー名とパスワードが定義されていません。）"});
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
    EXPECT_TRUE(s_server->logonRecords().empty());
}

TEST_F(LogonServerTest, NoSystemDatabaseInTheServerFolder) {
    writeSection("SERVER", kServerHost, s_folder->path() + "/missing");
    EXPECT_EQ(attempt("15", "secret").Result, TLogonResult::NotConnected);
    ASSERT_EQ(message2Texts().size(), 1u);
    EXPECT_EQ(message2Texts()[0].rfind("ログイン処理に失敗しました。以下の理由が考えられます。\r"
                                       "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。",
                                       0),
              0u)
        << message2Texts()[0];
}

} // namespace
} // namespace zeruba::db::test
