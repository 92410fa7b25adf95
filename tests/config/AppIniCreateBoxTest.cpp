/*
 * Drives the TAppIniCreateBox settings dialog through its widgets and checks what it writes to
 * SystemDef.SettingsFile and SystemDef. A ScriptedInteraction records message boxes so that no
 * real box blocks the test. SetUp loads the test profile and the system settings first, so the
 * settings file and SystemDef exist before the dialog is built. The ui comes out again in
 * TearDown. SystemMode picks whether the dialog edits the SERVER or the LOCAL section.
 */
#include "config/AppIniCreateBox.h"
#include "config/LoadSystemSettings.h"
#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "platform/ProfileFile.h"
#include "platform/ScriptedInteraction.h"
#include "tests/config/TestProfile.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zeruba::config;
using zeruba::platform::ProfileFile;
using zeruba::platform::ScriptedInteraction;
using zeruba::test::ScopedEnv;
using zeruba::test::TempDir;

namespace {

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        zeruba::test::applyTestProfile();
        LoadSystemSettings();
        zeruba::platform::setInteraction(&m_ui);
    }
    // Clearing the interaction keeps later code from reporting into m_ui after this fixture is
    // destroyed.
    void TearDown() override { zeruba::platform::setInteraction(nullptr); }

    // The whole file text lets a test prove that a refused OK or Escape changed nothing at all.
    std::string fileText() const { return zeruba::test::readFile(SystemDef.SettingsFile); }

    TempDir m_dir;
    // Members are built in the order they are declared, and this one reads m_dir.path(), so it
    // must stay after m_dir.
    ScopedEnv m_common{"ZERUBA_COMMON_APPDATA", m_dir.path()};
    ScriptedInteraction m_ui;
};

} // namespace

// Client-server mode with a host name of spaces counts as blank. There must be one message with
// only a Yes button, the dialog stays visible with result 0, and the file is unchanged.
TEST_F(SettingsDialog, ClientServerModeWithoutComputerNameStaysOpenAndWritesNothing) {
    SystemMode = 1;
    TAppIniCreateBox box;
    ASSERT_TRUE(box.initialized());
    box.show();
    const std::string before = fileText();
    box.txtHostName->setText("  ");
    box.btnOK->click();
    ASSERT_EQ(m_ui.messageTexts().size(), 1u);
    EXPECT_EQ(m_ui.messageTexts()[0], "コンピュータ名が指定されていません。\r入力してください。");
    EXPECT_EQ(m_ui.recorded()[0].message.buttons, zeruba::platform::MsgButton::Yes);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), 0);
    EXPECT_EQ(fileText(), before);
}

// Each field is stored in its own fixed case. The host name and the password are lowercased and
// the user is uppercased. SYSDIR joins the chosen drive to the fixed data path.
TEST_F(SettingsDialog, StoresCaseAsTheSettingsFileKeepsIt) {
    SystemMode = 1;
    TAppIniCreateBox box;
    box.show();
    box.txtHostName->setText("DBSERVER01");
    box.cmbDrive->setCurrentText("D:");
    box.txtUserName->setText("sysuser");
    box.txtPassWord->setText("PassWord");
    box.btnOK->click();
    EXPECT_TRUE(m_ui.messageTexts().empty());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ProfileFile f(SystemDef.SettingsFile);
    EXPECT_EQ(f.readString("SERVER", "HOSTNAME"), "dbserver01");
    EXPECT_EQ(f.readString("SERVER", "SYSDIR"), "D:\\Vorne\\Data");
    EXPECT_EQ(f.readString("SERVER", "USER"), "SYSUSER");
    EXPECT_EQ(f.readString("SERVER", "PASSWORD"), "password");
}

// In stand-alone mode the LOCAL HOSTNAME is written empty whatever was typed.
TEST_F(SettingsDialog, StandAloneModeWritesNoComputerName) {
    SystemMode = 0;
    TAppIniCreateBox box;
    box.show();
    box.txtHostName->setText("typed-anyway");
    box.btnOK->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(ProfileFile(SystemDef.SettingsFile).readString("LOCAL", "HOSTNAME"), "");
}

TEST_F(SettingsDialog, BlankUserOrPasswordKeepsTheDialogOpen) {
    struct Case {
        const char* user;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "x", "データベースのユーザーが指定されていません。\r入力してください。"},
        {"U", " ", "データベースのパスワードが指定されていません。\r入力してください。"},
    };
    SystemMode = 1;
    for (const auto& c : cases) {
        // The recorded messages are cleared for each case, so the count of one belongs to this
        // case alone.
        m_ui.clear();
        TAppIniCreateBox box;
        box.show();
        const std::string before = fileText();
        box.txtHostName->setText("server");
        box.txtUserName->setText(c.user);
        box.txtPassWord->setText(c.password);
        box.btnOK->click();
        ASSERT_EQ(m_ui.messageTexts().size(), 1u) << c.message;
        EXPECT_EQ(m_ui.messageTexts()[0], c.message);
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(fileText(), before);
        // The dialog copies the fields into SystemDef before it checks them, so a refused OK still
        // changes the record but not the file.
        EXPECT_EQ(SystemDef.HostName, "server") << "the typed values stay in the settings record";
    }
}

TEST_F(SettingsDialog, ShowingLoadsTheServerSectionAndPicksTheDrive) {
    struct Case {
        const char* sysdir;
        const char* drive;
    } cases[] = {{"e:\\Vorne\\Data", "E:"}, {"/srv/vorne", "C:"}, {"A:\\data", "C:"}, {"", "C:"}};
    for (const auto& c : cases) {
        ProfileFile(SystemDef.SettingsFile).writeString("SERVER", "SYSDIR", c.sysdir);
        ProfileFile(SystemDef.SettingsFile).writeString("SERVER", "HOSTNAME", "srv");
        TAppIniCreateBox box;
        box.show();
        EXPECT_EQ(box.cmbDrive->currentText().toStdString(), c.drive) << c.sysdir;
        EXPECT_EQ(box.txtHostName->text().toStdString(), "srv");
        // The data path is fixed and disabled whatever SYSDIR holds. Only the drive varies.
        EXPECT_EQ(box.txtDataPath->text().toStdString(), "\\Vorne\\Data");
        EXPECT_FALSE(box.txtDataPath->isEnabled());
    }
}

// Escape rejects the dialog. The typed host name reaches neither the file nor SystemDef, which
// keeps the value loaded when the dialog was shown.
TEST_F(SettingsDialog, EscapeWritesNothing) {
    SystemMode = 1;
    ProfileFile(SystemDef.SettingsFile).writeString("SERVER", "HOSTNAME", "kept");
    const std::string before = fileText();
    TAppIniCreateBox box;
    box.show();
    box.txtHostName->setText("changed");
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(SystemDef.HostName, "kept") << "the values loaded when the dialog was shown stay";
}

TEST_F(SettingsDialog, F12ActsAsOk) {
    SystemMode = 1;
    TAppIniCreateBox box;
    box.show();
    box.txtHostName->setText("viaf12");
    // F12 runs the same path as OK, so it accepts the dialog and writes the host name.
    QTest::keyClick(&box, Qt::Key_F12);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(ProfileFile(SystemDef.SettingsFile).readString("SERVER", "HOSTNAME"), "viaf12");
}
