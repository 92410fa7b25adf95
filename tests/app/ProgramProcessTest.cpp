// The real program in real processes: the single-instance guard, the caller
// handshake through zeruba-caller's window socket, and the start-up failures.

#include "platform/CallerWindow.h"
#include "platform/ScriptedInteraction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using zeruba::platform::CallerWindow;
using zeruba::test::allProfileImpostors;
using zeruba::test::BackgroundProcess;
using zeruba::test::impostorMessage;
using zeruba::test::impostorName;
using zeruba::test::listDir;
using zeruba::test::ProcessResult;
using zeruba::test::ProfileImpostor;
using zeruba::test::putProfileImpostor;
using zeruba::test::readFile;
using zeruba::test::readLines;
using zeruba::test::runProcess;
using zeruba::test::ScopedEnv;
using zeruba::test::TempDir;
using zeruba::test::waitForFileLine;
using zeruba::test::writeFile;

namespace {

// "PALVEX財務" in code page 932.
const std::string kTitleCp932 = "PALVEX\x8d\xe0\x96\xb1";

// The caller helper's exit code when the program never answered it; runs that expect no reply
// compare the helper's exit code with this.
constexpr int kCallerNoReply = 100;

// Each test gets a fresh temporary folder. Its run, common, docs and tmp subfolders are where
// env() points the program, and a valid profile and registry entry are written before each test.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // Mode 0700 gives the runtime folder the private access XDG_RUNTIME_DIR requires.
        for (const char* sub : {"/run", "/common", "/docs", "/tmp"}) {
            ::mkdir((m_dir.path() + sub).c_str(), 0700);
        }
        // A profile that passes start-up, with CRLF line ends; tests that break start-up overwrite
        // or remove it.
        writeAppInfo(
            "[Application]\r\nOEM=Standard\r\nRegKey=SOFTWARE\\Vorne\r\n[Zaimu]\r\nAppName=vnzaimu\r\n"
            "AppTitle=" +
            kTitleCp932 +
            "\r\nRegKey=RODUZEDUVE\r\nHomeDir=Vorne\\Zaimu\r\n[Database]\r\nUser=VORNE\r\nPassword=lodrix\r\n");
        // 15.2.0 meets the 15.0.0 minimum that the version test expects, so start-up passes this
        // check by default.
        writeRegistry("15.2.0");
    }

    // The accounting product's installation entry with the given version.
    void writeRegistry(const std::string& version) {
        // The product value uses the same title bytes as AppTitle in the profile.
        writeFile(m_dir.file("common/registry.ini"),
                  "[SOFTWARE\\Vorne\\RODUZEDUVE15]\r\nProduct=" + kTitleCp932 + "\r\nVersion=" + version + "\r\n");
    }

    void writeAppInfo(const std::string& content) { writeFile(m_dir.file("common/AppInfo.ini"), content); }

    // The offscreen platform lets the GUI run without a display. ZERUBA_INTERACTION_LOG makes the
    // program log its windows and messages to uiLog().
    std::map<std::string, std::string> env() const {
        return {{"XDG_RUNTIME_DIR", m_dir.file("run")},    {"ZERUBA_COMMON_APPDATA", m_dir.file("common")},
                {"XDG_DOCUMENTS_DIR", m_dir.file("docs")}, {"TEMP", m_dir.file("tmp")},
                {"QT_QPA_PLATFORM", "offscreen"},          {"ZERUBA_INTERACTION_LOG", uiLog()}};
    }
    std::string uiLog() const { return m_dir.file("ui.log"); }
    std::string wizard() const { return zeruba::test::binDir() + "/zeruba-rendo"; }
    // The helper that plays the calling program. It prints "STARTED " with the program's pid, one
    // line per datagram the program sends to its window, and "EXITED " with the program's exit
    // code.
    std::string caller() const { return zeruba::test::binDir() + "/zeruba-caller"; }

    // The messages the program showed: "kind\tbuttons\ttext" (text with \r as "\\r").
    std::vector<std::string> shownMessages() const {
        std::vector<std::string> out;
        for (const std::string& line : readLines(uiLog())) {
            // message \t kind \t buttons \t text \t answer
            std::vector<std::string> f;
            // Splits at every tab and keeps empty fields, so a line with n tabs yields n+1 fields.
            std::size_t start = 0;
            for (;;) {
                const auto tab = line.find('\t', start);
                f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos) {
                    break;
                }
                start = tab + 1;
            }
            // Only message lines count. The answer field is dropped so that tests compare kind,
            // buttons and text.
            if (f.size() >= 4 && f[0] == "message") {
                out.push_back(f[1] + "\t" + f[2] + "\t" + f[3]);
            }
        }
        return out;
    }

    // Lines zeruba-caller printed, without its STARTED and EXITED lines.
    static std::vector<std::string> datagrams(const std::string& out) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < out.size()) {
            auto nl = out.find('\n', start);
            const std::string line = out.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // rfind(prefix, 0) tests whether the line starts with the prefix; empty lines are
            // skipped too.
            if (line.rfind("STARTED", 0) != 0 && line.rfind("EXITED", 0) != 0 && !line.empty()) {
                lines.push_back(line);
            }
            if (nl == std::string::npos) {
                break;
            }
            start = nl + 1;
        }
        return lines;
    }

    // Passes the whole comma-separated argument as one string, which the argument-parsing tests
    // need.
    ProcessResult callWith(const std::string& argument) {
        return runProcess(caller(), {"--handle", "123", "--argument", argument}, env());
    }

    TempDir m_dir;
};

// The interaction log's line for the login screen coming up.
const std::string kLoginShown = "window\tLogonBox\tshown";

// The full reply after a start-up failure: disable the caller, bring it forward, enable it, then
// post message 1234 with function 5 and result code 2.
const std::vector<std::string> kReplyFailed = {"ENABLE 0", "FOREGROUND", "ENABLE 1", "POST 1234 5 2"};

} // namespace

TEST_F(Program, CloseFromOutsideAnswersTheCallerWithCode1) {
    // Both signals must end the run the same way.
    for (int sig : {SIGTERM, SIGINT}) {
        BackgroundProcess run(caller(), {"--handle", "123", "--message", "1234", "--function", "5", "/tmp/a b.xml"},
                              env());
        const auto started = run.waitForLine("STARTED");
        ASSERT_TRUE(started);
        EXPECT_EQ(run.readLine(), "ENABLE 0") << "the caller is disabled at once";
        // The pid follows "STARTED ", which is 8 characters long.
        const int wizardPid = std::stoi(started->substr(8));
        ::kill(wizardPid, sig);
        const ProcessResult r = run.wait();
        // The reply carries result code 1, and the helper's own exit code repeats it.
        EXPECT_EQ(datagrams(r.out), (std::vector<std::string>{"FOREGROUND", "ENABLE 1", "POST 1234 5 1"})) << r.out;
        EXPECT_EQ(r.exitCode, 1) << "the caller saw result code 1";
        EXPECT_NE(r.out.find("EXITED 1"), std::string::npos);
    }
    // A close from outside shows no message box.
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(Program, AStartUpFailureAnswersTheCallerWithCode2) {
    // The server settings file cannot be created: a folder stands in its place.
    ASSERT_EQ(::system(("mkdir -p '" + m_dir.file("common/Vorne/Zaimu/vnzaimu.ini") + "'").c_str()), 0);
    const ProcessResult r = runProcess(caller(), {"--handle", "123", "--function", "5", "/tmp/a.xml"}, env());
    EXPECT_EQ(datagrams(r.out), kReplyFailed) << r.out;
    EXPECT_EQ(r.exitCode, 2);
    // Exactly one message, with the reason and the path; "\\r" in the expected text is how the log
    // writes a CR.
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Error\tYes\tアプリケーションの初期設定がおこなわれていないため\\r連動ﾃﾞｰﾀの作成を終了します。\\r"
              "設定ファイルの場所にフォルダがあるため、読み込めません。\\r" +
                  m_dir.file("common/Vorne/Zaimu/vnzaimu.ini"));
}

TEST_F(Program, WrongFieldsOfTheArgument) {
    // Fields are read in order, and the reply carries the values read before the bad one, with 0
    // for it and every later field. A bad message number therefore posts "0 0", and a bad handle
    // leaves nobody to post to.
    struct Case {
        const char* argument;
        const char* message;
        std::vector<std::string> datagrams;
        int callerExit;
    } cases[] = {
        // Field 3 is missing: the handle and message were read, so the caller is answered.
        {"123,1234", "'' は整数ではありません", {"FOREGROUND", "ENABLE 1", "POST 1234 0 2"}, 2},
        {"123,1234,x5,a.xml", "'x5' は整数ではありません", {"FOREGROUND", "ENABLE 1", "POST 1234 0 2"}, 2},
        {"123,99999999999,5,a.xml", "'99999999999' は整数ではありません", {"FOREGROUND", "ENABLE 1", "POST 0 0 2"}, 2},
        // The handle itself is wrong: nobody to answer.
        {"12x,1234,5,a.xml", "'12x' は整数ではありません", {}, kCallerNoReply},
        {"-123,1234,5,a.xml", nullptr, {}, -1},
    };
    for (const auto& c : cases) {
        ::unlink(uiLog().c_str());
        // A null message marks the negative handle, which shows no error and runs on to the login
        // screen.
        if (c.message == nullptr) {
            // A negative handle is a window that does not exist: the run goes on unanswered.
            BackgroundProcess run(caller(), {"--handle", "123", "--argument", c.argument}, env());
            const auto started = run.waitForLine("STARTED");
            ASSERT_TRUE(started);
            // Waiting for the login screen makes the signal reach a running program rather than
            // one still starting.
            ASSERT_TRUE(waitForFileLine(uiLog(), {kLoginShown}));
            ::kill(std::stoi(started->substr(8)), SIGTERM);
            const ProcessResult r = run.wait();
            // No datagram is sent, since no window exists to answer, yet the run still exits with
            // 1 like any run closed from outside.
            EXPECT_EQ(datagrams(r.out), std::vector<std::string>{}) << r.out;
            EXPECT_NE(r.out.find("EXITED 1"), std::string::npos) << r.out;
            continue;
        }
        const ProcessResult r = callWith(c.argument);
        EXPECT_EQ(datagrams(r.out), c.datagrams) << c.argument << "\n" << r.out;
        EXPECT_EQ(r.exitCode, c.callerExit) << c.argument;
        const auto shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u) << c.argument;
        // Argument errors show an Error box with only an OK button.
        EXPECT_EQ(shown[0], std::string("Error\tOk\t") + c.message);
    }
}

TEST_F(Program, AHugeArgumentIsRefusedCleanly) {
    // Linux refuses one argument above 128 KiB at exec; this is close to the largest a caller can pass.
    const std::string huge(120 * 1024, '9');
    const ProcessResult r = callWith("123,1234," + huge + ",a.xml");
    // The oversize value is the function number, so the handle and message are still answered,
    // with function 0.
    EXPECT_EQ(datagrams(r.out), (std::vector<std::string>{"FOREGROUND", "ENABLE 1", "POST 1234 0 2"}));
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // The message stays short although it quotes a 120 KiB field.
    EXPECT_LT(shown[0].size(), 300u);
}

TEST_F(Program, TwoArgumentsAreRefusedWithoutAnswer) {
    // Started directly, without the helper: a second command-line argument is refused without
    // reading any handle, so only the exit code and the message are checked.
    const ProcessResult r = runProcess(wizard(), {"123,1234,5,a.xml", "second"}, env());
    EXPECT_EQ(r.exitCode, 2);
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Error\tOk\t不正な引数が渡されました。\\r\\rアプリケーションを強制終了します。");
}

TEST_F(Program, ApplicationProfileProblems) {
    const std::string file = m_dir.file("common/AppInfo.ini");
    const std::string cannotRead = "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\\r";
    const std::string badValue = "アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\\r";
    const std::string end = "\\rアプリケーションを強制終了します。";
    struct Case {
        std::string name;
        std::optional<ProfileImpostor> impostor; // else the content ("" = no file)
        std::string content;
        std::string message;
    };
    std::vector<Case> cases{
        {"missing", std::nullopt, "",
         "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\\rアプリケーションを強制終了します。"},
        {"empty OEM", std::nullopt, "[Application]\r\nOEM=\r\n",
         "アプリケーションの設定ファイル(AppInfo.ini)"
         "の値を参照できませんでした。\\rアプリケーションを強制終了します。"},
        {"garbage without a NUL byte", std::nullopt, "\x81\xff\xfe\x01\x02",
         "アプリケーションの設定ファイル(AppInfo.ini)"
         "の値を参照できませんでした。\\rアプリケーションを強制終了します。"},
        {"home folder above the common folder", std::nullopt,
         "[Application]\r\nOEM=Standard\r\n[Zaimu]\r\nAppName=vnzaimu\r\nHomeDir=..\\..\\etc\r\n",
         // The log writes a backslash of a message as two.
         badValue + "[Zaimu] HomeDir=..\\\\..\\\\etc\\r[Zaimu] HomeDir に上位フォルダ(..)は指定できません。" + end},
        {"settings file name with a folder", std::nullopt,
         "[Application]\r\nOEM=Standard\r\n[Zaimu]\r\nAppName=../x\r\nHomeDir=Vorne\r\n",
         badValue +
             "[Zaimu] AppName=../x\\r[Zaimu] AppName にはフォルダの区切り(\\\\ /)を含まない名前を指定してください。" +
             end},
    };
    // Each kind of non-profile object at the AppInfo.ini path adds a case whose message names that
    // kind and the path.
    for (const ProfileImpostor kind : allProfileImpostors()) {
        cases.push_back({impostorName(kind), kind, "", cannotRead + impostorMessage(kind) + "\\r" + file + end});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(uiLog().c_str());
        ::system(("rm -rf '" + file + "'").c_str());
        // A case has an impostor, or content, or neither; with neither, the file stays absent
        // after the rm above.
        if (c.impostor) {
            putProfileImpostor(file, *c.impostor);
        } else if (!c.content.empty()) {
            writeAppInfo(c.content);
        }
        // runProcess ends a run that hangs after its deadline, which fails the checks below.
        const ProcessResult r = runProcess(caller(), {"--handle", "123", "--function", "5", "a.xml"}, env(), 30);
        EXPECT_EQ(datagrams(r.out), kReplyFailed) << r.out;
        EXPECT_EQ(r.exitCode, 2);
        const auto shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("Error\tOk\t") + c.message);
    }
    // After all cases the test folder holds only the four folders and the log, so the relative
    // HomeDir and AppName values created nothing beside them.
    EXPECT_EQ(listDir(m_dir.path()), (std::vector<std::string>{"common", "docs", "run", "tmp", "ui.log"}))
        << "nothing is made outside the common folder";
}

// The registry file and the server settings file replaced by something that is not a
// profile file: start-up stops with the reason, and the settings file is not replaced.
TEST_F(Program, OtherProfileFilesThatAreNotFilesStopStartUp) {
    const std::string registry = m_dir.file("common/registry.ini");
    const std::string settings = m_dir.file("common/Vorne/Zaimu/vnzaimu.ini");
    ASSERT_EQ(::system(("mkdir -p '" + m_dir.file("common/Vorne/Zaimu") + "'").c_str()), 0);
    // The registry text is saved so that it can be written back after its impostor cases.
    const std::string registryContent = readFile(registry);
    for (const auto& [path, firstLine] :
         {std::pair{registry, std::string("起動情報の初期化に失敗しました。アプリケーションを強制終了します。")},
          std::pair{settings, std::string("アプリケーションの初期設定がおこなわれていないため\\r"
                                          "連動ﾃﾞｰﾀの作成を終了します。")}}) {
        for (const ProfileImpostor kind : allProfileImpostors()) {
            SCOPED_TRACE(path + ": " + impostorName(kind));
            ::unlink(uiLog().c_str());
            putProfileImpostor(path, kind);
            const ProcessResult r = runProcess(caller(), {"--handle", "123", "--function", "5", "a.xml"}, env(), 30);
            EXPECT_EQ(datagrams(r.out), kReplyFailed) << r.out;
            const auto shown = shownMessages();
            ASSERT_EQ(shown.size(), 1u);
            // Starting the search at 6 passes the tab that follows a five-letter kind such as
            // Error, so only the text after the buttons field is compared.
            EXPECT_EQ(shown[0].substr(shown[0].find('\t', 6) + 1),
                      firstLine + "\\r" + impostorMessage(kind) + "\\r" + path);
            struct stat st {};
            EXPECT_EQ(::lstat(path.c_str(), &st), 0);
            // The impostor is left as it was put: a regular file only for the oversize and binary
            // kinds, so start-up neither removed nor replaced it.
            EXPECT_EQ(S_ISREG(st.st_mode), kind == ProfileImpostor::Oversize || kind == ProfileImpostor::Binary);
        }
        ::system(("rm -rf '" + path + "'").c_str());
        // The registry is restored so that the settings-file cases get past the registry check.
        if (path == registry) {
            writeFile(registry, registryContent);
        }
    }
}

TEST_F(Program, RefusesAnAccountingProductOlderThanItsMinimum) {
    for (const char* version : {"14.9.9", "", "15.0.0.1"}) {
        ::unlink(uiLog().c_str());
        writeRegistry(version);
        const ProcessResult r = runProcess(caller(), {"--handle", "123", "--function", "5", "a.xml"}, env());
        EXPECT_EQ(datagrams(r.out), kReplyFailed) << version << "\n" << r.out;
        const auto shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u) << version;
        EXPECT_EQ(
            shown[0],
            "Error\tOk\tこのアプリケーションはインストールされている「PALVEX財務」のバージョンに対応していません。"
            "\\rバージョン:15.0.0以降をインストールしてください。\\r\\rアプリケーションを強制終了します。")
            << version;
    }
}

TEST_F(Program, RefusesToRunBesideTheProductItsToolsOrItself) {
    struct Case {
        const char* mutex;
        const char* message;
    } cases[] = {
        {"ZEPHORA000", "PALVEX財務が起動しています。同時に起動することは出来ません。"},
        {"ZEPHORA_TOOLS", "PALVEX財務ツールが起動しています。同時に起動することは出来ません。"},
        {"ZERUBA_RENDO", "アプリケーションは既に起動しています。"},
    };
    const std::string mutexDir = m_dir.file("run/zeruba-rendo/mutex");
    // The lock folder must exist before the lock holders start.
    ASSERT_EQ(::system(("mkdir -p -m 700 '" + m_dir.file("run/zeruba-rendo") + "' '" + mutexDir + "'").c_str()), 0);
    for (const auto& c : cases) {
        ::unlink(uiLog().c_str());
        // Another process holds the lock, as the product does while it runs.
        BackgroundProcess holder("/usr/bin/flock", {"-o", mutexDir + "/" + c.mutex, "-c", "echo held; sleep 60"});
        // Waits until flock holds the lock before starting the program.
        ASSERT_EQ(holder.readLine(), "held");
        const ProcessResult r = runProcess(caller(), {"--handle", "123", "a.xml"}, env());
        // A refused copy sends not even ENABLE 0, so the helper exits with kCallerNoReply.
        EXPECT_EQ(datagrams(r.out), std::vector<std::string>{}) << "a refused copy never touches its caller: " << r.out;
        EXPECT_EQ(r.exitCode, kCallerNoReply);
        const auto shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u) << c.mutex;
        // These refusals are Information boxes, not Error boxes.
        EXPECT_EQ(shown[0], std::string("Information\tOk\t") + c.message);
    }
}

TEST_F(Program, ALockLeftByAKilledCopyDoesNotBlock) {
    {
        // The first copy is killed with SIGKILL once the login screen is shown, so it gets no
        // chance to clean up its lock.
        BackgroundProcess first(wizard(), {}, env());
        ASSERT_TRUE(waitForFileLine(uiLog(), {kLoginShown}));
        first.signal(SIGKILL);
        first.wait();
    }
    BackgroundProcess run(caller(), {"--handle", "123", "--function", "5", "a.xml"}, env());
    const auto started = run.waitForLine("STARTED");
    ASSERT_TRUE(started);
    // ENABLE 0 shows that the second copy got past the single-instance check.
    EXPECT_EQ(run.readLine(), "ENABLE 0") << "the second start is not refused";
    ::kill(std::stoi(started->substr(8)), SIGTERM);
    const ProcessResult r = run.wait();
    EXPECT_EQ(datagrams(r.out), (std::vector<std::string>{"FOREGROUND", "ENABLE 1", "POST 1234 5 1"}));
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(Program, StandAloneRunTouchesNoWindow) {
    // A window socket bound where handle 0 would be reached: a run without a caller
    // must send it nothing.
    std::string windowPath;
    {
        // ScopedEnv sets the variable only inside this block, so socketPath resolves under the
        // test folder just as it does in the program.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", m_dir.file("run"));
        windowPath = CallerWindow::socketPath(0);
    }
    const int window = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(window, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialized and at most size-1 bytes are copied, so sun_path always ends
    // with a NUL.
    std::strncpy(address.sun_path, windowPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(window, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << windowPath;

    BackgroundProcess run(wizard(), {}, env());
    ASSERT_TRUE(waitForFileLine(uiLog(), {kLoginShown}));
    run.signal(SIGTERM);
    const ProcessResult r = run.wait();
    EXPECT_EQ(r.exitCode, 1) << "closed from outside";
    EXPECT_TRUE(shownMessages().empty());
    char buffer[512];
    // MSG_DONTWAIT returns at once; with nothing queued recv fails, so a negative count means
    // nothing was sent.
    const ssize_t received = ::recv(window, buffer, sizeof buffer, MSG_DONTWAIT);
    ::close(window);
    EXPECT_LT(received, 0) << "datagram sent to window 0: "
                           << std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(received, 0)));
}

// A termination request ends the program from each state it can wait in before the
// wizard runs, whatever the signal: the message box held open (the scripted
// interaction keeps it until the request) or the login screen. The program ends
// through its normal close: the caller is answered (1 when nothing was done, 2 after
// a start-up failure; a refused copy answers nobody), and the intermediate file the
// caller named is left as it was.
TEST_F(Program, ATerminationRequestEndsEveryStartUpState) {
    const std::string mutexDir = m_dir.file("run/zeruba-rendo/mutex");
    ASSERT_EQ(::system(("mkdir -p -m 700 '" + m_dir.file("run/zeruba-rendo") + "' '" + mutexDir + "'").c_str()), 0);
    const std::string appInfo = m_dir.file("common/AppInfo.ini");
    const std::string appInfoText = zeruba::test::readFile(appInfo);
    const std::string settings = m_dir.file("common/Vorne/Zaimu/vnzaimu.ini");
    const std::string out = m_dir.file("docs/old.xml");
    const std::string oldFile = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<old/>\n";
    writeFile(out, oldFile);
    std::unique_ptr<BackgroundProcess> holder;

    struct Case {
        const char* state;
        std::vector<std::string> logLine; // texts of the interaction log line that shows the state
        int code;                         // the wizard's exit code
        bool answered;                    // whether the caller gets a reply (with the code)
        std::function<void(bool)> arrange;
    };
    // arrange(true) sets up the state before the signals and arrange(false) undoes it, so each
    // case starts from the fixture's working setup.
    const Case cases[] = {
        {"another copy runs: its message",
         {"アプリケーションは既に起動しています。", "\t<held>"},
         3,
         false,
         [&](bool on) {
             holder.reset();
             if (on) {
                 holder = std::make_unique<BackgroundProcess>(
                     "/usr/bin/flock",
                     std::vector<std::string>{"-o", mutexDir + "/ZERUBA_RENDO", "-c", "echo held; sleep 60"});
                 ASSERT_EQ(holder->readLine(), "held");
             }
         }},
        {"no installation: the AppInfo.ini message",
         {"アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。", "\t<held>"},
         2,
         true,
         [&](bool on) { on ? (void)::unlink(appInfo.c_str()) : writeFile(appInfo, appInfoText); }},
        {"start-up failure after the window was made: its message",
         {"アプリケーションの初期設定がおこなわれていないため", "\t<held>"},
         2,
         true,
         [&](bool on) { ASSERT_EQ(::system(((on ? "mkdir -p '" : "rmdir '") + settings + "'").c_str()), 0); }},
        {"the login screen", {kLoginShown}, 1, true, [](bool) {}},
    };
    auto env = this->env();
    // Every message box stays open until the signal, so the program is waiting in it when the
    // signal arrives.
    env["ZERUBA_INTERACTION_ANSWERS"] = "<hold>";
    for (const Case& c : cases) {
        // A case is arranged once and used for all three signals.
        c.arrange(true);
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.state) + ", " + strsignal(sig));
            ::unlink(uiLog().c_str());
            BackgroundProcess run(caller(), {"--handle", "123", "--message", "1234", "--function", "5", out}, env);
            const auto started = run.waitForLine("STARTED");
            ASSERT_TRUE(started);
            const int wizardPid = std::stoi(started->substr(8));
            // The state's log line shows that the program got there before the signal is sent.
            ASSERT_TRUE(waitForFileLine(uiLog(), c.logLine)) << "state not reached";
            ::kill(wizardPid, sig);
            // Gives the elapsed time when the process ended within 5 s, else nothing, and the run
            // is then killed.
            const auto took = zeruba::test::waitForProcessEnd(wizardPid, std::chrono::seconds(5));
            if (!took) {
                ::kill(wizardPid, SIGKILL);
                FAIL() << "still running 5 s after the signal";
            }
            // The end must come within 2000 ms, well inside the 5 s wait.
            EXPECT_LT(took->count(), 2000);
            std::printf("[ timing ] %s, %s: ended %lld ms after the signal\n", c.state, strsignal(sig),
                        static_cast<long long>(took->count()));
            const ProcessResult r = run.wait();
            EXPECT_NE(r.out.find("EXITED " + std::to_string(c.code)), std::string::npos) << r.out;
            // An answered run starts with ENABLE 0 and ends with a POST carrying its exit code;
            // the refused copy sends nothing.
            const std::vector<std::string> reply =
                c.answered ? std::vector<std::string>{"ENABLE 0", "FOREGROUND", "ENABLE 1",
                                                      "POST 1234 5 " + std::to_string(c.code)}
                           : std::vector<std::string>{};
            EXPECT_EQ(datagrams(r.out), reply) << r.out;
            EXPECT_EQ(r.exitCode, c.answered ? c.code : kCallerNoReply);
            // The intermediate file the caller named still holds its old content.
            EXPECT_EQ(zeruba::test::readFile(out), oldFile);
        }
        // Undone before the next case, so a lock or a missing profile does not keep later states
        // from being reached.
        c.arrange(false);
    }
}
