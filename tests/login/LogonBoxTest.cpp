// The login screen on the offscreen platform with a real system database: its texts and
// fields, the preselected mode, Enter and F12, and how each kind of attempt ends.

#include "LogonTestSupport.h"

#include "config/AppIniCreateBox.h"
#include "config/SystemDef.h"
#include "db/Logon.h"
#include "db/LogonBox.h"
#include "tests/support/ScreenCheck.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zeruba::db::test {
namespace {

// Adds an operator with login code 15 and password "secret"; the tests type these values to log on
// as that operator.
class LogonBoxTest : public LogonFixture {
protected:
    void SetUp() override {
        LogonFixture::SetUp();
        m_system->addOperator({10000, 15, "山田太郎", "secret", 9, 1, 0, 0});
    }

    // Shows the screen as the active window, so that focus and keys behave as on a desktop.
    static void showActive(TLogonBox& box) {
        box.show();
        QApplication::setActiveWindow(&box);
        // A failing ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    }

    // Sets the texts directly, without key events, so no key filtering or focus change takes part.
    static void type(TLogonBox& box, const QString& code, const QString& password) {
        box.txtOpCode->setText(code);
        box.txtPassword->setText(password);
    }
};

TEST_F(LogonBoxTest, TextsFieldsAndHints) {
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    TLogonBox box(*m_dm, &owner);
    ASSERT_TRUE(box.initialized());
    EXPECT_EQ(box.windowTitle(), "ログイン");
    EXPECT_EQ(box.size(), QSize(378, 300));
    EXPECT_EQ(box.Label1->text(), QString(kAppName) + " を利用するには");
    EXPECT_EQ(box.Label2->text(), "オペレータコードとパスワードを入力して下さい。");
    EXPECT_TRUE(box.Label3->text().isEmpty());

    const std::pair<QWidget*, const char*> hints[] = {
        {box.txtOpCode, "オペレータコードを入力します。"},
        {box.txtPassword, "パスワードを入力します。"},
        {box.btnSA, "このコンピュータで管理しているデータを処理します。"},
        {box.btnCS, "ネットワークに接続して、サーバーで管理しているデータを処理します。"},
        {box.btnServerSettei, "データサーバーの情報を設定します。"},
    };
    for (const auto& [widget, hint] : hints) {
        EXPECT_EQ(widget->toolTip(), hint) << widget->objectName().toStdString();
    }
    EXPECT_EQ(box.btnSA->text(), "スタンドアロン");
    EXPECT_EQ(box.btnCS->text(), "クライアント(C/S)");
    EXPECT_EQ(box.btnServerSettei->text(), "サーバー設定");
    EXPECT_EQ(box.OKBtn->text(), "OK");
    EXPECT_EQ(box.CancelBtn->text(), "キャンセル");

    box.show();
    // Centred on the screen, not on its owner.
    const QPoint offset = box.frameGeometry().center() - box.screen()->availableGeometry().center();
    // A tolerance of 2 pixels allows for rounding of the frame's centre.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    EXPECT_FALSE(box.txtGroupID->isVisible());
    EXPECT_FALSE(box.btnUpPassword->isVisible());
    EXPECT_EQ(box.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box.txtPassword),
              '*');
    EXPECT_EQ(box.txtPassword->maxLength(), 16);
    // Only digits, at most nine.
    QTest::keyClicks(box.txtOpCode, "1a2b3-4");
    QTest::sendKeyEvent(QTest::Click, box.txtOpCode, Qt::Key_unknown, QString("５"), Qt::NoModifier);
    EXPECT_EQ(box.txtOpCode->text(), "1234");
    // Only 5 more of these 9 digits fit: "1234" + "56789" gives the nine digits "123456789", and
    // "0123" is dropped.
    QTest::keyClicks(box.txtOpCode, "567890123");
    EXPECT_EQ(box.txtOpCode->text(), "123456789");
    // Created with the screen, freed with it.
    ASSERT_NE(box.appIniCreateBox(), nullptr);
    // Its parent is the box, so it is freed together with it.
    EXPECT_EQ(box.appIniCreateBox()->parent(), &box);
    EXPECT_TRUE(box.appIniCreateBox()->initialized());
}

// Every text of the login screen and of its server settings dialog has its room: run on
// the real display by CTest's RealDisplay tests, where the program's fonts measure as
// the user sees them. ZERUBA_SCREENSHOT_DIR receives their pictures.
TEST_F(LogonBoxTest, TheScreenAndItsSettingsDialogShowTheirTextsWhole) {
    TLogonBox box(*m_dm);
    ASSERT_TRUE(box.initialized());
    showActive(box);
    type(box, "15", "secret");
    EXPECT_EQ(zeruba::test::ClippedTexts(box), std::vector<std::string>{});
    zeruba::test::SaveScreenshot(box, "login");
    // This is the same dialog instance the box created; show() is not modal, so the test continues
    // and closes it itself.
    config::TAppIniCreateBox& settings = *box.appIniCreateBox();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_EQ(zeruba::test::ClippedTexts(settings), std::vector<std::string>{});
    zeruba::test::SaveScreenshot(settings, "initial-settings");
    settings.close();
}

TEST_F(LogonBoxTest, TheLastChosenModeIsPreselected) {
    struct Case {
        const char* stored; // nullptr: no key
        bool clientServer;
    };
    // The no-key case must come first: later cases write the key and nothing removes it between
    // iterations. Stored values "1" and "2" both select client/server.
    const Case cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        if (c.stored != nullptr) {
            writeConnectMode(c.stored);
        }
        config::SystemMode = c.clientServer ? 0 : 1; // the opposite: the preselection sets it
        TLogonBox box(*m_dm);
        box.show();
        EXPECT_EQ(box.btnCS->isChecked(), c.clientServer);
        EXPECT_EQ(box.btnSA->isChecked(), !c.clientServer);
        EXPECT_EQ(config::SystemMode, c.clientServer ? 1 : 0);
        EXPECT_EQ(box.btnServerSettei->isEnabled(), c.clientServer);
    }
}

TEST_F(LogonBoxTest, ChoosingAModeSetsSystemModeAndTheServerButton) {
    TLogonBox box(*m_dm);
    box.show();
    // Choosing client/server sets SystemMode to 1 and enables the server settings button; choosing
    // stand-alone sets 0 and disables it.
    box.btnCS->click();
    EXPECT_EQ(config::SystemMode, 1);
    EXPECT_TRUE(box.btnServerSettei->isEnabled());
    box.btnSA->click();
    EXPECT_EQ(config::SystemMode, 0);
    EXPECT_FALSE(box.btnServerSettei->isEnabled());
}

TEST_F(LogonBoxTest, TheServerButtonShowsTheSettingsDialogModally) {
    // Client/server is stored so that the server button is enabled; clicking a disabled button
    // would do nothing.
    writeConnectMode("1");
    TLogonBox box(*m_dm);
    box.show();
    bool shownModally = false;
    // A zero timer runs inside the modal loop that click() starts. It records which widget is
    // modal and rejects it, so that click() returns.
    QTimer::singleShot(0, &box, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        shownModally = modal == box.appIniCreateBox();
        if (modal != nullptr) {
            static_cast<QDialog*>(modal)->reject();
        }
    });
    box.btnServerSettei->click();
    EXPECT_TRUE(shownModally);
    EXPECT_TRUE(box.isVisible());
}

TEST_F(LogonBoxTest, EnterInThePasswordMovesToOkWithoutLoggingOn) {
    TLogonBox box(*m_dm);
    showActive(box);
    EXPECT_TRUE(box.txtOpCode->hasFocus());
    type(box, "15", "secret");
    box.txtPassword->setFocus();
    QTest::keyClick(box.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(box.OKBtn->hasFocus());
    EXPECT_TRUE(box.isVisible());
    // No message was recorded and OperatorCode stayed 0, so Enter here did not attempt a logon.
    EXPECT_TRUE(m_ui.recorded().empty());
    EXPECT_EQ(config::SystemDef.OperatorCode, 0);

    // Enter on the focused OK button logs on.
    QTest::keyClick(box.OKBtn, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(config::SystemDef.OperatorCode, 100000015);
}

TEST_F(LogonBoxTest, F12LogsOnFromAnyField) {
    TLogonBox box(*m_dm);
    showActive(box);
    type(box, "15", "secret");
    // The logon is triggered by releasing F12, even while the focus is in the code field.
    QTest::keyRelease(box.txtOpCode, Qt::Key_F12);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(config::SystemDef.OperatorCode, 100000015);
    EXPECT_EQ(m_system->logonRecords(), (std::vector<LogonRecord>{{100000015, kComputerName}}));
}

TEST_F(LogonBoxTest, F12DoesNothingWhileOkIsDisabled) {
    TLogonBox box(*m_dm);
    showActive(box);
    type(box, "15", "secret");
    // With OK disabled, F12 shows no message and writes no logon record.
    box.OKBtn->setEnabled(false);
    QTest::keyRelease(box.txtPassword, Qt::Key_F12);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(m_ui.recorded().empty());
    EXPECT_TRUE(m_system->logonRecords().empty());
}

TEST_F(LogonBoxTest, ARefusedCodeKeepsTheScreenWithTheFocusOnTheCode) {
    TLogonBox box(*m_dm);
    showActive(box);
    // Code 9 belongs to no operator, so the attempt is refused and the focus returns to the code
    // field.
    type(box, "9", "secret");
    box.txtPassword->setFocus();
    box.OKBtn->click();
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonWrongCodeOrPassword});
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.txtOpCode->hasFocus());

    // An operator logged on elsewhere: the screen stays, the focus where it was.
    m_system->exec("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME) "
                   "VALUES (100000015, 10000, 15, 'OTHER-PC')");
    m_ui.clear();
    type(box, "15", "secret");
    box.txtPassword->setFocus();
    box.OKBtn->click();
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonAlreadyLoggedOn});
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.txtPassword->hasFocus());
}

TEST_F(LogonBoxTest, AMissingSystemDatabaseKeepsTheScreenForAnotherTry) {
    // The LOCAL section points to a folder that does not exist, so attaching the system database
    // fails with a single message.
    writeSection("LOCAL", "", m_temp.path() + "/nowhere");
    TLogonBox box(*m_dm);
    showActive(box);
    type(box, "15", "secret");
    box.OKBtn->click();
    EXPECT_EQ(message2Texts().size(), 1u);
    EXPECT_TRUE(box.isVisible());

    // The same box succeeds after the section is corrected, so each OK click reads the settings
    // again.
    writeSection("LOCAL", "", m_systemFolder);
    box.OKBtn->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(LogonBoxTest, AFailedLoginClosesWithCancel) {
    // Dropping the procedure the logon calls makes the attempt fail after connecting; unlike a
    // missing database, this closes the screen with Rejected.
    m_system->exec("DROP PROCEDURE LOGONUSERTEST");
    TLogonBox box(*m_dm);
    showActive(box);
    type(box, "15", "secret");
    box.OKBtn->click();
    EXPECT_EQ(messages(), std::vector<std::string>{kLogonFailedMessage});
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(LogonBoxTest, ShownModallyAsTheProgramDoes) {
    struct Case {
        const char* name;
        std::function<void(TLogonBox&)> user;
        int result;
    };
    const Case cases[] = {
        {"cancel button", [](TLogonBox& box) { box.CancelBtn->click(); }, QDialog::Rejected},
        {"escape", [](TLogonBox& box) { QTest::keyClick(box.txtOpCode, Qt::Key_Escape); }, QDialog::Rejected},
        {"F12 after typing",
         [](TLogonBox& box) {
             // Typed as key events here, unlike type(), so the input passes through the fields'
             // key handling.
             QTest::keyClicks(box.txtOpCode, "15");
             QTest::keyClicks(box.txtPassword, "secret");
             QTest::keyRelease(box.txtPassword, Qt::Key_F12);
         },
         QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogonBox box(*m_dm);
        // A zero timer performs the user's action inside the modal loop that exec() runs.
        QTimer::singleShot(0, &box, [&] { c.user(box); });
        EXPECT_EQ(box.exec(), c.result);
        // OperatorCode is set only by an accepted logon; cancel and Escape leave it at 0.
        EXPECT_EQ(config::SystemDef.OperatorCode != 0, c.result == QDialog::Accepted);
    }
}

} // namespace
} // namespace zeruba::db::test
