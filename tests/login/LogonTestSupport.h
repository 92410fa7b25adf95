#pragma once

// Shared by the login tests: a system database built from db/schema in a temporary
// folder, the server settings file pointing at it, a database module, and a scripted
// interaction that records every message. Operators are created as the installation's
// tools create them: the OPERATOR row, then SP_OPERATOR_SETPASSWORD.

#include "db/TDM.h"
#include "fb/Database.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zeruba::db::test {

using ::zeruba::test::kDbPassword;
using ::zeruba::test::kDbUser;
constexpr const char* kComputerName = "PC-LOGIN";
constexpr const char* kAppName = "ゼルバ連動コンポーネント";
// The message of a failed login, written out here rather than built by the code under test.
inline const std::string kLogonFailedMessage =
    "ログイン処理に失敗しました。\r" + std::string(kAppName) + "を終了します。";

struct OperatorRow {
    int groupId = 10000;
    int code = 0; // the login code
    std::string name;
    std::string password;
    int jobLevel = 0;
    int jimusho = 0;
    int myNumberAdmin = 0;
    int shonin = 0;
};

// Whether the server on 127.0.0.1:3050 accepts a connection.
bool serverAnswers();

// A row of LOGONUSERLIST.
struct LogonRecord {
    int opCode = 0;
    std::string pcName;
    bool operator==(const LogonRecord&) const = default;
};

// Creates a system database and, through a second attachment, its operators.
class SystemDbBuilder {
public:
    // name: a local path or "host:path". The database must not exist unless
    // alreadyCreated, when the scripts run in an empty database made elsewhere.
    explicit SystemDbBuilder(std::string name, bool alreadyCreated = false);
    // ITERATIONS 1 keeps the tests fast; the procedure's own default (1000) makes a
    // check take about 0.4 s.
    void addOperator(const OperatorRow& row, int iterations = 1);
    void exec(const std::string& sql) { ::zeruba::test::execSql(*m_database, sql); }
    std::vector<LogonRecord> logonRecords();
    fb::Database& database() { return *m_database; }
    // Detaches the builder's attachment (a test that needs the file to itself).
    void release() { m_database.reset(); }

private:
    std::string m_name;
    std::unique_ptr<fb::Database> m_database;
};

class LogonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Resets the process-wide records the login reads and writes.
    static void resetProcessState();

    // Writes HOSTNAME, SYSDIR, USER and PASSWORD of section LOCAL or SERVER.
    void writeSection(const char* section, const std::string& host, const std::string& folder,
                      const std::string& user = kDbUser, const std::string& password = kDbPassword) const;
    void writeConnectMode(const std::string& value) const;
    std::string settingsValue(const char* section, const char* key) const;

    std::vector<std::string> messages() const { return m_ui.messageTexts(); }
    // The lines of every message dialog with details shown, joined by "\r" up to the last
    // line with text.
    std::vector<std::string> message2Texts() const;
    std::vector<std::string> logLines() const;

    zeruba::test::TempDir m_temp;
    std::string m_systemFolder;
    std::unique_ptr<SystemDbBuilder> m_system;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<TDM> m_dm;
};

} // namespace zeruba::db::test
