// File operations of the database module: on this computer (with the refusal of root and
// system folders) and on the server through procedures of the system database, the
// attached-database question and dropping a data database.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/LocalFiles.h"

#include <filesystem>

namespace zeruba::db::test {
namespace {

namespace fs = std::filesystem;

// Adds nothing to DbFixture. The last argument of the *At calls picks the place: 0 is this
// computer, 1 and 2 go through the server, and 3 is unknown.
class FileOperations : public DbFixture {};

TEST_F(FileOperations, LocalOperationsWorkOnThisComputer) {
    const std::string base = m_temp.path() + "/files";
    EXPECT_FALSE(m_dm->DirExistsAt(base, 0));
    EXPECT_TRUE(m_dm->MakeDirAt(base + "/a/b", 0));
    EXPECT_TRUE(m_dm->MakeDirAt(base + "/a/b", 0)) << "an existing folder is fine";
    // Backslash separators are turned into forward slashes, so this finds the folder made above.
    EXPECT_TRUE(m_dm->DirExistsAt(base + "\\a\\b", 0)) << "Windows folder texts are accepted";
    zeruba::test::writeFile(base + "/a/b/x.fdb", "content");
    EXPECT_TRUE(m_dm->FileExistsAt(base + "/a/b/x.fdb", 0));
    // The folder c did not exist. The copy creates it before writing y.fdb.
    EXPECT_TRUE(m_dm->CopyFileAt(base + "/a/b/x.fdb", base + "/c/y.fdb", 0)) << "missing folders are created";
    EXPECT_EQ(zeruba::test::readFile(base + "/c/y.fdb"), "content");
    // Copying folder a into the existing c puts it at c/a and keeps its subtree.
    EXPECT_TRUE(m_dm->CopyFileAt(base + "/a", base + "/c", 0)) << "a folder is copied into an existing one";
    EXPECT_EQ(zeruba::test::readFile(base + "/c/a/b/x.fdb"), "content");
    EXPECT_TRUE(m_dm->MoveFileAt(base + "/c/y.fdb", base + "/c/z.fdb", 0));
    EXPECT_FALSE(m_dm->FileExistsAt(base + "/c/y.fdb", 0));
    EXPECT_TRUE(m_dm->DeleteFileAt(base + "/c/z.fdb", false, 0));
    EXPECT_FALSE(m_dm->DeleteFileAt(base + "/c/z.fdb", false, 0)) << "nothing left to delete";
    EXPECT_TRUE(m_dm->RemoveDirAt(base + "/c", false, 0));
    EXPECT_FALSE(fs::exists(base + "/c"));
    // A missing source fails without a message. The final check shows that none of these calls
    // showed anything.
    EXPECT_FALSE(m_dm->CopyFileAt(base + "/nothing", base + "/d", 0));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileOperations, DeletingWithUndoKeepsTheItemRecoverable) {
    const std::string file = m_temp.path() + "/undo.txt";
    zeruba::test::writeFile(file, "x");
    // Redirecting XDG_DATA_HOME puts the trash under the temporary folder instead of the real
    // home.
    zeruba::test::ScopedEnv home("XDG_DATA_HOME", m_temp.path() + "/share");
    EXPECT_TRUE(m_dm->DeleteFileAt(file, true, 0));
    EXPECT_FALSE(fs::exists(file));
    const std::string trash = m_temp.path() + "/share/Trash";
    EXPECT_EQ(zeruba::test::readFile(trash + "/files/undo.txt"), "x") << "moved to the trash, not deleted for good";
    // The trash's info file has three lines, and the second records the original path.
    const std::vector<std::string> info = zeruba::test::readLines(trash + "/info/undo.txt.trashinfo");
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[1], "Path=" + file);
    // A second item of the same name does not replace the first.
    const std::string folder = m_temp.path() + "/sub dir/undo.txt";
    fs::create_directories(folder);
    // The name is already taken in the trash, so the folder becomes undo.txt.1. The space in its
    // path is written as %20.
    EXPECT_TRUE(m_dm->RemoveDirAt(folder, true, 0));
    EXPECT_TRUE(fs::is_directory(trash + "/files/undo.txt.1"));
    EXPECT_EQ(zeruba::test::readLines(trash + "/info/undo.txt.1.trashinfo").at(1),
              "Path=" + m_temp.path() + "/sub%20dir/undo.txt");
    EXPECT_EQ(zeruba::test::readFile(trash + "/files/undo.txt"), "x");
}

struct RefusalCase {
    const char* path;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }
};

class ProtectedPaths : public FileOperations, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal shows a message, so there are two. Only the first text is compared. The check on
// /usr/bin guards that nothing real was deleted.
TEST_P(ProtectedPaths, AreNeverDeleted) {
    const std::string path = GetParam().path;
    EXPECT_FALSE(m_dm->RemoveDirAt(path, false, 0));
    EXPECT_FALSE(m_dm->DeleteFileAt(path, true, 0));
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "ルート・システムディレクトリは、削除できません。<" + path + "> \r");
    EXPECT_TRUE(fs::exists("/usr/bin"));
}

// "/usr/../etc" is refused even though it does not name /usr itself. Drive-letter forms are
// refused on this platform too.
INSTANTIATE_TEST_SUITE_P(Cases, ProtectedPaths,
                         ::testing::Values(RefusalCase{"/"}, RefusalCase{"C:"}, RefusalCase{"c:\\"},
                                           RefusalCase{"/usr"}, RefusalCase{"/usr/../etc"}, RefusalCase{""}));

// The refusal message goes through comma splitting, so "a,b" in the path splits into lines.
TEST_F(FileOperations, ACommaInARefusedPathSplitsTheMessageIntoLines) {
    EXPECT_FALSE(m_dm->RemoveDirAt("/usr/a,b", false, 0));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "ルート・システムディレクトリは、削除できません。</usr/a\rb> \r");
}

TEST_F(FileOperations, CopiesIntoOrOutOfSystemFoldersAreRefused) {
    const std::string file = m_temp.path() + "/x.fdb";
    zeruba::test::writeFile(file, "x");
    EXPECT_FALSE(m_dm->CopyFileAt(file, "/usr/x.fdb", 0));
    EXPECT_FALSE(m_dm->CopyFileAt("/etc", m_temp.path() + "/etc", 0));
    ASSERT_EQ(messages().size(), 2u);
    // The message names source and destination joined by "->". Both a system-folder destination
    // and a system-folder source are refused.
    EXPECT_EQ(messages()[0], "指定ディレクトリ[" + file + "->/usr/x.fdb]の複写・移動はできません。 \r");
    EXPECT_FALSE(fs::exists("/usr/x.fdb"));
    EXPECT_FALSE(fs::exists(m_temp.path() + "/etc"));
}

TEST_F(FileOperations, AnUnknownPlaceDoesNothing) {
    const std::string file = m_temp.path() + "/x.fdb";
    zeruba::test::writeFile(file, "x");
    // An unknown place returns false or an empty path. It touches no file and attaches nothing.
    EXPECT_FALSE(m_dm->FileExistsAt(file, 3));
    EXPECT_FALSE(m_dm->DeleteFileAt(file, false, 3));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(m_dm->NormalizeDbPath(file, 3), "");
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached());
}

TEST_F(FileOperations, NormalizedLocalPathsCompareEqualForOneFile) {
    // A symlinked folder and a "./" segment both resolve to the same path. A missing file comes
    // back exactly as given.
    fs::create_symlink(m_dataFolder, m_temp.path() + "/link");
    EXPECT_EQ(m_dm->NormalizeDbPath(m_temp.path() + "/link/vnacc.fdb", 0),
              m_dm->NormalizeDbPath(m_dataFolder + "/./vnacc.fdb", 0));
    EXPECT_EQ(m_dm->NormalizeDbPath(m_temp.path() + "/missing.fdb", 0), m_temp.path() + "/missing.fdb");
}

TEST_F(FileOperations, ServerOperationsNeedAKnownModeAndAPath) {
    // An unknown mode, an empty mode, a blank path and FCOPY without a second path are all
    // refused. This happens before any attachment and without a message. Lower-case "fexist" fails
    // here only because its path is blank.
    for (const auto& [mode, path1, path2] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"FMOVE", "/x", "/y"}, {"", "/x", ""}, {"fexist", " ", ""}, {"FCOPY", "/x", ""}}) {
        EXPECT_FALSE(m_dm->ServerFileOperation(mode, path1, path2)) << mode;
    }
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached()) << "nothing was attached for them";
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileOperations, ServerPlacesGoThroughTheSystemDatabaseProcedures) {
    // The installation's file procedures run on the server's machine; this system
    // database has none, so every server-side operation reports its failure.
    EXPECT_FALSE(m_dm->FileExistsAt(dataDbFile(), 1));
    // Place 2 also goes through the server, and it creates nothing on this computer.
    EXPECT_FALSE(m_dm->MakeDirAt(m_temp.path() + "/new", 2));
    // A lower-case mode is accepted. The message below shows it in upper case.
    EXPECT_FALSE(m_dm->ServerFileOperation("fcopy", "/a", "/b"));
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_TRUE(messages()[0].starts_with("サーバーへのファイル操作(FEXIST)に失敗しました。\r\r[詳細情報]\r"));
    EXPECT_TRUE(messages()[1].starts_with("サーバーへのファイル操作(MKDIR)に失敗しました。"));
    EXPECT_TRUE(messages()[2].starts_with("サーバーへのファイル操作(FCOPY)に失敗しました。"));
    EXPECT_FALSE(fs::exists(m_temp.path() + "/new"));
    // If the system database was not attached before an operation, it is attached for that
    // operation and detached again.
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached()) << "attached for the operation and detached again";
    // Clearing the recorded messages lets the next failure be counted alone.
    m_ui.clear();
    EXPECT_EQ(m_dm->NormalizeDbPath(dataDbFile(), 1), "");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("サーバーからのファイル名の変換(LongToShort)に失敗しました。"));
    // Attaching the system database first makes the later failed operation leave that attachment
    // in place.
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
    EXPECT_FALSE(m_dm->ServerFileOperation("DEXIST", "/tmp", ""));
    EXPECT_TRUE(m_dm->IBDatabaseDEF.isAttached()) << "an attachment made before stays";
}

TEST_F(FileOperations, TheOwnAttachmentCountsOnlyWhenKept) {
    ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
    // The module's own data attachment counts only when the third argument is true.
    EXPECT_TRUE(m_dm->AccDatInConnection(TDatabaseWhich::Data, "", true, m_dataFolder));
    // With the flag false, the module's own attachment is not counted. It is attached again
    // afterwards.
    EXPECT_FALSE(m_dm->AccDatInConnection(TDatabaseWhich::Data, "", false, m_dataFolder));
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached()) << "the own attachment is restored";
    EXPECT_FALSE(m_dm->AccDatInConnection(TDatabaseWhich::System, "", true, m_systemFolder));
    // A blank folder gives false without a message.
    EXPECT_FALSE(m_dm->AccDatInConnection(TDatabaseWhich::Data, "", true, "  "));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileOperations, DroppingADataDatabaseDeletesItsFile) {
    // A blank folder is refused without a message, so the one message counted below comes from the
    // second drop.
    EXPECT_FALSE(m_dm->AccDatDropDatabase("", " "));
    EXPECT_TRUE(m_dm->AccDatDropDatabase("", m_dataFolder));
    EXPECT_FALSE(fs::exists(dataDbFile()));
    // The file is gone, so the drop fails and shows the failure text with the status code in its
    // detail.
    EXPECT_FALSE(m_dm->AccDatDropDatabase("", m_dataFolder));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].starts_with("ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。\r\r"
                                  "[詳細情報]\rIBXエラーコード:335544344"));
}

} // namespace
} // namespace zeruba::db::test
