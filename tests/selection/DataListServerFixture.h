#pragma once

// A system database on the Firebird server on 127.0.0.1:3050 (scripts/fbserver start),
// with the server file procedures declared, the module attached to it in client/server
// mode. Outside CI a missing server skips the test with a note; with CI set it fails.

#include "config/SystemDef.h"
#include "db/SchemaScript.h"
#include "db/TDM.h"
#include "platform/ScriptedInteraction.h"
#include "tests/db/DbTestSupport.h"

#include <filesystem>
#include <sys/stat.h>

namespace zeruba::selection::test {

inline std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

class DataListServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (zeruba::test::fbServerMissing(zeruba::test::loopbackAnswers(3050))) {
            return;
        }
        db::test::resetProcessState();
        // The server's own user reads and writes these files, and creates the place
        // folders beside the data folder.
        ::chmod(m_temp.path().c_str(), 0777);
        m_folder = m_temp.path() + "/server";
        std::filesystem::create_directories(m_folder);
        ::chmod(m_folder.c_str(), 0777);
        const std::string file = m_folder + "/vnaccdef.fdb";
        db::SchemaOptions options;
        options.withServerFiles = true;
        db::createSchemaDatabase(file, db::test::kDbUser, db::test::kDbPassword, db::SchemaKind::System, options);
        ::chmod(file.c_str(), 0666);
        config::TSystemDef& sys = config::SystemDef;
        config::SystemMode = 1;
        config::AppInfo.ZaimuDataListCnt = 120;
        sys.HostName = "localhost";
        sys.DataDir = m_folder;
        sys.UserName = envOr("ZERUBA_FB_USER", "VORNE");
        sys.Password = envOr("ZERUBA_FB_PASSWORD", "lodrix");
        sys.LogDir = m_temp.path() + "/log";
        sys.GroupId = 10000;
        platform::setInteraction(&m_ui);
        m_dm = std::make_unique<db::TDM>();
        ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
        m_dm->GetSystemDbVersion();
        ASSERT_EQ(m_dm->IBDatabaseDEF.name(), "localhost:" + file);
    }
    void TearDown() override {
        m_dm.reset();
        platform::setInteraction(nullptr);
        db::test::resetProcessState();
    }
    // Statements of the other computers, through the module's own attachment.
    std::string serverValue(const std::string& sql) const { return db::test::queryText(m_dm->IBDatabaseDEF, sql); }

    // Inside the data root of the server file procedures that the tests use.
    zeruba::test::TempDir m_temp{zeruba::test::serverTestRoot()};
    std::string m_folder;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<db::TDM> m_dm;
};

} // namespace zeruba::selection::test
