/*
 * Builds and runs the login dialog. The constructor lays out the fixed-size screen in buildScreen;
 * FormCreate then fills the header text, creates the server settings dialog, preselects the last
 * connection mode and only then wires OK. Choosing a mode writes config::SystemMode through
 * btnModeClick. OK packs the mode, operator code and password into a TLogonRequest for the owned
 * TLogon, whose result decides whether the dialog accepts, rejects or stays open. An event filter
 * on the child widgets turns Enter in the password field into a focus move and F12 into an OK
 * press.
 */
#include "db/LogonBox.h"

#include "config/AppIniCreateBox.h"
#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/Logon.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>

namespace zeruba::db {

namespace {

// Client area of the fixed-size dialog. The group boxes span it minus an 8-pixel margin on each
// side, hence the width - 16 below.
constexpr int kClientWidth = 378;
constexpr int kClientHeight = 300;

// Places a label at (x, y) and sizes it to its text. Labels created empty here are sized again in
// FormCreate once their text is set.
QLabel* label(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TLogonBox::TLogonBox(TDM& dm, QWidget* parent) : QDialog(parent), m_logon(std::make_unique<TLogon>(dm)) {
    buildScreen();
    FormCreate();
}

TLogonBox::~TLogonBox() = default;

void TLogonBox::buildScreen() {
    setObjectName("LogonBox");
    setWindowTitle("ログイン");
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // Top band in the window colour: an icon and three lines.
    auto* band = new QWidget(this);
    band->setGeometry(0, 0, kClientWidth, 64);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    band->setPalette(pal);
    auto* icon = new QLabel(band);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setGeometry(12, 14, 32, 32);
    Label1 = label(band, QString(), 52, 6);
    Label1->setObjectName("Label1");
    Label2 = label(band, QString(), 52, 24);
    Label2->setObjectName("Label2");
    Label3 = label(band, QString(), 52, 42);
    Label3->setObjectName("Label3");

    // Entry fields.
    auto* entries = new QGroupBox(this);
    entries->setObjectName("grpEntries");
    entries->setGeometry(8, 72, kClientWidth - 16, 84);
    label(entries, "コード:", 20, 22);
    txtOpCode = new QLineEdit(entries);
    txtOpCode->setObjectName("txtOpCode");
    txtOpCode->setGeometry(110, 18, 110, 22);
    // The validator admits digits only, up to kOperatorCodeMaxDigits of them, so a typed operator
    // code is numeric or empty.
    txtOpCode->setMaxLength(kOperatorCodeMaxDigits);
    txtOpCode->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtOpCode));
    txtOpCode->setToolTip("オペレータコードを入力します。");
    label(entries, "パスワード:", 20, 52);
    txtPassword = new QLineEdit(entries);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setGeometry(110, 48, 170, 22);
    txtPassword->setMaxLength(kPasswordMaxLength);
    txtPassword->setEchoMode(QLineEdit::Password);
    // Masked with "*" whatever the style's own mask character.
    txtPassword->setStyleSheet("lineedit-password-character: 42;");
    txtPassword->setToolTip("パスワードを入力します。");
    auto* lblGroup = label(entries, "グループ:", 230, 22);
    txtGroupID = new QLineEdit(entries);
    txtGroupID->setObjectName("txtGroupID");
    txtGroupID->setGeometry(290, 18, 60, 22);
    txtGroupID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtGroupID));
    // The group field and its label are built but kept hidden, and the tab order below leaves them
    // out.
    lblGroup->setVisible(false);
    txtGroupID->setVisible(false);

    // Modes.
    auto* modes = new QGroupBox(this);
    modes->setObjectName("grpModes");
    modes->setGeometry(8, 164, kClientWidth - 16, 84);
    btnSA = new QRadioButton("スタンドアロン", modes);
    btnSA->setObjectName("btnSA");
    btnSA->move(20, 16);
    btnSA->adjustSize();
    btnSA->setToolTip("このコンピュータで管理しているデータを処理します。");
    btnCS = new QRadioButton("クライアント(C/S)", modes);
    btnCS->setObjectName("btnCS");
    btnCS->move(20, 48);
    btnCS->adjustSize();
    btnCS->setToolTip("ネットワークに接続して、サーバーで管理しているデータを処理します。");
    btnServerSettei = new QPushButton("サーバー設定", modes);
    btnServerSettei->setObjectName("btnServerSettei");
    btnServerSettei->setGeometry(234, 45, 112, 25);
    btnServerSettei->setToolTip("データサーバーの情報を設定します。");

    // Buttons. None is the default: Enter clicks only a button that has the focus.
    btnUpPassword = new QPushButton("パスワード変更", this);
    btnUpPassword->setObjectName("btnUpPassword");
    btnUpPassword->setGeometry(8, 264, 110, 25);
    btnUpPassword->setVisible(false);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(208, 264, 77, 25);
    CancelBtn = new QPushButton("キャンセル", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(293, 264, 77, 25);

    // Tab runs through the code, the password, both modes, server settings, OK and Cancel; the
    // hidden group field and the password-change button are not in the chain.
    setTabOrder(txtOpCode, txtPassword);
    setTabOrder(txtPassword, btnSA);
    setTabOrder(btnSA, btnCS);
    setTabOrder(btnCS, btnServerSettei);
    setTabOrder(btnServerSettei, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSA, &QRadioButton::toggled, this, &TLogonBox::btnModeClick);
    connect(btnCS, &QRadioButton::toggled, this, &TLogonBox::btnModeClick);
    connect(btnServerSettei, &QPushButton::clicked, this, &TLogonBox::btnServerSetteiClick);

    // The screen sees the keys of its controls first.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void TLogonBox::FormCreate() {
    Label1->setText(q(config::SystemDef.AppName) + " を利用するには");
    Label1->adjustSize();
    Label2->setText("オペレータコードとパスワードを入力して下さい。");
    Label2->adjustSize();
    Label3->clear();
    // Created once with this screen as its parent; btnServerSetteiClick shows the same instance on
    // every press.
    m_appIniCreateBox = new config::TAppIniCreateBox(this);
    // Checking a radio button acts as a click on it, the preselection included.
    if (LastConnectMode() == 0) {
        btnSA->setChecked(true);
    } else {
        btnCS->setChecked(true);
    }
    // Called directly as well, so SystemMode and the server button match the preselection whether
    // or not a toggled signal fired.
    btnModeClick();
    // OK is connected only after a mode is preselected, so every attempt sees a chosen mode.
    connect(OKBtn, &QPushButton::clicked, this, &TLogonBox::OKBtnClick);
    m_initialized = true;
}

void TLogonBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window behind it.
    if (const QScreen* screen = this->screen(); screen != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
    // Brings the server button back in line with the selected mode each time the screen is shown.
    btnServerSettei->setEnabled(btnCS->isChecked());
    txtOpCode->setFocus();
}

void TLogonBox::btnModeClick() {
    config::SystemMode = btnCS->isChecked() ? 1 : 0;
    btnServerSettei->setEnabled(btnCS->isChecked());
}

void TLogonBox::btnServerSetteiClick() {
    // Does nothing when the settings dialog is absent or reports that it is not initialized.
    if (m_appIniCreateBox != nullptr && m_appIniCreateBox->initialized()) {
        m_appIniCreateBox->exec();
    }
}

void TLogonBox::OKBtnClick() {
    TLogonRequest request;
    // 1 is client/server and 0 stand-alone, the same encoding that btnModeClick writes to
    // SystemMode.
    request.Mode = btnCS->isChecked() ? 1 : 0;
    request.OperatorCode = txtOpCode->text().toStdString();
    request.Password = txtPassword->text().toStdString();
    TLogonOutcome outcome;
    try {
        outcome = m_logon->OKBtnClick(request);
    } catch (const std::exception& e) {
        ShowErrorDetail(LogonFailedText(), e.what());
        reject();
        return;
    }
    switch (outcome.Result) {
    case TLogonResult::LoggedOn:
        accept();
        break;
    case TLogonResult::Failed:
        reject();
        break;
    // A refused attempt keeps the screen open for another try, and moves the focus back to the
    // operator code when the outcome asks for it.
    case TLogonResult::Refused:
        if (outcome.FocusOperatorCode) {
            txtOpCode->setFocus();
        }
        break;
    // The screen stays open unchanged.
    case TLogonResult::NotConnected:
        break;
    }
}

bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == txtPassword) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed here and never reaches the password field; once OK has the focus, the
        // next Enter presses it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OKBtn->setFocus();
            return true;
        }
    }
    // Acts on the release of F12 in any filtered widget. The event is consumed even when OK is
    // disabled, so it never reaches the control.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
        // Only keys meant for this screen: not those of the server settings dialog.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            if (OKBtn->isEnabled()) {
                OKBtnClick();
            }
            return true;
        }
    }
    // All other events go on to their widget as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace zeruba::db
