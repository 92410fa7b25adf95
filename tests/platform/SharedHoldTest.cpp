// Holds shared by several holders: only the last one to let go cleans up, a holder that
// dies lets go with its process, and nobody joins while the last one cleans up.

#include "platform/SharedHold.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace zeruba::platform {
namespace {

using namespace std::chrono_literals;
using zeruba::test::ScopedEnv;
using zeruba::test::TempDir;

// Every test gets its own runtime folder, so that no real holder on this machine counts.
class SharedHoldTest : public ::testing::Test {
protected:
    TempDir m_runtime;
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path()};
};

TEST_F(SharedHoldTest, OnlyTheLastHolderToLetGoIsLast) {
    std::unique_ptr<SharedHold> first = SharedHold::join("logon-a", 0ms);
    std::unique_ptr<SharedHold> second = SharedHold::join("logon-a", 0ms);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(SharedHold::takeIfFree("logon-a"), nullptr) << "held by two";
    EXPECT_NE(SharedHold::takeIfFree("logon-b"), nullptr) << "another name is free";

    EXPECT_FALSE(second->leaveAsLast());
    EXPECT_FALSE(second->leaveAsLast()) << "it holds nothing any more";
    EXPECT_EQ(SharedHold::takeIfFree("logon-a"), nullptr) << "the first still holds it";
    EXPECT_TRUE(first->leaveAsLast());
    // The last holder keeps the name while it cleans up: nobody joins meanwhile.
    EXPECT_EQ(SharedHold::join("logon-a", 50ms), nullptr);
    EXPECT_EQ(SharedHold::takeIfFree("logon-a"), nullptr);
    first.reset();
    EXPECT_NE(SharedHold::join("logon-a", 0ms), nullptr);
    EXPECT_THROW(SharedHold::join("../x", 0ms), std::invalid_argument);
}

TEST_F(SharedHoldTest, AHolderThatDiesLetsGo) {
    std::unique_ptr<SharedHold> mine = SharedHold::join("logon-a", 0ms);
    ASSERT_TRUE(mine);
    // A child joins and is killed while it holds: the name is only this process's again.
    const int code = zeruba::test::runInChildWithin(30, [] {
        std::unique_ptr<SharedHold> theirs = SharedHold::join("logon-a", 0ms);
        if (!theirs || SharedHold::takeIfFree("logon-a") != nullptr) {
            return 1;
        }
        raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(code, 128 + SIGKILL) << "joined, and killed while it held";
    EXPECT_TRUE(mine->leaveAsLast());
}

} // namespace
} // namespace zeruba::platform
