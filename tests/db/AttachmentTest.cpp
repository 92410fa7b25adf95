// Attachments of the database module: attachment strings, attaching and releasing the
// system and data databases, failures with their reports and the data check, the
// transaction rule, the statement factory.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/AccReg.h"
#include "db/DataCheckHook.h"
#include "db/ErrorReport.h"
#include "db/SchemaScript.h"
#include "fb/DbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <filesystem>

namespace zeruba::db::test {
namespace {

// Tests how the database module builds attachment strings, attaches the system and data databases
// and handles their failures. A parameterized table drives AttachmentName from the global
// config::SystemMode and config::SystemDef.HostName. The fixture tests then work through m_dm to
// attach and release databases, and check which failures raise a fb::DbError and which become
// messages and ErrFbAccess.txt log lines. They also cover when the global DataCheckHook runs, how
// operations join a transaction the caller already started, and which database and transaction the
// statement factory binds. Global settings are reset around each parameterized case.
struct NameCase {
    const char* name;
    std::uint8_t systemMode;
    const char* hostName; // SystemDef.HostName
    const char* host;     // argument
    const char* folder;
    bool alwaysNetwork;
    const char* expected;
    // Makes gtest print only the case name, not every field, when a case fails.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class AttachmentNames : public ::testing::TestWithParam<NameCase> {
protected:
    // Each case writes the global SystemMode and SystemDef.HostName, so resetting before and after
    // keeps one case from leaking into the next test.
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }
};

TEST_P(AttachmentNames, FollowTheModeAndHostRules) {
    const NameCase& c = GetParam();
    config::SystemMode = c.systemMode;
    config::SystemDef.HostName = c.hostName;
    // For example, mode 1 with an empty host argument and HostName "dbhost" expects
    // "dbhost:/srv/data/vnacc.fdb", so the configured host name fills in for an empty argument.
    EXPECT_EQ(AttachmentName(c.host, c.folder, "vnacc.fdb", c.alwaysNetwork), c.expected);
}

// Mode 0 always gives a local path, even with alwaysNetwork set. A loopback host counts as local
// unless alwaysNetwork is set. Backslashes become slashes only in the local form, and a server
// folder joins the file name with its own backslash. The last argument names each instance after
// its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentNames,
    ::testing::Values(
        NameCase{"stand_alone_is_local", 0, "srv", "srv", "/data/0001", false, "/data/0001/vnacc.fdb"},
        NameCase{"stand_alone_windows_folder_text", 0, "", "", "C:\\zeruba\\data", false, "C:/zeruba/data/vnacc.fdb"},
        NameCase{"client_server_network_form", 1, "", "srv", "/srv/data", false, "srv:/srv/data/vnacc.fdb"},
        NameCase{"client_server_empty_host_means_host_name", 1, "dbhost", "", "/srv/data", false,
                 "dbhost:/srv/data/vnacc.fdb"},
        NameCase{"server_folder_keeps_its_backslashes", 1, "", "srv", "D:\\VNZAIMU\\DATA", false,
                 "srv:D:\\VNZAIMU\\DATA\\vnacc.fdb"},
        NameCase{"no_doubled_separator", 1, "", "srv", "/srv/data/", false, "srv:/srv/data/vnacc.fdb"},
        NameCase{"loopback_address_is_local", 1, "", "127.0.0.1", "/srv/data", false, "/srv/data/vnacc.fdb"},
        NameCase{"drop_keeps_network_form_for_loopback", 1, "", "127.0.0.1", "/srv/data", true,
                 "127.0.0.1:/srv/data/vnacc.fdb"},
        NameCase{"drop_stand_alone_is_local", 0, "", "127.0.0.1", "/srv/data", true, "/srv/data/vnacc.fdb"},
        NameCase{"no_host_at_all_is_local", 1, "", "", "/srv/data", false, "/srv/data/vnacc.fdb"},
        NameCase{"odd_folder_text_unchanged", 0, "", "", "/tmp/a b/it's \"x\"/../ü", false,
                 "/tmp/a b/it's \"x\"/../ü/vnacc.fdb"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

class Attachment : public DbFixture {};

TEST_F(Attachment, SystemDatabaseAttachesOnceAndIsLeftAloneAfterwards) {
    // The second argument chooses between reporting and raising: with true, failures return false
    // and leave a message, as the missing-database test shows.
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    EXPECT_EQ(m_dm->IBDatabaseDEF.name(), systemDbFile());
    EXPECT_EQ(m_dm->IBDatabaseDEF.paramLines(),
              (std::vector<std::string>{"user_name=VORNE", "password=*****", "lc_ctype=SJIS_0208"}));
    // An active transaction plus a changed DataDir show that a second call leaves the attached
    // database alone: the name stays the same and the transaction is still running.
    m_dm->IBTransactionDEF.start();
    config::SystemDef.DataDir = m_temp.path() + "/elsewhere";
    EXPECT_TRUE(m_dm->fnAccDefConnected("", true));
    EXPECT_TRUE(m_dm->IBTransactionDEF.isActive()) << "an attached database is not touched";
    EXPECT_EQ(m_dm->IBDatabaseDEF.name(), systemDbFile());
}

// With reporting off, the failure propagates as a DbError and no message is queued.
TEST_F(Attachment, AMissingSystemDatabaseIsReportedOrRaised) {
    config::SystemDef.DataDir = m_temp.path() + "/nothing";
    try {
        m_dm->fnAccDefConnected("", false);
        FAIL() << "expected the error to propagate";
    } catch (const fb::DbError& e) {
        EXPECT_EQ(e.statusCode(), fb::status::kIoError);
    }
    EXPECT_TRUE(messages().empty());
    // With reporting on, the same failure returns false, queues exactly one message and writes two
    // log lines, the second carrying the error entry.
    EXPECT_FALSE(m_dm->fnAccDefConnected("", true));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with(
        "システムデータベースの接続処理に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544344\r"));
    const auto log = logLines("ErrFbAccess.txt");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(
        log[1].starts_with("Error=TDM.fnAccDefConnected [335544344] (-902) （ファイルの入出力エラーが発生しました）,"));
}

// The empty folder argument attaches the fixture's default data file, the same folder that
// m_dataFolder names.
TEST_F(Attachment, DataDatabaseIsAlwaysAttachedAnewAndReleasedWithoutParameters) {
    ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
    EXPECT_EQ(m_dm->IBDatabaseDAT.name(), dataDbFile());
    m_dm->IBTransactionDAT.start();
    // Attaching the same folder again still detaches first, which ends the transaction started
    // just before.
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, true));
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive()) << "the same folder is detached and attached again";
    // Releasing also clears the parameter lines, unlike a failed attach, which keeps them.
    EXPECT_TRUE(m_dm->AccDatDisconnect("", true, false));
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_FALSE(m_dm->IBDatabaseDAT.hasParams());
    EXPECT_TRUE(messages().empty());
}

TEST_F(Attachment, AMissingDataFileIsReportedWithoutADataCheck) {
    int checks = 0;
    // The hook counts its calls and would report a result of 1, so a zero count proves a missing
    // file never reaches the check.
    DataCheckHook = [&](const std::string&, const std::string&, bool, int& result) {
        ++checks;
        result = 1;
    };
    config::SystemDef.DataCheckEnabled = true;
    EXPECT_FALSE(m_dm->fnAccDatConnected("", m_temp.path() + "/data/0002", false));
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(m_dm->IBDatabaseDAT.hasParams()) << "a failed attempt leaves its parameter lines";
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with(
        "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので"
        "接続パスを確認して下さい。\r\r[詳細情報]\rIBXエラーコード:335544344\r"));
    // An empty host gives a DBName of ":" followed by the path in the log entry.
    EXPECT_NE(logLines("ErrFbAccess.txt").at(0).find(",DBName=:" + m_temp.path() + "/data/0002/vnacc.fdb,"),
              std::string::npos);
}

TEST_F(Attachment, ADamagedDataFileStartsTheQuietDataCheckWhenItIsEnabled) {
    const std::string folder = m_temp.path() + "/data/0003";
    std::filesystem::create_directories(folder);
    // 64 KiB of 'x' makes a file that exists but cannot be attached, so the failure counts as
    // damage rather than a missing file.
    zeruba::test::writeFile(folder + "/vnacc.fdb", std::string(65536, 'x'));
    std::vector<std::string> checked;
    // Each call is recorded as host|folder|quiet-or-loud. The host comes from SystemDef.HostName
    // ("pc"), and the attach path always asks for a quiet check.
    DataCheckHook = [&](const std::string& host, const std::string& f, bool quiet, int& result) {
        checked.push_back(host + "|" + f + "|" + (quiet ? "quiet" : "loud"));
        result = 0;
    };
    config::SystemDef.HostName = "pc";
    config::SystemDef.DataCheckEnabled = false;
    EXPECT_FALSE(m_dm->fnAccDatConnected("", folder, false));
    EXPECT_TRUE(checked.empty()) << "the check is switched off";
    config::SystemDef.DataCheckEnabled = true;
    EXPECT_FALSE(m_dm->fnAccDatConnected("", folder, false));
    EXPECT_EQ(checked, (std::vector<std::string>{"pc|" + folder + "|quiet"}));
    // A direct RunDataCheck returns the hook's result, 0 here. With no hook it returns 1.
    EXPECT_EQ(m_dm->RunDataCheck("h", "f", true, false), 0) << "a forced check asks the hook";
    DataCheckHook = nullptr;
    EXPECT_EQ(m_dm->RunDataCheck("h", "f", true, false), 1) << "without a hook nothing is damaged";
}

TEST_F(Attachment, AnOperationInsideTheCallersTransactionLeavesItActiveAndUncommitted) {
    ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    // The caller starts both transactions, so the settings writes below must join them and neither
    // commit nor end them.
    m_dm->IBTransactionDAT.start();
    m_dm->IBTransactionDEF.start();
    funcPutAccReg("基本設定", "キー", "整数", std::int32_t{7});
    EXPECT_TRUE(m_dm->fnExistence_Table("ACCREG"));
    m_dm->funcPutSysReg("キー", "整数", std::int32_t{8});
    EXPECT_TRUE(m_dm->IBTransactionDAT.isActive());
    EXPECT_TRUE(m_dm->IBTransactionDEF.isActive());
    m_dm->IBTransactionDAT.rollback();
    m_dm->IBTransactionDEF.rollback();
    // Both counts are 0 after the caller's rollbacks, which proves nothing was committed behind
    // the caller's back.
    EXPECT_EQ(datValue("SELECT COUNT(*) FROM ACCREG"), "0") << "the caller decided: rolled back";
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM SYSREG"), "0");
    // On its own the same operation starts, commits and ends its transaction.
    funcPutAccReg("基本設定", "キー", "整数", std::int32_t{7});
    // Without an active caller transaction, the write runs in its own transaction, commits it and
    // leaves none active, so the value is visible afterwards.
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    EXPECT_EQ(datValue("SELECT ATEXT FROM ACCREG"), "7");
}

TEST_F(Attachment, ALockedRecordUnderNoWaitFailsAtOnce) {
    ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    funcPutAccReg("G", "K", "文字", std::string("old"));
    m_dm->funcPutSysReg("K", "文字", std::string("old"));
    // Another program holds both rows in its open update.
    auto otherData = attach(dataDbFile());
    // A second attachment with its own transactions acts as a separate client holding uncommitted
    // updates on both rows.
    auto otherSystem = attach(systemDbFile());
    fb::Transaction holdData(*otherData);
    fb::Transaction holdSystem(*otherSystem);
    holdData.start();
    holdSystem.start();
    fb::Statement lockData(*otherData, holdData);
    lockData.add("UPDATE ACCREG SET ATEXT='held' WHERE AGROUP='G'");
    lockData.execute();
    fb::Statement lockSystem(*otherSystem, holdSystem);
    lockSystem.add("UPDATE SYSREG SET STEXT='held'");
    lockSystem.execute();

    try {
        // The data write fails at once with kDeadlock instead of waiting for the holder, then
        // rolls back its own transaction and raises.
        funcPutAccReg("G", "K", "文字", std::string("new"));
        FAIL() << "the data settings raise to the caller";
    } catch (const fb::DbError& e) {
        EXPECT_EQ(e.statusCode(), fb::status::kDeadlock);
    }
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive()) << "rolled back what it started";

    // The system write does not raise: it reports a single message whose tail is the deadlock
    // text, and it rolls back its transaction.
    m_dm->funcPutSysReg("K", "文字", std::string("new"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].starts_with("システム共通変数の保存に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544336\r"));
    EXPECT_TRUE(messages()[0].ends_with("\r（デッドロック：変更できません。）"));
    EXPECT_FALSE(m_dm->IBTransactionDEF.isActive());
    holdData.rollback();
    holdSystem.rollback();
    // Once the holders roll back, both rows still read "old", so neither failed write left a
    // change behind.
    EXPECT_EQ(datValue("SELECT ATEXT FROM ACCREG"), "old");
    EXPECT_EQ(sysValue("SELECT STEXT FROM SYSREG"), "old");
}

TEST_F(Attachment, ADatabaseOfAnotherCharacterSetRefusesJapaneseText) {
    // A data database made by some other tool with ISO8859_1 as its default character
    // set: the Japanese settings keys cannot be stored in it; nothing half-written
    // remains and the caller learns why.
    const std::string folder = m_temp.path() + "/latin";
    std::filesystem::create_directories(folder);
    const std::string script = m_temp.path() + "/latin.sql";
    // The script creates the database with ISO8859_1 as its default character set and an ACCREG
    // table with the usual key columns.
    zeruba::test::writeFile(script, "CREATE DATABASE '" + folder +
                                        "/vnacc.fdb' USER 'VORNE' DEFAULT CHARACTER SET ISO8859_1;\n"
                                        "CREATE TABLE ACCREG (AGROUP VARCHAR(20) NOT NULL, ACODE VARCHAR(30) NOT NULL, "
                                        "ATYPE VARCHAR(20), ATEXT VARCHAR(255), PRIMARY KEY (AGROUP, ACODE));\n"
                                        "COMMIT;\n");
    const zeruba::test::ProcessResult isql = zeruba::test::runProcess("/usr/bin/isql-fb", {"-q", "-i", script});
    // On a nonzero exit code, isql's output and error text are shown with the failure.
    ASSERT_EQ(isql.exitCode, 0) << isql.out << isql.err;
    ASSERT_TRUE(m_dm->fnAccDatConnected("", folder, false));
    // Confirms the attached database really uses the foreign character set before the write is
    // tried.
    EXPECT_EQ(queryText(m_dm->IBDatabaseDAT, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "ISO8859_1");
    try {
        funcPutAccReg("基本設定", "合算データ区分", "整数", std::int32_t{1});
        FAIL() << "Japanese text cannot be stored in ISO8859_1 columns";
    } catch (const fb::DbError& e) {
        // The transliteration code is looked for anywhere in the error, while FbErrorText maps
        // only the main status and SQL codes to the expected text.
        EXPECT_TRUE(e.hasCode(fb::status::kTransliterationFailed)) << e.message();
        EXPECT_EQ(FbErrorText(e.statusCode(), e.sqlCode()),
                  "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）");
    }
    EXPECT_FALSE(m_dm->IBTransactionDAT.isActive());
    // A count of 0 shows the failed write left no partial row.
    EXPECT_EQ(queryText(m_dm->IBDatabaseDAT, "SELECT COUNT(*) FROM ACCREG"), "0");
    EXPECT_TRUE(messages().empty()) << "the data settings leave the report to their caller";
}

TEST_F(Attachment, TheFactoryBindsToTheNamedDatabaseAndTransaction) {
    auto def = CreateQueryFor("ACCDEF", false);
    auto dat = CreateQueryFor("ACCDAT", false);
    // The true flag selects the snapshot transaction for ACCDAT but still gives the ordinary
    // transaction for ACCDEF.
    auto snapshot = CreateSqlFor("ACCDAT", true);
    auto defSnapshot = CreateSqlFor("ACCDEF", true);
    ASSERT_TRUE(def && dat && snapshot && defSnapshot);
    EXPECT_EQ(&def->database(), &m_dm->IBDatabaseDEF);
    EXPECT_EQ(&def->transaction(), &m_dm->IBTransactionDEF);
    EXPECT_EQ(&dat->transaction(), &m_dm->IBTransactionDAT);
    EXPECT_EQ(&snapshot->database(), &m_dm->IBDatabaseDAT);
    EXPECT_EQ(&snapshot->transaction(), &m_dm->IBTransactionDATSS);
    EXPECT_EQ(&defSnapshot->transaction(), &m_dm->IBTransactionDEF);
    // Destroying the module makes the factory return null rather than a statement bound to
    // nothing.
    m_dm.reset();
    EXPECT_EQ(CreateQueryFor("ACCDAT", false), nullptr) << "no module, no statement";
}

TEST_F(Attachment, TheFileStoreAttachesOnlyWhenItsFileExists) {
    // This first attempt fails because the file does not exist yet. The empty message list at the
    // end shows that such a failure is not reported.
    EXPECT_FALSE(m_dm->FileManConnect(""));
    createSchemaDatabase(m_systemFolder + "/vnfileman.fdb", kDbUser, kDbPassword, SchemaKind::Data);
    EXPECT_TRUE(m_dm->FileManConnect(""));
    EXPECT_EQ(m_dm->IBFileMan.name(), m_systemFolder + "/vnfileman.fdb");
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace zeruba::db::test
