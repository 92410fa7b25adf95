// The login logic on real system databases opened by the embedded engine: input checks,
// the login procedure's answers, the operator fields, the attachment failures and the
// failure of the database work.

#include "LogonTestSupport.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/Logon.h"

#include <csignal>
#include <filesystem>

namespace zeruba::db::test {
namespace {

// Fields in OperatorRow order: group 10000, login code 15, name, password, job level 9, jimusho 1,
// myNumberAdmin 1, shonin 0. The success test checks that the last four reach JobLevel,
// OfficeStaff, PersonalNumberAdmin and Approver.
const OperatorRow kYamada{10000, 15, "山田太郎", "secret", 9, 1, 1, 0};
// The same login code in another group, with its own password and name.
const OperatorRow kOtherGroup{20000, 15, "別グループ", "other", 3, 0, 0, 1};
// A password of the full 16 characters, each two bytes in code page 932.
const OperatorRow kSuzuki{10000, 16, "鈴木", "パスワード十六文字ちょうどで作る", 1, 0, 0, 1};

// The text expected when the LOCAL attachment fails. Its lines are separated by "\r", the same
// separator message2Texts uses to join dialog lines, so the whole dialog compares as one string.
constexpr const char* kStandAloneCauses = "ログイン処理に失敗しました。以下の理由が考えられます。\r"
                                          "１）データファイルが見つからない。\r"
                                          "２）別のプロセスがデータファイルを使用中。";
// The counterpart of kStandAloneCauses for mode 1, where the system database is reached through
// the SERVER section.
constexpr const char* kClientServerCauses =
    "ログイン処理に失敗しました。以下の理由が考えられます。\r"
    "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
    "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。\r"
    "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、"
    "このアプリケーションがサーバーと通信できる状態か確認して下さい。";

// Every test starts from a fresh system database seeded with the same three operators. Two of them
// share login code 15 in different groups, so the group decides which row is matched.
class LogonTest : public LogonFixture {
protected:
    // The base SetUp runs first because it creates m_system. Adding operators before it would
    // dereference an empty pointer.
    void SetUp() override {
        LogonFixture::SetUp();
        m_system->addOperator(kYamada);
        m_system->addOperator(kOtherGroup);
        m_system->addOperator(kSuzuki);
    }

    // Each call builds a new TLogon on the fixture's module, so nothing held by the logon object
    // carries over between attempts. Process-wide records such as config::SystemDef do carry over.
    // As the tests that write each section show, mode 0 reads the LOCAL settings and mode 1 reads
    // SERVER.
    TLogonOutcome attempt(int mode, const std::string& code, const std::string& password) {
        TLogon logon(*m_dm);
        return logon.OKBtnClick({mode, code, password});
    }

    // Nothing of a refused or failed attempt stays behind.
    void expectNotLoggedOn() {
        // Zero is the value resetProcessState leaves. A refused or failed attempt must leave it,
        // must leave no LOGONUSERLIST row, and must leave no open transaction on the module.
        EXPECT_EQ(config::SystemDef.OperatorCode, 0);
        EXPECT_TRUE(m_system->logonRecords().empty());
        EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
    }
};

// Only plain ASCII digits, at most nine of them, give a value, and leading zeros are allowed
// ("000000015" gives 15). Everything else gives 0: empty text, ten digits, signs, surrounding
// spaces, full-width digits and hex.
TEST(LogonInput, OperatorCodeValue) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"", 0},           {"9", 9},   {"15", 15},  {"000000015", 15}, {"999999999", 999999999},
        {"1234567890", 0}, {"abc", 0}, {"1a5", 0},  {" 15", 0},        {"15 ", 0},
        {"+15", 0},        {"-15", 0}, {"１５", 0}, {"0x1F", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperatorCodeValue(c.text), c.value) << "\"" << c.text << "\"";
    }
}

// The limit of 16 counts characters, not bytes: the full-width password is 48 UTF-8 bytes and
// still passes. Every character must also have a code page 932 form, and the input must be valid
// UTF-8.
TEST(LogonInput, AcceptablePasswords) {
    struct Case {
        std::string password;
        bool acceptable;
    };
    const Case cases[] = {
        {"", true},
        {"abcdefghijklmnop", true},                 // 16 characters
        {"abcdefghijklmnopq", false},               // 17
        {"パスワード十六文字ちょうどで作る", true}, // 16 full-width
        {"パスワード十六文字ちょうどで作るよ", false},
        {"ｶﾀｶﾅ～①", true},               // half-width kana, wave dash, NEC circled digit
        {"pass\xF0\x9F\x98\x80", false}, // an emoji
        {"pass\xE2\x80\x8B", false},     // zero-width space
        {"pass\xC3\xA9", false},         // é has no code page 932 form
        {"pass\xFF", false},             // not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptablePassword(c.password), c.acceptable) << c.password;
    }
}

// A leading drive letter and colon of the first path ("D:" from "D:\VNZAIMU\SYS", or a bare "d:")
// is put before the folder. Without one, the folder comes back unchanged, and "1:" does not count
// as a drive letter.
TEST(LogonInput, ServerDataRoot) {
    EXPECT_EQ(ServerDataRootFor("D:\\VNZAIMU\\SYS", "\\Vorne\\Data"), "D:\\Vorne\\Data");
    EXPECT_EQ(ServerDataRootFor("d:", "\\Vorne\\Data"), "d:\\Vorne\\Data");
    EXPECT_EQ(ServerDataRootFor("/srv/vorne/sys", "/srv/vorne/data"), "/srv/vorne/data");
    EXPECT_EQ(ServerDataRootFor("", "\\Vorne\\Data"), "\\Vorne\\Data");
    EXPECT_EQ(ServerDataRootFor("1:\\x", "\\d"), "\\d");
}

// These cases are refused before any attachment is made. Codes "9" and "0" parse to values yet are
// refused here too, so parsing alone does not decide acceptance. Every case gets exactly one Error
// message with an OK button.
TEST_F(LogonTest, RefusedInputIsAnsweredWithoutTheDatabase) {
    struct Case {
        const char* code;
        std::string password;
    };
    const Case cases[] = {
        {"", "secret"},
        {"9", "secret"},
        {"0", "secret"},
        {"abc", "secret"},
        {"1a5", "secret"},
        {"-15", "secret"},
        {"１５", "secret"},
        {"1234567890", "secret"},
        {"15", "secret-too-long!!"},
        {"15", "se\xF0\x9F\x98\x80"},
        {"15", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("code \"") + c.code + "\"");
        // Cleared per case so that messages() and recorded() show only this attempt.
        m_ui.clear();
        const TLogonOutcome outcome = attempt(0, c.code, c.password);
        EXPECT_EQ(outcome.Result, TLogonResult::Refused);
        EXPECT_TRUE(outcome.FocusOperatorCode);
        EXPECT_EQ(messages(), std::vector<std::string>{kLogonWrongCodeOrPassword});
        ASSERT_EQ(m_ui.recorded().size(), 1u);
        EXPECT_EQ(m_ui.recorded()[0].message.kind, platform::MsgKind::Error);
        EXPECT_EQ(m_ui.recorded()[0].message.buttons, platform::MsgButton::Ok);
        EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
        expectNotLoggedOn();
    }
}

// These inputs pass the input checks and reach the login procedure, which answers
// kLogonNumWrongCodeOrPassword. The cases are a wrong, differently cased or space-padded password,
// an empty password, the unknown code 17, and code 16 given the other group's password.
TEST_F(LogonTest, WrongCodeOrPasswordKeepsTheScreen) {
    struct Case {
        const char* code;
        const char* password;
    };
    const Case cases[] = {
        {"15", "wrong"}, {"15", "SECRET"}, {"15", "secret "}, {"15", ""}, {"17", "secret"}, {"16", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.password);
        m_ui.clear();
        const TLogonOutcome outcome = attempt(0, c.code, c.password);
        EXPECT_EQ(outcome.Result, TLogonResult::Refused);
        EXPECT_EQ(outcome.ProcedureResult, kLogonNumWrongCodeOrPassword);
        EXPECT_TRUE(outcome.FocusOperatorCode);
        EXPECT_EQ(messages(), std::vector<std::string>{kLogonWrongCodeOrPassword});
        expectNotLoggedOn();
    }
}

TEST_F(LogonTest, SuccessFillsTheOperatorFieldsFromTheLoginCodesRow) {
    // The stored mode is set to "1" before a mode 0 attempt, so the later check that CONNECT reads
    // "0" proves the attempt wrote it.
    writeConnectMode("1");
    const TLogonOutcome outcome = attempt(0, "15", "secret");
    ASSERT_EQ(outcome.Result, TLogonResult::LoggedOn) << testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(outcome.ProcedureResult, 0);

    const config::TSystemDef& sys = config::SystemDef;
    // The expected operator codes fit group × 10000 + login code. For example, 10000 × 10000 + 15
    // = 100000015, and group 20000 gives 200000015.
    EXPECT_EQ(sys.OperatorCode, 100000015);
    EXPECT_EQ(sys.LoginCode, 15);
    EXPECT_EQ(sys.JobLevel, 9);
    EXPECT_EQ(sys.OperatorName, "山田太郎");
    EXPECT_TRUE(sys.OfficeStaff);
    EXPECT_TRUE(LogonOperator.PersonalNumberAdmin);
    EXPECT_FALSE(LogonOperator.Approver);
    EXPECT_EQ(LogonOperator.ServerDataRoot, "");
    EXPECT_EQ(config::SystemMode, 0);

    // The system database stays attached, the logon is recorded under the operator
    // code, and the mode is remembered.
    EXPECT_TRUE(m_dm->IBDatabaseDEF.isAttached());
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
    // The record holds the operator code and SystemDef.ComputerName.
    EXPECT_EQ(m_system->logonRecords(), (std::vector<LogonRecord>{{100000015, kComputerName}}));
    EXPECT_EQ(settingsValue("APPLICATION", "CONNECT"), "0");
    EXPECT_EQ(LastConnectMode(), 0);

    // What the program does when it ends.
    m_dm->DeleteLogonInfo();
    EXPECT_TRUE(m_system->logonRecords().empty());
}

TEST_F(LogonTest, AnotherGroupUsesItsOwnRowAndPassword) {
    // The group is read from SystemDef when the attempt runs. Under group 20000, Yamada's password
    // "secret" no longer matches.
    config::SystemDef.GroupId = 20000;
    EXPECT_EQ(attempt(0, "15", "secret").ProcedureResult, kLogonNumWrongCodeOrPassword);

    m_ui.clear();
    ASSERT_EQ(attempt(0, "15", "other").Result, TLogonResult::LoggedOn) << testing::PrintToString(messages());
    const config::TSystemDef& sys = config::SystemDef;
    EXPECT_EQ(sys.OperatorCode, 200000015);
    EXPECT_EQ(sys.LoginCode, 15);
    EXPECT_EQ(sys.JobLevel, 3);
    EXPECT_EQ(sys.OperatorName, "別グループ");
    EXPECT_FALSE(sys.OfficeStaff);
    EXPECT_FALSE(LogonOperator.PersonalNumberAdmin);
    EXPECT_TRUE(LogonOperator.Approver);
    EXPECT_EQ(m_system->logonRecords(), (std::vector<LogonRecord>{{200000015, kComputerName}}));
}

TEST_F(LogonTest, LeadingZerosAndAFullWidthSixteenCharacterPassword) {
    // The leading zeros still select code 16. Sixteen full-width characters pass both the input
    // check and the procedure.
    ASSERT_EQ(attempt(0, "000000016", kSuzuki.password).Result, TLogonResult::LoggedOn)
        << testing::PrintToString(messages());
    EXPECT_EQ(config::SystemDef.OperatorCode, 100000016);
    EXPECT_EQ(config::SystemDef.OperatorName, "鈴木");
}

TEST_F(LogonTest, AnOperatorLoggedOnElsewhereIsRefused) {
    // A first logon under another computer name leaves a record for code 100000015. The second
    // attempt, from kComputerName, meets that record.
    config::SystemDef.ComputerName = "OTHER-PC";
    ASSERT_EQ(attempt(0, "15", "secret").Result, TLogonResult::LoggedOn);

    config::SystemDef.ComputerName = kComputerName;
    m_ui.clear();
    const TLogonOutcome outcome = attempt(0, "15", "secret");
    EXPECT_EQ(outcome.Result, TLogonResult::Refused);
    EXPECT_EQ(outcome.ProcedureResult, kLogonNumAlreadyLoggedOn);
    // Unlike a wrong code or password, this refusal does not send focus back to the code field.
    EXPECT_FALSE(outcome.FocusOperatorCode);
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonAlreadyLoggedOn});
    EXPECT_EQ(config::SystemDef.OperatorCode, 0);
    // The other computer's record is untouched.
    EXPECT_EQ(m_system->logonRecords(), (std::vector<LogonRecord>{{100000015, "OTHER-PC"}}));
}

TEST_F(LogonTest, ARecordLeftByThisComputerIsTakenOver) {
    // PCNAME differs from kComputerName only in letter case, and the test expects the row to count
    // as this computer's. The procedure then answers 1 instead of 0 and the login still succeeds.
    m_system->exec("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME) "
                   "VALUES (100000015, 10000, 15, 'pc-login')");
    const TLogonOutcome outcome = attempt(0, "15", "secret");
    EXPECT_EQ(outcome.Result, TLogonResult::LoggedOn);
    EXPECT_EQ(outcome.ProcedureResult, 1);
    EXPECT_EQ(config::SystemDef.OperatorCode, 100000015);
}

TEST_F(LogonTest, MissingSystemDatabaseExplainsTheLikelyCauses) {
    // The LOCAL section points at a folder that does not exist, so the attachment itself fails.
    writeSection("LOCAL", "", m_temp.path() + "/nowhere");
    const TLogonOutcome outcome = attempt(0, "15", "secret");
    EXPECT_EQ(outcome.Result, TLogonResult::NotConnected);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(message2Texts(), std::vector<std::string>{kStandAloneCauses});
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    EXPECT_EQ(m_ui.recorded()[0].message2.kind, platform::kMessage2Information);
    EXPECT_EQ(m_ui.recorded()[0].message2.title, "情報");
    EXPECT_EQ(m_ui.recorded()[0].message2.buttons, platform::MsgButton::Ok);
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
    // A failed attachment is explained, not logged.
    EXPECT_TRUE(logLines().empty());
    expectNotLoggedOn();
}

TEST_F(LogonTest, SystemDatabaseInUseByAnotherProcess) {
    // The builder's attachment is dropped so that only the helper process holds the file.
    m_system->release();
    zeruba::test::BackgroundProcess holder(zeruba::test::binDir() + "/login_lock_holder",
                                           {m_systemFolder + "/vnaccdef.fdb", kDbUser, kDbPassword});
    // The helper prints "attached" once it holds the database. Waiting for that line keeps the
    // attempt from starting too early.
    ASSERT_EQ(holder.readLine(), "attached");
    const TLogonOutcome outcome = attempt(0, "15", "secret");
    EXPECT_EQ(outcome.Result, TLogonResult::NotConnected);
    EXPECT_EQ(message2Texts(), std::vector<std::string>{kStandAloneCauses});
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
    // The helper must exit cleanly on SIGTERM, which lets its hold go before the retry.
    holder.signal(SIGTERM);
    EXPECT_EQ(holder.wait().exitCode, 0);

    // Once the other process has let go, the same screen logs on.
    m_ui.clear();
    EXPECT_EQ(attempt(0, "15", "secret").Result, TLogonResult::LoggedOn) << testing::PrintToString(message2Texts());
}

TEST_F(LogonTest, AFileThatIsNotADatabaseShowsTheStatusCode) {
    const std::string folder = m_temp.path() + "/broken";
    std::filesystem::create_directories(folder);
    // 32 KiB of 'x' under the expected file name.
    zeruba::test::writeFile(folder + "/vnaccdef.fdb", std::string(32768, 'x'));
    writeSection("LOCAL", "", folder);
    EXPECT_EQ(attempt(0, "15", "secret").Result, TLogonResult::NotConnected);
    ASSERT_EQ(message2Texts().size(), 1u);
    const std::string text = message2Texts()[0];
    // Only the start of the text is compared (rfind at position 0 returns 0 only for a prefix),
    // because the rest of the status code and the details come from the engine.
    EXPECT_EQ(text.rfind("財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r(IBXエラーコード:335544", 0),
              0u)
        << text;
    EXPECT_EQ(m_ui.recorded()[0].message2.kind, platform::kMessage2Information);
}

TEST_F(LogonTest, ClientServerModeNeedsHostAndFolder) {
    struct Case {
        const char* host;
        const char* folder;
        const char* message;
    };
    // Whitespace-only host text counts as no host at all.
    const Case cases[] = {
        {"", "/srv/vorne", kLogonNoServerHost},
        {"  ", "/srv/vorne", kLogonNoServerHost},
        {"dbserver", "", kLogonNoServerFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.folder);
        m_ui.clear();
        writeSection("SERVER", c.host, c.folder);
        const TLogonOutcome outcome = attempt(1, "15", "secret");
        EXPECT_EQ(outcome.Result, TLogonResult::Refused);
        EXPECT_FALSE(outcome.FocusOperatorCode);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        // SystemMode is already 1 even though the attempt is refused, so the mode is stored before
        // the host and folder are checked.
        EXPECT_EQ(config::SystemMode, 1);
        EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
        expectNotLoggedOn();
    }
}

TEST_F(LogonTest, AServerThatRefusesTheConnection) {
    // unusedLoopbackPort gives a port with nothing listening, so the connection is refused at once
    // instead of timing out.
    writeSection("SERVER", "localhost/" + std::to_string(zeruba::test::unusedLoopbackPort()), m_systemFolder);
    const TLogonOutcome outcome = attempt(1, "15", "secret");
    EXPECT_EQ(outcome.Result, TLogonResult::NotConnected);
    EXPECT_EQ(message2Texts(), std::vector<std::string>{kClientServerCauses});
    EXPECT_TRUE(messages().empty());
    // Not the lost-connection stop of the error reporter: the user may try again.
    EXPECT_FALSE(FatalDbStop);
    EXPECT_TRUE(logLines().empty());
    expectNotLoggedOn();
}

TEST_F(LogonTest, WithoutTheLoginProcedureTheLoginFailsAndIsLogged) {
    // With the procedure gone, the input checks and the attachment succeed, but the database work
    // itself fails.
    m_system->exec("DROP PROCEDURE LOGONUSERTEST");
    const std::string password = "Hidden-Pass-42";
    // A distinctive password, so that finding it in a log line cannot be a coincidence.
    m_system->addOperator({10000, 30, "佐藤", password, 1, 0, 0, 0});
    const TLogonOutcome outcome = attempt(0, "30", password);
    EXPECT_EQ(outcome.Result, TLogonResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonFailedMessage});
    EXPECT_EQ(m_ui.recorded().at(0).message.kind, platform::MsgKind::Error);
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 2u);
    // The second of the two log lines must name the failing handler.
    EXPECT_NE(log[1].find("Error=TLogonBox.OKBtnClick ["), std::string::npos) << log[1];
    // The password is a parameter only: it appears in no log line and no message.
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
    for (const platform::RecordedRequest& r : m_ui.recorded()) {
        EXPECT_EQ(r.message.text.find(password), std::string::npos);
    }
    expectNotLoggedOn();
}

TEST_F(LogonTest, ASystemDatabaseOfAnotherCharacterSet) {
    // The installation's tables in a database whose texts are Latin-1: code page 932
    // text has no place in it.
    const std::string folder = m_temp.path() + "/latin";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/vnaccdef.fdb";
    // isql-fb creates the empty Latin-1 database. SystemDbBuilder then, with alreadyCreated true,
    // runs system.sql through its own attachment instead of creating the file.
    zeruba::test::writeFile(m_temp.file("create.sql"),
                            "CREATE DATABASE '" + file + "' USER '" + kDbUser + "' DEFAULT CHARACTER SET ISO8859_1;\n");
    const zeruba::test::ProcessResult created =
        zeruba::test::runProcess("/usr/bin/isql-fb", {"-q", "-i", m_temp.file("create.sql")});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    SystemDbBuilder latin(file, true);
    latin.addOperator({10000, 15, "Latin", "secret", 2, 0, 0, 0});
    // LOCAL now points at the Latin-1 copy, not at the fixture's database.
    writeSection("LOCAL", "", folder);

    // A password of code page 932 characters cannot reach the procedure.
    const TLogonOutcome failed = attempt(0, "15", "ひみつ");
    EXPECT_EQ(failed.Result, TLogonResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonFailedMessage});
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_NE(logLines()[1].find("Error=TLogonBox.OKBtnClick ["), std::string::npos) << logLines()[1];
    EXPECT_EQ(config::SystemDef.OperatorCode, 0);
    EXPECT_TRUE(latin.logonRecords().empty());

    // An ASCII password logs on as usual.
    m_ui.clear();
    ASSERT_EQ(attempt(0, "15", "secret").Result, TLogonResult::LoggedOn) << testing::PrintToString(messages());
    EXPECT_EQ(config::SystemDef.OperatorName, "Latin");
    EXPECT_EQ(latin.logonRecords(), (std::vector<LogonRecord>{{100000015, kComputerName}}));
}

// What the main window does around the login: the operator's settings and the era
// table after it; the logon record deleted and the system database detached at the end,
// or at once when the settings cannot be loaded.
TEST_F(LogonTest, TheMainWindowsSequenceLeavesNoLogonRecord) {
    // The sequence below runs on the state this successful login leaves.
    ASSERT_EQ(attempt(0, "15", "secret").Result, TLogonResult::LoggedOn);
    ASSERT_TRUE(m_dm->fnGetSysDef());
    m_dm->LoadEraTable();
    EXPECT_EQ(m_system->logonRecords().size(), 1u);
    // Closing: attach again if needed, delete the record, detach.
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    m_dm->DeleteLogonInfo();
    m_dm->IBDatabaseDEF.detach();
    EXPECT_TRUE(m_system->logonRecords().empty());
    EXPECT_TRUE(messages().empty());

    // The operator's settings cannot be read: the record goes at once.
    m_system->exec("DROP TABLE SYSDEF");
    // The login itself still succeeds without SYSDEF, so it does not read that table.
    ASSERT_EQ(attempt(0, "15", "secret").Result, TLogonResult::LoggedOn);
    EXPECT_FALSE(m_dm->fnGetSysDef());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("システム情報の取得に失敗しました。\rアプリケーションを終了します。", 0), 0u);
    m_dm->DeleteLogonInfo();
    m_dm->IBDatabaseDEF.detach();
    EXPECT_TRUE(m_system->logonRecords().empty());
}

TEST_F(LogonTest, LastConnectModePreselection) {
    struct Case {
        const char* stored; // nullptr: no key
        int mode;
    };
    // Any non-zero number selects mode 1 and text that is not a number selects 0. The cases share
    // one settings file, so the missing-key case must come first: once written, the key stays.
    const Case cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"2", 1}, {"abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        if (c.stored != nullptr) {
            writeConnectMode(c.stored);
        }
        EXPECT_EQ(LastConnectMode(), c.mode);
    }
}

} // namespace
} // namespace zeruba::db::test
