#pragma once

// The login screen "ログイン": operator code, password and the place of the data
// (stand-alone or client/server). Each press of OK (or F12) is one attempt of TLogon;
// the screen closes with Accepted after a successful login, with Rejected after a
// failure of the database work or the Cancel button, and stays open otherwise.
//
// Keys are seen by the screen before its controls: Enter in the password field moves
// the focus to OK (the key goes no further), F12 released runs OK when it is enabled.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zeruba::config {
class TAppIniCreateBox;
}

namespace zeruba::db {

class TDM;
class TLogon;

class TLogonBox : public QDialog {
    Q_OBJECT
public:
    // Fills the top band with SystemDef.AppName, creates the server settings dialog and
    // preselects the last chosen mode (LastConnectMode), which sets SystemMode.
    explicit TLogonBox(TDM& dm, QWidget* parent = nullptr);
    ~TLogonBox() override;

    bool initialized() const { return m_initialized; }
    // The login's logic and its query (IBQuery1).
    TLogon& logon() { return *m_logon; }
    config::TAppIniCreateBox* appIniCreateBox() const { return m_appIniCreateBox; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtOpCode = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtGroupID = nullptr; // hidden in this program
    QRadioButton* btnSA = nullptr;
    QRadioButton* btnCS = nullptr;
    QPushButton* btnServerSettei = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* btnUpPassword = nullptr; // hidden in this program

public slots:
    // One login attempt.
    void OKBtnClick();
    // SystemMode follows the selected mode; the server settings button is enabled in
    // client/server mode only.
    void btnModeClick();
    // Shows the server settings dialog modally.
    void btnServerSetteiClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScreen();
    void FormCreate();

    // Behind a pointer: the screen's header stays free of the database layer's headers.
    std::unique_ptr<TLogon> m_logon;
    config::TAppIniCreateBox* m_appIniCreateBox = nullptr; // a child: freed with the screen
    bool m_initialized = false;
};

} // namespace zeruba::db
