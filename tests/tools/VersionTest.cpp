// --version of every program a person runs: name, the project's version and the commit
// of the tree the programs were built from, read here from git independently.

#include "platform/NamedMutex.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using zeruba::test::binDir;
using zeruba::test::ProcessResult;
using zeruba::test::runProcess;

constexpr const char* kUnset = "\x01unset";

// What git says about the source tree: the commit, and whether tracked files differ
// from it; an empty commit when the tree is no git tree or git is missing.
struct TreeState {
    std::string commit;
    bool modified = false;
};

TreeState treeState() {
    TreeState state;
    const ProcessResult head = runProcess("/usr/bin/git", {"-C", ZERUBA_SOURCE_DIR, "rev-parse", "--verify", "HEAD"});
    if (head.exitCode != 0) {
        return state;
    }
    state.commit = head.out.substr(0, head.out.find('\n'));
    const ProcessResult diff = runProcess("/usr/bin/git", {"-C", ZERUBA_SOURCE_DIR, "diff", "--quiet", "HEAD", "--"});
    state.modified = diff.exitCode == 1;
    return state;
}

std::string expectedText(const std::string& program, const TreeState& tree) {
    std::string text = program + " (zeruba-rendo) " + ZERUBA_PROJECT_VERSION + "\n";
    if (!tree.commit.empty()) {
        text += "commit " + tree.commit + (tree.modified ? " (modified)" : "") + "\n";
    }
    return text;
}

struct VersionCase {
    const char* program;
    std::vector<std::string> args;
};

// Every program answers without a screen (no display, no Qt platform) and while a copy
// of the wizard runs (its mutex held): the version is printed before either matters.
TEST(VersionTest, EveryProgramPrintsNameVersionAndCommit) {
    const TreeState tree = treeState();
    const zeruba::test::TempDir runtime;
    const zeruba::test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    const std::unique_ptr<zeruba::platform::NamedMutex> running = zeruba::platform::NamedMutex::create("ZERUBA_RENDO");
    ASSERT_NE(running, nullptr);
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime.path()},
                                                    {"DISPLAY", kUnset},
                                                    {"WAYLAND_DISPLAY", kUnset},
                                                    {"QT_QPA_PLATFORM", kUnset}};
    const VersionCase cases[] = {
        {"zeruba-rendo", {"--version"}},
        {"zeruba-export", {"--version"}},
        // Other options beside it do not matter, nor do missing required ones.
        {"zeruba-export", {"--verbose", "--version"}},
        {"zeruba-demo", {"--version"}},
        {"zeruba-demo", {"--force", "--version"}},
        {"zeruba-caller", {"--version"}},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
        const ProcessResult r = runProcess(binDir() + "/" + c.program, c.args, env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, expectedText(c.program, tree));
        EXPECT_EQ(r.err, "");
    }
}

// The wizard takes no option or exactly one handshake argument: "--version" is the
// version only when it is that one argument. With more arguments the start goes on as
// before and is refused here by the running copy, without printing a version.
TEST(VersionTest, WizardPrintsVersionOnlyForTheSoleArgument) {
    const zeruba::test::TempDir runtime;
    const zeruba::test::TempDir work;
    const zeruba::test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    const std::unique_ptr<zeruba::platform::NamedMutex> running = zeruba::platform::NamedMutex::create("ZERUBA_RENDO");
    ASSERT_NE(running, nullptr);
    const std::string log = work.file("interaction.log");
    const std::vector<std::vector<std::string>> argumentLists = {
        {"--version", "1,1234,0,/tmp/out.xml"},
        {"1,1234,0,/tmp/out.xml", "--version"},
        {"--version="},
        {"-version"},
    };
    for (const std::vector<std::string>& args : argumentLists) {
        SCOPED_TRACE(args.front());
        const ProcessResult r = runProcess(
            binDir() + "/zeruba-rendo", args,
            {{"XDG_RUNTIME_DIR", runtime.path()}, {"QT_QPA_PLATFORM", "offscreen"}, {"ZERUBA_INTERACTION_LOG", log}});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_EQ(r.out.find("(zeruba-rendo)"), std::string::npos) << r.out;
    }
    EXPECT_NE(zeruba::test::readFile(log).find("アプリケーションは既に起動しています。"), std::string::npos);
}

} // namespace
