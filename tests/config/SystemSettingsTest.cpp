/*
 * Tests LoadSystemSettings, the start-up step that builds the SystemDef folders and creates or
 * repairs the server settings file. It also tests the one-section reader ReadServerSection, the
 * writer WriteServerSettings and the CONNECT value. The fixture points the common data, documents
 * and TEMP variables into one TempDir, so each test starts like a fresh installation. Start-up
 * failures arrive as StartupError with the message shown to the user. Impostor files are tried in
 * a child process under a time limit, so an open that blocks ends the child instead of the run.
 */
#include "config/LoadSystemSettings.h"
#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "tests/config/TestProfile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace zeruba::config;
using zeruba::platform::ProfileFile;
using namespace zeruba::test;

namespace {

// A fresh installation: a common application data folder, documents and TEMP,
// the application profile of the product.
class SystemSettings : public ::testing::Test {
protected:
    // Only docs and tmp are made here. The common folder is left missing, so start-up has to
    // create the data root itself.
    void SetUp() override {
        zeruba::test::applyTestProfile();
        ::mkdir(m_dir.file("docs").c_str(), 0755);
        ::mkdir(m_dir.file("tmp").c_str(), 0755);
    }

    // The data root is the common folder joined with the test profile's home folder.
    std::string dataRoot() const { return m_dir.file("common/Vorne/Zaimu"); }
    std::string settingsFile() const { return dataRoot() + "/vnzaimu.ini"; }
    // writeFile needs the folder to exist. The ASSERT inside this void helper returns only from
    // the helper, not from the test.
    void writeSettings(const std::string& content) {
        std::error_code error;
        std::filesystem::create_directories(dataRoot(), error);
        ASSERT_FALSE(error) << dataRoot() << ": " << error.message();
        writeFile(settingsFile(), content);
    }

    TempDir m_dir;
    // Each ScopedEnv uses m_dir, so these members must stay declared after it.
    ScopedEnv m_common{"ZERUBA_COMMON_APPDATA", m_dir.file("common")};
    ScopedEnv m_docs{"XDG_DOCUMENTS_DIR", m_dir.file("docs")};
    ScopedEnv m_temp{"TEMP", m_dir.file("tmp")};
};

} // namespace

TEST_F(SystemSettings, AFreshComputerGetsTheDefaultSettingsFile) {
    ASSERT_NO_THROW(LoadSystemSettings());

    EXPECT_EQ(SystemDef.DataRoot, dataRoot()) << "HomeDir written with \\ joins with /";
    EXPECT_EQ(SystemDef.IniDir, dataRoot() + "/ini");
    EXPECT_EQ(SystemDef.LogDir, dataRoot() + "/log");
    EXPECT_EQ(SystemDef.TempDir, dataRoot() + "/temp");
    EXPECT_EQ(SystemDef.WinTempDir, m_dir.file("tmp"));
    EXPECT_EQ(SystemDef.EbookTempDir, m_dir.file("tmp") + "/VOrevu");
    EXPECT_EQ(SystemDef.MyDocDir, m_dir.file("docs") + "/Vorne/Zaimu");
    EXPECT_EQ(SystemDef.SettingsFile, settingsFile());
    // All four folders must exist after start-up, not merely be named.
    for (const auto& dir : {SystemDef.IniDir, SystemDef.LogDir, SystemDef.TempDir, SystemDef.MyDocDir}) {
        struct stat st {};
        EXPECT_EQ(::stat(dir.c_str(), &st), 0) << dir << " is created";
    }

    ProfileFile f(settingsFile());
    EXPECT_EQ(f.readString("APPLICATION", "WIDTH"), "1024");
    EXPECT_EQ(f.readString("APPLICATION", "HEIGHT"), "738");
    EXPECT_EQ(f.readString("APPLICATION", "CONNECT"), "0");
    EXPECT_EQ(f.readString("LOCAL", "HOSTNAME"), "");
    EXPECT_EQ(f.readString("LOCAL", "SYSDIR"), dataRoot() + "/data");
    EXPECT_EQ(f.readString("LOCAL", "USER"), "VORNE");
    EXPECT_EQ(f.readString("LOCAL", "PASSWORD"), "lodrix");
    EXPECT_EQ(f.readString("LOCAL", "GOGLOBAL"), "NO");
    EXPECT_EQ(f.readString("SERVER", "SYSDIR"), "");
    EXPECT_EQ(f.readString("SERVER", "USER"), "VORNE");

    struct stat st {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &st), 0);
    // Permission bits 0600: only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the database password";

    EXPECT_EQ(SystemDef.DataDir, dataRoot() + "/data");
    EXPECT_EQ(SystemDef.UserName, "VORNE");
    EXPECT_EQ(SystemDef.Password, "lodrix");
    EXPECT_EQ(SystemDef.HostName, "") << "start-up is stand-alone";
    EXPECT_EQ(SystemDef.GroupId, 10000);
    EXPECT_FALSE(SystemDef.ComputerName.empty());
}

// Without a documents folder the user's folder goes below the home folder, and without
// a home folder below the application data folder: nothing is created beside the
// programs.
TEST_F(SystemSettings, NoDocumentsFolderCreatesNothingBesideThePrograms) {
    // A home folder name of this test alone, so that what lies beside the test program
    // from other runs does not count.
    const std::string home = "NoDocs" + std::to_string(::getpid());
    AppInfo.ZaimuHomeDir = home + "\\Zaimu";
    // With both document variables unset, only HOME decides where the user's folder goes.
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);
    const std::string besidePrograms = zeruba::platform::programDir() + "/" + home;
    struct Case {
        std::string homeFolder;
        std::string myDocDir;
    };
    // An existing HOME puts the folder below it. A HOME naming a missing folder puts it below the
    // common data folder.
    const std::vector<Case> cases{
        {m_dir.file("home"), m_dir.file("home") + "/" + home + "/Zaimu"},
        {m_dir.file("no-such-home"), m_dir.file("common") + "/" + home + "/Zaimu"},
    };
    ::mkdir(m_dir.file("home").c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.homeFolder);
        ScopedEnv homeVar("HOME", c.homeFolder);
        ASSERT_NO_THROW(LoadSystemSettings());
        EXPECT_EQ(SystemDef.MyDocDir, c.myDocDir);
        EXPECT_TRUE(std::filesystem::is_directory(c.myDocDir));
        EXPECT_FALSE(std::filesystem::exists(besidePrograms)) << besidePrograms;
        // Removed after each case, so one failing case does not make the next one fail too.
        std::error_code ignored;
        std::filesystem::remove_all(besidePrograms, ignored);
    }
}

// The DATABASE and MAINFORM sections are dropped, sections of others are kept, and a LOCAL section
// is added.
TEST_F(SystemSettings, TheCreatedFileDropsTheProductsWindowSections) {
    writeSettings("[DATABASE]\r\nX=1\r\n[MAINFORM]\r\nY=2\r\n[OTHER]\r\nZ=3\r\n");
    ASSERT_NO_THROW(LoadSystemSettings());
    ProfileFile f(settingsFile());
    EXPECT_FALSE(f.hasSection("DATABASE"));
    EXPECT_FALSE(f.hasSection("MAINFORM"));
    EXPECT_EQ(f.readString("OTHER", "Z"), "3") << "sections of others are kept";
    EXPECT_TRUE(f.hasSection("LOCAL"));
}

TEST_F(SystemSettings, StartUpReadingOfTheLocalSection) {
    // The start-up reader uppercases USER and lowercases PASSWORD. It compares GROUP in upper
    // case, so "Yes" counts. It rewrites SYSDIR to forward slashes with no trailing one, and it
    // clears HOSTNAME and GoGlobal for stand-alone start-up.
    writeSettings("[LOCAL]\r\nHOSTNAME=host1\r\nGOGLOBAL=yes\r\nGROUP=Yes\r\nSYSDIR=C:\\Vorne\\Data\\\r\n"
                  "USER=vorne\r\nPASSWORD=LODRIX\r\n");
    ASSERT_NO_THROW(LoadSystemSettings());
    EXPECT_TRUE(SystemDef.GoGlobal == false) << "cleared at the end of start-up (stand-alone)";
    EXPECT_TRUE(SystemDef.GroupMode) << "GROUP compares in upper case";
    EXPECT_EQ(SystemDef.DataDir, "C:/Vorne/Data") << "backslashes become / and no trailing separator";
    EXPECT_EQ(SystemDef.UserName, "VORNE");
    EXPECT_EQ(SystemDef.Password, "lodrix");
    EXPECT_EQ(SystemDef.HostName, "");
}

// A LOCAL section with at least one key is not rebuilt, so its missing keys read as empty rather
// than as the defaults.
TEST_F(SystemSettings, MissingUserAndPasswordReadAsEmptyAtStartUp) {
    writeSettings("[LOCAL]\r\nHOSTNAME=host1\r\n");
    ASSERT_NO_THROW(LoadSystemSettings());
    EXPECT_EQ(SystemDef.UserName, "");
    EXPECT_EQ(SystemDef.Password, "");
    EXPECT_EQ(SystemDef.DataDir, "");
}

TEST_F(SystemSettings, ABlankOrMissingLocalSectionIsCreatedAgain) {
    // An empty file, a LOCAL section with no keys, and stray bytes all get a new LOCAL section
    // holding the defaults.
    for (const std::string& content : {std::string(""), std::string("[LOCAL]\r\n\r\n[SERVER]\r\nUSER=X\r\n"),
                                       std::string("\x81\x82\xff garbage\n")}) {
        writeSettings(content);
        ASSERT_NO_THROW(LoadSystemSettings());
        EXPECT_EQ(SystemDef.UserName, "VORNE");
        EXPECT_EQ(ProfileFile(settingsFile()).readString("LOCAL", "SYSDIR"), dataRoot() + "/data");
    }
}

// Whatever stands in the place of the settings file and is not a profile file stops
// start-up with the reason, at once (a named pipe is never waited on), and stays as it
// was: it is neither read as a file without a LOCAL section nor replaced by a new one.
TEST_F(SystemSettings, ASettingsFileThatCannotBeUsedStopsStartUp) {
    std::error_code error;
    std::filesystem::create_directories(dataRoot(), error);
    ASSERT_FALSE(error) << dataRoot() << ": " << error.message();
    for (const ProfileImpostor kind : allProfileImpostors()) {
        SCOPED_TRACE(impostorName(kind));
        putProfileImpostor(settingsFile(), kind);
        // Inode, size and the nanoseconds of the modification time are compared after the child
        // runs. The impostor must be neither replaced nor written.
        struct stat before {};
        ASSERT_EQ(::stat(settingsFile().c_str(), &before), 0);
        const int code = runInChildWithin(10, [&] {
            try {
                LoadSystemSettings();
                return 1;
            } catch (const StartupError& e) {
                const std::string expected = "アプリケーションの初期設定がおこなわれていないため\r"
                                             "連動ﾃﾞｰﾀの作成を終了します。\r" +
                                             std::string(impostorMessage(kind)) + "\r" + settingsFile();
                return e.what() == expected ? 0 : 3;
            }
        });
        EXPECT_EQ(code, 0) << "1: started, 3: wrong message, 142: blocked";
        struct stat after {};
        ASSERT_EQ(::stat(settingsFile().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_size, before.st_size) << "changed";
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "changed";
    }
}

// Values longer than their keys can hold stop start-up with a message naming the key;
// the section reader of the login screen takes the default instead.
TEST_F(SystemSettings, OverlongServerSettingsAreNotUsed) {
    const std::vector<std::pair<std::string, std::size_t>> keys{
        {"HOSTNAME", kMaxHostNameBytes},
        {"SYSDIR", kMaxSystemFolderBytes},
        {"USER", kMaxDbUserBytes},
        {"PASSWORD", kMaxDbPasswordBytes},
    };
    for (const auto& [key, limit] : keys) {
        SCOPED_TRACE(key);
        const std::string base = "[LOCAL]\r\nHOSTNAME=h\r\nSYSDIR=/srv/data\r\nUSER=u\r\nPASSWORD=p\r\n";
        // The first line of a key counts.
        writeSettings("[LOCAL]\r\n" + key + "=" + std::string(limit, 'a') + "\r\n" + base.substr(9));
        EXPECT_NO_THROW(LoadSystemSettings()) << "a value at the limit is used";

        // The overlong value sits in both sections. Start-up must refuse LOCAL, and the section
        // reader is checked on SERVER.
        writeSettings("[LOCAL]\r\n" + key + "=" + std::string(limit + 1, 'a') + "\r\n" + base.substr(9) +
                      "[SERVER]\r\n" + key + "=" + std::string(limit + 1, 'b') + "\r\n");
        const std::string before = zeruba::test::readFile(settingsFile());
        try {
            LoadSystemSettings();
            ADD_FAILURE() << "an overlong " << key << " was used";
        } catch (const StartupError& e) {
            EXPECT_EQ(std::string(e.what()), "アプリケーションの初期設定がおこなわれていないため\r"
                                             "連動ﾃﾞｰﾀの作成を終了します。\r"
                                             "サーバー設定ファイルの [LOCAL] " +
                                                 key + " の値が長すぎます（上限 " + std::to_string(limit) +
                                                 " バイト）。\r" + settingsFile());
        }
        // A refused start-up leaves the file byte for byte as it was.
        EXPECT_EQ(zeruba::test::readFile(settingsFile()), before);

        // Setting every field to "x" first shows which of them the section reader really
        // overwrote.
        SystemDef.HostName = SystemDef.DataDir = SystemDef.UserName = SystemDef.Password = "x";
        // The section reader returns 1 here and treats an overlong value as missing. USER and
        // PASSWORD then take the installation's defaults, and the other keys read as empty.
        EXPECT_EQ(ReadServerSection(1), 1);
        const std::string expected = key == "USER" ? "VORNE" : key == "PASSWORD" ? "lodrix" : "";
        const std::string& read = key == "HOSTNAME" ? SystemDef.HostName
                                  : key == "SYSDIR" ? SystemDef.DataDir
                                  : key == "USER"   ? SystemDef.UserName
                                                    : SystemDef.Password;
        EXPECT_EQ(read, expected) << "an overlong value reads as a missing one";
    }
}

// A profile record that was not checked by the reader is checked before any folder is
// made from it.
TEST_F(SystemSettings, FolderValuesThatLeaveTheirFolderStopStartUp) {
    // These fields are set on the record directly, so they never pass through ReadAppInfo's check.
    // Start-up must check them itself.
    const std::vector<std::pair<std::string TAppInfoRec::*, std::string>> cases{
        {&TAppInfoRec::ZaimuHomeDir, "..\\..\\escape"},
        {&TAppInfoRec::ZaimuAppName, "../escape"},
        {&TAppInfoRec::VOrevuDataDir, "/tmp"},
    };
    for (const auto& [field, value] : cases) {
        SCOPED_TRACE(value);
        // The profile is reset for each case, so only one bad field is present at a time.
        zeruba::test::applyTestProfile();
        AppInfo.*field = value;
        try {
            LoadSystemSettings();
            ADD_FAILURE() << "started";
        } catch (const StartupError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(
                          "アプリケーションの初期化に失敗しました。\r連動ﾃﾞｰﾀの作成を終了します。\r[", 0),
                      0u)
                << e.what();
        }
        // Only the folders made in SetUp may be in the temp folder. A refused start-up makes not
        // even the common folder.
        EXPECT_EQ(zeruba::test::listDir(m_dir.path()), (std::vector<std::string>{"docs", "tmp"})) << "nothing is made";
    }
}

TEST_F(SystemSettings, TempNamingAMissingFolderLeavesTheWorkFolderEmpty) {
    // When TEMP names a folder that does not exist, WinTempDir is left empty rather than made.
    ScopedEnv temp("TEMP", m_dir.file("no-such-folder"));
    ASSERT_NO_THROW(LoadSystemSettings());
    EXPECT_EQ(SystemDef.WinTempDir, "");
}

TEST_F(SystemSettings, ReadOnlySettingsFileStillStarts) {
    writeSettings("[LOCAL]\r\nSYSDIR=/srv/data\r\nUSER=a\r\nPASSWORD=b\r\n");
    ::chmod(settingsFile().c_str(), 0444);
    ASSERT_NO_THROW(LoadSystemSettings());
    EXPECT_EQ(SystemDef.DataDir, "/srv/data");
    EXPECT_EQ(SystemDef.UserName, "A");
}

// The reader of one section (login screen, settings dialog) differs from the start-up reader.
TEST_F(SystemSettings, SectionReaderDiffersFromTheStartUpReader) {
    // LOCAL holds a lowercase "yes" and a mixed-case path, and SERVER holds "YES" and a drive
    // path. The two readers treat these differently.
    writeSettings("[LOCAL]\r\nHOSTNAME=h\r\nGOGLOBAL=yes\r\nGROUP=YES\r\nSYSDIR=/Srv/Data/Dir\r\n"
                  "[SERVER]\r\nHOSTNAME=Server1\r\nGOGLOBAL=YES\r\nSYSDIR=C:/Vorne/Data\r\n");
    ASSERT_NO_THROW(LoadSystemSettings());
    // The flag is set beforehand so the test can see the section reader clear it.
    SystemDef.GroupMode = true;

    // Mode 0 reads LOCAL. Its values are kept as written: no case change of SYSDIR, no slash
    // rewrite and an exact "YES" test. Missing keys get defaults.
    EXPECT_EQ(ReadServerSection(0), 1);
    EXPECT_EQ(SystemDef.HostName, "h");
    EXPECT_FALSE(SystemDef.GoGlobal) << "\"yes\" is not \"YES\" for the section reader";
    EXPECT_FALSE(SystemDef.GroupMode) << "GROUP is not read, the flag is cleared";
    EXPECT_EQ(SystemDef.DataDir, "/Srv/Data/Dir");
    EXPECT_EQ(SystemDef.UserName, "VORNE") << "missing USER takes the installation's default";
    EXPECT_EQ(SystemDef.Password, "lodrix");

    EXPECT_EQ(ReadServerSection(1), 1);
    EXPECT_EQ(SystemDef.HostName, "Server1");
    EXPECT_TRUE(SystemDef.GoGlobal);
    EXPECT_EQ(SystemDef.DataDir, "C:/Vorne/Data") << "the server's folder keeps its separators";
}

// Update writes only the section chosen by SystemMode, and a true GroupMode is written as "YES".
TEST_F(SystemSettings, UpdateWritesTheSectionOfTheCurrentMode) {
    ASSERT_NO_THROW(LoadSystemSettings());
    SystemDef.HostName = "server2";
    SystemDef.DataDir = "D:\\Vorne\\Data";
    SystemDef.UserName = "OTHER";
    SystemDef.Password = "secret";
    SystemDef.GroupMode = true;

    // SystemMode 1 writes SERVER. Switching to 0 below writes the same values into LOCAL.
    SystemMode = 1;
    ASSERT_TRUE(WriteServerSettings(SettingsWriteForm::Update));
    ProfileFile f(settingsFile());
    EXPECT_EQ(f.readString("SERVER", "HOSTNAME"), "server2");
    EXPECT_EQ(f.readString("SERVER", "GROUP"), "YES");
    EXPECT_EQ(f.readString("SERVER", "SYSDIR"), "D:\\Vorne\\Data");
    EXPECT_EQ(f.readString("SERVER", "USER"), "OTHER");
    EXPECT_EQ(f.readString("LOCAL", "USER"), "VORNE") << "the other section is untouched";

    SystemMode = 0;
    ASSERT_TRUE(WriteServerSettings(SettingsWriteForm::Update));
    f.reload();
    EXPECT_EQ(f.readString("LOCAL", "USER"), "OTHER");
}

TEST_F(SystemSettings, ConnectModeRoundTrip) {
    ASSERT_NO_THROW(LoadSystemSettings());
    EXPECT_EQ(ReadConnectMode(), 0);
    EXPECT_TRUE(WriteConnectMode(1));
    EXPECT_EQ(ReadConnectMode(), 1);
    // A refused mode leaves the stored 1 in place.
    EXPECT_FALSE(WriteConnectMode(3)) << "modes from 3 up are not written";
    EXPECT_EQ(ReadConnectMode(), 1);
    // A CONNECT value that is not a number reads back as 0.
    ProfileFile(settingsFile()).writeString("APPLICATION", "CONNECT", "x");
    EXPECT_EQ(ReadConnectMode(), 0) << "not a number reads as 0";
}

TEST_F(SystemSettings, AFailedWriteIsReportedAndLeavesTheFile) {
    ASSERT_NO_THROW(LoadSystemSettings());
    const std::string before = zeruba::test::readFile(settingsFile());
    // The first keys change and can be encoded. Only UserName fails CP932, yet nothing may reach
    // the file.
    SystemDef.HostName = "changed-before-the-failing-key";
    SystemDef.DataDir = "/changed/too";
    SystemDef.UserName = "ユーザー😀"; // a character code page 932 cannot hold
    EXPECT_FALSE(WriteServerSettings(SettingsWriteForm::Update));
    EXPECT_EQ(zeruba::test::readFile(settingsFile()), before) << "all keys of the update or none";
}
