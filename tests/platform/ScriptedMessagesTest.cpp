// The record of the message dialog with details, its catalogue, and how the scripted
// interaction answers and records it and the input dialog's required entry.

#include "platform/Interaction.h"
#include "platform/ScriptedInteraction.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zeruba::platform;

struct InitCase {
    int kind;
    MsgButton buttons;
    const char* title;
};

// Kinds 0 to 3 each get a title, and only kind 3 gets Ok plus Cancel; kind 4 gets Ok and an empty
// title. Each case runs on a record that already holds data, so the checks show that
// InitMessageInfo resets every field and does not rely on a freshly built record.
TEST(MessageInfo, InitMessageInfoSetsKindButtonsTitleAndClearsTheRest) {
    const InitCase cases[] = {{0, MsgButton::Ok, "警告"},
                              {1, MsgButton::Ok, "エラー"},
                              {2, MsgButton::Ok, "情報"},
                              {3, MsgButton::Ok | MsgButton::Cancel, "確認"},
                              {4, MsgButton::Ok, ""}};
    for (const InitCase& c : cases) {
        TMessage2InfoRec rec;
        rec.messageNo = 4113;
        rec.buttonCaptions[2] = "x";
        rec.defaultButton = 2;
        rec.lines[9] = {"old", kColorRed, "https://example.invalid/"};
        rec.agreementMode = 1;
        rec.agreementCaption = "c";
        rec.agreementResult = true;
        rec.title = "old";
        // InitMessageInfo rewrites the record it is given in place, using only the kind.
        InitMessageInfo(c.kind, rec);
        EXPECT_EQ(rec.messageNo, 0);
        EXPECT_EQ(rec.kind, c.kind);
        EXPECT_EQ(rec.buttons, c.buttons) << c.kind;
        EXPECT_EQ(rec.title, c.title);
        EXPECT_EQ(rec.buttonCaptions[2], "");
        EXPECT_EQ(rec.defaultButton, 0);
        EXPECT_EQ(rec.lines[9].text, "");
        EXPECT_EQ(rec.lines[9].color, kColorBlack);
        EXPECT_EQ(rec.lines[9].link, "");
        EXPECT_EQ(rec.agreementMode, 0);
        EXPECT_EQ(rec.agreementCaption, "");
        EXPECT_FALSE(rec.agreementResult);
    }
}

TEST(MessageInfo, ButtonTableOrderCaptionsAndResults) {
    // The mask has the low eleven bits set, and buttonsOf must split it into exactly the eleven
    // buttons, in the order of the list below, so that order is itself checked.
    const std::vector<MsgButton> all = buttonsOf(static_cast<MsgButton>(0x7FF));
    const std::vector<MsgButton> order = {MsgButton::Yes,     MsgButton::No,       MsgButton::Ok,     MsgButton::Cancel,
                                          MsgButton::Abort,   MsgButton::Retry,    MsgButton::Ignore, MsgButton::All,
                                          MsgButton::NoToAll, MsgButton::YesToAll, MsgButton::Help};
    ASSERT_EQ(all, order);
    const char* captions[] = {"はい(&Y)", "いいえ(&N)", "OK(&O)",       "ｷｬﾝｾﾙ(&C)",  "中断(&A)",  "再試行(&R)",
                              "無視(&I)", "すべて(&A)", "すべていいえ", "すべてはい", "ヘルプ(&H)"};
    // Results pair with the list by position: Yes gives 6, No gives 7, Ok gives 1, Cancel gives 2,
    // and Help gives 0. The Ok and Cancel values are the ones the scripted tests below expect as
    // kMrOk and kMrCancel.
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (std::size_t i = 0; i < order.size(); ++i) {
        // message2ButtonCaption returns a C string, so the text is compared with STREQ; EXPECT_EQ
        // would compare the pointers.
        EXPECT_STREQ(message2ButtonCaption(order[i]), captions[i]);
        EXPECT_EQ(message2ButtonResult(order[i]), results[i]);
    }
}

TEST(MessageInfo, CatalogueFillsNumberedMessagesAndLeavesOthersAlone) {
    TMessage2InfoRec rec;
    // Starting from kind 0 shows that catalogue number 4113 overrides the kind, buttons and title
    // as well as the lines.
    InitMessageInfo(0, rec);
    rec.messageNo = 4113;
    ASSERT_TRUE(applyMessageCatalogue(rec));
    EXPECT_EQ(rec.kind, kMessage2Information);
    EXPECT_EQ(rec.buttons, MsgButton::Ok);
    EXPECT_EQ(rec.title, "情報");
    EXPECT_EQ(rec.lines[0].text, "このデータは「データの更新」処理を行うことが禁止されています。");
    EXPECT_EQ(rec.lines[1].text,
              "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き");
    EXPECT_EQ(rec.lines[2].text, "[データの更新: 禁止する]項目のチェックを外してください。");
    EXPECT_EQ(rec.lines[3].text, "または、過去バージョンのプログラムを起動し選択してください。");
    // The catalogue fills only four lines, and the lines after them stay empty.
    EXPECT_EQ(rec.lines[4].text, "");

    TMessage2InfoRec own;
    InitMessageInfo(1, own);
    // A number with no catalogue entry makes applyMessageCatalogue return false and leaves the
    // kind, title and the caller's own text untouched.
    own.messageNo = 9999;
    own.lines[0].text = "呼び出し側の文";
    EXPECT_FALSE(applyMessageCatalogue(own));
    EXPECT_EQ(own.kind, kMessage2Error);
    EXPECT_EQ(own.title, "エラー");
    EXPECT_EQ(own.lines[0].text, "呼び出し側の文");
}

class ScriptedMessage2 : public ::testing::Test {
protected:
    // ShowMessageBox2 is a free function, so it reaches m_ui only through the interaction
    // installed here. TearDown removes it so that the installed pointer does not outlive m_ui.
    void SetUp() override { setInteraction(&m_ui); }
    void TearDown() override { setInteraction(nullptr); }

    // Kind 3 gives Ok plus Cancel, so the cases below have two buttons to choose from.
    static TMessage2InfoRec confirmation() {
        TMessage2InfoRec rec;
        InitMessageInfo(3, rec);
        rec.lines[0].text = "データの接続に失敗しました。";
        rec.lines[1].text = "データ選択画面を開き、別のデータを選択しますか？";
        return rec;
    }

    ScriptedInteraction m_ui;
};

TEST_F(ScriptedMessage2, AnswersGiveTheTableResults) {
    struct Case {
        const char* answer; // nullptr: no answer left
        int result;
        const char* recorded;
    };
    // An answer naming a button that the box lacks is recorded as unmatched and ends with 2, the
    // Cancel result. No answer presses the default, Ok, giving 1.
    const Case cases[] = {{"Ok", 1, "Ok"},
                          {"Cancel", 2, "Cancel"},
                          {"<cancel>", 2, "<cancel>"}, // Esc or the close box
                          {nullptr, 1, "Ok"},          // the default button
                          {"Yes", 2, "<unmatched:Yes>"}};
    for (const Case& c : cases) {
        // clear drops the earlier records and answers, so each case sees exactly one record.
        m_ui.clear();
        if (c.answer) {
            m_ui.addAnswer(c.answer);
        }
        TMessage2InfoRec rec = confirmation();
        EXPECT_EQ(ShowMessageBox2(rec), c.result) << (c.answer ? c.answer : "(none)");
        ASSERT_EQ(m_ui.recorded().size(), 1u);
        EXPECT_EQ(m_ui.recorded()[0].answer, c.recorded);
    }
}

TEST_F(ScriptedMessage2, RecordsCatalogueTextsAndWritesOneLogLine) {
    zeruba::test::TempDir dir;
    m_ui.setLogFile(dir.file("ui.log"));
    TMessage2InfoRec rec;
    InitMessageInfo(2, rec);
    rec.messageNo = 4113;
    // No answer is queued, so the only button, Ok, is pressed by default. The record holds the
    // catalogue's title and lines, so the catalogue is applied before the request reaches the
    // interaction.
    EXPECT_EQ(ShowMessageBox2(rec), kMrOk);
    ASSERT_EQ(m_ui.recorded().size(), 1u);
    const RecordedRequest& r = m_ui.recorded()[0];
    EXPECT_EQ(r.type, RecordedRequest::Type::Message2);
    EXPECT_EQ(r.message2.title, "情報");
    EXPECT_EQ(r.message2.lines[3].text, "または、過去バージョンのプログラムを起動し選択してください。");
    const auto lines = zeruba::test::readLines(dir.file("ui.log"));
    ASSERT_EQ(lines.size(), 1u);
    // The fields are separated by tabs: request type, kind, buttons, text, answer and title. The
    // four catalogue lines are joined by a written backslash-r, and nothing is added for the empty
    // lines after them.
    EXPECT_EQ(lines[0],
              "message2\tInformation\tOk\t"
              "このデータは「データの更新」処理を行うことが禁止されています。\\r"
              "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き\\r"
              "[データの更新: 禁止する]項目のチェックを外してください。\\r"
              "または、過去バージョンのプログラムを起動し選択してください。\tOk\t情報");
}

TEST_F(ScriptedMessage2, AgreementMode1RefusesTheFirstButtonUntilTicked) {
    TMessage2InfoRec rec = confirmation();
    // In agreement mode 1 the first button cannot be chosen while agreementResult is false. An Ok
    // answer is recorded as unmatched and ends as a cancel.
    rec.agreementMode = 1;
    rec.agreementCaption = "内容を確認しました";
    m_ui.addAnswer("Ok");
    EXPECT_EQ(ShowMessageBox2(rec), kMrCancel);
    EXPECT_EQ(m_ui.recorded().back().answer, "<unmatched:Ok>");
    // Without an answer the default (first) button cannot be pressed either.
    EXPECT_EQ(ShowMessageBox2(rec), kMrCancel);

    // Once agreementResult is true, the same answer is accepted.
    rec.agreementResult = true;
    m_ui.addAnswer("Ok");
    EXPECT_EQ(ShowMessageBox2(rec), kMrOk);
}

TEST(ScriptedMessages, PlainMessageLineKeepsItsFieldsAndAddsTheCaption) {
    zeruba::test::TempDir dir;
    ScriptedInteraction ui;
    ui.setLogFile(dir.file("ui.log"));
    MessageRequest r;
    r.kind = MsgKind::Confirmation;
    r.caption = "確認";
    r.text = "[キャンセル]ボタンが押されました。\r終了してもよろしいですか？\r";
    r.buttons = MsgButton::Yes | MsgButton::No;
    ui.addAnswer("No");
    // showMessage returns the pressed button itself, not a numeric result as ShowMessageBox2 does.
    EXPECT_EQ(ui.showMessage(r), MsgButton::No);
    const auto lines = zeruba::test::readLines(dir.file("ui.log"));
    ASSERT_EQ(lines.size(), 1u);
    // The layout matches the message2 line, with the buttons joined by a plus sign. The text's own
    // carriage returns, including the trailing one, are written as backslash-r, so the record
    // stays on one line.
    EXPECT_EQ(lines[0],
              "message\tConfirmation\tYes+No\t[キャンセル]ボタンが押されました。\\r終了してもよろしいですか？\\r"
              "\tNo\t確認");
}

TEST(ScriptedMessages, RequiredInputRefusesBlankEntriesAndAsksAgain) {
    ScriptedInteraction ui;
    InputRequest r;
    r.caption = "新規作成";
    r.prompt = "新しく作成するデータ管理フォルダの名称を入力して下さい。";
    r.maxLength = 20;
    r.required = true;
    // The first two answers are refused and the third is returned. The refusal messages consume no
    // scripted answer, since all three answers reach the text request.
    ui.setAnswers({"", "\xE3\x80\x80 ", "本店"});
    EXPECT_EQ(ui.askText(r), std::optional<std::string>("本店"));
    // Each refused entry is recorded only as a message carrying kInputRequiredMessage, and only
    // the accepted entry appears as a Text record.
    ASSERT_EQ(ui.recorded().size(), 3u);
    EXPECT_EQ(ui.recorded()[0].type, RecordedRequest::Type::Message);
    EXPECT_EQ(ui.recorded()[0].message.text, kInputRequiredMessage);
    EXPECT_EQ(ui.recorded()[1].message.text, kInputRequiredMessage);
    EXPECT_EQ(ui.recorded()[2].type, RecordedRequest::Type::Text);

    // Not required: a blank text is an answer; a blank followed by cancel is a cancel.
    ui.clear();
    r.required = false;
    ui.setAnswers({" "});
    // When input is not required, a single space comes back unchanged, not trimmed.
    EXPECT_EQ(ui.askText(r), std::optional<std::string>(" "));
    r.required = true;
    // When input is required, the blank is refused and the following cancel gives nullopt rather
    // than an empty string.
    ui.setAnswers({" ", "<cancel>"});
    EXPECT_EQ(ui.askText(r), std::nullopt);
}

TEST(ScriptedMessages, PasswordAnswersAreNeverRecorded) {
    ScriptedInteraction ui;
    InputRequest r;
    r.kind = InputKind::Password;
    r.caption = "パスワードの確認";
    r.prompt = "パスワードを入力して下さい。";
    ui.addAnswer("Secret12");
    EXPECT_EQ(ui.askText(r), std::optional<std::string>("Secret12"));
    // recordLine is static and formats any record; the log uses the same format.
    const std::string line = ScriptedInteraction::recordLine(ui.recorded()[0]);
    EXPECT_EQ(line.find("Secret12"), std::string::npos);
    // The answer field holds five asterisks in place of the typed text, and the field between
    // caption and prompt stays empty here.
    EXPECT_EQ(line, "password\tパスワードの確認\t\tパスワードを入力して下さい。\t*****");
}

// A held request is logged as soon as it is open, stays open while the hold runs, and
// then gets the answer of a box closed without a button; windows are logged as they show.
TEST(ScriptedMessages, AHeldRequestIsLoggedOpenAndEndsCancelled) {
    zeruba::test::TempDir dir;
    ScriptedInteraction ui;
    ui.setLogFile(dir.file("ui.log"));
    std::vector<std::string> seenWhileHeld;
    // The handler runs while a "<hold>" answer keeps the request open. It copies the log at that
    // moment, so seenWhileHeld shows what was written before the answer.
    ui.setHoldHandler([&] { seenWhileHeld = zeruba::test::readLines(dir.file("ui.log")); });
    // Each case lists the answer expected for a box closed without a button: Yes plus No gives No,
    // any set with Cancel gives Cancel, and Abort, Retry plus Ignore gives Abort.
    struct Case {
        MsgButton buttons;
        MsgButton answer;
    } cases[] = {{MsgButton::Ok, MsgButton::Ok},
                 {MsgButton::Yes, MsgButton::Yes},
                 {MsgButton::Yes | MsgButton::No, MsgButton::No},
                 {MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Cancel},
                 {MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore, MsgButton::Abort}};
    for (const Case& c : cases) {
        ::unlink(dir.file("ui.log").c_str());
        MessageRequest r;
        r.kind = MsgKind::Error;
        r.text = "アプリケーションは既に起動しています。";
        r.buttons = c.buttons;
        ui.addAnswer("<hold>");
        EXPECT_EQ(ui.showMessage(r), c.answer);
        // During the hold the log holds one line, with "<held>" in the answer field.
        ASSERT_EQ(seenWhileHeld.size(), 1u);
        EXPECT_NE(seenWhileHeld[0].find("\tアプリケーションは既に起動しています。\t<held>\t"), std::string::npos)
            << seenWhileHeld[0];
        const auto lines = zeruba::test::readLines(dir.file("ui.log"));
        // The final record is appended as a second line; the open line is not rewritten.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], ScriptedInteraction::recordLine(ui.recorded().back()));
        EXPECT_EQ(ui.recorded().back().answer, buttonName(c.answer));
    }
    // The same hold ends text, save-file and message2 requests as cancels: nullopt, or kMrCancel.
    InputRequest input;
    input.prompt = "コード";
    ui.addAnswer("<hold>");
    EXPECT_EQ(ui.askText(input), std::nullopt);
    SaveFileRequest save;
    ui.addAnswer("<hold>");
    EXPECT_EQ(ui.askSaveFile(save), std::nullopt);
    TMessage2InfoRec rec;
    InitMessageInfo(2, rec);
    ui.addAnswer("<hold>");
    EXPECT_EQ(ui.showMessageBox2(rec), kMrCancel);

    ::unlink(dir.file("ui.log").c_str());
    // Each window change is logged as one line with the class, shown or hidden, and the caption,
    // and it takes no answer.
    ui.windowChanged("LogonBox", "ログイン", true);
    ui.windowChanged("LogonBox", "ログイン", false);
    EXPECT_EQ(zeruba::test::readLines(dir.file("ui.log")),
              (std::vector<std::string>{"window\tLogonBox\tshown\tログイン", "window\tLogonBox\thidden\tログイン"}));
}

} // namespace
