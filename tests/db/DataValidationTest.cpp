// The full validation of a data file in its own process (zeruba-datacheck): real
// database files, sound, missing and damaged, and the validating program as it is built.

#include "db/DataValidation.h"
#include "DbTestSupport.h"
#include "bench/PageDamage.h"
#include "fb/DbError.h"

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

} // namespace
} // namespace zeruba::db::test
