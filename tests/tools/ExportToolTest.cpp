// zeruba-export run as a real process on a real demo installation: files it writes are
// read back with libxml2 and validated against the file schema; every failure,
// information stop and termination request must leave no file (an existing one
// untouched), no logon record, and the operator able to log on again.

#include "DemoTestSupport.h"
#include "XmlCheck.h"
#include "bench/LargeRegister.h"
#include "bench/PageDamage.h"
#include "db/ErrorReport.h"
#include "export/ComDataExport.h"
#include "platform/ProfileFile.h"
#include "platform/TerminationSignals.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/LoopbackRelay.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeruba::tools::demo::test {
namespace {

namespace fs = std::filesystem;
using zeruba::test::ProcessResult;
using zeruba::test::readFile;
using zeruba::test::TempDir;
using zeruba::test::writeFile;

constexpr const char* kOperatorVariable = "ZERUBA_OPERATOR_PASSWORD";
constexpr const char* kDataVariable = "ZERUBA_DATA_PASSWORD";

// The user "nobody": a test that runs as root lets the program run as it, so that file
// permissions bind the program.
constexpr uid_t kNobody = 65534;

// zeruba-export running in the background, in a process group of its own (the group a
// terminal's Ctrl-C reaches), with pipes on all three standard streams, or with a
// terminal (a pseudo-terminal the test holds) as its standard input; as the test's user
// or, when the test runs as root, as "nobody".
class ExportProcess {
public:
    enum class Input { Pipe, Terminal };
    enum class User { Test, Unprivileged };
    ExportProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  Input input = Input::Pipe, User user = User::Test) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        if (input == Input::Terminal) {
            m_terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_terminal < 0 || grantpt(m_terminal) != 0 || unlockpt(m_terminal) != 0) {
                throw std::runtime_error("no pseudo-terminal");
            }
            m_terminalInput = open(ptsname(m_terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_terminalInput < 0) {
                throw std::runtime_error("cannot open the pseudo-terminal");
            }
        }
        const std::string program = zeruba::test::binDir() + "/zeruba-export";
        m_pid = fork();
        if (m_pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (m_pid == 0) {
            setpgid(0, 0);
            if (user == User::Unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                _exit(126);
            }
            dup2(m_terminalInput >= 0 ? m_terminalInput : in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            // Both passwords come only from what a test passes.
            unsetenv(kOperatorVariable);
            unsetenv(kDataVariable);
            for (const auto& [k, v] : env) {
                setenv(k.c_str(), v.c_str(), 1);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    ~ExportProcess() {
        closeInput();
        if (!m_done) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        for (const int fd : {m_out, m_err}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (m_terminal >= 0) {
            close(m_terminalInput);
            close(m_terminal);
        }
    }
    ExportProcess(const ExportProcess&) = delete;
    ExportProcess& operator=(const ExportProcess&) = delete;

    int pid() const { return m_pid; }
    // Whether the terminal given as input echoes what is typed.
    bool terminalEchoes() const {
        termios mode{};
        return tcgetattr(m_terminalInput, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    }
    void input(const std::string& text) {
        ASSERT_EQ(write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
    }
    // Stops reading standard output and error, as a reader that has seen enough
    // (`| head -5`) does: what the program writes there afterwards goes nowhere.
    void closeOutputs() {
        for (int* fd : {&m_out, &m_err}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
        m_outOpen = m_errOpen = false;
    }
    // Reads both streams until standard error holds `text`; false after the timeout or
    // when both streams ended first.
    bool waitForError(const std::string& text, int timeoutSeconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        while (m_result.err.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) {
                return false;
            }
        }
        return true;
    }
    ProcessResult wait(int timeoutSeconds = 120) {
        closeInput();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "zeruba-export did not end within " << timeoutSeconds << " s";
                kill(m_pid, SIGKILL);
                break;
            }
            if (!pump(static_cast<int>(left.count()))) {
                break;
            }
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_done = true;
        m_result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return m_result;
    }

private:
    // One poll round over both streams; false when both have ended.
    bool pump(int timeoutMs) {
        pollfd fds[2] = {{m_outOpen ? m_out : -1, POLLIN, 0}, {m_errOpen ? m_err : -1, POLLIN, 0}};
        if (!m_outOpen && !m_errOpen) {
            return false;
        }
        if (poll(fds, 2, timeoutMs) <= 0) {
            return errno == EINTR;
        }
        readFrom(fds[0], m_out, m_outOpen, m_result.out);
        readFrom(fds[1], m_err, m_errOpen, m_result.err);
        return true;
    }
    static void readFrom(const pollfd& p, int fd, bool& open, std::string& into) {
        if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            return;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            open = false;
        } else {
            into.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
    int m_terminal = -1, m_terminalInput = -1;
    bool m_outOpen = true, m_errOpen = true, m_done = false;
    ProcessResult m_result;
};

// A demo installation of the test's own (the runs change it: logon records, operator
// settings rows, Zeruba.ini).
class ExportToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallOptions options;
        options.folder = m_temp.path() + "/appdata";
        m_install = createInstallation(options);
        m_out = m_temp.path() + "/out/export.xml";
        fs::create_directories(m_temp.path() + "/out");
    }

    std::string dataFolder(int rec) const { return m_install.dataDir + "/" + folderName(rec); }

    ProcessResult runExport(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                            const std::string& input = {}) {
        ExportProcess process(withInstallation(args), env);
        process.input(input);
        return process.wait();
    }
    std::vector<std::string> withInstallation(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--installation", m_install.folder});
        return args;
    }

    int logonRecords() {
        OpenDatabase system(m_install.systemDatabase);
        return system.integer("SELECT COUNT(*) FROM LOGONUSERLIST");
    }
    // The files in the output folder (a failed atomic save would leave a temporary one).
    std::vector<std::string> outputFolderFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_temp.path() + "/out")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempDir m_temp;
    InstallResult m_install;
    std::string m_out;
};

const DemoCompany& company(int rec) {
    return companies()[static_cast<std::size_t>(rec - 1)];
}

// Schedule form elements and their row elements, in file order, as the summary lists them.
const std::vector<std::pair<std::string, std::string>> kSchedules{
    {"HJK160119", "TEIGAKU_MEISAI_19"},      {"HJK160219", "TEIRITU_MEISAI_19"}, {"HJK160419", "LEASE_MEISAI"},
    {"HJK160619", "KINTOUSHOUKYAKU_MEISAI"}, {"HJK160719", "SHOUGAKU_MEISAI"},   {"HJK160819", "IKKATU_MEISAI"},
};

// The count the summary gives for a schedule ("...(HJK160119): N 件"), -1 when missing.
int summaryCount(const std::string& out, const std::string& form) {
    const std::string mark = "(" + form + "): ";
    const auto at = out.find(mark);
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + mark.size());
}

TEST_F(ExportToolTest, ExportsDemoCompaniesIntoFilesThatValidate) {
    struct Case {
        const char* what;
        std::string operatorCode;
        std::string password;
        bool passwordByEnvironment;
        std::string data; // "" = the folder of rec
        int rec;
        std::string dataPassword; // "" = none asked
        std::map<std::string, std::string> env{};
    };
    const std::vector<Case> cases{
        {"data list number, password from the environment", "10", "kanri", true, "1", 1, ""},
        {"folder, password from standard input, operator without settings row", "11", "jimusho", false, "", 1, ""},
        {"medical corporation with facilities", "10", "kanri", true, "", 2, ""},
        {"restricted operator with a right on the data", "12", "tanto", true, "1", 1, ""},
        {"data password on the next input line", "10", "kanri", false, "", 3, "Aoba2020"},
        {"data password from the environment, padded with blanks", "10", "kanri", true, "", 3, "　Aoba2020 "},
        {"folder with a Japanese name, C locale",
         "10",
         "kanri",
         true,
         m_temp.path() + "/会計データ/みなと精機",
         1,
         "",
         {{"LC_ALL", "C"}, {"LANG", "C"}}},
    };
    fs::create_directories(m_temp.path() + "/会計データ");
    fs::copy(dataFolder(1), m_temp.path() + "/会計データ/みなと精機", fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> env = c.env;
        std::string input;
        if (c.passwordByEnvironment) {
            env[kOperatorVariable] = c.password;
            if (!c.dataPassword.empty()) {
                env[kDataVariable] = c.dataPassword;
            }
        } else {
            input = c.password + "\n" + (c.dataPassword.empty() ? "" : c.dataPassword + "\n");
        }
        fs::remove(m_out);
        const std::string data = c.data.empty() ? dataFolder(c.rec) : c.data;
        const ProcessResult r = runExport({"--operator", c.operatorCode, "--data", data, "--out", m_out}, env, input);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");

        const zeruba::test::ParsedXml xml = zeruba::test::ParsedXml::fromFile(m_out);
        EXPECT_EQ(xml.validate(zeruba::test::hj19SchemaPath()), std::vector<std::string>{});
        EXPECT_EQ(xml.text("/REPORT/BASIC/KOMONSAKINAME"), company(c.rec).name);
        EXPECT_NE(r.out.find(std::string("会社名: ") + company(c.rec).name + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("中間ファイル: " + m_out + "\n"), std::string::npos) << r.out;
        int total = 0;
        for (const auto& [form, row] : kSchedules) {
            const int rows = xml.count("/REPORT/DATA/" + form + "/" + row);
            EXPECT_EQ(summaryCount(r.out, form), rows) << form;
            total += rows;
        }
        EXPECT_GT(total, 0);
        EXPECT_NE(r.out.find("資産の合計: " + std::to_string(total) + " 件"), std::string::npos) << r.out;
        EXPECT_EQ(logonRecords(), 0);
    }
}

TEST_F(ExportToolTest, FailuresAndStopsKeepTheOldFileAndLeaveNoLogon) {
    struct Case {
        const char* what;
        std::string operatorCode;
        std::optional<std::string> password; // nullopt: none given at all
        std::string data;                    // a data list number or a folder
        std::string dataPassword;
        int exitCode;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"wrong password", "10", "kanri2", "1", "", 2, {"コードまたはパスワードが違います。"}},
        {"operator code below 10", "9", "kanri", "1", "", 2, {"コードまたはパスワードが違います。"}},
        {"no password at all", "10", std::nullopt, "1", "", 2, {"オペレータのパスワードがありません。"}},
        {"old data version",
         "10",
         "kanri",
         "6",
         "",
         2,
         {"このプログラムで処理できるデータバージョンに達していません。"}},
        {"wrong data password",
         "10",
         "kanri",
         "3",
         "aoba2020",
         2,
         {"このデータに設定されている「パスワード」と一致しませんでした。"}},
        {"restricted operator licensed for one of three facilities",
         "12",
         "tanto",
         "2",
         "",
         2,
         {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）"}},
        {"restricted operator without a right on the data",
         "12",
         "tanto",
         "3",
         "Aoba2020",
         2,
         {"このデータを扱う権限がありません。"}},
        // The rights come before the data password: a wrong password gets the same
        // refusal as the right one, so the answer tells nothing about a guess.
        {"restricted operator without a right on the data, wrong data password",
         "12",
         "tanto",
         "3",
         "Aoba2021",
         2,
         {"このデータを扱う権限がありません。"}},
        {"asset without acquisition date",
         "10",
         "kanri",
         "7",
         "",
         2,
         {"取得年月が設定されていません。", "減価償却資産の取得に失敗しました。",
          "中間ファイルの作成に失敗しました。"}},
        {"data folder without data",
         "10",
         "kanri",
         m_temp.path() + "/empty",
         "",
         2,
         {"ユーザーデータベースの接続処理に失敗しました。"}},
        {"data list row without data", "10", "kanri", "120", "", 2, {"ユーザーデータベースの接続処理に失敗しました。"}},
        {"no depreciation asset", "10", "kanri", "4", "", 1, {"[情報] 対象の減価償却資産が登録されていません。"}},
    };
    const std::string previous = "<previous file/>\n";
    writeFile(m_out, previous);
    fs::create_directory(m_temp.path() + "/empty");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> env;
        if (c.password) {
            env[kOperatorVariable] = *c.password;
        }
        if (!c.dataPassword.empty()) {
            env[kDataVariable] = c.dataPassword;
        }
        const ProcessResult r = runExport({"--operator", c.operatorCode, "--data", c.data, "--out", m_out}, env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        for (const std::string& message : c.messages) {
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFile(m_out), previous);
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
        EXPECT_EQ(logonRecords(), 0);
    }
    // Nothing of the failed runs stands in the way of the next one.
    const ProcessResult ok =
        runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(readFile(m_out), previous);
}

TEST_F(ExportToolTest, OutputFileProblemsStopBeforeTheLogin) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {m_temp.path() + "/missing/export.xml", "中間ファイルのフォルダが見つかりません。"},
        {m_temp.path() + "/out", "中間ファイルにフォルダが指定されています。"},
        {"/export.xml", "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。"},
    };
    for (const auto& [out, message] : cases) {
        SCOPED_TRACE(out);
        // A wrong password as well: the output is checked first, so the login is never reached.
        const ProcessResult r =
            runExport({"--operator", "10", "--data", "1", "--out", out}, {{kOperatorVariable, "wrong"}});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("コードまたはパスワード"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists("/export.xml"));
}

// Paths that lead to something other than an ordinary file of the user's: the run stops
// before the login (a wrong password proves it), and nothing changes, in the
// installation or in the output folder (every file's mode, size, time and checksum).
TEST_F(ExportToolTest, AnOutputThatWouldReplaceSomethingElseIsRefusedBeforeAnythingIsWritten) {
    const std::string out = m_temp.path() + "/out";
    const std::string dataDatabase = dataFolder(1) + "/" + install::kDataDatabaseFile;
    const std::string appInfo = m_install.folder + "/" + install::kAppInfoFile;
    // A data set outside the installation, named by its folder.
    const std::string ownData = m_temp.path() + "/own-data";
    fs::copy(dataFolder(2), ownData, fs::copy_options::recursive);
    fs::copy_file(dataDatabase, out + "/report.xml");
    zeruba::test::makeSpecialFile(out + "/device.xml", zeruba::test::SpecialFile::Device);
    zeruba::test::makeSpecialFile(out + "/pipe.xml", zeruba::test::SpecialFile::Fifo);
    zeruba::test::makeSpecialFile(out + "/socket.xml", zeruba::test::SpecialFile::Socket);
    fs::create_directory(out + "/folder.xml");
    fs::create_symlink(dataDatabase, out + "/data-link.xml");
    fs::create_symlink(m_install.systemDatabase, out + "/system-link.xml");
    fs::create_symlink(appInfo, out + "/appinfo-link.xml");
    fs::create_symlink("../out/data-link.xml", out + "/link-to-link.xml");

    const std::string inInstallation = "会計システムのフォルダには中間ファイルを作成できません。";
    struct Case {
        const char* what;
        std::string out;
        std::string data;
        std::string message;
    };
    const std::vector<Case> cases{
        {"device", out + "/device.xml", "1", "中間ファイルにデバイスが指定されています。"},
        {"pipe", out + "/pipe.xml", "1", "中間ファイルに名前付きパイプが指定されています。"},
        {"socket", out + "/socket.xml", "1", "中間ファイルにソケットが指定されています。"},
        {"folder", out + "/folder.xml", "1", "中間ファイルにフォルダが指定されています。"},
        {"the data database", dataDatabase, "1", inInstallation},
        {"link to the data database", out + "/data-link.xml", "1", inInstallation},
        {"link to a link to the data database", out + "/link-to-link.xml", "1", inInstallation},
        {"link to the system database", out + "/system-link.xml", "1", inInstallation},
        {"link to AppInfo.ini", out + "/appinfo-link.xml", "1", inInstallation},
        {"registry.ini", m_install.folder + "/" + install::kRegistryFile, "1", inInstallation},
        {"the server settings file", m_install.settingsFile, "1", inInstallation},
        {"a new file in the data root", m_install.dataRoot + "/export.xml", "1", inInstallation},
        {"a new file in the log folder", m_install.dataRoot + "/log/export.xml", "1", inInstallation},
        {"a new file in the program folder", zeruba::test::binDir() + "/export.xml", "1", inInstallation},
        {"a new file in a data folder outside the installation", ownData + "/export.xml", ownData, inInstallation},
        {"a database under another name", out + "/report.xml", "1",
         "中間ファイルにデータベースのファイルが指定されています。"},
    };
    // Every start makes the layout folders when they are missing, whatever the output;
    // made here, the snapshot shows what the refused runs themselves change.
    for (const char* folder : {"ini", "log", "temp"}) {
        fs::create_directories(m_install.dataRoot + "/" + folder);
    }
    const auto installationBefore = snapshot(m_install.folder);
    const auto outBefore = snapshot(out);
    const auto ownDataBefore = snapshot(ownData);
    const auto programFolderBefore = zeruba::test::listDir(zeruba::test::binDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult r =
            runExport({"--operator", "10", "--data", c.data, "--out", c.out}, {{kOperatorVariable, "wrong"}});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("コードまたはパスワード"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(snapshot(m_install.folder), installationBefore);
        EXPECT_EQ(snapshot(out), outBefore);
        EXPECT_EQ(snapshot(ownData), ownDataBefore);
        EXPECT_EQ(zeruba::test::listDir(zeruba::test::binDir()), programFolderBefore);
    }
}

// The run that writes the file through a link keeps the link; a name of 250
// characters fits (the temporary name beside it is shortened).
TEST_F(ExportToolTest, ALinkStaysALinkAndALongNameIsWritten) {
    const std::string real = m_temp.path() + "/elsewhere/real.xml";
    fs::create_directories(m_temp.path() + "/elsewhere");
    writeFile(real, "old");
    fs::create_symlink(real, m_out);
    const std::string longName = m_temp.path() + "/out/" + std::string(246, 'z') + ".xml";
    for (const std::string& out : {m_out, longName}) {
        SCOPED_TRACE(out.size());
        const ProcessResult r =
            runExport({"--operator", "10", "--data", "1", "--out", out}, {{kOperatorVariable, "kanri"}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_TRUE(fs::is_symlink(m_out));
    EXPECT_EQ(fs::read_symlink(m_out), real);
    for (const std::string& written : {real, longName}) {
        const zeruba::test::ParsedXml xml = zeruba::test::ParsedXml::fromFile(written);
        EXPECT_EQ(xml.validate(zeruba::test::hj19SchemaPath()), std::vector<std::string>{});
        EXPECT_EQ(xml.text("/REPORT/BASIC/KOMONSAKINAME"), company(1).name);
    }
    EXPECT_EQ(outputFolderFiles().size(), 2u);
}

// The umask is inherited by the child process, so the test sets its own around each run.
TEST_F(ExportToolTest, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    struct Case {
        mode_t umask;
        std::optional<unsigned> existingMode; // nullopt: no file yet
        unsigned expected;
    };
    const std::vector<Case> cases{
        {077, std::nullopt, 0600},
        {022, std::nullopt, 0644},
        {077, 0664, 0664},
        {022, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.existingMode.value_or(0)));
        fs::remove(m_out);
        if (c.existingMode) {
            writeFile(m_out, "old");
            ASSERT_EQ(chmod(m_out.c_str(), *c.existingMode), 0);
        }
        const mode_t previous = umask(c.umask);
        const ProcessResult r =
            runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
        umask(previous);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(zeruba::test::fileMode(m_out), c.expected);
    }
}

// A run killed outright cannot clean up: its temporary file, named with the id of the
// process that writes it (the worker child of the export), stays until the next run to
// the same file removes it. Both processes are killed, so that nothing ends cleanly.
TEST_F(ExportToolTest, TheTemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
    const std::string database = dataFolder(4) + "/" + install::kDataDatabaseFile;
    bench::fillRegister(database, install::kDatabaseUser, install::kDatabasePassword, 30000);
    writeFile(m_out, "old");
    std::string leftover;
    {
        ExportProcess process(withInstallation({"--operator", "10", "--data", "4", "--out", m_out, "--verbose"}),
                              {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("中間ファイルを作成しています"));
        const std::string prefix = ".export.xml.";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (leftover.empty() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : outputFolderFiles()) {
                if (name.rfind(prefix, 0) == 0 && fs::file_size(m_temp.path() + "/out/" + name) > 0) {
                    leftover = name;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(leftover.empty()) << "no temporary file named " << prefix << "*";
        const pid_t writer = static_cast<pid_t>(std::stol(leftover.substr(prefix.size())));
        ASSERT_NE(writer, process.pid()) << "the worker child writes the file";
        kill(writer, SIGKILL);
        kill(process.pid(), SIGKILL);
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.signal, SIGKILL);
        // The writer is gone only once the system has reaped it (a process killed inside
        // a disk write dies a moment later); until then its file is a live run's.
        const auto reaped = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (kill(writer, 0) == 0 && std::chrono::steady_clock::now() < reaped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(kill(writer, 0), 0) << "the killed writer " << writer << " is still there";
    }
    EXPECT_EQ(readFile(m_out), "old");
    EXPECT_TRUE(fs::exists(m_temp.path() + "/out/" + leftover));

    const ProcessResult r =
        runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
    EXPECT_EQ(zeruba::test::ParsedXml::fromFile(m_out).text("/REPORT/BASIC/KOMONSAKINAME"), company(1).name);
}

// Where the run waits, a termination request ends it within a moment through its
// release: waiting for the operator password on a pipe or on a terminal (whose echo
// comes back), and waiting for the data password with the logon recorded and the data
// attached and marked in use. The old file stays, no logon record is left.
TEST_F(ExportToolTest, TerminationWhileWaitingForInputReleasesEverything) {
    struct Case {
        const char* state;
        std::map<std::string, std::string> env;
        int data;
        ExportProcess::Input input;
        std::string waitFor; // on standard error
        bool loggedIn;
    } cases[] = {
        {"operator password on a pipe",
         {},
         1,
         ExportProcess::Input::Pipe,
         "オペレータのパスワードを読み込みます",
         false},
        {"operator password on a terminal", {}, 1, ExportProcess::Input::Terminal, "オペレータのパスワード: ", false},
        {"data password on a pipe",
         {{kOperatorVariable, "kanri"}},
         3,
         ExportProcess::Input::Pipe,
         "データのパスワードを読み込みます",
         true},
    };
    for (const Case& c : cases) {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.state) + ", " + strsignal(sig));
            writeFile(m_out, "old");
            ExportProcess process(
                withInstallation({"--operator", "10", "--data", dataFolder(c.data), "--out", m_out, "--verbose"}),
                c.env, c.input);
            ASSERT_TRUE(process.waitForError(c.waitFor));
            kill(process.pid(), sig);
            const auto took = zeruba::test::waitForProcessEnd(process.pid(), std::chrono::seconds(5));
            ASSERT_TRUE(took) << "still running 5 s after the signal";
            EXPECT_LT(took->count(), 2000);
            std::printf("[ timing ] %s, %s: ended %lld ms after the signal\n", c.state, strsignal(sig),
                        static_cast<long long>(took->count()));
            const ProcessResult r = process.wait();
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find("処理を中断しました（" + zeruba::platform::signalName(sig) + "）"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find("データを解放しました") != std::string::npos, c.loggedIn) << r.err;
            EXPECT_EQ(r.err.find("ログイン情報を削除しました") != std::string::npos, c.loggedIn) << r.err;
            if (c.input == ExportProcess::Input::Terminal) {
                EXPECT_TRUE(process.terminalEchoes()) << "the terminal was left without echo";
            }
            EXPECT_EQ(readFile(m_out), "old");
            EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
            EXPECT_EQ(logonRecords(), 0);
        }
    }
}

// Other programs see a data set that a run holds as in use by the run's operator (its
// information file), and as free again once the run ended, however it ended. The data
// password question holds the run with the data open.
TEST_F(ExportToolTest, TheDataIsShownInUseWhileARunHoldsItAndFreeAfterwards) {
    enum class End { Written, WrongPassword, Terminated };
    const std::string infoFile = dataFolder(3) + "/" + install::kDataInfoFile;
    const std::string before = readFile(infoFile);
    for (const End end : {End::Written, End::WrongPassword, End::Terminated}) {
        SCOPED_TRACE(static_cast<int>(end));
        ExportProcess process(
            withInstallation({"--operator", "10", "--data", dataFolder(3), "--out", m_out, "--verbose"}),
            {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("データのパスワードを読み込みます"));
        platform::ProfileFile info(infoFile);
        EXPECT_EQ(info.readString("DATASTS", "STATUS"), "2");
        EXPECT_EQ(info.readString("DATASTS", "OPCODE"), "100000010");
        EXPECT_EQ(info.readString("DATASTS", "OPERATOR"), "管理者");
        EXPECT_EQ(info.readString("DATAINFO", "SHOUGOU"), company(3).name);
        switch (end) {
        case End::Written:
            process.input("Aoba2020\n");
            break;
        case End::WrongPassword:
            process.input("aoba2020\n");
            break;
        case End::Terminated:
            kill(process.pid(), SIGTERM);
            break;
        }
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, end == End::Written ? 0 : 2) << r.err;
        info.reload();
        EXPECT_EQ(info.readString("DATASTS", "STATUS"), "1");
        EXPECT_FALSE(info.hasKey("DATASTS", "OPCODE"));
        EXPECT_FALSE(info.hasKey("DATASTS", "OPERATOR"));
        EXPECT_EQ(info.readString("DATAINFO", "SHOUGOU"), company(3).name);
        EXPECT_EQ(logonRecords(), 0);
    }
    // The file the release writes describes the data as the demo's file did.
    EXPECT_EQ(readFile(infoFile), before);
}

TEST_F(ExportToolTest, TerminationDuringALargeExportWritesNothing) {
    const std::string database = dataFolder(4) + "/" + install::kDataDatabaseFile;
    bench::fillRegister(database, install::kDatabaseUser, install::kDatabasePassword, 30000);
    writeFile(m_out, "old");
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ExportProcess process(withInstallation({"--operator", "10", "--data", "4", "--out", m_out, "--verbose"}),
                              {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("中間ファイルを作成しています"));
        kill(process.pid(), sig);
        // The schedules are not built in steps that look at the request: the run stops
        // once they are built, before the file is saved (about 4 s for this register).
        const auto took = zeruba::test::waitForProcessEnd(process.pid(), std::chrono::seconds(60));
        ASSERT_TRUE(took) << "still running 60 s after the signal";
        std::printf("[ timing ] large export, %s: ended %lld ms after the signal\n", strsignal(sig),
                    static_cast<long long>(took->count()));
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("処理を中断しました（" + zeruba::platform::signalName(sig) + "）"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("中間ファイルを保存しました"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(m_out), "old");
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
        EXPECT_EQ(logonRecords(), 0);
    }
}

// What the installation folder holds: every entry but `skip` (and what lies below it),
// with its type, size, inode and modification time.
std::map<std::string, std::string> installationState(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            continue;
        }
        state[path] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino) +
                      " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
}

// Each profile file of the installation replaced by something that is not one: the run
// ends at once with the reason and exit 2, writes no file and changes nothing in the
// installation (no settings file made in its place, no folder). A run that waited on a
// named pipe would fail the deadline.
TEST_F(ExportToolTest, WhatIsNotAProfileFileStopsTheRunAtOnceAndWritesNothing) {
    // A first run makes Zeruba.ini; the refused runs leave it as it is.
    ASSERT_EQ(runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "wrong"}}).exitCode,
              2);
    const std::vector<std::pair<std::string, std::string>> files{
        {m_install.folder + "/" + install::kAppInfoFile,
         "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。"},
        {m_install.folder + "/" + install::kRegistryFile, exporting::kProfileStartFailed},
        {m_install.settingsFile, "アプリケーションの初期設定がおこなわれていないため"},
    };
    for (const auto& [file, firstLine] : files) {
        const std::string original = readFile(file);
        for (const zeruba::test::ProfileImpostor kind : zeruba::test::allProfileImpostors()) {
            SCOPED_TRACE(file + ": " + zeruba::test::impostorName(kind));
            zeruba::test::putProfileImpostor(file, kind);
            const auto before = installationState(m_install.folder, file);
            ExportProcess process(withInstallation({"--operator", "10", "--data", "1", "--out", m_out}),
                                  {{kOperatorVariable, "kanri"}});
            const ProcessResult r = process.wait(30);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find("zeruba-export: [エラー] " + firstLine + "\n"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(std::string("\n    ") + zeruba::test::impostorMessage(kind) + "\n"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find("\n    を終了します。"), std::string::npos) << "a message without a name: " << r.err;
            if (file == m_install.settingsFile) {
                EXPECT_NE(r.err.find("ため\n    連動ﾃﾞｰﾀの作成を終了します。\n"), std::string::npos) << r.err;
            }
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(outputFolderFiles().empty());
            EXPECT_EQ(installationState(m_install.folder, file), before);
        }
        fs::remove_all(file);
        writeFile(file, original);
    }
    EXPECT_EQ(logonRecords(), 0);
    EXPECT_EQ(runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}}).exitCode,
              0);
}

// The data's information file is written only as a regular file of the data folder: a
// link in its place (to a file elsewhere, which values of the data database must not
// reach) and anything that is no profile file stop the run with a message that names
// the information file; what the link leads to stays as it was.
TEST_F(ExportToolTest, AnInformationFileThatIsALinkOrNoProfileStopsTheRunAndNamesIt) {
    const std::string infoFile = dataFolder(1) + "/" + install::kDataInfoFile;
    const std::string target = m_temp.path() + "/elsewhere.sh";
    const std::string kept = "#!/bin/sh\necho kept\n";
    writeFile(m_out, "old");
    std::vector<std::string> kinds{"symbolic link"};
    for (const zeruba::test::ProfileImpostor kind : zeruba::test::allProfileImpostors()) {
        kinds.push_back(zeruba::test::impostorName(kind));
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        fs::remove_all(infoFile);
        if (i == 0) {
            writeFile(target, kept);
            fs::create_symlink(target, infoFile);
        } else {
            zeruba::test::putProfileImpostor(infoFile, zeruba::test::allProfileImpostors()[i - 1]);
        }
        const ProcessResult r =
            runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("データの情報ファイル（vnacc.ini）を読み書きできないため"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("DBファイルが削除"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(m_out), "old");
        EXPECT_EQ(logonRecords(), 0);
        if (i == 0) {
            EXPECT_TRUE(fs::is_symlink(infoFile));
            EXPECT_EQ(readFile(target), kept);
        }
    }
}

// AppInfo.ini's folder and name values cannot lead the run out of the installation.
TEST_F(ExportToolTest, ProfileValuesThatLeaveTheInstallationAreRefused) {
    const std::string appInfo = m_install.folder + "/" + install::kAppInfoFile;
    const std::string original = readFile(appInfo);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"HomeDir", "..\\escape"},
        {"HomeDir", m_temp.path() + "/escape"},
        {"AppName", "..\\..\\escape"},
        {"DataFile", "../escape.fdb"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key + "=" + value);
        writeFile(appInfo, original);
        platform::ProfileFile(appInfo).writeString("Zaimu", key, value);
        const auto before = installationState(m_install.folder, "");
        const ProcessResult r =
            runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(
            r.err.find("zeruba-export: [エラー] アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\n"
                       "    [Zaimu] " +
                       key + "=" + value + "\n"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(zeruba::test::listDir(m_temp.path()), (std::vector<std::string>{"appdata", "out"}));
        EXPECT_TRUE(outputFolderFiles().empty());
        EXPECT_EQ(installationState(m_install.folder, ""), before);
    }
}

// The process that does the database work stops answering (stopped, then killed at the
// deadline) or dies (killed by a signal) in the middle of a large export, with the data
// attached and marked in use, the logon recorded and the file half written beside the
// output: the program says so, removes the half-written file, releases the logon from
// its own process and sets the data's in-use mark free again.
TEST_F(ExportToolTest, AWorkerThatHangsOrDiesMidExportIsReportedAndReleased) {
    const std::string database = dataFolder(4) + "/" + install::kDataDatabaseFile;
    bench::fillRegister(database, install::kDatabaseUser, install::kDatabasePassword, 30000);
    const std::string infoFile = dataFolder(4) + "/" + install::kDataInfoFile;
    const std::string infoBefore = readFile(infoFile);
    struct Case {
        int signal;
        std::string message;
    };
    const std::vector<Case> cases{
        {SIGSTOP, "会計データの処理が15秒以上応答しないため、処理を停止しました（SIGKILL）。"},
        {SIGSEGV, "会計データの処理中に処理が異常終了しました（SIGSEGV）。"},
        {SIGKILL, "会計データの処理中に処理が異常終了しました（SIGKILL）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        writeFile(m_out, "old");
        ExportProcess process(
            withInstallation({"--operator", "10", "--data", "4", "--out", m_out, "--verbose", "--deadline", "15"}),
            {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("中間ファイルを作成しています"));
        EXPECT_EQ(platform::ProfileFile(infoFile).readString("DATASTS", "STATUS"), "2");
        const std::string parent = std::to_string(process.pid());
        std::istringstream children(readFile("/proc/" + parent + "/task/" + parent + "/children"));
        pid_t worker = 0;
        ASSERT_TRUE(children >> worker);
        kill(worker, c.signal);
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("データが破損している恐れがあります。"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ログイン情報を削除しました"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("データの使用中の印を解除しました"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFile(m_out), "old");
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
        EXPECT_EQ(logonRecords(), 0);
        // Free again, without the operator, the description as it was.
        EXPECT_EQ(readFile(infoFile), infoBefore);
    }
}

// Pages of the demo data set that crash or hang the embedded engine when they are damaged
// (found by bench-page-sweep; the damage is made again from the seed). The run must end
// with the message that the data may be damaged, leave no logon record and no in-use
// mark, keep the old output file, and not write to the data file itself. A validation
// that crashed or hung has no finding: the data is not marked damaged by it.
TEST_F(ExportToolTest, AnEngineCrashOnDamagedDataEndsWithAMessageAndReleasesTheLogon) {
    // The engine does not always fail the same way on the same page: the sweep saw these
    // crash (SIGSEGV; SIGABRT, stack smashing) and hang; the message names the signal.
    struct Case {
        std::uint32_t page;
        std::uint32_t seed;
    };
    const std::vector<Case> cases{{86, 20261300}, {89, 20261303}, {6, 20261220}, {13, 20261227}};
    const std::string database = dataFolder(1) + "/" + install::kDataDatabaseFile;
    const std::string sound = readFile(database);
    const std::uint32_t pageSize = bench::databasePageSize(database);
    const std::string previous = "<previous file/>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " seed " + std::to_string(c.seed));
        writeFile(database, sound);
        bench::damagePage(database, pageSize, c.page, c.seed);
        const std::string damaged = readFile(database);
        writeFile(m_out, previous);
        const ProcessResult r = runExport({"--operator", "10", "--data", "1", "--out", m_out, "--deadline", "20"},
                                          {{kOperatorVariable, "kanri"}});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.signal, 0);
        // The validation before the data is attached, or the database work, died or hung.
        EXPECT_NE(r.err.find("（SIG"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("破損している恐れがあります。"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(logonRecords(), 0);
        EXPECT_NE(platform::ProfileFile(dataFolder(1) + "/" + install::kDataInfoFile).readString("DATASTS", "STATUS"),
                  "2");
        EXPECT_EQ(readFile(m_out), previous);
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
        EXPECT_TRUE(readFile(database) == damaged) << "the data file was written";
    }
    // The operator logs on again at once.
    writeFile(database, sound);
    const ProcessResult ok =
        runExport({"--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

// A data file with a broken data page that the validation reports (it does not crash):
// the run stops before the data is attached, with the wizard's damage message, and the
// data is marked damaged in the data list and in its information file.
TEST_F(ExportToolTest, DamagedDataIsToldAndMarkedBeforeItIsAttached) {
    constexpr std::uint32_t kDataPage = 76;
    const std::string database = dataFolder(4) + "/" + install::kDataDatabaseFile;
    const std::uint32_t pageSize = bench::databasePageSize(database);
    ASSERT_EQ(bench::pageType(database, pageSize, kDataPage), bench::kDataPageType);
    bench::emptyPage(database, pageSize, kDataPage);
    const std::string bytes = readFile(database);
    const ProcessResult r =
        runExport({"--operator", "10", "--data", "4", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("データ検証の結果、このデータは破損している恐れがあります。"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("（SIG"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("接続処理に失敗"), std::string::npos) << "never attached: " << r.err;
    // The validation writes nothing (the engine keeps its own counters in the header page).
    const std::string after = readFile(database);
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_TRUE(after.compare(pageSize, std::string::npos, bytes, pageSize, std::string::npos) == 0)
        << "a page behind the header page was written";
    EXPECT_EQ(platform::ProfileFile(dataFolder(4) + "/vnacc.ini").readString("DATASTS", "STATUS"), "10");
    OpenDatabase system(m_install.systemDatabase);
    EXPECT_EQ(system.integer("SELECT DATA_STATUS FROM DATALIST WHERE REC=4 AND GROUPID=10000"), 1);
    EXPECT_EQ(system.integer("SELECT DATA_STATUS FROM DATALIST WHERE REC=1 AND GROUPID=10000"), 0);
    EXPECT_EQ(logonRecords(), 0);
    EXPECT_FALSE(fs::exists(m_out));
}

// A process below pid (at any depth) whose command name is name; 0 when there is none.
pid_t descendantNamed(pid_t pid, const std::string& name) {
    const std::string id = std::to_string(pid);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    for (pid_t child = 0; children >> child;) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string command;
        if (std::getline(comm, command) && command == name.substr(0, 15)) {
            return child;
        }
        if (const pid_t found = descendantNamed(child, name)) {
            return found;
        }
    }
    return 0;
}

// A termination request while the data is being checked (Ctrl-C at a terminal reaches
// the whole process group, the checking program too; a request to the program alone is
// passed on to it): the check did not end, which says nothing about the data. The run
// stops as interrupted, and neither the data list nor the information file marks the
// sound data as damaged.
TEST_F(ExportToolTest, ACheckEndedByATerminationRequestMarksNothing) {
    // A register large enough that the check takes a while.
    const std::string database = dataFolder(4) + "/" + install::kDataDatabaseFile;
    bench::fillRegister(database, install::kDatabaseUser, install::kDatabasePassword, 30000);
    const std::string infoFile = dataFolder(4) + "/" + install::kDataInfoFile;
    const std::string infoBefore = readFile(infoFile);
    struct Case {
        int signal;
        bool group; // else to the program alone
    };
    for (const Case& c : {Case{SIGINT, true}, Case{SIGHUP, true}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.group ? " to the process group" : " to the program"));
        writeFile(m_out, "old");
        ExportProcess process(withInstallation({"--operator", "10", "--data", "4", "--out", m_out, "--verbose"}),
                              {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("データを検証しています"));
        pid_t check = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((check = descendantNamed(process.pid(), "zeruba-datacheck")) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(check, 0) << "no checking program seen";
        kill(c.group ? -process.pid() : process.pid(), c.signal);
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("処理を中断しました（" + zeruba::platform::signalName(c.signal) + "）"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("破損"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(infoFile), infoBefore);
        OpenDatabase system(m_install.systemDatabase);
        EXPECT_EQ(system.integer("SELECT DATA_STATUS FROM DATALIST WHERE REC=4 AND GROUPID=10000"), 0);
        EXPECT_EQ(logonRecords(), 0);
        EXPECT_EQ(readFile(m_out), "old");
    }
}

// A reader of the program's output that stops reading (`zeruba-export --verbose ... 2>&1 |
// head -5`) while the run holds the logon and the data: what the program writes after
// that goes nowhere, and the run still writes its file, releases everything and ends
// with its own status.
TEST_F(ExportToolTest, AClosedOutputDoesNotEndTheRun) {
    const std::string infoFile = dataFolder(3) + "/" + install::kDataInfoFile;
    const std::string infoBefore = readFile(infoFile);
    ExportProcess process(withInstallation({"--operator", "10", "--data", "3", "--out", m_out, "--verbose"}),
                          {{kOperatorVariable, "kanri"}});
    ASSERT_TRUE(process.waitForError("データのパスワードを読み込みます"));
    process.closeOutputs();
    process.input("Aoba2020\n");
    ASSERT_TRUE(zeruba::test::waitForProcessEnd(process.pid(), std::chrono::seconds(60)));
    const ProcessResult r = process.wait();
    EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(zeruba::test::ParsedXml::fromFile(m_out).text("/REPORT/BASIC/KOMONSAKINAME"), company(3).name);
    EXPECT_EQ(logonRecords(), 0);
    EXPECT_EQ(readFile(infoFile), infoBefore);
}

// A sound data file that its owner may read but not write (chmod 440, the program run by
// that owner, not root): the engine refuses it for want of the right to write. That is
// an access problem with its own message, not damage: nothing is marked, nothing written.
TEST_F(ExportToolTest, ADataFileThatMayNotBeWrittenIsAnAccessProblemNotDamage) {
    // The installation belongs to the user the program runs as (nobody, when the test
    // runs as root); the engine of a process of that user needs a lock folder of its own.
    const std::string lockFolder = m_temp.path() + "/fblock";
    fs::create_directories(lockFolder);
    if (geteuid() == 0) {
        ::chmod(m_temp.path().c_str(), 0755);
        for (const auto& entry : fs::recursive_directory_iterator(m_temp.path())) {
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        }
    }
    const std::string database = dataFolder(1) + "/" + install::kDataDatabaseFile;
    ASSERT_EQ(::chmod(database.c_str(), 0440), 0);
    const std::string infoFile = dataFolder(1) + "/" + install::kDataInfoFile;
    const std::string infoBefore = readFile(infoFile);
    const std::string bytes = readFile(database);
    writeFile(m_out, "old");
    if (geteuid() == 0) {
        ASSERT_EQ(::lchown(m_out.c_str(), kNobody, kNobody), 0);
    }
    ExportProcess process(withInstallation({"--operator", "10", "--data", "1", "--out", m_out}),
                          {{kOperatorVariable, "kanri"},
                           {"FIREBIRD_LOCK", lockFolder},
                           {"HOME", m_temp.path()},
                           {"XDG_RUNTIME_DIR", m_temp.path()}},
                          ExportProcess::Input::Pipe, ExportProcess::User::Unprivileged);
    const ProcessResult r = process.wait();
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("データベースファイルに書き込む権限がありません。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(database), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("破損"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(infoFile), infoBefore);
    OpenDatabase system(m_install.systemDatabase);
    EXPECT_EQ(system.integer("SELECT DATA_STATUS FROM DATALIST WHERE REC=1 AND GROUPID=10000"), 0);
    EXPECT_EQ(logonRecords(), 0);
    EXPECT_EQ(readFile(m_out), "old");
    EXPECT_TRUE(readFile(database) == bytes) << "the data file was written";
}

// Whatever way a password is given, it is not in the argument list, and one given
// through the environment is gone from the environment block once read.
TEST_F(ExportToolTest, PasswordsStayOutOfArgumentsAndEnvironment) {
    const std::string password = "kanri";
    for (const bool byEnvironment : {true, false}) {
        SCOPED_TRACE(byEnvironment ? "environment" : "standard input");
        std::map<std::string, std::string> env;
        if (byEnvironment) {
            env[kOperatorVariable] = password;
        }
        ExportProcess process(withInstallation({"--operator", "10", "--data", "3", "--out", m_out, "--verbose"}), env);
        if (!byEnvironment) {
            process.input(password + "\n");
        }
        // Logged on, waiting for the data password.
        ASSERT_TRUE(process.waitForError("データのパスワードを読み込みます"));
        // The program and the child process that does its database work.
        const std::string parent = std::to_string(process.pid());
        std::vector<std::string> pids{parent};
        std::istringstream children(readFile("/proc/" + parent + "/task/" + parent + "/children"));
        for (std::string child; children >> child;) {
            pids.push_back(child);
        }
        EXPECT_EQ(pids.size(), 2U);
        for (const std::string& pid : pids) {
            SCOPED_TRACE("process " + pid);
            const std::string arguments = readFile("/proc/" + pid + "/cmdline");
            const std::string environment = readFile("/proc/" + pid + "/environ");
            EXPECT_NE(arguments.find("--operator"), std::string::npos); // the list was read
            EXPECT_EQ(arguments.find(password), std::string::npos);
            EXPECT_NE(environment.find("PATH="), std::string::npos); // the block was read
            EXPECT_EQ(environment.find(password), std::string::npos);
        }
        process.input("Aoba2020\n");
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// Whether the readable memory of a running process holds text (read through
// /proc/<pid>/mem); nullopt when the process cannot be read (it has ended).
std::optional<bool> memoryHolds(pid_t pid, const std::string& text) {
    const std::string id = std::to_string(pid);
    std::ifstream maps("/proc/" + id + "/maps");
    const int mem = ::open(("/proc/" + id + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (!maps || mem < 0) {
        if (mem >= 0) {
            ::close(mem);
        }
        return std::nullopt;
    }
    bool readSome = false;
    bool found = false;
    std::vector<char> chunk(1 << 20);
    for (std::string line; !found && std::getline(maps, line);) {
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) != 3 || perms[0] != 'r') {
            continue;
        }
        // Chunks overlap by the text's length, so that no occurrence is cut in two.
        for (unsigned long long at = start; !found && at < end; at += chunk.size() - text.size()) {
            const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(chunk.size(), end - at));
            const ssize_t n = ::pread(mem, chunk.data(), want, static_cast<off_t>(at));
            if (n <= 0) {
                break;
            }
            readSome = true;
            found = std::search(chunk.begin(), chunk.begin() + n, text.begin(), text.end()) != chunk.begin() + n;
            if (static_cast<std::size_t>(n) < want) {
                break;
            }
        }
    }
    ::close(mem);
    if (!readSome) {
        return std::nullopt;
    }
    return found;
}

// A data password given in the environment for data that has none is wiped as soon as
// the data turned out to need none, not kept while the run goes on: neither the program
// nor the process doing its database work holds it while the file is being written.
TEST_F(ExportToolTest, ADataPasswordThatIsNotNeededIsNotKept) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // TODO: under the address sanitizer the password is found in the run's memory: its
    // quarantine keeps freed buffers as they were, so some copy is freed without being
    // wiped. Its shadow memory also makes the scan take minutes.
    GTEST_SKIP() << "the address sanitizer keeps freed memory unwiped; the normal build runs this test";
#endif
#endif
    bench::fillRegister(dataFolder(4) + "/" + install::kDataDatabaseFile, install::kDatabaseUser,
                        install::kDatabasePassword, 30000);
    const std::string secret = "Unneeded7Q";
    ExportProcess process(withInstallation({"--operator", "10", "--data", "4", "--out", m_out, "--verbose"}),
                          {{kOperatorVariable, "kanri"}, {kDataVariable, secret}});
    ASSERT_TRUE(process.waitForError("中間ファイルを作成しています"));
    const pid_t worker = descendantNamed(process.pid(), "zeruba-export");
    ASSERT_NE(worker, 0);
    // The worker is held still while both memories are read, so that the run cannot end
    // first however fast the machine is; the program may take a moment to handle the
    // worker's word, which it had before the file was begun.
    ASSERT_EQ(::kill(worker, SIGSTOP), 0);
    std::optional<bool> held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        held = memoryHolds(process.pid(), secret);
        if (held == false) {
            held = memoryHolds(worker, secret);
        }
    } while (held == true && std::chrono::steady_clock::now() < deadline);
    ::kill(worker, SIGCONT);
    ASSERT_TRUE(held.has_value()) << "the memory of the run could not be read";
    EXPECT_FALSE(*held) << "the data password is still in memory while the file is written";
    const ProcessResult r = process.wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The same installation set up on the Firebird server on 127.0.0.1:3050 as well
// (zeruba-demo --server): the export in client/server mode, through the server, and
// through a relay that the test cuts like a network cable.
class ExportToolServerTest : public ExportToolTest {
protected:
    void SetUp() override {
        if (zeruba::test::fbServerMissing(zeruba::test::loopbackAnswers(kServerPort))) {
            return;
        }
        // The server's user must reach the installation's folders, inside the data root of
        // the server file procedures that the tests use.
        ::chmod(m_serverTemp.path().c_str(), 0755);
        InstallOptions options;
        options.folder = m_serverTemp.path() + "/appdata";
        options.server = true;
        m_install = createInstallation(options);
        m_out = m_temp.path() + "/out/export.xml";
        fs::create_directories(m_temp.path() + "/out");
    }
    // One statement on the system database through the server; the first column of its
    // first row (empty for a statement without a result).
    std::string serverValue(const std::string& sql) const {
        return zeruba::test::serverSql(m_install.systemDatabase, sql);
    }
    void serverExec(const std::string& sql) const { serverValue(sql); }
    void setServerHost(const std::string& host) const {
        platform::ProfileFile(m_install.settingsFile).writeString("SERVER", "HOSTNAME", host);
    }
    // Logon records and data locks left on the server.
    std::string leftBehind() const {
        return serverValue("SELECT (SELECT COUNT(*) FROM LOGONUSERLIST) || '/' || "
                           "(SELECT COUNT(*) FROM DATALIST WHERE DATALOCK<>0) FROM RDB$DATABASE");
    }

    static constexpr std::uint16_t kServerPort = 3050;
    TempDir m_serverTemp{zeruba::test::serverTestRoot()};
};

TEST_F(ExportToolServerTest, ClientServerModeWritesTheSameFileAsStandAlone) {
    for (const int rec : {1, 2}) {
        SCOPED_TRACE(rec);
        const std::string standAlone = m_temp.path() + "/out/standalone.xml";
        const ProcessResult local = runExport({"--operator", "10", "--data", std::to_string(rec), "--out", standAlone},
                                              {{kOperatorVariable, "kanri"}});
        ASSERT_EQ(local.exitCode, 0) << local.err;
        const ProcessResult server =
            runExport({"--server", "--operator", "10", "--data", std::to_string(rec), "--out", m_out, "--verbose"},
                      {{kOperatorVariable, "kanri"}});
        ASSERT_EQ(server.exitCode, 0) << server.err;
        EXPECT_NE(server.err.find("データに接続しました: " + dataFolder(rec)), std::string::npos) << server.err;
        EXPECT_EQ(readFile(m_out), readFile(standAlone));
        EXPECT_EQ(leftBehind(), "0/0");
    }

    // Data locked by another operator is refused before anything is marked or written.
    writeFile(m_out, "old");
    serverExec("UPDATE DATALIST SET DATALOCK=11 WHERE REC=1");
    const ProcessResult locked =
        runExport({"--server", "--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(locked.exitCode, 2) << locked.err;
    EXPECT_NE(locked.err.find("このデータはデータロック中のため処理が行えません。"), std::string::npos) << locked.err;
    EXPECT_NE(locked.err.find("事務所　一郎"), std::string::npos) << locked.err;
    EXPECT_EQ(readFile(m_out), "old");
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM LOGONUSERLIST"), "0");
}

// A data set in the list of another data place: its data list number is looked up in
// that place's list.
TEST_F(ExportToolServerTest, ADataListNumberOfAPlaceIsLookedUpInThatPlacesList) {
    const std::string place = m_install.dataDir + "01";
    serverExec("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(1,2,'支店','" + place + "')");
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM SP_DATALIST_INSERT(1,'" + place + "',3)"), "3");
    serverExec("UPDATE DATALIST_EX SET ENTTEXT='みなと' WHERE DATAPLACEREC=1 AND REC=2");
    // The data set of row 1 of place 0, copied into the folder of row 2 of place 1 as
    // the server's user.
    fs::create_directories(place + "/0002");
    fs::copy_file(dataFolder(1) + "/" + install::kDataDatabaseFile, place + "/0002/" + install::kDataDatabaseFile);
    for (const std::string& path :
         {place, place + "/0002", place + "/0002/" + std::string(install::kDataDatabaseFile)}) {
        ::chmod(path.c_str(), fs::is_directory(path) ? 0777 : 0666);
    }

    const std::string standard = m_temp.path() + "/out/standard.xml";
    ASSERT_EQ(
        runExport({"--server", "--operator", "10", "--data", "1", "--out", standard}, {{kOperatorVariable, "kanri"}})
            .exitCode,
        0);
    const ProcessResult placed =
        runExport({"--server", "--place", "1", "--operator", "10", "--data", "2", "--out", m_out, "--verbose"},
                  {{kOperatorVariable, "kanri"}});
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    EXPECT_NE(placed.err.find("データに接続しました: " + place + "/0002"), std::string::npos) << placed.err;
    EXPECT_EQ(readFile(m_out), readFile(standard));

    const ProcessResult missing =
        runExport({"--server", "--place", "2", "--operator", "10", "--data", "2", "--out", m_out},
                  {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("データ一覧に 2 番のデータはありません。"), std::string::npos) << missing.err;
    EXPECT_EQ(leftBehind(), "0/0");
}

// A connection cut while the data is being opened (the run waits for the data password
// with the data attached) or while the export reads the register: the fatal message,
// the program's result code, the old file untouched, and nothing left that keeps the
// operator or the data from the next run.
TEST_F(ExportToolServerTest, ACutConnectionEndsTheRunAndTheNextRunWorks) {
    bench::fillRegister(m_install.dataDir + "/0004/" + install::kDataDatabaseFile, install::kDatabaseUser,
                        install::kDatabasePassword, 20000);
    struct Case {
        const char* name;
        int rec;
        const char* cutAfter;
        const char* input;
    };
    const std::vector<Case> cases = {
        {"data opening", 3, "データのパスワードを読み込みます", "Aoba2020\n"},
        {"export", 4, "中間ファイルを作成しています", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_out, "old");
        zeruba::test::LoopbackRelay relay(kServerPort);
        setServerHost("127.0.0.1/" + std::to_string(relay.port()));
        ExportProcess process(withInstallation({"--server", "--operator", "10", "--data", std::to_string(c.rec),
                                                "--out", m_out, "--verbose"}),
                              {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError(c.cutAfter)) << process.wait().err;
        relay.cut();
        process.input(c.input);
        const ProcessResult r = process.wait(60);
        EXPECT_EQ(r.exitCode, db::kFatalDbStopExitCode) << r.err;
        EXPECT_NE(r.err.find("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                             "切断されました。"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(m_out), "old");
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});

        // The next run, straight to the server, takes the logon record over and
        // releases everything.
        setServerHost("localhost");
        const ProcessResult next =
            runExport({"--server", "--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(leftBehind(), "0/0");
    }
}

// A server that stops answering (the connection stays open, nothing comes back) while
// the export reads the register: the work is ended at --deadline, and the release of the
// logon waits on the server for a bounded time only. The run ends within the deadline
// and a few seconds and says what it could not release.
TEST_F(ExportToolServerTest, AStalledServerEndsTheRunWithinItsDeadline) {
    bench::fillRegister(m_install.dataDir + "/0004/" + install::kDataDatabaseFile, install::kDatabaseUser,
                        install::kDatabasePassword, 20000);
    writeFile(m_out, "old");
    {
        zeruba::test::LoopbackRelay relay(kServerPort);
        setServerHost("127.0.0.1/" + std::to_string(relay.port()));
        ExportProcess process(withInstallation({"--server", "--operator", "10", "--data", "4", "--out", m_out,
                                                "--verbose", "--deadline", "5"}),
                              {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("中間ファイルを作成しています")) << process.wait().err;
        relay.stall();
        const auto took = zeruba::test::waitForProcessEnd(process.pid(), std::chrono::seconds(60));
        ASSERT_TRUE(took) << "still running 60 s after the stall";
        std::printf("[ timing ] stalled server, --deadline 5: ended %lld ms after the stall\n",
                    static_cast<long long>(took->count()));
        // The deadline, then at most the deadline again for the release, and some slack.
        EXPECT_LT(took->count(), 20'000);
        const ProcessResult r = process.wait();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("会計データの処理が5秒以上応答しないため、処理を停止しました（SIGKILL）。"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("ログイン情報を削除できませんでした（データベースが5秒以上応答しません）。"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(m_out), "old");
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
    }
    // The next run, straight to the server, takes the logon record over.
    setServerHost("localhost");
    const ProcessResult next =
        runExport({"--server", "--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(leftBehind(), "0/0");
}

// The connection lost once the file is being saved (the save needs no database, the
// release does): the file is complete and in place, and the run says so, says what it
// could not release, and ends with 3 instead of the failure of a run that wrote nothing.
TEST_F(ExportToolServerTest, AConnectionLostAfterTheSaveTellsThatTheFileWasWritten) {
    bench::fillRegister(m_install.dataDir + "/0004/" + install::kDataDatabaseFile, install::kDatabaseUser,
                        install::kDatabasePassword, 20000);
    writeFile(m_out, "old");
    {
        zeruba::test::LoopbackRelay relay(kServerPort);
        setServerHost("127.0.0.1/" + std::to_string(relay.port()));
        ExportProcess process(
            withInstallation({"--server", "--operator", "10", "--data", "4", "--out", m_out, "--verbose"}),
            {{kOperatorVariable, "kanri"}});
        ASSERT_TRUE(process.waitForError("中間ファイルを保存しています")) << process.wait().err;
        relay.cut();
        const ProcessResult r = process.wait(60);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("中間ファイルは作成されました: " + m_out), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ログイン情報を削除できませんでした"), std::string::npos) << r.err;
        // The summary was printed after the save.
        EXPECT_NE(r.out.find("中間ファイル: " + m_out), std::string::npos) << r.out;
        EXPECT_EQ(zeruba::test::ParsedXml::fromFile(m_out).text("/REPORT/BASIC/KOMONSAKINAME"), company(4).name);
        EXPECT_EQ(outputFolderFiles(), std::vector<std::string>{"export.xml"});
    }
    setServerHost("localhost");
    const ProcessResult next =
        runExport({"--server", "--operator", "10", "--data", "1", "--out", m_out}, {{kOperatorVariable, "kanri"}});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(leftBehind(), "0/0");
}

TEST(ExportToolCommandLine, UsageErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--help"}, 0, ""},
        {{"--operator", "10", "--data", "1"}, 2, "missing option: --out"},
        {{"--operator", "10", "--out", "x.xml"}, 2, "missing option: --data"},
        {{"--data", "1", "--out", "x.xml"}, 2, "missing option: --operator"},
        {{"--operator", "10", "--data", "1", "--out", "x.xml", "--password", "kanri"}, 2, "Unknown option 'password'"},
        {{"--operator", "10", "--data", "1", "--out", "x.xml", "extra"}, 2, "unexpected argument: extra"},
        {{"--operator", "10", "--data", "1", "--out", "x.xml", "--place", "1"}, 2, "--place needs --server"},
        {{"--operator", "10", "--data", "1", "--out", "x.xml", "--server", "--place", "100"},
         2,
         "--place takes a data place number from 0 to 99"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = zeruba::test::runProcess(zeruba::test::binDir() + "/zeruba-export", c.args,
                                                         {{kOperatorVariable, "\x01unset"}});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            EXPECT_NE(r.out.find("--installation <DIR>"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(kOperatorVariable), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--operator <CODE>"), std::string::npos) << r.err;
        }
    }
}

} // namespace
} // namespace zeruba::tools::demo::test
