// The full validation of a data file in its own process (zeruba-datacheck): real
// database files, sound, missing and damaged, and the validating program as it is built.

#include "db/DataValidation.h"
#include "DbTestSupport.h"
#include "bench/PageDamage.h"
#include "config/SystemDef.h"
#include "fb/DbError.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zeruba::db::test {
namespace {

class DataValidationTest : public DbFixture {};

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
// validates (found by bench-page-sweep; the damage is made again from the seed).
TEST_F(DataValidationTest, AValidationThatCrashesOrHangsCountsAsDamage) {
    tools::demo::InstallOptions options;
    options.folder = m_temp.path() + "/appdata";
    const tools::demo::InstallResult installation = tools::demo::createInstallation(options);
    const std::string database =
        installation.dataDir + "/" + tools::demo::folderName(1) + "/" + tools::demo::install::kDataDatabaseFile;
    const std::string sound = zeruba::test::readFile(database);
    // The engine does not always fail the same way on the same page; the sweep saw the
    // first crash (SIGSEGV) and the second hang.
    struct Case {
        std::uint32_t page;
        std::uint32_t seed;
    };
    const std::vector<Case> cases{{86, 20261300}, {6, 20261220}};
    config::SystemDef.UserName = tools::demo::install::kDatabaseUser;
    config::SystemDef.Password = tools::demo::install::kDatabasePassword;
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        zeruba::test::writeFile(database, sound);
        bench::damagePage(database, bench::databasePageSize(database), c.page, c.seed);
        const TDataValidation result = ValidateDatabaseFile(TProtocol::Local, "", database, std::chrono::seconds(10));
        EXPECT_FALSE(result.Passed);
        EXPECT_NE(result.Signal, 0) << result.ErrorText;
        EXPECT_EQ(result.Hung, result.Signal == SIGKILL);
    }
}

} // namespace
} // namespace zeruba::db::test
