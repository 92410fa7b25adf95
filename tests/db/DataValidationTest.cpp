// The full validation of a data file in its own process (zeruba-datacheck): real
// database files, sound, missing and damaged, and the validating program as it is built.

#include "db/DataValidation.h"
#include "DbTestSupport.h"
#include "bench/PageDamage.h"
#include "config/SystemDef.h"
#include "db/DataCheckHook.h"
#include "fb/DbError.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::db::test {
namespace {

class DataValidationTest : public DbFixture {
protected:
    // The database file of demo data set 1 in a demo installation of the test's own, with
    // the installation's database user in the settings.
    std::string demoDatabase() {
        tools::demo::InstallOptions options;
        options.folder = m_temp.path() + "/appdata";
        const tools::demo::InstallResult installation = tools::demo::createInstallation(options);
        config::SystemDef.UserName = tools::demo::install::kDatabaseUser;
        config::SystemDef.Password = tools::demo::install::kDatabasePassword;
        return installation.dataDir + "/" + tools::demo::folderName(1) + "/" + tools::demo::install::kDataDatabaseFile;
    }
};

TEST_F(DataValidationTest, SoundAndUnreachableFilesPassDamagedOnesDoNot) {
    releaseHelpers();
    const TDataValidation sound = ValidateDatabaseFile(TProtocol::Local, "", dataDbFile());
    EXPECT_TRUE(sound.Passed) << sound.ErrorText;
    EXPECT_EQ(sound.StatusCode, 0);
    EXPECT_EQ(sound.Signal, 0);

    // A missing file is not damage.
    const TDataValidation missing = ValidateDatabaseFile(TProtocol::Local, "", m_temp.path() + "/none/vnacc.fdb");
    EXPECT_TRUE(missing.Passed);
    EXPECT_EQ(missing.StatusCode, fb::status::kIoError);
}

// Pages of the demo data set whose damage crashes or hangs the embedded engine while it
// validates (found by bench-page-sweep; the damage is made again from the seed): the
// file does not pass, but a check that never ended has found no damage.
TEST_F(DataValidationTest, AValidationThatCrashesOrHangsDoesNotPassAndFindsNothing) {
    const std::string database = demoDatabase();
    const std::string sound = zeruba::test::readFile(database);
    // The engine does not always fail the same way on the same page; the sweep saw the
    // first crash (SIGSEGV) and the second hang.
    struct Case {
        std::uint32_t page;
        std::uint32_t seed;
    };
    const std::vector<Case> cases{{86, 20261300}, {6, 20261220}};
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        zeruba::test::writeFile(database, sound);
        bench::damagePage(database, bench::databasePageSize(database), c.page, c.seed);
        const TDataValidation result = ValidateDatabaseFile(TProtocol::Local, "", database, std::chrono::seconds(10));
        EXPECT_FALSE(result.Passed);
        EXPECT_NE(result.Signal, 0) << result.ErrorText;
        EXPECT_EQ(result.Hung, result.Signal == SIGKILL);
        EXPECT_FALSE(result.Interrupted);
        EXPECT_FALSE(result.FoundDamage());
    }
}

// The data check never writes into the data it checks: the engine's validation would
// otherwise update the page bookkeeping, and on a damaged page inventory (page 1 of the
// demo data set, from the page sweep) it extended the file to terabytes without end.
TEST_F(DataValidationTest, TheValidationWritesNothingIntoTheFile) {
    const std::string database = demoDatabase();
    const std::string sound = zeruba::test::readFile(database);
    const std::uint32_t pageSize = bench::databasePageSize(database);
    struct Case {
        const char* what;
        std::function<void()> damage;
        // The page inventory cannot be read: an input or output error (no damage: the
        // attachment fails on it as well), or now and then an engine that crashes.
        std::optional<bool> passed;
    };
    const std::vector<Case> cases{
        {"page inventory damaged", [&] { bench::damagePage(database, pageSize, 1, 20261215); }, std::nullopt},
        {"data page emptied", [&] { bench::emptyPage(database, pageSize, 76); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zeruba::test::writeFile(database, sound);
        c.damage();
        const std::string damaged = zeruba::test::readFile(database);
        const TDataValidation result = ValidateDatabaseFile(TProtocol::Local, "", database, std::chrono::seconds(20));
        EXPECT_FALSE(result.Hung);
        if (c.passed) {
            EXPECT_EQ(result.Passed, *c.passed) << result.ErrorText;
            EXPECT_EQ(result.Signal, 0) << result.ErrorText;
        }
        const std::string after = zeruba::test::readFile(database);
        ASSERT_EQ(after.size(), damaged.size());
        EXPECT_TRUE(after.compare(pageSize, std::string::npos, damaged, pageSize, std::string::npos) == 0)
            << "a page behind the header page was written";
    }
}

// The data check the program installs: damage sets DataDamaged, is told unless quiet,
// and marks the data list row of the folder (of this group only) and its information
// file; a sound file marks nothing.
TEST_F(DataValidationTest, VerifyDataMarksDamagedDataOfItsOwnRowOnly) {
    releaseHelpers();
    config::SystemMode = 0;
    config::SystemDef.GroupId = 10000;
    ASSERT_TRUE(m_dm->fnAccDefConnected("", false));
    sys("INSERT INTO DATALIST (REC, GROUPID) VALUES (4, 10000)");
    sys("INSERT INTO DATALIST (REC, GROUPID) VALUES (4, 20000)");
    sys("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID) VALUES (4, 2, 10000)");
    const auto status = [&](const std::string& table, const std::string& where) {
        return sysValue("SELECT DATA_STATUS FROM " + table + " WHERE " + where);
    };
    const std::string sound = zeruba::test::readFile(dataDbFile());
    struct Case {
        const char* what;
        std::string folder;
        std::string host;
        bool damaged;
        bool quiet;
        std::string parentStatus; // DATALIST (4, 10000) afterwards
        std::string childStatus;  // CHILD_DATALIST (4, 2) afterwards
    };
    const std::string root = m_temp.path() + "/Vol";
    const std::vector<Case> cases{
        {"sound file, local host", root + "/DATA/0004", "127.0.0.1", false, false, "0", "0"},
        {"damaged, quiet, no host", root + "/DATA/0004", "", true, true, "1", "0"},
        {"damaged child, told", root + "/DATA/0004/2", "127.0.0.1", true, false, "0", "1"},
        {"folder outside the data folders", root + "/other/0004", "", true, true, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.clear();
        sys("UPDATE DATALIST SET DATA_STATUS=0");
        sys("UPDATE CHILD_DATALIST SET DATA_STATUS=0");
        platform::makeDirs(c.folder);
        zeruba::test::writeFile(c.folder + "/vnacc.fdb", c.damaged ? std::string(64 * 1024, 'x') : sound);
        DataDamaged = c.damaged ? 0 : 1;
        int result = -1;
        VerifyData(c.host, c.folder, c.quiet, result);
        EXPECT_EQ(result, c.damaged ? 0 : 1);
        EXPECT_EQ(DataDamaged, c.damaged ? 1 : 0);
        EXPECT_EQ(messages(),
                  c.damaged && !c.quiet ? std::vector<std::string>{kDataDamagedMessage} : std::vector<std::string>{});
        EXPECT_EQ(status("DATALIST", "REC=4 AND GROUPID=10000"), c.parentStatus);
        EXPECT_EQ(status("CHILD_DATALIST", "REC=4 AND ROWNO=2"), c.childStatus);
        EXPECT_EQ(status("DATALIST", "REC=4 AND GROUPID=20000"), "0") << "another group's row";
        const std::string info = c.folder + "/vnacc.ini";
        EXPECT_EQ(platform::fileExists(info) ? platform::ProfileFile(info).readString("DATASTS", "STATUS") : "",
                  c.damaged ? "10" : "");
    }
}

} // namespace
} // namespace zeruba::db::test
