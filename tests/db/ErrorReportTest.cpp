// The database error reporter: the status code table, both log files with their exact
// lines, what is shown, the fatal stop (in a child process, since it ends the
// process), and a log folder that cannot be written.

#include "DbTestSupport.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "fb/DbError.h"
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

namespace zeruba::db::test {
namespace {

using platform::MsgKind;

// This ending follows the fatal reports' message text in every FatalReport case below.
constexpr const char* kRestartText = "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。"
                                     "（[OK]後、何回かメッセージが表示される場合があります）\r"
                                     "アプリケーションが終了しましたら再起動して下さい。\r";
// Only the case run with SystemMode 0 expects this note after kRestartText.
constexpr const char* kStandAloneNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

// The reporter needs only a status code, an SQL code and a server message. The location text is
// fixed because no test checks it.
fb::DbError dbError(std::int32_t status, std::int32_t sql, const std::string& message = "server text") {
    return fb::DbError(status, sql, message, "Statement::execute");
}

// Three things are checked: the set of codes with a row, their count, and that each row text opens
// and closes with the full-width brackets. A code without a row gives a single space.
TEST(FbErrorTextTable, HasARowForExactlyTheListedCodes) {
    // These 16 codes inside the main range have no row.
    const std::set<std::int32_t> withoutRow = {335544379, 335544385, 335544387, 335544398, 335544399, 335544400,
                                               335544401, 335544402, 335544417, 335544422, 335544423, 335544440,
                                               335544448, 335544449, 335544468, 335544505};
    std::set<std::int32_t> expected;
    // The range 335544321..335544701 holds 381 codes. Without the 16 above that leaves 365, and
    // the three codes added below make the 368 asserted at the end.
    for (std::int32_t code = 335544321; code <= 335544701; ++code) {
        if (withoutRow.count(code) == 0) {
            expected.insert(code);
        }
    }
    expected.insert({335544788, 336330766, 336330817});
    // Probe every code in and around the ranges with the SQL code each row needs.
    std::set<std::int32_t> found;
    for (std::int32_t code = 335544300; code <= 335544800; ++code) {
        // Code 335544788 has a row only with SQL code -901, and every other probed code with -902.
        // This includes 336330817, whose row exists only for -902.
        const std::string text = FbErrorText(code, code == 335544788 ? -901 : -902);
        if (text != " ") {
            found.insert(code);
            EXPECT_TRUE(text.starts_with("（") && text.ends_with("）")) << code << ": " << text;
        }
    }
    // These codes lie far outside the probed range, so they are probed on their own. 336330818 is
    // there to show that a neighbouring code has no row.
    for (std::int32_t code : {336330766, 336330817, 336330818}) {
        if (FbErrorText(code, -902) != " ") {
            found.insert(code);
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(expected.size(), 368u);
}

struct TextCase {
    std::int32_t status;
    std::int32_t sql;
    const char* text;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.status << "/" << c.sql; }
};

class FbErrorTextRows : public ::testing::TestWithParam<TextCase> {};

// The row text depends on both the status code and the SQL code, so each case gives both.
TEST_P(FbErrorTextRows, GiveTheFixedTexts) {
    EXPECT_EQ(FbErrorText(GetParam().status, GetParam().sql), GetParam().text);
}

// Cases with only a status and no text-specific reason cover both ends of the range (335544321,
// 335544701) and codes just outside it (335544320, 335544702).
INSTANTIATE_TEST_SUITE_P(
    TellingRows, FbErrorTextRows,
    ::testing::Values(
        TextCase{335544321, -802, "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        TextCase{335544333, -901, "（isc 内部のソフトウェア一貫性チェック）"},
        TextCase{335544336, -913, "（デッドロック：変更できません。）"},
        TextCase{335544344, -902, "（ファイルの入出力エラーが発生しました）"},
        TextCase{335544345, -901, "（NO WAIT トランザクションのロックが衝突しています）"},
        TextCase{335544347, -625, "（他のテーブルが参照しています。『列の値で検査エラーが発生しました』）"},
        TextCase{335544349, -803, "（指定のコード（索引）は既に登録されています。『索引は重複値を格納できません』）"},
        TextCase{335544352, -551, "（アクセスは許可されていません）"},
        TextCase{335544375, -901, "（データベースが使用できません）"},
        TextCase{335544466, -530,
                 "（他のテーブルが参照しているか？ "
                 "又は、マスターが登録されていません。,『キーの追加・削除・変更はできません』）"},
        TextCase{335544472, -902, "（ユーザー名とパスワードが定義されていません。）"},
        TextCase{335544665, -803, "（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）"},
        TextCase{335544701, -901, "（符号なし16 ビット整数を入力してください）"},
        TextCase{336330766, 0, "（データベースの上書きはできません。）"},
        // Rows that hold only for one SQL code.
        TextCase{335544788, -901,
                 "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）"},
        TextCase{335544788, -902, " "},
        TextCase{336330817, -902, "（ディレクトリ名・データーベスに全角文字は使用できません。）"},
        TextCase{336330817, -901, " "},
        // Codes without a row.
        TextCase{335544379, -902, " "}, TextCase{335544721, -902, " "}, TextCase{0, 0, " "},
        TextCase{335544320, -901, " "}, TextCase{335544702, -901, " "}));

class ErrorReport : public ::testing::Test {
protected:
    // The reporter reads the log folder, computer name, operator code and host from SystemDef.
    // These values show up in the first log line checked below.
    void SetUp() override {
        resetProcessState();
        config::SystemDef.LogDir = m_temp.path() + "/log";
        config::SystemDef.ComputerName = "PC-07";
        config::SystemDef.OperatorCode = 100010003;
        config::SystemDef.HostName = "dbserver";
        platform::setInteraction(&m_ui);
    }
    void TearDown() override {
        platform::setInteraction(nullptr);
        resetProcessState();
    }
    // Both log files share the name ErrFbAccess and differ only in their extension.
    std::vector<std::string> lines(const char* ext) const {
        return zeruba::test::readLines(m_temp.path() + "/log/ErrFbAccess" + ext);
    }
    zeruba::test::TempDir m_temp;
    platform::ScriptedInteraction m_ui;
};

TEST_F(ErrorReport, WritesBothLogFilesWithTheirExactLines) {
    // The server message holds a newline. The expected second line shows it replaced by a space.
    ReportDbError(dbError(335544336, -913, "deadlock\nupdate conflicts with concurrent update"), "TDM.funcPutSysReg",
                  "");
    const std::string bytes = zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.log");
    // The first line is a timestamp, then the computer, operator code, Serial and AppVer (empty
    // after the reset), DBName as host plus a colon, and DataVer.
    const std::regex first(
        R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d,PC-07,100010003,Serial=,AppVer=,DBName=dbserver:,DataVer=)");
    const std::string second =
        "Error=TDM.funcPutSysReg [335544336] (-913) （デッドロック：変更できません。）,deadlock update conflicts "
        "with concurrent update";
    // Lines end with CR LF. The first report leaves exactly two lines in the file.
    const std::size_t firstEnd = bytes.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_TRUE(std::regex_match(bytes.substr(0, firstEnd), first)) << bytes;
    EXPECT_EQ(bytes.substr(firstEnd + 2), second + "\r\n");
    // After a single report, the latest-report file holds the same bytes as the log.
    EXPECT_EQ(zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.txt"), bytes);
    EXPECT_TRUE(m_ui.recorded().empty()) << "an empty message shows nothing";
}

// Each report adds two lines to .log. .txt is rewritten, so after two reports they hold 4 and 2
// lines.
TEST_F(ErrorReport, TheLogGrowsByTwoLinesWhileTheLatestFileHoldsOnlyTheLastReport) {
    ReportDbError(dbError(335544344, -902), "First.op", "");
    ReportDbError(dbError(335544665, -803), "Second.op", "");
    const auto log = lines(".log");
    const auto latest = lines(".txt");
    ASSERT_EQ(log.size(), 4u);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_TRUE(log[1].starts_with("Error=First.op [335544344] (-902) （ファイルの入出力エラーが発生しました）,"));
    EXPECT_EQ(latest[1] + "\n", log[3] + "\n");
    EXPECT_TRUE(latest[1].starts_with("Error=Second.op [335544665]"));
}

TEST_F(ErrorReport, ShowsTheMessageWithTheDetailOfCodesAndExplanation) {
    // With a non-empty message, the text shown is that message, two CRs, the detail heading, the
    // code line, the server message and then the table text.
    ReportDbError(dbError(335544665, -803, "violation of PRIMARY or UNIQUE KEY"), "TDM.X", "保存に失敗しました。");
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const platform::MessageRequest& shown = m_ui.recorded()[0].message;
    EXPECT_EQ(shown.kind, MsgKind::Error);
    EXPECT_EQ(shown.buttons, platform::MsgButton::Ok);
    EXPECT_EQ(shown.text, "保存に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544665\rviolation of PRIMARY or "
                          "UNIQUE KEY\r（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）");
}

// The fatal stop stands for a process already on its way out. From then on, reports write no log
// and show nothing.
TEST_F(ErrorReport, DoesNothingOnceTheFatalStopIsSet) {
    FatalDbStop = true;
    ReportDbError(dbError(335544344, -902), "TDM.X", "message");
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() + "/log/ErrFbAccess.log"));
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() + "/log/ErrFbAccess.txt"));
    EXPECT_TRUE(m_ui.recorded().empty());
}

TEST_F(ErrorReport, ADetailOnlyOrNothingAtAll) {
    // With both texts empty, nothing is shown. With only a detail, the detail heading still goes
    // before it.
    ShowErrorDetail("", "");
    EXPECT_TRUE(m_ui.recorded().empty());
    ShowErrorDetail("見出し", "");
    ShowErrorDetail("", "詳細");
    EXPECT_EQ(m_ui.messageTexts(), (std::vector<std::string>{"見出し", "\r\r[詳細情報]\r詳細"}));
}

TEST_F(ErrorReport, CommaLinesShowOnePartPerLine) {
    ShowCommaLines("first,second", MsgKind::Warning);
    // Text from "//" on is dropped, but the space before the cut stays, which gives "b ". Each
    // part ends with a CR.
    ShowCommaLines("a,b // the rest, is dropped", MsgKind::Information);
    // An empty result is still shown. That is why four messages are recorded.
    ShowCommaLines("// nothing before the cut", MsgKind::Error);
    std::string many;
    std::string expected;
    // 120 parts check that the part count has no limit: each number appears on its own line in
    // order.
    for (int i = 0; i < 120; ++i) {
        many += (i ? "," : "") + std::to_string(i);
        expected += std::to_string(i) + "\r";
    }
    ShowCommaLines(many, MsgKind::Error);
    ASSERT_EQ(m_ui.recorded().size(), 4u);
    EXPECT_EQ(m_ui.recorded()[0].message.text, "first\rsecond\r");
    EXPECT_EQ(m_ui.recorded()[0].message.kind, MsgKind::Warning);
    EXPECT_EQ(m_ui.recorded()[1].message.text, "a\rb \r");
    EXPECT_EQ(m_ui.recorded()[2].message.text, "");
    EXPECT_EQ(m_ui.recorded()[3].message.text, expected);
}

// The fatal reports end the process: each runs in a forked child whose messages go to
// a file, and the parent checks the exit code, the messages and the log.
struct FatalCase {
    const char* name;
    std::int32_t status;
    std::uint8_t systemMode;
    const char* message;
    std::string expectedText;
    friend void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }
};

class FatalReport : public ErrorReport, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalReport, ShowsTheClosingTextAndEndsTheProcess) {
    const FatalCase& c = GetParam();
    const std::string messages = m_temp.path() + "/messages.txt";
    // runInChild forks, so anything recorded in the child never reaches the parent's m_ui. The
    // child's interaction logs to a file that the parent reads afterwards.
    const int code = zeruba::test::runInChild([&] {
        platform::ScriptedInteraction ui;
        ui.setLogFile(messages);
        platform::setInteraction(&ui);
        config::SystemMode = c.systemMode;
        // The message argument differs between the cases, yet no expected text contains it, so
        // these reports ignore it.
        ReportDbError(dbError(c.status, -902, "connection lost"), "TDM.fnGetDataBaseVer", c.message);
        return 0; // not reached: the report ends the process
    });
    // The child ends with kFatalDbStopExitCode. The lambda's own return value of 0 would be a
    // failure.
    EXPECT_EQ(code, kFatalDbStopExitCode);
    const std::vector<std::string> shown = zeruba::test::readLines(messages);
    ASSERT_EQ(shown.size(), 1u);
    platform::RecordedRequest expected;
    expected.message.kind = MsgKind::Error;
    expected.message.text = c.expectedText;
    expected.answer = "Ok";
    // The recorded line must match the scripted interaction's own format for an Error with the
    // answer Ok.
    EXPECT_EQ(shown[0], platform::ScriptedInteraction::recordLine(expected));
    const auto log = lines(".log");
    // The log lines are written before the process ends, and the parent still sees them.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].starts_with("Error=TDM.fnGetDataBaseVer [" + std::to_string(c.status) + "] (-902) ")) << log[1];
}

// SystemMode 0 adds kStandAloneNote and mode 1 does not. The consistency case shows its table text
// in place of the connection text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalReport,
    ::testing::Values(
        FatalCase{"network_stand_alone", 335544721, 0, "ignored message",
                  std::string("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                              "切断されました。") +
                      kRestartText + kStandAloneNote},
        FatalCase{"network_client_server_without_message", 335544721, 1, "",
                  std::string("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                              "切断されました。") +
                      kRestartText},
        FatalCase{"read_error_of_a_broken_connection", 335544726, 1, "message",
                  std::string("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が"
                              "切断されました。") +
                      kRestartText},
        FatalCase{"consistency_check", 335544333, 1, "",
                  std::string("（isc 内部のソフトウェア一貫性チェック）") + kRestartText}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

// A log folder the program may not write: the message is shown all the same.
TEST_F(ErrorReport, AReadOnlyLogFolderCostsTheLogLinesOnly) {
    const std::string folder = m_temp.path() + "/readonly";
    std::filesystem::create_directories(folder);
    ::chmod(m_temp.path().c_str(), 0755);
    // ScopedMode keeps 0555 on the folder only for this test's scope, so the folder can be removed
    // afterwards.
    zeruba::test::ScopedMode readOnly(folder, 0555);
    const int code = zeruba::test::runUnprivileged([&] {
        config::SystemDef.LogDir = folder;
        platform::ScriptedInteraction ui;
        platform::setInteraction(&ui);
        ReportDbError(dbError(335544344, -902), "TDM.X", "接続に失敗しました。");
        const bool shown = ui.messageTexts().size() == 1 && ui.messageTexts()[0].starts_with("接続に失敗しました。");
        const bool noLog = !std::filesystem::exists(folder + "/ErrFbAccess.log") &&
                           !std::filesystem::exists(folder + "/ErrFbAccess.txt");
        // 0 only when the message was shown and neither log file was created.
        return shown && noLog ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// A full disk: files cannot grow (the file size limit stands in for it).
TEST_F(ErrorReport, AFullLogFolderKeepsTheOldLogAndStillShowsTheMessage) {
    // The parent writes the first report with no limit. The saved bytes are the baseline that both
    // files must still match later.
    ReportDbError(dbError(335544344, -902), "TDM.First", "");
    const std::string log = zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.log");
    const std::string latest = zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.txt");
    const int code = zeruba::test::runInChild([&] {
        // With SIGXFSZ ignored, going past the size limit makes writes fail and does not end the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit equals the current log size, so the log cannot grow at all.
        const rlimit limit{static_cast<rlim_t>(log.size()), static_cast<rlim_t>(log.size())};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            // 2 separates a failed setup from a missing message, which returns 1.
            return 2;
        }
        platform::ScriptedInteraction ui;
        platform::setInteraction(&ui);
        ReportDbError(dbError(335544665, -803), "TDM.Second", "登録できません。");
        return ui.messageTexts().size() == 1 && ui.messageTexts()[0].starts_with("登録できません。") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.log"), log);
    EXPECT_EQ(zeruba::test::readFile(m_temp.path() + "/log/ErrFbAccess.txt"), latest);
}

// Folders missing at every level of the path are created, and the report then writes its usual two
// lines.
TEST_F(ErrorReport, AMissingLogFolderIsCreated) {
    config::SystemDef.LogDir = m_temp.path() + "/a/b/log";
    ReportDbError(dbError(335544344, -902), "TDM.X", "");
    EXPECT_EQ(zeruba::test::readLines(m_temp.path() + "/a/b/log/ErrFbAccess.txt").size(), 2u);
}

} // namespace
} // namespace zeruba::db::test
