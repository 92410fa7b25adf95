/*
 * Tests the platform's folder and path helpers: text-only functions for separators and parents,
 * environment-driven lookups of special folders, the program's own and installed folders, the
 * private runtime folder, and file system checks. Most tests run a table of cases in a loop, with
 * ScopedEnv giving a variable a value or std::nullopt for the scope of one case and TempDir
 * providing a throwaway folder. Tests that touch the disk build real folders, files and symbolic
 * links first, so the functions see what they would see at run time.
 */
#include "platform/Folders.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

// One table row; second is read only by joinPath.
struct PathCase {
    const char* input;
    const char* second; // second part for joinPath, unused otherwise
    const char* expected;
};

// A UNC prefix of two backslashes becomes two slashes, forward slashes and non-ASCII bytes pass
// through unchanged, and empty stays empty.
TEST(PathText, ToLocalPathTurnsBackslashesIntoSlashes) {
    const PathCase cases[] = {
        {"C:\\Data\\Co1", "", "C:/Data/Co1"},   {"\\\\server\\share\\", "", "//server/share/"},
        {"already/local", "", "already/local"}, {"", "", ""},
        {"データ\\会社", "", "データ/会社"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toLocalPath(c.input), c.expected) << c.input;
    }
}

// Repeated separators on either side collapse to one, "/" plus "etc" gives "/etc", and an empty
// part yields the other part as it is.
TEST(PathText, JoinPathPutsExactlyOneSeparatorBetweenParts) {
    const PathCase cases[] = {
        {"/data", "file.ini", "/data/file.ini"},
        {"/data/", "file.ini", "/data/file.ini"},
        {"/data//", "//file.ini", "/data/file.ini"},
        {"/", "etc", "/etc"},
        {"rel", "sub/x", "rel/sub/x"},
        {"", "file.ini", "file.ini"},
        {"/data", "", "/data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinPath(c.input, c.second), c.expected) << c.input << " + " << c.second;
    }
}

// Trailing separators are stripped, but "/" and "///" both give "/" so the root never becomes
// empty.
TEST(PathText, WithoutTrailingSeparatorKeepsALoneRoot) {
    const PathCase cases[] = {
        {"/data/", "", "/data"}, {"/data///", "", "/data"}, {"/data", "", "/data"},
        {"/", "", "/"},          {"///", "", "/"},          {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutTrailingSeparator(c.input), c.expected) << c.input;
    }
}

// A trailing separator is ignored ("/a/b/" gives "/a"), the root is its own parent, a bare name
// has the empty parent, and "a//b" gives "a" with both separators dropped.
TEST(PathText, ParentDirOfEveryShapeOfPath) {
    const PathCase cases[] = {
        {"/a/b/c.ini", "", "/a/b"}, {"/a/b/", "", "/a"}, {"/x", "", "/"},      {"/", "", "/"},
        {"name", "", ""},           {"a//b", "", "a"},   {"rel/x", "", "rel"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parentDir(c.input), c.expected) << c.input;
    }
}

TEST(SpecialFolders, CommonAppDataFollowsTheEnvironmentInOrder) {
    struct Case {
        std::optional<std::string> own, xdg, home;
        std::string expected;
    };
    // Order shown: ZERUBA_COMMON_APPDATA when non-empty, with its trailing slash stripped; else
    // XDG_DATA_HOME only when absolute; else HOME plus ".local/share", so "/home/u/" gives
    // "/home/u/.local/share".
    const Case cases[] = {
        {"/opt/zr/", "/xdg", "/home/u", "/opt/zr"},
        {std::nullopt, "/xdg/data", "/home/u", "/xdg/data"},
        {"", "/xdg/data", "/home/u", "/xdg/data"},
        {std::nullopt, "relative/data", "/home/u", "/home/u/.local/share"},
        {std::nullopt, std::nullopt, "/home/u/", "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        // The three ScopedEnv objects live only for one iteration, so each case starts from its
        // own settings.
        ScopedEnv own("ZERUBA_COMMON_APPDATA", c.own);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(commonAppDataDir(), c.expected);
    }
}

TEST(SpecialFolders, TempDirIsTheExistingFolderNamedByTempElseTmpdir) {
    TempDir temp;
    const std::string existing = temp.path();
    const std::string missing = temp.file("gone");
    struct Case {
        std::optional<std::string> tempVar, tmpdirVar;
        std::string expected;
    };
    // TEMP is looked at first; only when it is unset or empty is TMPDIR used, and any named folder
    // must exist, otherwise the result is "". A trailing slash is removed.
    const Case cases[] = {
        {existing + "/", std::nullopt, existing},
        {missing, existing, ""}, // a TEMP naming a missing folder is not
                                 // replaced by TMPDIR
        {std::nullopt, existing, existing},
        {"", existing, existing},
        {std::nullopt, missing, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        ScopedEnv tempVar("TEMP", c.tempVar);
        ScopedEnv tmpdirVar("TMPDIR", c.tmpdirVar);
        EXPECT_EQ(tempDir(), c.expected) << c.tempVar.value_or("(unset)") << " / " << c.tmpdirVar.value_or("(unset)");
    }
}

TEST(SpecialFolders, DocumentsDirPrefersVariableThenUserDirsThenDocuments) {
    TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    // Both variables are cleared so settings of the machine running the test cannot change the
    // result.
    ScopedEnv configVar("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv docsVar("XDG_DOCUMENTS_DIR", std::nullopt);

    // Order exercised: with no hints the home folder; "" without a home; ~/Documents once it
    // exists; a user-dirs.dirs entry over ~/Documents; back to ~/Documents when the entry's folder
    // is missing; and an XDG_DOCUMENTS_DIR naming an existing folder.
    EXPECT_EQ(documentsDir(), home.path()) << "no documents folder: the home folder, as xdg-user-dir gives it";
    {
        ScopedEnv goneHome("HOME", home.file("gone"));
        EXPECT_EQ(documentsDir(), "") << "no home folder either";
    }

    ASSERT_TRUE(makeDirs(home.file("Documents")));
    EXPECT_EQ(documentsDir(), home.file("Documents"));

    ASSERT_TRUE(makeDirs(home.file(".config")));
    ASSERT_TRUE(makeDirs(home.file("ドキュメント")));
    // $HOME inside the quoted value is expanded, the comment line and the desktop entry are
    // ignored, and only the documents entry is used.
    writeFile(home.file(".config/user-dirs.dirs"),
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
    EXPECT_EQ(documentsDir(), home.file("ドキュメント"));

    // A user-dirs entry that points at a missing folder falls back to ~/Documents.
    writeFile(home.file(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/missing\"\n");
    EXPECT_EQ(documentsDir(), home.file("Documents"));

    ASSERT_TRUE(makeDirs(home.file("own-docs")));
    ScopedEnv docsSet("XDG_DOCUMENTS_DIR", home.file("own-docs"));
    EXPECT_EQ(documentsDir(), home.file("own-docs"));
}

TEST(SpecialFolders, ProgramPathIsThisTestExecutable) {
    const std::string path = programPath();
    // equivalent compares the files themselves, so the test passes whatever spelling of the path
    // programPath returns.
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
    EXPECT_EQ(programDir(), parentDir(path));
    EXPECT_TRUE(dirExists(programDir()));
}

// The build tree keeps every file beside the executables; an installation puts the data
// in <prefix>/share/zeruba-rendo and the internal programs in <prefix>/lib/zeruba-rendo.
TEST(SpecialFolders, ProgramFilesOfBuildTreeAndInstallation) {
    struct Case {
        const char* name;
        std::vector<const char*> folders; // below the temporary root
        const char* programs;
        const char* data;
        const char* helpers;
    };
    const Case cases[] = {
        {"build tree", {"build/bin"}, "build/bin", "build/bin", "build/bin"},
        {"installation",
         {"usr/bin", "usr/share/zeruba-rendo", "usr/lib/zeruba-rendo"},
         "usr/bin",
         "usr/share/zeruba-rendo",
         "usr/lib/zeruba-rendo"},
        // Another program's share folder is no data folder of this one.
        {"foreign share", {"usr/bin", "usr/share/other"}, "usr/bin", "usr/bin", "usr/bin"},
        {"data only", {"opt/z/bin", "opt/z/share/zeruba-rendo"}, "opt/z/bin", "opt/z/share/zeruba-rendo", "opt/z/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const char* folder : c.folders) {
            ASSERT_TRUE(makeDirs(root.file(folder)));
        }
        // From the cases: when the programs folder's parent holds share/zeruba-rendo it becomes
        // the data folder, and lib/zeruba-rendo the helper folder; each one missing falls back to
        // the programs folder itself.
        const ProgramFiles files = programFilesFor(root.file(c.programs));
        EXPECT_EQ(files.programs, root.file(c.programs));
        EXPECT_EQ(files.data, root.file(c.data));
        EXPECT_EQ(files.helpers, root.file(c.helpers));
    }
    // This test program runs in the build tree.
    EXPECT_EQ(programDataDir(), programDir());
    EXPECT_EQ(helperProgramDir(), programDir());
}

// Runs a command through the shell and returns its output with trailing newlines removed, so it
// compares equal to a plain name; a failed popen gives "".
std::string commandOutput(const char* command) {
    std::string out;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        // fgets reads at most 255 characters per pass, so a longer line arrives over several
        // passes, appended in order.
        while (fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

TEST(SpecialFolders, UserAndComputerNamesMatchTheSystem) {
    // id -un prints the name of the effective user.
    EXPECT_EQ(userName(), commandOutput("id -un"));
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(computerName(), names.nodename);
    EXPECT_FALSE(computerName().empty());
}

TEST(RuntimeFolder, LivesBelowXdgRuntimeDirAndIsPrivate) {
    TempDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    // runtimeDir creates zeruba-rendo below XDG_RUNTIME_DIR with mode 0700, and a later call
    // resets a looser mode back to 0700.
    EXPECT_EQ(runtimeDir(), runtime.file("zeruba-rendo"));
    EXPECT_EQ(fileMode(runtime.file("zeruba-rendo")), 0700u);

    // A folder left too open is tightened.
    ASSERT_EQ(chmod(runtime.file("zeruba-rendo").c_str(), 0755), 0);
    runtimeDir();
    EXPECT_EQ(fileMode(runtime.file("zeruba-rendo")), 0700u);

    EXPECT_EQ(runtimeSubDir("mutex"), runtime.file("zeruba-rendo/mutex"));
    EXPECT_EQ(fileMode(runtime.file("zeruba-rendo/mutex")), 0700u);
}

TEST(RuntimeFolder, FallsBackToTmpWhenXdgRuntimeDirIsMissing) {
    TempDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.file("missing"));
    // With XDG_RUNTIME_DIR naming a missing folder the fallback carries the effective user id,
    // e.g. euid 1000 gives "/tmp/zeruba-rendo-1000", also created with mode 0700.
    const std::string expected = "/tmp/zeruba-rendo-" + std::to_string(geteuid());
    EXPECT_EQ(runtimeDir(), expected);
    EXPECT_TRUE(dirExists(expected));
    EXPECT_EQ(fileMode(expected), 0700u);
}

TEST(RuntimeFolder, RefusesASymbolicLinkInItsPlace) {
    TempDir runtime;
    TempDir elsewhere;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    // A symbolic link planted where the folder belongs makes runtimeDir throw rather than use the
    // folder the link points to.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), runtime.file("zeruba-rendo").c_str()), 0);
    EXPECT_THROW(runtimeDir(), std::runtime_error);
}

TEST(FileSystem, ExistenceTestsTellFilesFromFolders) {
    TempDir dir;
    writeFile(dir.file("f.ini"), "x");
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("f.ini").c_str(), dir.file("link-to-file").c_str()), 0);
    struct Case {
        std::string path;
        bool isFile, isDir;
    };
    // Links are followed: a link to a folder counts as a folder and a link to a file as a file,
    // while the empty path and a missing path are neither.
    const Case cases[] = {
        {dir.file("f.ini"), true, false},        {dir.path(), false, true},
        {dir.file("missing"), false, false},     {dir.file("link-to-dir"), false, true},
        {dir.file("link-to-file"), true, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileExists(c.path), c.isFile) << c.path;
        EXPECT_EQ(dirExists(c.path), c.isDir) << c.path;
    }
}

TEST(FileSystem, MakeDirsCreatesAllMissingParents) {
    TempDir dir;
    // Every missing level is created; an existing folder returns true, while a file in the path or
    // an empty path returns false.
    EXPECT_TRUE(makeDirs(dir.file("a/b/c")));
    EXPECT_TRUE(dirExists(dir.file("a/b/c")));
    EXPECT_TRUE(makeDirs(dir.file("a/b/c"))) << "an existing folder is fine";
    writeFile(dir.file("plain"), "x");
    EXPECT_FALSE(makeDirs(dir.file("plain/sub"))) << "a file is in the way";
    EXPECT_FALSE(makeDirs(""));
}

TEST(FileSystem, CanonicalPathMakesTwoNamesOfOneFileEqual) {
    TempDir dir;
    ASSERT_TRUE(makeDirs(dir.file("real/sub")));
    writeFile(dir.file("real/sub/data.fdb"), "x");
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("alias").c_str()), 0);
    // A link and a ".." both resolve to the same real path, while a path that does not exist comes
    // back exactly as given.
    EXPECT_EQ(canonicalPath(dir.file("alias/sub/data.fdb")), canonicalPath(dir.file("real/sub/../sub/data.fdb")));
    EXPECT_EQ(canonicalPath(dir.file("alias/sub/data.fdb")), canonicalPath(dir.path()) + "/real/sub/data.fdb");
    EXPECT_EQ(canonicalPath(dir.file("missing/x")), dir.file("missing/x"));
}

TEST(FileSystem, LocalFoldersAreNotOnANetworkDrive) {
    TempDir dir;
    // A path that does not exist yet is answered too, and neither "/" nor the /proc pseudo file
    // system counts as a network drive.
    EXPECT_FALSE(isOnNetworkDrive(dir.path()));
    EXPECT_FALSE(isOnNetworkDrive(dir.file("not/yet/created")));
    EXPECT_FALSE(isOnNetworkDrive("/"));
    EXPECT_FALSE(isOnNetworkDrive("/proc"));
}

// Matching goes by whole path components after resolving ".." and links: "/usrlocal" is not below
// "/usr", "/var/tmp" and what lies below it are excepted from "/var" while "/var/tmpfiles" is not,
// "/tmp/../etc" and a link to /etc count as /etc, and "/root", "/tmp" and home folders are not
// system folders.
TEST(FileSystem, SystemFoldersAndEverythingBelowThemAreRecognized) {
    TempDir dir;
    ASSERT_EQ(symlink("/etc", dir.file("etc-alias").c_str()), 0);
    struct Case {
        std::string path;
        bool system;
    };
    const Case cases[] = {
        {"/", true},
        {"//", true},
        {"/usr", true},
        {"/usr/", true},
        {"/usr/lib/x86_64-linux-gnu", true},
        {"/etc/firebird/not-there", true},
        {"/bin/sh", true},
        {"/var/lib", true},
        {"/var/tmp", false},
        {"/var/tmp/work", false},
        {"/var/tmpfiles", true},
        {"/usrlocal", false},
        {"/tmp", false},
        {"/home/someone/data", false},
        {"/root", false},
        {"/usr/../tmp/x", false},
        {"/tmp/../etc", true},
        {dir.file("etc-alias"), true},
        {dir.file("etc-alias/passwd"), true},
        {dir.path(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSystemFolder(c.path), c.system) << c.path;
    }
}

} // namespace
