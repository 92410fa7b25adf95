// The database module against the Firebird server on 127.0.0.1:3050 (scripts/fbserver
// start): login failures, the network attachment form, the server's list of attached
// databases, services and the backup tool through the server, dropping through the
// network form, and a connection that breaks (the fatal stop, in a separate process).
// Outside CI a missing server skips these tests with a note; with CI set they fail.

#include "DbTestSupport.h"
#include "tests/support/LoopbackRelay.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/SchemaScript.h"
#include "fb/DbError.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::db::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kServerPort = 3050;

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

bool serverAnswers() {
    return zeruba::test::loopbackAnswers(kServerPort);
}

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (zeruba::test::fbServerMissing(serverAnswers())) {
            return;
        }
        resetProcessState();
        // The server's own user reads and writes these files.
        ::chmod(m_temp.path().c_str(), 0755);
        m_folder = m_temp.path() + "/server";
        fs::create_directories(m_folder);
        ::chmod(m_folder.c_str(), 0777);
        m_dataFolder = m_folder + "/data";
        makeServerDatabase(m_folder + "/vnaccdef.fdb", SchemaKind::System);
        makeServerDatabase(m_dataFolder + "/vnacc.fdb", SchemaKind::Data);
        config::TSystemDef& sys = config::SystemDef;
        config::SystemMode = 1;
        sys.HostName = "localhost";
        sys.DataDir = m_folder;
        sys.DataPath = m_dataFolder;
        sys.UserName = envOr("ZERUBA_FB_USER", "VORNE");
        sys.Password = envOr("ZERUBA_FB_PASSWORD", "lodrix");
        sys.LogDir = m_temp.path() + "/log";
        sys.TempDir = m_temp.path() + "/temp";
        sys.ComputerName = "PC-SERVER";
        platform::setInteraction(&m_ui);
        m_dm = std::make_unique<TDM>();
    }
    void TearDown() override {
        m_dm.reset();
        platform::setInteraction(nullptr);
        resetProcessState();
    }
    // Built locally from the template and opened to the server's user; only the server
    // opens it afterwards.
    void makeServerDatabase(const std::string& file, SchemaKind kind) const {
        fs::create_directories(fs::path(file).parent_path());
        ::chmod(fs::path(file).parent_path().c_str(), 0777);
        SchemaOptions options;
        options.withServerFiles = kind == SchemaKind::System;
        createSchemaDatabase(file, kDbUser, kDbPassword, kind, options);
        ::chmod(file.c_str(), 0666);
    }
    std::string logText() const { return zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.log"); }
    std::string serverValue(const std::string& file, const std::string& sql) const {
        fb::Database db;
        db.setName("localhost:" + file);
        db.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        db.attach();
        return queryText(db, sql);
    }

    // Inside the data root of the server file procedures that the tests use.
    zeruba::test::TempDir m_temp{zeruba::test::serverTestRoot()};
    std::string m_folder;
    std::string m_dataFolder;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<TDM> m_dm;
};

TEST_F(ServerFixture, AWrongPasswordIsExplainedAndNeverLogged) {
    const std::string wrong = "Wr0ng-S3cret";
    config::SystemDef.Password = wrong;
    EXPECT_FALSE(m_dm->fnAccDefConnected("", true));
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_TRUE(m_ui.messageTexts()[0].ends_with("\r（ユーザー名とパスワードが定義されていません。）"))
        << m_ui.messageTexts()[0];
    EXPECT_EQ(m_dm->IBDatabaseDEF.paramLines(), (std::vector<std::string>{"user_name=" + config::SystemDef.UserName,
                                                                          "password=*****", "lc_ctype=SJIS_0208"}));
    const std::string log = logText();
    EXPECT_NE(log.find("Error=TDM.fnAccDefConnected [335544472]"), std::string::npos) << log;
    EXPECT_NE(log.find(",DBName=localhost:,"), std::string::npos) << "no data database named yet";
    EXPECT_EQ(log.find(wrong), std::string::npos);
    EXPECT_EQ(zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.txt").find(wrong), std::string::npos);

    config::SystemDef.UserName = "NOBODY_AT_ALL";
    config::SystemDef.Password = "lodrix";
    EXPECT_FALSE(m_dm->fnAccDatConnected("", "", false));
    EXPECT_NE(logText().find("Error=TDM.fnAccDatConnected [335544472]"), std::string::npos);
}

TEST_F(ServerFixture, DataAttachesThroughTheServerInTheNetworkForm) {
    ASSERT_TRUE(m_dm->fnAccDefConnected("", true)) << m_ui.messageTexts().at(0);
    EXPECT_EQ(m_dm->IBDatabaseDEF.name(), "localhost:" + m_folder + "/vnaccdef.fdb");
    ASSERT_TRUE(m_dm->fnAccDatConnected("", "", false));
    EXPECT_EQ(m_dm->IBDatabaseDAT.name(), "localhost:" + m_dataFolder + "/vnacc.fdb");
    // The server compares the names in the form its own procedure gives: this
    // program's attachment counts only when kept.
    EXPECT_TRUE(m_dm->AccDatInConnection(TDatabaseWhich::Data, "", true, m_dataFolder));
    EXPECT_FALSE(m_dm->AccDatInConnection(TDatabaseWhich::Data, "", false, m_dataFolder));
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached()) << "attached again afterwards";
    EXPECT_TRUE(m_ui.messageTexts().empty()) << m_ui.messageTexts().at(0);
}

// The file operations run on the server as its user, only inside the installation's
// data folders (the system database's folder and the place folders beside it).
TEST_F(ServerFixture, ServerFileOperationsActOnlyInsideTheDataFolders) {
    // The server creates the place folder beside the data folder.
    ::chmod(m_temp.path().c_str(), 0777);
    const std::string outside = m_temp.path() + "/outside";
    fs::create_directories(outside);
    ::chmod(outside.c_str(), 0777);
    zeruba::test::writeFile(outside + "/secret.txt", "secret");
    ::chmod((outside + "/secret.txt").c_str(), 0666);
    fs::create_symlink(outside, m_folder + "/out");
    const int where = 1;

    EXPECT_TRUE(m_dm->DirExistsAt(m_dataFolder, where));
    EXPECT_TRUE(m_dm->FileExistsAt(m_dataFolder + "/vnacc.fdb", where));
    EXPECT_TRUE(m_dm->MakeDirAt(m_folder + "01/0001", where));
    EXPECT_TRUE(fs::is_directory(m_folder + "01/0001"));
    EXPECT_TRUE(m_dm->MakeDirAt(m_folder + "/new", where));
    zeruba::test::writeFile(m_folder + "/new/a.txt", "a");
    ::chmod((m_folder + "/new/a.txt").c_str(), 0666);
    EXPECT_TRUE(m_dm->CopyFileAt(m_folder + "/new/a.txt", m_folder + "/new/b.txt", where));
    EXPECT_TRUE(m_dm->MoveFileAt(m_folder + "/new/b.txt", m_folder + "01/c.txt", where));
    EXPECT_EQ(zeruba::test::readFile(m_folder + "01/c.txt"), "a");
    EXPECT_FALSE(fs::exists(m_folder + "/new/b.txt"));
    EXPECT_TRUE(m_dm->DeleteFileAt(m_folder + "01/c.txt", false, where));
    EXPECT_TRUE(m_dm->RemoveDirAt(m_folder + "/new", false, where));
    EXPECT_FALSE(fs::exists(m_folder + "/new"));
    EXPECT_TRUE(m_dm->ServerFileOperation("dexist", m_dataFolder, "")) << "the mode in any case";
    // Where 2 goes to the server as 1 does; any other value does nothing.
    EXPECT_TRUE(m_dm->FileExistsAt(m_dataFolder + "/vnacc.fdb", 2));
    EXPECT_FALSE(m_dm->FileExistsAt(outside + "/secret.txt", 2));
    EXPECT_FALSE(m_dm->DirExistsAt(m_dataFolder, 3));

    // Every refusal is the plain failure result, without a message.
    const std::vector<std::string> refused = {
        outside,
        outside + "/secret.txt",
        m_dataFolder + "/../../outside/secret.txt",
        m_folder + "/out/secret.txt",
        m_folder + "/out",
        m_folder + "/bad\name",
        "relative/path",
    };
    for (const std::string& path : refused) {
        EXPECT_FALSE(m_dm->FileExistsAt(path, where)) << path;
        EXPECT_FALSE(m_dm->DirExistsAt(path, where)) << path;
        EXPECT_FALSE(m_dm->MakeDirAt(path + "/made", where)) << path;
        EXPECT_FALSE(m_dm->DeleteFileAt(path, false, where)) << path;
        EXPECT_FALSE(m_dm->RemoveDirAt(path, false, where)) << path;
        EXPECT_FALSE(m_dm->CopyFileAt(m_dataFolder + "/vnacc.fdb", path + "/copy.fdb", where)) << path;
        EXPECT_FALSE(m_dm->CopyFileAt(path, m_folder + "/stolen", where)) << path;
        EXPECT_EQ(m_dm->ServerLongToShortFileName(path), "") << path;
    }
    EXPECT_FALSE(m_dm->RemoveDirAt(m_folder, false, where)) << "the data folder itself stays";
    EXPECT_FALSE(m_dm->RemoveDirAt(m_folder + "01", false, where)) << "a place folder stays";
    EXPECT_TRUE(fs::is_directory(m_folder + "01"));
    EXPECT_EQ(zeruba::test::readFile(outside + "/secret.txt"), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(m_folder + "/stolen"));
    EXPECT_TRUE(m_ui.messageTexts().empty()) << m_ui.messageTexts().at(0);

    // The comparable form resolves links inside the folders.
    fs::create_symlink(m_dataFolder, m_folder + "/alias");
    EXPECT_EQ(m_dm->ServerLongToShortFileName(m_folder + "/alias/vnacc.fdb"),
              fs::canonical(m_dataFolder).string() + "/vnacc.fdb");
    EXPECT_FALSE(m_dm->IBDatabaseDEF.isAttached()) << "each operation detaches what it attached";
}

// A database user may create a database anywhere the server can write and declare the
// procedures in it. Outside the data roots the server's administrator configured, they
// refuse every operation, also inside that database's own folder.
TEST_F(ServerFixture, ProceduresOfADatabaseOutsideTheDataRootsRefuseEverything) {
    zeruba::test::TempDir elsewhere;
    ::chmod(elsewhere.path().c_str(), 0777);
    const std::string folder = elsewhere.path() + "/server";
    makeServerDatabase(folder + "/vnaccdef.fdb", SchemaKind::System);
    fs::create_directories(folder + "/sub");
    ::chmod((folder + "/sub").c_str(), 0777);
    zeruba::test::writeFile(folder + "/victim.txt", "victim");
    ::chmod((folder + "/victim.txt").c_str(), 0666);
    config::SystemDef.DataDir = folder;
    const int where = 1;

    EXPECT_FALSE(m_dm->FileExistsAt(folder + "/victim.txt", where));
    EXPECT_FALSE(m_dm->DirExistsAt(folder + "/sub", where));
    EXPECT_FALSE(m_dm->MakeDirAt(folder + "/made", where));
    EXPECT_FALSE(m_dm->MakeDirAt(folder + "01", where)) << "a place folder beside it";
    EXPECT_FALSE(m_dm->CopyFileAt(folder + "/victim.txt", folder + "/copy.txt", where));
    EXPECT_FALSE(m_dm->MoveFileAt(folder + "/victim.txt", folder + "/moved.txt", where));
    EXPECT_FALSE(m_dm->DeleteFileAt(folder + "/victim.txt", false, where));
    EXPECT_FALSE(m_dm->RemoveDirAt(folder + "/sub", false, where));
    EXPECT_EQ(m_dm->ServerLongToShortFileName(folder + "/victim.txt"), "");
    EXPECT_FALSE(m_dm->ServerFileOperation("FDEL", folder + "/vnaccdef.fdb", ""));

    EXPECT_EQ(zeruba::test::readFile(folder + "/victim.txt"), "victim");
    EXPECT_TRUE(fs::is_directory(folder + "/sub"));
    EXPECT_FALSE(fs::exists(folder + "/made"));
    EXPECT_FALSE(fs::exists(folder + "01"));
    EXPECT_FALSE(fs::exists(folder + "/copy.txt"));
    EXPECT_FALSE(fs::exists(folder + "/moved.txt"));
    EXPECT_TRUE(m_ui.messageTexts().empty()) << m_ui.messageTexts().at(0);

    // The installation inside a data root is served as before.
    config::SystemDef.DataDir = m_folder;
    EXPECT_TRUE(m_dm->FileExistsAt(m_dataFolder + "/vnacc.fdb", where));
}

TEST_F(ServerFixture, ServicesAndTheToolWorkThroughTheServer) {
    const std::string database = m_dataFolder + "/vnacc.fdb";
    {
        fb::Database db;
        db.setName("localhost:" + database);
        db.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        db.attach();
        execSql(db, "INSERT INTO OPINF (OPCODE) VALUES (1)");
        execSql(db, "INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 12, 1, 0)");
    }
    // The service writes the backup on the server's side.
    const std::string serviceBackup = m_folder + "/service.fbk";
    ASSERT_TRUE(m_dm->BackupFDB(TProtocol::Tcp, "localhost", true, serviceBackup, database))
        << m_ui.messageTexts().at(0);
    const std::string restoredFolder = m_folder + "/restored";
    fs::create_directories(restoredFolder);
    ::chmod(restoredFolder.c_str(), 0777);
    ASSERT_TRUE(m_dm->RestoreFDB(TProtocol::Tcp, "localhost", true, serviceBackup, restoredFolder + "/vnacc.fdb"))
        << m_ui.messageTexts().at(0);
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(serverValue(restoredFolder + "/vnacc.fdb", "SELECT COUNT(*) FROM OPINF"), "0");

    // The tool logs in with the password from its environment; it writes the backup here.
    const std::string toolBackup = m_temp.path() + "/tool backup.fbk";
    ASSERT_TRUE(m_dm->BackupFDBByTool("localhost", true, toolBackup, database));
    const std::string toolFolder = m_folder + "/tool \"restored\"";
    fs::create_directories(toolFolder);
    ::chmod(toolFolder.c_str(), 0777);
    ASSERT_TRUE(m_dm->RestoreFDBByTool("localhost", true, toolBackup, toolFolder + "/vnacc.fdb"))
        << m_ui.messageTexts().at(0);
    EXPECT_EQ(m_dm->IBDatabaseDAT.name(), "localhost:" + toolFolder + "/vnacc.fdb") << "left attached";
    std::string version;
    m_dm->fnGetDataBaseVer(version);
    EXPECT_EQ(version, "12.1.0");
    EXPECT_EQ(queryText(m_dm->IBDatabaseDAT, "SELECT COUNT(*) FROM OPINF"), "0");
    m_dm->AccDatDisconnect("", false, false);

    config::SystemDef.Password = "not-the-password";
    EXPECT_THROW(m_dm->BackupFDBByTool("localhost", true, m_temp.path() + "/denied.fbk", database), std::runtime_error);
    EXPECT_TRUE(m_ui.messageTexts().empty());
}

// A backup that is not written to its target directly is moved there by the server's
// file procedures: inside the data folders only.
TEST_F(ServerFixture, ABackupIsMovedIntoPlaceByTheServer) {
    const std::string database = m_dataFolder + "/vnacc.fdb";
    const std::string target = m_folder + "/saved/vnacc.fbk";
    ASSERT_TRUE(m_dm->BackupFDB(TProtocol::Tcp, "localhost", false, target, database)) << m_ui.messageTexts().at(0);
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_GT(fs::file_size(target), 0u);
    EXPECT_FALSE(fs::exists(m_dataFolder + "/vnacc.fb_"));

    const std::string outside = m_temp.path() + "/outside.fbk";
    EXPECT_FALSE(m_dm->BackupFDB(TProtocol::Tcp, "localhost", false, outside, database));
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_NE(m_ui.messageTexts()[0].find("データベースバックアップファイルのMoveに失敗しました。"), std::string::npos)
        << m_ui.messageTexts()[0];
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ServerFixture, DroppingThroughTheLoopbackAddressUsesTheNetworkForm) {
    EXPECT_TRUE(m_dm->AccDatDropDatabase("127.0.0.1", m_dataFolder));
    EXPECT_FALSE(fs::exists(m_dataFolder + "/vnacc.fdb"));
    EXPECT_TRUE(m_ui.messageTexts().empty());
}

// A broken connection ends the program: run in a separate process whose connection goes
// through a relay that the test cuts while the data is attached.
TEST_F(ServerFixture, ABrokenConnectionEndsTheProgramWithTheNetworkText) {
    zeruba::test::LoopbackRelay relay(kServerPort);
    const std::string messages = m_temp.path() + "/messages.txt";
    const std::string go = m_temp.path() + "/go";
    zeruba::test::BackgroundProcess probe(
        zeruba::test::binDir() + "/test_db_probe",
        {"127.0.0.1/" + std::to_string(relay.port()), m_dataFolder, m_temp.path() + "/log", messages, go});
    ASSERT_TRUE(probe.waitForLine("ATTACHED", 30).has_value());
    relay.cut();
    zeruba::test::writeFile(go, "");
    const zeruba::test::ProcessResult result = probe.wait(30);
    EXPECT_EQ(result.exitCode, kFatalDbStopExitCode) << result.out << result.err;
    EXPECT_EQ(result.out.find("VERSION"), std::string::npos) << "the process ended inside the report";
    const std::vector<std::string> shown = zeruba::test::readLines(messages);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                            "切断されました。\\r\\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。"),
              std::string::npos)
        << shown[0];
    EXPECT_EQ(shown[0].find("※注意"), std::string::npos) << "client/server mode: no stand-alone note";
    const std::vector<std::string> log = zeruba::test::readLines(m_temp.path() + "/log/ErrFbAccess.log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(",PROBE,0,Serial=,AppVer=,DBName=127.0.0.1/" + std::to_string(relay.port()) + ":127.0.0.1/" +
                          std::to_string(relay.port()) + ":" + m_dataFolder + "/vnacc.fdb,DataVer="),
              std::string::npos)
        << log[0];
    // A connection that breaks while in use is reported as a read error.
    EXPECT_TRUE(log[1].starts_with("Error=TDM.fnGetDataBaseVer [335544726] ")) << log[1];
}

TEST_F(ServerFixture, NoServerListeningEndsTheProgramAsWell) {
    const std::string messages = m_temp.path() + "/messages.txt";
    const zeruba::test::ProcessResult result = zeruba::test::runProcess(
        zeruba::test::binDir() + "/test_db_probe", {"127.0.0.1/" + std::to_string(zeruba::test::unusedLoopbackPort()),
                                                    m_dataFolder, m_temp.path() + "/log", messages});
    EXPECT_EQ(result.exitCode, kFatalDbStopExitCode) << result.out << result.err;
    EXPECT_EQ(zeruba::test::readLines(messages).size(), 1u);
    const std::vector<std::string> log = zeruba::test::readLines(m_temp.path() + "/log/ErrFbAccess.txt");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].starts_with("Error=TDM.fnAccDatConnected [335544721] ")) << log[1];
}

} // namespace
} // namespace zeruba::db::test
