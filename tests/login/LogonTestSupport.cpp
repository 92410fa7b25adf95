/*
 * Gives each login test a real system database in a temporary folder, a settings file whose LOCAL
 * section points at it, a scripted interaction and a fresh database module. SetUp fills the
 * process-wide records that the login code reads before the module is made, and TearDown releases
 * the module and the builder and then resets those records, so no test sees another's state.
 * SystemDbBuilder keeps its own attachment to seed operators and read LOGONUSERLIST. The reader
 * helpers return what a login left behind: dialog texts, log lines and logon rows.
 */
#include "LogonTestSupport.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/Logon.h"
#include "db/SchemaScript.h"
#include "fb/Query.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "platform/ProfileFile.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace zeruba::db::test {

bool serverAnswers() {
    // This only probes port 3050 on the loopback address.
    return zeruba::test::loopbackAnswers(3050);
}

SystemDbBuilder::SystemDbBuilder(std::string name, bool alreadyCreated) : m_name(std::move(name)) {
    // A new file gets its schema from createSchemaDatabase. A database made elsewhere gets
    // system.sql through the attachment opened below, so both paths end with the same tables.
    if (!alreadyCreated) {
        createSchemaDatabase(m_name, kDbUser, kDbPassword, SchemaKind::System);
    }
    m_database = std::make_unique<fb::Database>();
    m_database->setName(m_name);
    m_database->setLogin(kDbUser, kDbPassword);
    m_database->attach();
    if (alreadyCreated) {
        runSchemaScript(*m_database, schemaDir() + "/system.sql");
    }
}

// Both statements run in one transaction, committed once at the end. The OPERATOR row must already
// exist when SP_OPERATOR_SETPASSWORD is called with its group and code.
void SystemDbBuilder::addOperator(const OperatorRow& row, int iterations) {
    fb::Transaction transaction(*m_database);
    transaction.start();
    fb::Statement insert(*m_database, transaction);
    insert.add("INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, JIMUSHO, MYNUMBER_ADM, SHONIN)");
    insert.add("VALUES (:GROUPID, :OPCODE, :OPNAME, :JOBLEVEL, :JIMUSHO, :MYNUMBER_ADM, :SHONIN)");
    insert.setInt("GROUPID", row.groupId);
    insert.setInt("OPCODE", row.code);
    insert.setString("OPNAME", row.name);
    insert.setInt("JOBLEVEL", row.jobLevel);
    insert.setInt("JIMUSHO", row.jimusho);
    insert.setInt("MYNUMBER_ADM", row.myNumberAdmin);
    insert.setInt("SHONIN", row.shonin);
    insert.execute();
    fb::Statement password(*m_database, transaction);
    password.add("EXECUTE PROCEDURE SP_OPERATOR_SETPASSWORD(:GROUPID, :OPCODE, :PASWORD, :ITERATIONS)");
    password.setInt("GROUPID", row.groupId);
    password.setInt("OPCODE", row.code);
    password.setString("PASWORD", row.password);
    password.setInt("ITERATIONS", iterations);
    password.execute();
    transaction.commit();
}

std::vector<LogonRecord> SystemDbBuilder::logonRecords() {
    fb::Transaction transaction(*m_database);
    transaction.start();
    fb::Query query(*m_database, transaction);
    // Ordered by OPCODE so that comparisons against a literal vector do not depend on insertion
    // order.
    query.add("SELECT OPCODE, PCNAME FROM LOGONUSERLIST ORDER BY OPCODE");
    query.open();
    std::vector<LogonRecord> rows;
    for (; !query.atEnd(); query.next()) {
        rows.push_back({query.field("OPCODE").asInt(), query.field("PCNAME").asText()});
    }
    transaction.commit();
    return rows;
}

void LogonFixture::resetProcessState() {
    // Each record goes back to its default-constructed value. This runs in SetUp and TearDown
    // alike, so a failed test cannot leak its operator or mode into the next one.
    config::SystemDef = config::TSystemDef{};
    config::AppInfo = config::TAppInfoRec{};
    config::SystemMode = 0;
    FatalDbStop = false;
    LogonOperator = TLogonOperatorRec{};
}

void LogonFixture::SetUp() {
    resetProcessState();
    m_systemFolder = m_temp.path() + "/system";
    std::filesystem::create_directories(m_systemFolder);
    m_system = std::make_unique<SystemDbBuilder>(m_systemFolder + "/vnaccdef.fdb");

    config::AppInfo.DefaultDbUser = kDbUser;
    config::AppInfo.DefaultDbPassword = kDbPassword;
    // The same folder the ServerDataRoot input test uses as its second argument.
    config::AppInfo.ZaimuServerDir = "\\Vorne\\Data";
    config::TSystemDef& sys = config::SystemDef;
    sys.SettingsFile = m_temp.path() + "/vnzaimu.ini";
    sys.LogDir = m_temp.path() + "/log";
    std::filesystem::create_directories(sys.LogDir);
    sys.ComputerName = kComputerName;
    sys.GroupId = 10000;
    sys.AppName = kAppName;
    // LOCAL points at the database just built. SERVER is left empty, so mode 1 has nothing to
    // connect to until a test writes it.
    writeSection("LOCAL", "", m_systemFolder);
    writeSection("SERVER", "", "");

    // The interaction is installed before the module is made, so any message the module shows is
    // recorded.
    platform::setInteraction(&m_ui);
    m_dm = std::make_unique<TDM>();
}

void LogonFixture::TearDown() {
    // The module goes first, then the builder's attachment, and only then the interaction it may
    // report through.
    m_dm.reset();
    m_system.reset();
    platform::setInteraction(nullptr);
    resetProcessState();
}

void LogonFixture::writeSection(const char* section, const std::string& host, const std::string& folder,
                                const std::string& user, const std::string& password) const {
    // Each write opens, sets all four keys and flushes, so the code under test reads the file as
    // written.
    platform::ProfileFile file(config::SystemDef.SettingsFile);
    file.writeString(section, "HOSTNAME", host);
    file.writeString(section, "SYSDIR", folder);
    file.writeString(section, "USER", user);
    file.writeString(section, "PASSWORD", password);
    file.flush();
}

void LogonFixture::writeConnectMode(const std::string& value) const {
    platform::ProfileFile file(config::SystemDef.SettingsFile);
    file.writeString("APPLICATION", "CONNECT", value);
    file.flush();
}

std::string LogonFixture::settingsValue(const char* section, const char* key) const {
    return platform::ProfileFile(config::SystemDef.SettingsFile).readString(section, key);
}

std::vector<std::string> LogonFixture::message2Texts() const {
    std::vector<std::string> texts;
    for (const platform::RecordedRequest& r : m_ui.recorded()) {
        if (r.type != platform::RecordedRequest::Type::Message2) {
            continue;
        }
        std::string text;
        std::size_t last = 0;
        // Only the index after the last non-empty line is kept. Lines "a", "", "b", "", "" give
        // last = 3 and text "a\r\rb": trailing empty lines are dropped, inner ones are kept.
        for (std::size_t i = 0; i < r.message2.lines.size(); ++i) {
            if (!r.message2.lines[i].text.empty()) {
                last = i + 1;
            }
        }
        for (std::size_t i = 0; i < last; ++i) {
            text += (i > 0 ? "\r" : "") + r.message2.lines[i].text;
        }
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> LogonFixture::logLines() const {
    // The login's error log inside SystemDef.LogDir.
    return zeruba::test::readLines(config::SystemDef.LogDir + "/ErrFbAccess.log");
}

} // namespace zeruba::db::test
