#pragma once

// Shared by the database module tests: a fixture with a fresh system database and a
// fresh data database built from db/schema in a temporary folder (embedded engine),
// the process-wide settings pointed at them, a database module, and a scripted
// interaction that records every message.

#include "db/TDM.h"
#include "fb/Database.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::db::test {

using ::zeruba::test::execSql;
using ::zeruba::test::kDbPassword;
using ::zeruba::test::kDbUser;
using ::zeruba::test::queryText;
using ::zeruba::test::SqlParams;

// Resets the process-wide records the module reads (SystemDef, SystemMode,
// EditionKind, AppInfo, FatalDbStop, DataCheckHook, the era table).
void resetProcessState();

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates "<folder>/<file>" from the scripts; the folder is created.
    static void createSystemDb(const std::string& folder, bool withEras = true);
    static void createDataDb(const std::string& folder, bool withOptional = true);

    // A second attachment to a database (for setting up rows and checking what the
    // module wrote, independently of its transactions).
    std::unique_ptr<fb::Database> attach(const std::string& file) const;
    // The fixture's own attachments behind sys()/dat(): made on first use and kept, since
    // opening a database file anew costs far more than a statement. A test that needs a
    // file to itself (drop, replace, the server's list of attachments) releases them.
    void releaseHelpers();
    // Re-attaches one of the module's databases to another file: a database lacking the
    // tables an operation needs makes it fail with a real database error.
    static void reattach(fb::Database& database, const std::string& file);
    void sys(const std::string& sql, const SqlParams& params = {}) const;
    void dat(const std::string& sql, const SqlParams& params = {}) const;
    std::string sysValue(const std::string& sql, const SqlParams& params = {}) const;
    std::string datValue(const std::string& sql, const SqlParams& params = {}) const;

    std::string systemDbFile() const { return m_systemFolder + "/vnaccdef.fdb"; }
    std::string dataDbFile() const { return m_dataFolder + "/vnacc.fdb"; }
    std::vector<std::string> messages() const { return m_ui.messageTexts(); }
    // Lines of a file in the log folder ("" suffix: none when the file is missing).
    std::vector<std::string> logLines(const std::string& fileName) const;

    zeruba::test::TempDir m_temp;
    std::string m_systemFolder;
    std::string m_dataFolder;
    std::string m_logFolder;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<TDM> m_dm;

private:
    fb::Database& helper(std::unique_ptr<fb::Database>& slot, const std::string& file) const;
    mutable std::unique_ptr<fb::Database> m_sysHelper;
    mutable std::unique_ptr<fb::Database> m_datHelper;
};

} // namespace zeruba::db::test
