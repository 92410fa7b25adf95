// The path rules of the server file procedures, on this computer's file system: what
// lies inside an installation's data folders, what is refused, and what each mode does.
// The same rules run inside the database server (tests/db/ServerTest.cpp).

#include "fb/udr/ServerPaths.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::fb::udr {
namespace {

namespace fs = std::filesystem;

// Each test gets a canonical temporary root holding the data folder inst with 0001/vnacc.fdb, a
// sibling folder inst01, and a folder named outside with secret.txt. It also holds four links:
// inst/out and inst02 lead to outside, inst/in leads to inst/0001, and inst/dangling leads
// nowhere.
class ServerPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is resolved with canonical first, because confine returns resolved paths and
        // the expected values are built from m_root.
        m_root = fs::canonical(m_temp.path()).string();
        m_data = m_root + "/inst";
        fs::create_directories(m_data + "/0001");
        fs::create_directories(m_root + "/outside");
        fs::create_directories(m_root + "/inst01/0001");
        zeruba::test::writeFile(m_data + "/0001/vnacc.fdb", "data");
        zeruba::test::writeFile(m_root + "/outside/secret.txt", "secret");
        fs::create_symlink(m_root + "/outside", m_data + "/out");
        fs::create_symlink(m_data + "/0001", m_data + "/in");
        fs::create_symlink(m_root + "/nowhere", m_data + "/dangling");
        fs::create_symlink(m_root + "/outside", m_root + "/inst02");
    }
    // The calling database sits in m_data, and m_root is the only listed data root.
    DataFolders folders() const { return DataFolders(m_data + "/vnaccdef.fdb", {m_root}); }
    // The mode is parsed from the upper-case text the client sends. path2 matters only for
    // two-path modes such as FCOPY.
    bool run(const char* mode, const std::string& path1, const std::string& path2 = "") const {
        return runFileOperation(folders(), *parseFileMode(mode), path1, path2);
    }

    zeruba::test::TempDir m_temp;
    std::string m_root;
    std::string m_data;
};

TEST_F(ServerPathsTest, OnlyPlainPathsInsideTheDataFoldersAreServed) {
    const DataFolders f = folders();
    struct Case {
        std::string path;
        std::optional<std::string> confined;
    };
    // Accepted paths come back normalized, with doubled and trailing slashes gone, may name things
    // not yet made, and have inner links resolved: inst/in/vnacc.fdb becomes inst/0001/vnacc.fdb.
    // Siblings named inst plus exactly two digits also count. Refused: relative or empty paths,
    // any . or .. part (even one that stays inside), links leading out or nowhere, backslashes,
    // control characters, a 256-byte name part, and the file system root.
    const std::vector<Case> cases = {
        {m_data, m_data},
        {m_data + "/0001/vnacc.fdb", m_data + "/0001/vnacc.fdb"},
        {m_data + "//0001/", m_data + "/0001"},
        {m_data + "/new/deeper", m_data + "/new/deeper"},
        {m_root + "/inst01/0001", m_root + "/inst01/0001"},
        {m_root + "/inst99", m_root + "/inst99"},
        {m_data + "/in/vnacc.fdb", m_data + "/0001/vnacc.fdb"},
        {"", std::nullopt},
        {"inst/0001", std::nullopt},
        {m_data + "/../outside/secret.txt", std::nullopt},
        {m_data + "/0001/..", std::nullopt},
        {m_data + "/./0001", std::nullopt},
        {m_data + "/out/secret.txt", std::nullopt},
        {m_data + "/dangling/x", std::nullopt},
        {m_data + "/dangling", std::nullopt},
        {m_root + "/inst02/secret.txt", std::nullopt},
        {m_root + "/inst1", std::nullopt},
        {m_root + "/inst100", std::nullopt},
        {m_root + "/instX", std::nullopt},
        {m_root + "/outside", std::nullopt},
        {m_data + "/0001\\..\\..\\outside", std::nullopt},
        {m_data + "/bad\nname", std::nullopt},
        {m_data + "/" + std::string(256, 'a'), std::nullopt},
        {"/", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.confine(c.path), c.confined) << c.path;
    }
    // isRoot holds only for the data folders themselves, including a two-digit sibling that does
    // not exist yet.
    EXPECT_TRUE(f.isRoot(m_data));
    EXPECT_TRUE(f.isRoot(m_root + "/inst07"));
    EXPECT_FALSE(f.isRoot(m_data + "/0001"));
    // A database in the file system's root has no installation folder to confine to.
    EXPECT_TRUE(DataFolders("/vnaccdef.fdb", {"/"}).empty());
    EXPECT_TRUE(DataFolders("vnaccdef.fdb", {m_root}).empty());
}

// The calling database anchors nothing by itself: only one inside a data root the
// administrator listed gets its folders; any other is refused every path, also inside
// its own folder.
TEST_F(ServerPathsTest, ADatabaseOutsideTheDataRootsIsRefusedEverything) {
    const std::string elsewhere = m_root + "/outside/vnaccdef.fdb";
    // None of these root lists covers the database: no roots, a root below the database's folder,
    // a sibling's folder, and a mere text prefix of the folder name. So a root must match whole
    // path parts.
    for (const std::vector<std::string>& roots :
         {std::vector<std::string>{}, {m_data + "/0001"}, {m_root + "/inst01"}, {m_root + "/ins"}}) {
        SCOPED_TRACE(testing::PrintToString(roots));
        const DataFolders outside(m_data + "/vnaccdef.fdb", roots);
        EXPECT_TRUE(outside.empty());
        EXPECT_EQ(outside.confine(m_data + "/0001/vnacc.fdb"), std::nullopt);
        EXPECT_FALSE(runFileOperation(outside, FileMode::FExist, m_data + "/0001/vnacc.fdb", ""));
        EXPECT_FALSE(runFileOperation(outside, FileMode::MkDir, m_data + "/made", ""));
        EXPECT_FALSE(runFileOperation(outside, FileMode::FDel, m_data + "/0001/vnacc.fdb", ""));
        EXPECT_FALSE(runFileOperation(outside, FileMode::RmDir, m_data + "/0001", ""));
        EXPECT_EQ(shortFileName(outside, m_data + "/0001"), std::nullopt);
    }
    // Neither the delete nor the folder creation above reached the disk.
    EXPECT_TRUE(fs::exists(m_data + "/0001/vnacc.fdb"));
    EXPECT_FALSE(fs::exists(m_data + "/made"));
    // A database outside the only listed root gets no folders.
    EXPECT_TRUE(DataFolders(elsewhere, {m_data}).empty());
    EXPECT_FALSE(DataFolders(m_data + "/vnaccdef.fdb", {m_data}).empty()) << "the root itself";
    EXPECT_FALSE(DataFolders(m_data + "/0001/vnaccdef.fdb", {m_root}).empty()) << "below a root";
    // A database reached through a link is where the link leads.
    fs::create_symlink(m_data, m_root + "/alias");
    // alias leads into m_data, so the database counts as inside that root.
    EXPECT_FALSE(DataFolders(m_root + "/alias/vnaccdef.fdb", {m_data}).empty());
    EXPECT_TRUE(DataFolders(m_data + "/out/vnaccdef.fdb", {m_data}).empty()) << "a link out of the root";
}

// The list of data roots counts only while root alone may change it.
TEST_F(ServerPathsTest, TheDataRootsComeOnlyFromRootsOwnList) {
    // Only a list owned by root counts, and this test changes owners, so it needs root rights.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: the list must belong to root";
    }
    const std::string list = m_root + "/conf/server-files.conf";
    // The folder is set to 0755 right after it is made, since a folder others may write makes the
    // list count for nothing.
    fs::create_directories(m_root + "/conf");
    ::chmod((m_root + "/conf").c_str(), 0755);
    // A root reached through a link is the folder it leads to.
    fs::create_symlink(m_root + "/outside", m_root + "/alias");
    // Comment lines, blank lines, surrounding spaces and a trailing CR are dropped, and so is a
    // trailing slash. The relative path, the missing folder and / are skipped, and the alias entry
    // resolves to outside, giving exactly three roots in file order.
    zeruba::test::writeFile(list, "# data roots\n\n  " + m_data + "  \r\n" + m_root + "/inst01/\nrelative/path\n" +
                                      m_root + "/missing\n/\n#" + m_root + "/inst02\n" + m_root + "/alias");
    ::chmod(list.c_str(), 0644);
    EXPECT_EQ(readDataRoots(list), (std::vector<std::string>{m_data, m_root + "/inst01", m_root + "/outside"}));
    EXPECT_EQ(readDataRoots(m_root + "/conf/missing.conf"), std::vector<std::string>{});

    struct Refusal {
        const char* what;
        std::function<void()> make;
    };
    // Each refusal empties the whole list, not just one entry. Owner 65534 serves only as some
    // user other than root.
    const std::vector<Refusal> refusals{
        {"writable by the group", [&] { ::chmod(list.c_str(), 0664); }},
        {"writable by all", [&] { ::chmod(list.c_str(), 0646); }},
        {"owned by another user", [&] { ASSERT_EQ(::chown(list.c_str(), 65534, 65534), 0); }},
        {"in a folder others may write", [&] { ::chmod((m_root + "/conf").c_str(), 0777); }},
        {"in a folder of another user", [&] { ASSERT_EQ(::chown((m_root + "/conf").c_str(), 65534, 0), 0); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        r.make();
        EXPECT_EQ(readDataRoots(list), std::vector<std::string>{});
        ::chmod(list.c_str(), 0644);
        // Mode and owner are restored after each case and the list must count again, so each
        // refusal is tested on its own.
        ASSERT_EQ(::chown(list.c_str(), 0, 0), 0);
        ::chmod((m_root + "/conf").c_str(), 0755);
        ASSERT_EQ(::chown((m_root + "/conf").c_str(), 0, 0), 0);
        EXPECT_EQ(readDataRoots(list).size(), 3u) << "counts again once it is root's alone";
    }
    fs::remove(list);
    fs::create_directory(list);
    EXPECT_EQ(readDataRoots(list), std::vector<std::string>{}) << "a folder in its place";
}

TEST_F(ServerPathsTest, ModesActInsideAndRefuseOutside) {
    // FEXIST holds only for a regular file and DEXIST only for a folder, and each only inside the
    // data folders.
    EXPECT_TRUE(run("FEXIST", m_data + "/0001/vnacc.fdb"));
    EXPECT_FALSE(run("FEXIST", m_data + "/0001"));
    EXPECT_FALSE(run("FEXIST", m_data + "/out/secret.txt"));
    EXPECT_TRUE(run("DEXIST", m_data + "/0001"));
    EXPECT_FALSE(run("DEXIST", m_data + "/0001/vnacc.fdb"));
    EXPECT_FALSE(run("DEXIST", m_root + "/outside"));

    // MKDIR makes missing parents, here a whole new sibling data folder, and it also succeeds on a
    // folder that already exists.
    EXPECT_TRUE(run("MKDIR", m_root + "/inst03/0001/sub"));
    EXPECT_TRUE(fs::is_directory(m_root + "/inst03/0001/sub"));
    EXPECT_TRUE(run("MKDIR", m_data + "/0001"));
    EXPECT_FALSE(run("MKDIR", m_data + "/out/made"));
    EXPECT_FALSE(fs::exists(m_root + "/outside/made"));

    // FCOPY makes the missing 0002 folder for its target.
    EXPECT_TRUE(run("FCOPY", m_data + "/0001/vnacc.fdb", m_data + "/0002/vnacc.fdb"));
    EXPECT_EQ(zeruba::test::readFile(m_data + "/0002/vnacc.fdb"), "data");
    EXPECT_FALSE(run("FCOPY", m_data + "/0001/vnacc.fdb", m_data + "/out/copied"));
    EXPECT_FALSE(run("FCOPY", m_data + "/out/secret.txt", m_data + "/0002/stolen"));
    // The in link leads to 0001, so the target resolves to the source file itself.
    EXPECT_FALSE(run("FCOPY", m_data + "/0001/vnacc.fdb", m_data + "/in/vnacc.fdb")) << "onto itself";
    EXPECT_FALSE(run("FCOPY", m_data + "/0001/vnacc.fdb", m_data + "/0002")) << "onto a folder";
    EXPECT_EQ(zeruba::test::readFile(m_data + "/0001/vnacc.fdb"), "data");
    EXPECT_FALSE(fs::exists(m_data + "/stolen"));

    EXPECT_FALSE(run("FDEL", m_data + "/out/secret.txt"));
    EXPECT_TRUE(fs::exists(m_root + "/outside/secret.txt"));
    // FDEL refuses a folder.
    EXPECT_FALSE(run("FDEL", m_data + "/0002"));
    EXPECT_TRUE(run("FDEL", m_data + "/0002/vnacc.fdb"));
    EXPECT_FALSE(fs::exists(m_data + "/0002/vnacc.fdb"));

    // A folder is removed with its content; a link in it goes, not what it leads to.
    fs::create_symlink(m_root + "/outside", m_data + "/0002/link");
    EXPECT_TRUE(run("RMDIR", m_data + "/0002"));
    EXPECT_FALSE(fs::exists(m_data + "/0002"));
    EXPECT_TRUE(fs::exists(m_root + "/outside/secret.txt"));
    // RMDIR refuses the data folders themselves and a link leading out, and the folder that link
    // leads to stays.
    EXPECT_FALSE(run("RMDIR", m_data)) << "the data folder itself stays";
    EXPECT_FALSE(run("RMDIR", m_root + "/inst01")) << "a place folder stays";
    EXPECT_FALSE(run("RMDIR", m_data + "/out"));
    EXPECT_TRUE(fs::is_directory(m_root + "/outside"));
}

TEST_F(ServerPathsTest, NamesTravelAsCodePage932) {
    // The folder name holds non-ASCII characters. The client sends it as code page 932 bytes,
    // which differ from its UTF-8 form.
    const std::string folder = m_data + "/会社①";
    const std::optional<std::string> bytes = utf8ToCp932(folder);
    ASSERT_TRUE(bytes);
    EXPECT_NE(*bytes, folder);
    EXPECT_TRUE(run("MKDIR", *bytes));
    EXPECT_TRUE(fs::is_directory(folder)) << "stored as UTF-8 on disk";
    // shortFileName resolves the in link to 0001 and answers in code page 932 as well; a path
    // outside the data folders gives nullopt.
    EXPECT_EQ(shortFileName(folders(), *utf8ToCp932(m_data + "/in")), utf8ToCp932(m_data + "/0001"));
    EXPECT_EQ(shortFileName(folders(), m_root + "/outside"), std::nullopt);
    // Bytes that are no code page 932 text are refused.
    EXPECT_FALSE(run("MKDIR", m_data + "/\x81"));
    EXPECT_EQ(cp932ToUtf8("\x82\xa0"), "あ");
    // Mode names are matched exactly, case included, and COPY is not a mode.
    EXPECT_EQ(parseFileMode("fexist"), std::nullopt) << "the client sends the upper-case form";
    EXPECT_EQ(parseFileMode("COPY"), std::nullopt);
}

} // namespace
} // namespace zeruba::fb::udr
