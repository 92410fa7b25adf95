/*
 * Tests NamedMutex, a lock that only one holder can have for a name at a time, across processes,
 * kept as a lock file below the runtime folder that the fixture points XDG_RUNTIME_DIR at. A name
 * is taken with create(), which returns null when the name is taken, and probed with isHeld(). It
 * is given back by destroying the returned object or by killing the process that holds it. Child
 * processes and started programs check that the lock works across processes but is not passed on
 * to an exec'd program. They also check that a plain flock on the same path counts as holding it.
 */
#include "platform/NamedMutex.h"

#include "platform/Folders.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

// Every test gets its own runtime folder, so that no real holder on this machine
// (and no test running beside it) shares the names.
class NamedMutexTest : public ::testing::Test {
protected:
    // Declared before m_env because members are built in declaration order and m_env reads this
    // path; they are destroyed in reverse order, so the variable is restored before the folder
    // goes.
    TempDir m_runtime;
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path()};
};

// A child process that tries to take a mutex and holds what it got; reports "y" when it
// got the mutex.
HoldingChild takeInChild(const std::string& name) {
    // The name is captured by value so the lambda does not refer to the caller's string.
    return HoldingChild([name](const HoldingChild::Hold& hold) {
        // The mutex stays in scope across hold(), so whatever the child got stays held while the
        // parent looks at the name.
        const auto mutex = NamedMutex::create(name);
        // create() returns null when someone else holds the name, which the child reports as "n".
        hold(mutex ? "y" : "n");
        return 0;
    });
}

TEST_F(NamedMutexTest, AFreeNameIsNotHeldAndCanBeCreated) {
    // isHeld() does not take the lock, since the create() right after it succeeds.
    EXPECT_FALSE(NamedMutex::isHeld("ZERUBA_RENDO"));
    auto mutex = NamedMutex::create("ZERUBA_RENDO");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(mutex->name(), "ZERUBA_RENDO");
    // The name is used as it stands for the file name under <runtime>/zeruba-rendo/mutex.
    EXPECT_EQ(NamedMutex::lockPath("ZERUBA_RENDO"), m_runtime.file("zeruba-rendo/mutex/ZERUBA_RENDO"));
    EXPECT_TRUE(fileExists(NamedMutex::lockPath("ZERUBA_RENDO")));
}

TEST_F(NamedMutexTest, ASecondHolderInTheSameProcessIsRefusedUntilTheFirstGoes) {
    auto first = NamedMutex::create("ZEPHORA000");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(NamedMutex::isHeld("ZEPHORA000"));
    // The lock is exclusive inside one process too: a second create() for the same name is
    // refused.
    EXPECT_EQ(NamedMutex::create("ZEPHORA000"), nullptr);
    EXPECT_FALSE(NamedMutex::isHeld("ZEPHORA_TOOLS")) << "names are independent";
    first.reset();
    EXPECT_FALSE(NamedMutex::isHeld("ZEPHORA000"));
    EXPECT_NE(NamedMutex::create("ZEPHORA000"), nullptr);
}

TEST_F(NamedMutexTest, AMutexHeldByAnotherProcessIsFreeAfterThatProcessIsKilled) {
    HoldingChild child = takeInChild("ZEPHORA000");
    ASSERT_EQ(child.report(), "y");
    EXPECT_TRUE(NamedMutex::isHeld("ZEPHORA000"));
    EXPECT_EQ(NamedMutex::create("ZEPHORA000"), nullptr);

    // killNow() leaves the child no chance to run destructors, so the lock must be released by the
    // process ending.
    child.killNow();
    EXPECT_FALSE(NamedMutex::isHeld("ZEPHORA000"));
    EXPECT_NE(NamedMutex::create("ZEPHORA000"), nullptr);
}

TEST_F(NamedMutexTest, AChildProcessCannotTakeAMutexThisProcessHolds) {
    auto mine = NamedMutex::create("ZERUBA_RENDO");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(takeInChild("ZERUBA_RENDO").report(), "n");
}

TEST_F(NamedMutexTest, AStartedProgramDoesNotInheritTheLock) {
    auto mutex = NamedMutex::create("ZERUBA_RENDO");
    ASSERT_NE(mutex, nullptr);
    BackgroundProcess program("/bin/sh", {"-c", "echo started; exec sleep 30"});
    ASSERT_TRUE(program.waitForLine("started"));
    mutex.reset();
    // The lock must be free here while the shell's sleep still runs, which needs the lock's
    // descriptor not to reach started programs.
    EXPECT_FALSE(NamedMutex::isHeld("ZERUBA_RENDO")) << "the started program kept the lock file open";
}

TEST_F(NamedMutexTest, ALockTakenWithTheFlockCommandCounts) {
    // --no-fork makes flock exec the shell itself, so the process that prints "locked" and sleeps
    // is the one holding the flock lock on NamedMutex's own path.
    BackgroundProcess flock("/usr/bin/flock", {"--no-fork", "-x", NamedMutex::lockPath("ZEPHORA_TOOLS"), "/bin/sh",
                                               "-c", "echo locked; exec sleep 30"});
    ASSERT_TRUE(flock.waitForLine("locked"));
    EXPECT_TRUE(NamedMutex::isHeld("ZEPHORA_TOOLS"));
    EXPECT_EQ(NamedMutex::create("ZEPHORA_TOOLS"), nullptr);
}

TEST_F(NamedMutexTest, NamesThatCouldLeaveTheLockFolderAreRefused) {
    // Refused: empty, a path separator, any ".." even inside a name, a lone dot, blanks, control
    // characters and non-ASCII bytes.
    const char* invalid[] = {"", "a/b", "..", "../x", ".", "x..y", "a b", "名前", "tab\t"};
    for (const char* name : invalid) {
        EXPECT_FALSE(NamedMutex::isValidName(name)) << name;
        // Both calls throw instead of returning null or false, so a bad name is never reported as
        // free or held.
        EXPECT_THROW(NamedMutex::create(name), std::invalid_argument) << name;
        EXPECT_THROW(NamedMutex::isHeld(name), std::invalid_argument) << name;
    }
    // 201 characters is too long, so the length limit is at most 200.
    EXPECT_FALSE(NamedMutex::isValidName(std::string(201, 'a')));
    // ASCII letters, digits, '.', '-' and '_' are accepted in any mix, and so is a single
    // character.
    for (const char* name : {"ZEPHORA000", "ZEPHORA_TOOLS", "a.b-c_9", "x"}) {
        EXPECT_TRUE(NamedMutex::isValidName(name)) << name;
    }
}

} // namespace
