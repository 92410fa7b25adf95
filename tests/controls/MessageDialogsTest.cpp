// The message boxes, the message dialog with details and the input dialog on the
// offscreen platform: results of buttons, Esc and the close box, the agreement box,
// Ctrl+C, line colours and links, the password field's rules and the required entry.

#include "controls/QtInteraction.h"
#include "controls/TInputDlgBox.h"
#include "controls/TMessageBox2.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "tests/support/ScreenCheck.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using zeruba::controls::QtInteraction;
using zeruba::controls::TInputDlgBox;
using zeruba::controls::TMessageBox2;
using namespace zeruba::platform;

// Acts on the modal dialog once it is up (polled, since exec() shows it first).
void whenModal(std::function<void(QWidget*)> act) {
    // The timer has no parent and deletes itself only after it finds a dialog, so each call serves
    // exactly one dialog. It fires only while an event loop runs, which is why every test calls
    // whenModal before the blocking execute, showMessage, askText or askSaveFile call. act is
    // captured by value so it outlives this function.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // activeModalWidget stays null until exec() has shown the dialog. The timer is stopped
        // before act runs because act may spin events (clicks, key presses); a timer still running
        // could then act on the same dialog a second time.
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
            // A failed check must not leave the test waiting on an open dialog.
            if (w->isVisible() && ::testing::Test::HasFatalFailure()) {
                w->close();
            }
        }
    });
    timer->start();
}

// Looks the button up by its object name. findChild gives null for an unknown name, and the
// callers dereference the result directly, so the names must match the dialog's own.
QPushButton* button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(name);
}

TMessage2InfoRec confirmation() {
    TMessage2InfoRec rec;
    InitMessageInfo(3, rec);
    rec.lines[0].text = "データの接続に失敗しました。";
    rec.lines[1].text = "データ選択画面を開き、別のデータを選択しますか？";
    return rec;
}

// One table drives four ways of closing the same dialog. Esc and the close box both end with
// kMrCancel, like the Cancel button.
TEST(TMessageBox2Dialog, ButtonsEscAndCloseBoxGiveTheirResults) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](QWidget* d) { QTest::mouseClick(button(d, "Button1"), Qt::LeftButton); }, kMrOk},
        {"Cancel", [](QWidget* d) { QTest::mouseClick(button(d, "Button2"), Qt::LeftButton); }, kMrCancel},
        {"Esc", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, kMrCancel},
        {"CloseBox", [](QWidget* d) { d->close(); }, kMrCancel},
    };
    for (const Case& c : cases) {
        TMessage2InfoRec rec = confirmation();
        // Capturing c by reference holds because execute returns only after the dialog has closed,
        // which happens within this loop pass while c is still alive. Each pass arms a fresh
        // whenModal, since each timer serves one dialog.
        whenModal([&](QWidget* d) {
            EXPECT_EQ(button(d, "Button1")->text(), "OK(&O)");
            EXPECT_EQ(button(d, "Button2")->text(), "ｷｬﾝｾﾙ(&C)");
            EXPECT_FALSE(button(d, "Button3")->isVisible());
            EXPECT_EQ(d->windowTitle(), "確認");
            c.act(d);
        });
        EXPECT_EQ(TMessageBox2::execute(rec, nullptr), c.result) << c.name;
    }
}

// With Ok | Help, Help takes the second slot. Clicking it must leave the dialog open, so the
// lambda ends with OK, and the result is kMrOk.
TEST(TMessageBox2Dialog, HelpButtonDoesNotCloseTheDialog) {
    TMessage2InfoRec rec = confirmation();
    rec.buttons = MsgButton::Ok | MsgButton::Help;
    whenModal([](QWidget* d) {
        ASSERT_EQ(button(d, "Button2")->text(), "ヘルプ(&H)");
        QTest::mouseClick(button(d, "Button2"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(button(d, "Button1"), Qt::LeftButton);
    });
    EXPECT_EQ(TMessageBox2::execute(rec, nullptr), kMrOk);
}

// In mode 1 the agreement box takes the focus and OK follows its tick. A click on the disabled OK
// leaves the dialog open. Ticking twice shows that the gate also closes again.
TEST(TMessageBox2Dialog, AgreementMode1EnablesOkOnlyWhileTickedAndReturnsTheState) {
    TMessage2InfoRec rec = confirmation();
    rec.agreementMode = 1;
    rec.agreementCaption = "上記の内容を確認しました";
    whenModal([](QWidget* d) {
        auto* box = d->findChild<QCheckBox*>("chkAgreement");
        QPushButton* ok = button(d, "Button1");
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_EQ(d->focusWidget(), box);
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        box->click();
        EXPECT_TRUE(ok->isEnabled());
        box->click();
        EXPECT_FALSE(ok->isEnabled());
        box->click();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(TMessageBox2::execute(rec, nullptr), kMrOk);
    EXPECT_TRUE(rec.agreementResult);

    // Another mode shows the box without the condition; Cancel still returns its state.
    rec.agreementMode = 2;
    // Reset to false so that the true read after Cancel can only have come from the dialog writing
    // the box's state back.
    rec.agreementResult = false;
    whenModal([](QWidget* d) {
        EXPECT_TRUE(button(d, "Button1")->isEnabled());
        d->findChild<QCheckBox*>("chkAgreement")->click();
        QTest::mouseClick(button(d, "Button2"), Qt::LeftButton);
    });
    EXPECT_EQ(TMessageBox2::execute(rec, nullptr), kMrCancel);
    EXPECT_TRUE(rec.agreementResult);
}

// Shown without exec, so the checks run directly. defaultButton counts from 0, while the object
// names count from 1: index 1 is "Button2", which gets both the focus and the default role.
TEST(TMessageBox2Dialog, DefaultButtonHasTheFocus) {
    TMessage2InfoRec rec = confirmation();
    rec.defaultButton = 1;
    TMessageBox2 dialog;
    dialog.layoutFrom(rec);
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), button(&dialog, "Button2"));
    EXPECT_TRUE(button(&dialog, "Button2")->isDefault());
}

// The clipboard is set to "before" ahead of each key press, so a key that copies nothing leaves a
// visible, known value.
TEST(TMessageBox2Dialog, CtrlCAndCtrlKeypad3CopyTheFramedText) {
    TMessage2InfoRec rec = confirmation();
    TMessageBox2 dialog;
    dialog.layoutFrom(rec);
    dialog.show();
    const QString dashes(27, '-');
    // Ten lines, each ended by CRLF: the two texts, then 8 empty ones (i = 2 to 9), after the
    // title framed by 27 dashes above and below.
    QString expected = dashes + "\r\n確認\r\n" + dashes + "\r\n" +
                       "データの接続に失敗しました。\r\nデータ選択画面を開き、別のデータを選択しますか？\r\n";
    for (int i = 2; i < 10; ++i) {
        expected += "\r\n";
    }
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    QApplication::clipboard()->setText("before");
    QTest::keyClick(&dialog, Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Plain 3 copies nothing.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&dialog, Qt::Key_3);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// setUrlHandler calls the handler by the slot name "open", so open must be a real slot. That needs
// Q_OBJECT and the moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// A coloured line without a URL stays a plain label: arrow cursor, no underline, and a click opens
// nothing. A line with a URL is drawn blue, underlined and with a hand cursor. A click passes its
// URL to the registered handler and turns the line purple (128, 0, 128).
TEST(TMessageBox2Dialog, ColouredLinesAndLinks) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TMessage2InfoRec rec;
    InitMessageInfo(2, rec);
    rec.lines[0] = {"黒い行", kColorBlack, ""};
    rec.lines[1] = {"※赤い行", kColorRed, ""};
    rec.lines[2] = {"詳しくはこちら", kColorBlack, "https://example.invalid/help"};
    TMessageBox2 dialog;
    dialog.layoutFrom(rec);
    dialog.show();
    auto* black = dialog.findChild<QLabel*>("Label1");
    auto* red = dialog.findChild<QLabel*>("Label2");
    auto* link = dialog.findChild<QLabel*>("Label3");
    EXPECT_EQ(black->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(red->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(red->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(red->font().underline());
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_TRUE(catcher.opened.isEmpty());

    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl("https://example.invalid/help"));
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(128, 0, 128));

    // A second layout from another record resets the labels.
    TMessage2InfoRec plain = confirmation();
    dialog.layoutFrom(plain);
    EXPECT_EQ(link->text(), "");
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(link->font().underline());
    // The handler is removed here, so later tests do not send https links to this test's catcher.
    QDesktopServices::unsetUrlHandler("https");
}

TEST(TMessageBox2Dialog, WidgetsFollowTheComputedGeometry) {
    TMessage2InfoRec rec = confirmation();
    rec.lines[2].text = "三行目";
    TMessageBox2 dialog;
    dialog.layoutFrom(rec);
    dialog.show();
    // The expected pixel sizes are the design sizes at scale 1.0, which hold only at 96 dpi.
    ASSERT_EQ(dialog.logicalDpiX(), 96);
    // Three lines: 120 + 38 = 158 high, and the minimum width of 530.
    EXPECT_EQ(dialog.size(), QSize(530, 120 + 38));
    const int centre = dialog.width() / 2;
    const QPushButton* first = button(&dialog, "Button1");
    const QPushButton* second = button(&dialog, "Button2");
    // The point at x = width() lies one pixel past the button's right edge. With centre 265, the
    // first button ends at 255 and the second starts at 275: 10 on each side of the centre.
    EXPECT_EQ(first->mapTo(&dialog, QPoint(first->width(), 0)).x(), centre - 10);
    EXPECT_EQ(second->mapTo(&dialog, QPoint(0, 0)).x(), centre + 10);
    EXPECT_EQ(first->size(), QSize(75, 25));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label3")->geometry().topLeft(), QPoint(80, 72));
    // Every line is wide enough for its text.
    for (int i = 1; i <= 3; ++i) {
        const QLabel* label = dialog.findChild<QLabel*>(QString("Label%1").arg(i));
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << i;
    }

    // A line wider than the minimum widens the window to 30 beyond its right edge.
    rec.lines[0].text = std::string(60, 'W');
    dialog.layoutFrom(rec);
    const QLabel* wide = dialog.findChild<QLabel*>("Label1");
    EXPECT_GT(wide->geometry().right() + 1, 500);
    EXPECT_EQ(dialog.width(), wide->geometry().right() + 1 + 30);
}

// Plain message boxes: caption by kind, Japanese buttons in the set's order, "\r" as
// line breaks, Esc only where the box has Cancel or a single button.
TEST(PlainMessageBox, CaptionButtonsAndEsc) {
    // The "\r" breaks come out as "\n". The text is compared after removing word joiners (U+2060).
    // Esc does nothing on a Yes/No box, since it has no Cancel and more than one button; a click
    // on No ends it.
    QtInteraction ui;
    MessageRequest r;
    r.kind = MsgKind::Confirmation;
    r.text = "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";
    r.buttons = MsgButton::Yes | MsgButton::No;
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "確認");
        // As it reads: without the word joiners that keep its units on one line.
        EXPECT_EQ(box->text().remove(QChar(0x2060)),
                  "[キャンセル]ボタンが押されました。\n連動データの作成ウィザードを終了してもよろしいですか？\n");
        const QList<QAbstractButton*> buttons = box->findChild<QDialogButtonBox*>()->buttons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_LT(buttons[0]->x(), buttons[1]->x());
        EXPECT_EQ(buttons[0]->text(), "はい(&Y)");
        EXPECT_EQ(buttons[1]->text(), "いいえ(&N)");
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible());
        buttons[1]->click();
    });
    EXPECT_EQ(ui.showMessage(r), MsgButton::No);

    // An empty caption falls back to the title for the kind, "警告". With Ok | Cancel, Esc returns
    // Cancel.
    r.kind = MsgKind::Warning;
    r.caption.clear();
    r.buttons = MsgButton::Ok | MsgButton::Cancel;
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "警告");
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ui.showMessage(r), MsgButton::Cancel);

    r.kind = MsgKind::Error;
    r.caption = "連動データの作成";
    r.buttons = MsgButton::Ok;
    // An own caption replaces the title for the kind. On a box with only OK, Esc returns Ok.
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "連動データの作成");
        EXPECT_EQ(w->findChild<QDialogButtonBox*>()->buttons().at(0)->text(), "OK");
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ui.showMessage(r), MsgButton::Ok);
}

// Eight characters at most, an entry required and the input method off. The hint text is compared
// in full by the tests below.
InputRequest passwordRequest() {
    InputRequest r;
    r.kind = InputKind::Password;
    r.caption = "パスワードの確認";
    r.prompt = "パスワードを入力して下さい。";
    r.maxLength = 8;
    r.required = true;
    r.inputMethod = InputMethod::Off;
    r.hint = "パスワード(英数字8文字以内)を入力し、[OK]"
             "ボタンを押して下さい。3回続けて失敗すると「データ選択」画面に戻ります。";
    return r;
}

TEST(TInputDlgBoxDialog, PasswordTakesLettersAndDigitsUpToTheLimitMaskedUnlessTicked) {
    TInputDlgBox dialog(passwordRequest());
    dialog.show();
    QLineEdit* edit = dialog.edit();
    EXPECT_EQ(dialog.windowTitle(), "パスワードの確認");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    // Characters other than letters and digits are dropped: "ab#9 !Z-" keeps "ab9Z". The next 7
    // digits stop at the limit of 8, giving "ab9Z1234".
    QTest::keyClicks(edit, "ab#9 !Z-");
    EXPECT_EQ(edit->text(), "ab9Z");
    QTest::keyClicks(edit, "1234567");
    EXPECT_EQ(edit->text(), "ab9Z1234");
    auto* unmask = dialog.findChild<QCheckBox*>("chkUnmask");
    ASSERT_TRUE(unmask);
    EXPECT_EQ(unmask->text(), "伏字にせず入力");
    unmask->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    unmask->click();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Compared after the word joiners are removed, just like the message box text.
    EXPECT_EQ(dialog.findChild<QLabel*>("lblHint")->text().remove(QChar(0x2060)).toStdString(), passwordRequest().hint);
}

// The data password dialog and the program's longest messages as the real display lays
// them out: a number stays with its counter ("3回", "8文字"), no line starts with a
// closing bracket or "。", and every text has its room. Run on the real display by CTest's
// RealDisplay tests; ZERUBA_SCREENSHOT_DIR receives a picture of each.
TEST(JapaneseLineBreaksOnScreen, WrappedTextsBreakWhereAReaderExpects) {
    // Also run on the real display. The dialog is closed before the message loop, so only one
    // modal window is up at a time.
    TInputDlgBox dialog(passwordRequest());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(zeruba::test::BadLineBreaks(dialog), std::vector<std::string>{});
    EXPECT_EQ(zeruba::test::ClippedTexts(dialog), std::vector<std::string>{});
    zeruba::test::SaveScreenshot(dialog, "data-password");
    dialog.close();

    const char* messages[] = {
        "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
        "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。",
        "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。",
        "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると「データ選択」"
        "画面に戻ります。入力してから[OK]ボタンを押して下さい。",
    };
    QtInteraction ui;
    // Counts the boxes that really appeared, so a message that never opens shows up as a count
    // below 3.
    int shown = 0;
    for (const char* text : messages) {
        MessageRequest r;
        r.kind = MsgKind::Information;
        r.text = text;
        whenModal([&](QWidget* w) {
            ++shown;
            EXPECT_EQ(zeruba::test::BadLineBreaks(*w), std::vector<std::string>{}) << text;
            EXPECT_EQ(zeruba::test::ClippedTexts(*w), std::vector<std::string>{}) << text;
            zeruba::test::SaveScreenshot(*w, "message-" + std::to_string(shown));
            // Each box has the single button OK, so Esc closes it.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        ui.showMessage(r);
    }
    EXPECT_EQ(shown, 3);
}

// An entry of spaces only, whether ASCII or one full-width space (U+3000), counts as blank, just
// like an empty one. Each refusal passes the message to onRefused and keeps the dialog open. With
// no inputMethod set, the input method stays enabled.
TEST(TInputDlgBoxDialog, RequiredEntryRefusesBlanksAndStaysOpen) {
    InputRequest r;
    r.caption = "新規作成";
    r.prompt = "新しく作成するデータ管理フォルダの名称を入力して下さい。";
    r.maxLength = 20;
    r.required = true;
    TInputDlgBox dialog(r);
    std::vector<std::string> refusals;
    dialog.onRefused = [&](const std::string& text) { refusals.push_back(text); };
    dialog.show();
    EXPECT_TRUE(dialog.edit()->testAttribute(Qt::WA_InputMethodEnabled));
    for (const char* blank : {"", "   ", "\xE3\x80\x80"}) {
        dialog.edit()->setText(QString::fromUtf8(blank));
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << blank;
    }
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], "入力してから[OK]ボタンを押して下さい。");
    // A non-blank entry closes the dialog with Accepted.
    dialog.edit()->setText("本店");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// askText returns the typed text after OK and nullopt after Cancel. The Cancel caption is
// half-width and has no accelerator. A red promptColor colours the prompt label.
TEST(TInputDlgBoxDialog, RedPromptAndAnswersThroughTheInteraction) {
    InputRequest r = passwordRequest();
    r.prompt = "正しいパスワードを入力して下さい。";
    r.promptColor = kColorRed;
    QtInteraction ui;
    whenModal([](QWidget* d) {
        auto* prompt = d->findChild<QLabel*>("lblPrompt");
        EXPECT_EQ(prompt->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QTest::keyClicks(d->findChild<QLineEdit*>("edtInput"), "Pass1");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    EXPECT_EQ(ui.askText(r), std::optional<std::string>("Pass1"));

    whenModal([](QWidget* d) {
        EXPECT_EQ(d->findChild<QPushButton*>("btnCancel")->text(), "ｷｬﾝｾﾙ");
        QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(ui.askText(r), std::nullopt);
}

// Each pair in the "|" filter becomes a Qt name filter built from the description up to "(", then
// " (", then the pattern: "*.XML" replaces the "*.xml" that the description showed. The dialog
// saves, starts in initialDir and does not confirm an overwrite.
TEST(SaveFileDialog, FilterTitleFolderAndChosenPath) {
    zeruba::test::TempDir dir;
    SaveFileRequest r;
    r.caption = "中間ﾌｧｲﾙの指定";
    r.initialDir = dir.path();
    r.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    r.defaultSuffix = "xml";
    QtInteraction ui;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "中間ﾌｧｲﾙの指定");
        EXPECT_EQ(d->nameFilters(), QStringList({"中間ﾌｧｲﾙ (*.XML)", "すべてのﾌｧｲﾙ (*.*)"}));
        EXPECT_EQ(d->directory().absolutePath().toStdString(), dir.path());
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // Choosing "a" and accepting returns "a.xml", because defaultSuffix is added to a name
        // without an extension.
        d->selectFile(QString::fromStdString(dir.file("a")));
        static_cast<QDialog*>(d)->accept();
    });
    // The default extension is added to a name typed without one.
    EXPECT_EQ(ui.askSaveFile(r), std::optional<std::string>(dir.file("a.xml")));

    // Rejecting the dialog returns nullopt.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(ui.askSaveFile(r), std::nullopt);
}

} // namespace

#include "MessageDialogsTest.moc"
