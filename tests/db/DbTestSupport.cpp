/*
 * Implements the shared database fixture. SetUp resets the process-wide records, builds a fresh
 * system database and data database under the temporary folder, points SystemDef at them, installs
 * the scripted interaction and only then creates the module. TearDown runs this in reverse. sys,
 * dat, sysValue and datValue run SQL through two helper attachments that are opened on first use
 * and kept in mutable slots until releaseHelpers or teardown. resetProcessState runs at both ends,
 * so no test starts with globals left by another.
 */
#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/DataCheckHook.h"
#include "db/EraTable.h"
#include "db/ErrorReport.h"
#include "db/SchemaScript.h"
#include "db/SysDefRec.h"
#include "platform/Folders.h"

#include <filesystem>

namespace zeruba::db::test {

// Each global goes back to its default-constructed or built-in value. Clearing FatalDbStop matters
// most: while it is set, the error reporter writes and shows nothing.
void resetProcessState() {
    config::SystemDef = config::TSystemDef{};
    config::AppInfo = config::TAppInfoRec{};
    config::SystemMode = 0;
    config::EditionKind = 0;
    config::ColorSet = config::StandardColorSet();
    FatalDbStop = false;
    DataCheckHook = nullptr;
    DataDamaged = 0;
    GengoArray = BuiltInEraTable();
    SysDefRec = TSysDefRec{};
    SystemDbVersion = TSystemDbVersion{};
}

// The module keeps its own Database object and only its file changes. The detach comes first, and
// attach makes the new name take effect.
void DbFixture::reattach(fb::Database& database, const std::string& file) {
    database.detach();
    database.setName(file);
    database.attach();
}

// The file name must match systemDbFile(), which tests use to reach the same file. withEras
// selects the schema's optional part.
void DbFixture::createSystemDb(const std::string& folder, bool withEras) {
    std::filesystem::create_directories(folder);
    SchemaOptions options;
    options.withOptionalPart = withEras;
    createSchemaDatabase(folder + "/vnaccdef.fdb", kDbUser, kDbPassword, SchemaKind::System, options);
}

// Must stay in step with dataDbFile(). With withOptional false, the optional schema part is left
// out.
void DbFixture::createDataDb(const std::string& folder, bool withOptional) {
    std::filesystem::create_directories(folder);
    SchemaOptions options;
    options.withOptionalPart = withOptional;
    createSchemaDatabase(folder + "/vnacc.fdb", kDbUser, kDbPassword, SchemaKind::Data, options);
}

// The reset comes first, so it cannot wipe the folders set below. Both databases exist before
// SystemDef points at them. The interaction is installed before TDM is constructed.
void DbFixture::SetUp() {
    resetProcessState();
    m_systemFolder = m_temp.path() + "/system";
    m_dataFolder = m_temp.path() + "/data/0001";
    m_logFolder = m_temp.path() + "/log";
    createSystemDb(m_systemFolder);
    createDataDb(m_dataFolder);
    config::TSystemDef& sys = config::SystemDef;
    sys.DataDir = m_systemFolder;
    sys.DataPath = m_dataFolder;
    sys.LogDir = m_logFolder;
    sys.TempDir = m_temp.path() + "/temp";
    sys.WinTempDir = m_temp.path() + "/wintemp";
    // Only WinTempDir is created here. TempDir is only named.
    std::filesystem::create_directories(sys.WinTempDir);
    sys.UserName = kDbUser;
    sys.Password = kDbPassword;
    sys.ComputerName = "PC-TEST";
    sys.GroupId = 10000;
    sys.OperatorCode = 100010001;
    platform::setInteraction(&m_ui);
    m_dm = std::make_unique<TDM>();
}

// The helper attachments are dropped before the module, so no file is still held when the
// temporary folder goes away.
void DbFixture::TearDown() {
    releaseHelpers();
    m_dm.reset();
    platform::setInteraction(nullptr);
    resetProcessState();
}

// Every call opens a separate attachment with the fixed test login, and the caller owns it. Its
// transactions are independent of the module's.
std::unique_ptr<fb::Database> DbFixture::attach(const std::string& file) const {
    auto database = std::make_unique<fb::Database>();
    database->setName(file);
    database->setLogin(kDbUser, kDbPassword);
    database->attach();
    return database;
}

void DbFixture::releaseHelpers() {
    m_sysHelper.reset();
    m_datHelper.reset();
}

// The slot is taken by reference, so the first call fills the fixture's member and later calls
// reuse it. The slots are mutable so that const helpers can open them.
fb::Database& DbFixture::helper(std::unique_ptr<fb::Database>& slot, const std::string& file) const {
    if (!slot) {
        slot = attach(file);
    }
    return *slot;
}

// sys and dat differ only in the slot and the file. The Value variants return the text that
// queryText gives for the query.
void DbFixture::sys(const std::string& sql, const SqlParams& params) const {
    execSql(helper(m_sysHelper, systemDbFile()), sql, params);
}

void DbFixture::dat(const std::string& sql, const SqlParams& params) const {
    execSql(helper(m_datHelper, dataDbFile()), sql, params);
}

std::string DbFixture::sysValue(const std::string& sql, const SqlParams& params) const {
    return queryText(helper(m_sysHelper, systemDbFile()), sql, params);
}

std::string DbFixture::datValue(const std::string& sql, const SqlParams& params) const {
    return queryText(helper(m_datHelper, dataDbFile()), sql, params);
}

// Takes a bare file name and reads it from the fixture's log folder.
std::vector<std::string> DbFixture::logLines(const std::string& fileName) const {
    return zeruba::test::readLines(m_logFolder + "/" + fileName);
}

} // namespace zeruba::db::test
