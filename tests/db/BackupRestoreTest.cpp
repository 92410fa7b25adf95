// Backup and restore: through the services (embedded engine) and through the command-line
// tool, with the real gbak and with a stand-in that records how it was started.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/BackupTool.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>

namespace zeruba::db::test {
namespace {

namespace fs = std::filesystem;

// Fixture whose data database gains one company row and one operator row. A restore can then be
// shown to keep the company, empty the operator list and leave the source's single operator alone.
class BackupRestore : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        dat("INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, :NAME)", {{"NAME", "株式会社①"}});
        dat("INSERT INTO OPINF (OPCODE, OPNAME) VALUES (1, :NAME)", {{"NAME", "山田"}});
        // Each callback the module makes to keep the screen responsive adds one here.
        m_dm->ProcessMessages = [this] { ++m_processed; };
    }
    // Attaches the file apart from the module's own attachments and returns the query's single
    // value as text.
    std::string valueIn(const std::string& file, const std::string& sql) const { return queryText(*attach(file), sql); }
    int m_processed = 0;
};

TEST_F(BackupRestore, ServiceBackupGoesThroughTheTemporaryNameToTheTarget) {
    const std::string target = m_temp.path() + "/backup/company.fbk";
    fs::create_directories(m_temp.path() + "/backup");
    // The target already holds a 15-byte file that is no backup, so the size check below shows it
    // was replaced.
    zeruba::test::writeFile(target, "an older backup");
    ASSERT_TRUE(m_dm->BackupFDB(TProtocol::Local, "", false, target, dataDbFile()));
    EXPECT_GT(fs::file_size(target), 1000u);
    // The backup is written under the temporary name beside the data database and then moved, so
    // no temporary file may remain.
    EXPECT_FALSE(fs::exists(m_dataFolder + "/vnacc.fb_")) << "moved into place";
    EXPECT_GT(m_processed, 0) << "the screen was kept alive between output lines";
    EXPECT_TRUE(messages().empty());

    // Restored into a new folder: the data's operator list is emptied, then released.
    const std::string restored = m_temp.path() + "/restored/vnacc.fdb";
    fs::create_directories(m_temp.path() + "/restored");
    ASSERT_TRUE(m_dm->RestoreFDB(TProtocol::Local, "", true, target, restored));
    // After a service restore the data database is left detached. RestoreFDBByTool, by contrast,
    // leaves the restored file attached.
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(valueIn(restored, "SELECT SHOUGOU FROM ACCDEF1"), "株式会社①");
    EXPECT_EQ(valueIn(restored, "SELECT COUNT(*) FROM OPINF"), "0");
    EXPECT_EQ(valueIn(dataDbFile(), "SELECT COUNT(*) FROM OPINF"), "1") << "the source is untouched";
    EXPECT_TRUE(messages().empty());
}

TEST_F(BackupRestore, ATargetEqualToTheTemporaryNameIsLeftWhereItIs) {
    // The target differs from the temporary name only in letter case. The two count as one name,
    // so the file stays under the lowercase temporary spelling and no move happens.
    ASSERT_TRUE(m_dm->BackupFDB(TProtocol::Local, "", false, m_dataFolder + "/VNACC.FB_", dataDbFile()));
    EXPECT_TRUE(fs::exists(m_dataFolder + "/vnacc.fb_"));
    EXPECT_FALSE(fs::exists(m_dataFolder + "/VNACC.FB_"));
}

TEST_F(BackupRestore, ServiceFailuresAreReported) {
    EXPECT_FALSE(m_dm->BackupFDB(TProtocol::Local, "", true, m_temp.path() + "/b.fbk", m_temp.path() + "/none.fdb"));
    EXPECT_FALSE(
        m_dm->RestoreFDB(TProtocol::Local, "", true, m_temp.path() + "/none.fbk", m_temp.path() + "/vnacc.fdb"));
    // There is one message per failure, in call order. Each has a failure heading followed by a
    // details section with an error code.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(
        messages()[0].starts_with("データベースのバックアップに失敗しました。\r\r[詳細情報]\rIBXエラーコード:"));
    EXPECT_TRUE(messages()[1].starts_with("データベースのリストアに失敗しました。\r\r[詳細情報]\rIBXエラーコード:"));
    EXPECT_FALSE(fs::exists(m_temp.path() + "/vnacc.fdb"));
}

// A data folder whose name holds blanks, quotes and "..": the tool receives it unchanged
// as one argument.
TEST_F(BackupRestore, TheRealToolBacksUpAndRestoresThroughAnOddFolderName) {
    // The folder name holds an apostrophe, double quotes, blanks and a "-b" that looks like an
    // option of the tool. Any splitting or requoting of the path would show up.
    const std::string odd = m_temp.path() + "/it's a \"dir\" -b";
    fs::create_directories(odd + "/sub");
    // The path reaches the data through sub/.., which is passed as it stands.
    const std::string folder = odd + "/sub/../data x";
    createDataDb(odd + "/data x");
    execSql(*attach(odd + "/data x/vnacc.fdb"), "INSERT INTO OPINF (OPCODE) VALUES (9)");
    const std::string target = odd + "/keep -y.fbk";
    ASSERT_TRUE(m_dm->BackupFDBByTool("", false, target, folder + "/vnacc.fdb"));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(odd + "/data x/vnacc.fb_"));
    // Passes if no gbak log was written under temp, or if the one written holds no ERROR.
    EXPECT_FALSE(fs::exists(m_temp.path() + "/temp/gbak.log") &&
                 zeruba::test::readFile(m_temp.path() + "/temp/gbak.log").find("ERROR") != std::string::npos);

    const std::string restoredFolder = odd + "/restored \"2\"";
    fs::create_directories(restoredFolder);
    ASSERT_TRUE(m_dm->RestoreFDBByTool("", true, target, restoredFolder + "/vnacc.fdb"))
        << (messages().empty() ? "" : messages()[0]);
    // Unlike the service restore, a restore by tool with this flag leaves the restored database
    // attached, under the exact path given.
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached()) << "left attached after the tool";
    EXPECT_EQ(m_dm->IBDatabaseDAT.name(), restoredFolder + "/vnacc.fdb");
    EXPECT_EQ(queryText(m_dm->IBDatabaseDAT, "SELECT COUNT(*) FROM OPINF"), "0");
    // Detaches, so the next restore meets only the existing file.
    m_dm->AccDatDisconnect("", false, false);

    // The tool does not overwrite an existing database: its log tells, and the restore
    // reports it with the log's text.
    EXPECT_FALSE(m_dm->RestoreFDBByTool("", true, target, restoredFolder + "/vnacc.fdb"));
    // The second restore fails because gbak does not overwrite an existing database. The message
    // carries the log's text.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with(
        "データベースのリストアに失敗しました。\r\r[詳細情報]\rリストア中にエラーが発生しました。\r"))
        << messages()[0];
    EXPECT_NE(messages()[0].find("ERROR"), std::string::npos);
}

// Japanese folder names, and names with characters code page 932 cannot hold, open like
// any other (the client library reads file names in the locale's character set, UTF-8).
TEST_F(BackupRestore, DataInAJapaneseOrNonCp932FolderOpensBacksUpAndRestores) {
    // Two names are tried: one in Japanese, and one with an accented letter and an emoji that code
    // page 932 cannot encode.
    for (const std::string name : {"会社データ", "Müller é😀"}) {
        const std::string folder = m_temp.path() + "/" + name;
        createDataDb(folder);
        // The streamed text is built only when the assertion fails, so at(0) is read only when a
        // failed attach left a message.
        ASSERT_TRUE(m_dm->fnAccDatConnected("", folder, false)) << name << ": " << messages().at(0);
        m_dm->AccDatDisconnect("", false, false);
        ASSERT_TRUE(m_dm->BackupFDB(TProtocol::Local, "", true, folder + "/copy.fbk", folder + "/vnacc.fdb"));
        fs::create_directories(folder + "/r");
        ASSERT_TRUE(m_dm->RestoreFDB(TProtocol::Local, "", true, folder + "/copy.fbk", folder + "/r/vnacc.fdb"));
        ASSERT_TRUE(m_dm->BackupFDBByTool("", true, folder + "/tool.fbk", folder + "/vnacc.fdb"));
        fs::create_directories(folder + "/t");
        ASSERT_TRUE(m_dm->RestoreFDBByTool("", true, folder + "/tool.fbk", folder + "/t/vnacc.fdb"));
        // The tool restore leaves its file attached, so it is detached before the next name.
        EXPECT_EQ(m_dm->IBDatabaseDAT.name(), folder + "/t/vnacc.fdb");
        m_dm->AccDatDisconnect("", false, false);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(BackupRestore, AMissingBackupFileIsNoRestoreAndNoMessage) {
    // With no backup file the tool is never started. The call returns false without a message,
    // unlike a tool that cannot start.
    EXPECT_FALSE(m_dm->RestoreFDBByTool("", true, m_temp.path() + "/none.fbk", m_temp.path() + "/r/vnacc.fdb"));
    EXPECT_TRUE(messages().empty());
}

// A stand-in for the tool beside the program records its arguments and the password it
// found in its environment, and writes a log.
class ToolStandIn : public BackupRestore {
protected:
    void SetUp() override {
        BackupRestore::SetUp();
        // The module looks for the tool in ExeDir, here an empty program folder that writeTool
        // fills.
        m_toolDir = m_temp.path() + "/program";
        fs::create_directories(m_toolDir);
        config::SystemDef.ExeDir = m_toolDir;
        m_record = m_temp.path() + "/record";
        m_env = std::make_unique<zeruba::test::ScopedEnv>("ZERUBA_TOOL_RECORD", m_record);
    }
    // Writes an executable gbak script that records each argument on its own line, plus the
    // ISC_PASSWORD value. It then skips to the argument after -y, writes logLine there and exits
    // with exitCode. logLine goes inside single quotes, so it must hold none.
    void writeTool(const std::string& logLine, int exitCode) const {
        const std::string tool = m_toolDir + "/gbak";
        zeruba::test::writeFile(tool, "#!/bin/sh\n"
                                      "printf '%s\\n' \"$@\" > \"$ZERUBA_TOOL_RECORD.args\"\n"
                                      "printf '%s' \"$ISC_PASSWORD\" > \"$ZERUBA_TOOL_RECORD.password\"\n"
                                      "while [ \"$1\" != \"-y\" ]; do shift; done\n"
                                      "printf '%s\\n' '" +
                                          logLine +
                                          "' > \"$2\"\n"
                                          "exit " +
                                          std::to_string(exitCode) + "\n");
        ::chmod(tool.c_str(), 0755);
    }
    std::vector<std::string> args() const { return zeruba::test::readLines(m_record + ".args"); }

    std::string m_toolDir;
    std::string m_record;
    std::unique_ptr<zeruba::test::ScopedEnv> m_env;
};

TEST_F(ToolStandIn, TheToolGetsItsArgumentsAndThePasswordOnlyInItsEnvironment) {
    writeTool("gbak: done", 0);
    const std::string target = m_temp.path() + "/out dir/a \"b\".fbk";
    // The host is joined to the database path with a colon. The target, with its blank and quotes,
    // arrives as a single argument.
    ASSERT_TRUE(m_dm->BackupFDBByTool("dbhost", true, target, "/srv/data/vnacc.fdb"));
    const std::string log = m_temp.path() + "/temp/gbak.log";
    EXPECT_EQ(args(), (std::vector<std::string>{"-b", "-g", "-user", "VORNE", "-y", log, "dbhost:/srv/data/vnacc.fdb",
                                                target}));
    // The password reaches the tool only through its environment, never through the argument list
    // checked above.
    EXPECT_EQ(zeruba::test::readFile(m_record + ".password"), "lodrix");

    fs::create_directories(m_temp.path() + "/out dir");
    // The restore refuses a missing backup file before starting the tool, so a file must exist for
    // arguments to be recorded.
    zeruba::test::writeFile(target, "backup");
    ASSERT_TRUE(m_dm->RestoreFDBByTool("", false, target, m_temp.path() + "/system/vnaccdef.fdb"));
    EXPECT_EQ(args(), (std::vector<std::string>{"-r", "-bu", "4096", "-p", "16384", "-user", "VORNE", "-y", log, target,
                                                m_temp.path() + "/system/vnaccdef.fdb"}));
    // With the false flag the restored file, here a system database, is not attached as the data
    // database.
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached()) << "a system database is not attached as data";
    EXPECT_TRUE(messages().empty());
}

TEST_F(ToolStandIn, AnErrorInTheToolsLogIsRaisedWithTheLog) {
    // The log has an ERROR line while the exit code is 0, so the log alone makes the backup fail.
    writeTool("gbak: ERROR: cannot open backup file", 0);
    try {
        m_dm->BackupFDBByTool("", true, m_temp.path() + "/x.fbk", dataDbFile());
        FAIL() << "the backup by tool raises";
    } catch (const std::runtime_error& e) {
        // The text is a heading, a carriage return, then the whole log with its trailing newline.
        EXPECT_EQ(std::string(e.what()),
                  "バックアップ中にエラーが発生しました。\rgbak: ERROR: cannot open backup file\n");
    }
    writeTool("gbak: something went wrong", 3);
    EXPECT_THROW(m_dm->BackupFDBByTool("", true, m_temp.path() + "/x.fbk", dataDbFile()), std::runtime_error)
        << "a failure code counts as well";
}

TEST_F(ToolStandIn, AToolThatCannotStartIsRaisedOrReported) {
    zeruba::test::ScopedEnv noPath("PATH", m_temp.path() + "/empty");
    try {
        m_dm->BackupFDBByTool("", true, m_temp.path() + "/x.fbk", dataDbFile());
        FAIL() << "the backup by tool raises";
    } catch (const std::runtime_error& e) {
        // A backup by tool raises here, while the restore below reports the same failure as a
        // message and returns false.
        EXPECT_EQ(std::string(e.what()), "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。");
    }
    zeruba::test::writeFile(m_temp.path() + "/x.fbk", "backup");
    EXPECT_FALSE(m_dm->RestoreFDBByTool("", true, m_temp.path() + "/x.fbk", m_temp.path() + "/r/vnacc.fdb"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "データベースのリストアに失敗しました。\r\r[詳細情報]\r"
                             "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。");
}

// The program blocks the termination signals (and a caller may have left some ignored);
// the tool must still be stoppable by them. The stand-in sends itself the signal.
TEST(BackupToolSignals, TheToolCanBeStoppedWhateverTheProgramDoesWithItsSignals) {
    struct Case {
        int signal;
        bool ignoredInstead; // ignored by the program rather than blocked
    };
    // Three signals are blocked and two are ignored. Both a blocked mask and an ignored
    // disposition are inherited across exec, so the tool must be started with them reset.
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGINT, true}, {SIGPIPE, true}};
    zeruba::test::TempDir dir;
    const std::string tool = dir.file("gbak");
    // The script sends the signal given as its first argument to its own process. It reaches exit
    // 0 only if that signal had no effect.
    zeruba::test::writeFile(tool, "#!/bin/sh\nkill -$1 $$\nexit 0\n");
    ::chmod(tool.c_str(), 0755);
    for (const Case& c : cases) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, c.signal);
        sigset_t oldMask;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction oldAction {};
        // Only one of the two is changed per case, and the old mask or action is kept so it can be
        // put back.
        if (c.ignoredInstead) {
            sigaction(c.signal, &ignore, &oldAction);
        } else {
            pthread_sigmask(SIG_BLOCK, &set, &oldMask);
        }
        const int code = runBackupTool(tool, {std::to_string(c.signal)}, "", {});
        // Put back before the check, so a failure does not leave the signal blocked or ignored for
        // later cases.
        if (c.ignoredInstead) {
            sigaction(c.signal, &oldAction, nullptr);
        } else {
            pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        }
        // A child ended by a signal is reported as 128 plus its number, e.g. 143 for SIGTERM,
        // which is 15 on Linux.
        EXPECT_EQ(code, 128 + c.signal) << "signal " << c.signal << (c.ignoredInstead ? " ignored" : " blocked");
    }
}

TEST_F(ToolStandIn, TheLoopbackHostUsesTheServicesInstead) {
    writeTool("gbak: done", 0);
    const std::string target = m_temp.path() + "/loop.fbk";
    ASSERT_TRUE(m_dm->BackupFDBByTool("127.0.0.1", true, target, dataDbFile()));
    EXPECT_FALSE(fs::exists(m_record + ".args")) << "the tool was not started";
    EXPECT_GT(fs::file_size(target), 1000u);
}

} // namespace
} // namespace zeruba::db::test
