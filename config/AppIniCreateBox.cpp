/*
 * Builds the server settings dialog with fixed geometry and fills it from the shared SystemDef and
 * AppInfo records. Each time the dialog is shown, it rereads the server section and reloads the
 * host, drive, user and password. OK copies the fields back into SystemDef with their case rules,
 * validates them, and writes the settings file with WriteServerSettings. The dialog is accepted
 * only when that write succeeds.
 */
#include "config/AppIniCreateBox.h"

#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "platform/Interaction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace zeruba::config {

namespace {

// These helpers convert through std::string, which Qt treats as UTF-8 in both directions.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string s(const QString& q) {
    return q.toStdString();
}

// Text made only of whitespace counts as blank, so "  " fails the required-field checks.
bool isBlank(const QString& t) {
    return t.trimmed().isEmpty();
}

// Each label sizes itself to its text when created; text set later needs another adjustSize, as
// the top lines get.
QLabel* label(QWidget* parent, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

QStringList TAppIniCreateBox::driveItems() {
    QStringList items;
    // Gives 24 items, "C:" through "Z:".
    for (char c = 'C'; c <= 'Z'; ++c) {
        items << QString("%1:").arg(QChar(c));
    }
    return items;
}

TAppIniCreateBox::TAppIniCreateBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AppIniCreateBox");
    setWindowTitle("データサーバーの設定");
    setFixedSize(506, 233);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Top band in the window colour: an icon and the two instruction lines.
    auto* band = new QWidget(this);
    band->setGeometry(0, 0, 506, 52);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    // The band takes the base colour as its background, which sets it apart from the rest of the
    // dialog.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    band->setPalette(pal);
    auto* icon = new QLabel(band);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    icon->setGeometry(12, 10, 32, 32);
    auto* line1 = label(band, QString(), 56, 10);
    auto* line2 = label(band, QString(), 56, 28);
    line1->setObjectName("lblTop1");
    line2->setObjectName("lblTop2");

    auto* group = new QGroupBox("データサーバー", this);
    group->setGeometry(8, 58, 490, 132);

    label(group, "コンピュータ名:", 12, 26);
    txtHostName = new QLineEdit(group);
    txtHostName->setObjectName("txtHostName");
    txtHostName->setGeometry(150, 22, 240, 22);
    txtHostName->setToolTip("接続先のコンピューター名またはIPアドレスを入力して下さい。");
    btnCompShow = new QPushButton("参照", group);
    btnCompShow->setObjectName("btnCompShow");
    btnCompShow->setGeometry(396, 21, 75, 24);
    btnCompShow->setToolTip("ネットワークに接続されているコンピュータを表示します。");

    label(group, "データの場所:", 12, 56);
    cmbDrive = new QComboBox(group);
    cmbDrive->setObjectName("cmbDrive");
    cmbDrive->setGeometry(150, 52, 60, 22);
    cmbDrive->addItems(driveItems());
    cmbDrive->setCurrentIndex(0);
    cmbDrive->setToolTip("データを置いてあるドライブを選択して下さい。");
    txtDataPath = new QLineEdit(group);
    txtDataPath->setObjectName("txtDataPath");
    txtDataPath->setGeometry(214, 52, 257, 22);
    // The data path cannot be edited here; it starts as AppInfo's ZaimuServerDir, and only the
    // drive can change.
    txtDataPath->setReadOnly(true);
    txtDataPath->setToolTip("データパス名を入力して下さい。");

    auto* lblUser = label(group, "データベースのユーザー:", 12, 86);
    txtUserName = new QLineEdit(group);
    txtUserName->setObjectName("txtUserName");
    txtUserName->setGeometry(150, 82, 160, 22);
    txtUserName->setToolTip("データベースのユーザ名を入力");
    auto* lblPass = label(group, "データベースのパスワード:", 12, 108);
    txtPassWord = new QLineEdit(group);
    txtPassWord->setObjectName("txtPassWord");
    txtPassWord->setGeometry(150, 104, 160, 22);
    txtPassWord->setEchoMode(QLineEdit::Password);
    txtPassWord->setToolTip("データベースのパスワードを入力");
    // These rows stay hidden, yet OK still requires their text, so OK succeeds only when the
    // values preloaded from SystemDef are not blank.
    for (QWidget* w : std::initializer_list<QWidget*>{lblUser, txtUserName, lblPass, txtPassWord}) {
        w->setVisible(false);
    }

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(334, 200, 77, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton("キャンセル", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(419, 200, 77, 25);
    connect(btnOK, &QPushButton::clicked, this, &TAppIniCreateBox::OKBtnClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCompShow, &QPushButton::clicked, this, &TAppIniCreateBox::btnCompShowClick);

    // Creation.
    line1->setText("データサーバーを利用するための設定を行います。");
    line1->adjustSize();
    line2->setText("データサーバーの情報を入力して下さい。");
    line2->adjustSize();
    txtDataPath->setEnabled(false);
    txtUserName->setEnabled(false);
    txtPassWord->setEnabled(false);
    txtDataPath->setText(q(AppInfo.ZaimuServerDir));
    txtUserName->setText(q(SystemDef.UserName));
    txtPassWord->setText(q(SystemDef.Password));
    m_initialized = true;
}

void TAppIniCreateBox::showEvent(QShowEvent* event) {
    // The server section is read again into SystemDef before the fields are filled.
    ReadServerSection(1);
    txtHostName->setText(q(SystemDef.HostName));
    // The drive is the first two characters of DataDir, upper-cased: "d:\data" gives "D:". A path
    // such as "/srv" gives "/S", which matches nothing, so "C:" is selected.
    const QString drive = q(SystemDef.DataDir).left(2).toUpper();
    const int index = cmbDrive->findText(drive);
    cmbDrive->setCurrentIndex(index >= 0 ? index : 0);
    txtUserName->setText(q(SystemDef.UserName));
    txtPassWord->setText(q(SystemDef.Password));
    update();
    QDialog::showEvent(event);
}

void TAppIniCreateBox::keyPressEvent(QKeyEvent* event) {
    // F12 acts as OK only while the button is enabled, and the key is consumed either way.
    if (event->key() == Qt::Key_F12) {
        if (btnOK->isEnabled()) {
            btnOK->click();
        }
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void TAppIniCreateBox::OKBtnClick() {
    setResult(0);
    // SystemDef is changed before the checks below, so an entry that fails them still leaves these
    // values in it.
    SystemDef.HostName = s(txtHostName->text().toLower());
    // The folder keeps its case: it is a path on the server's file system.
    SystemDef.DataDir = s(cmbDrive->currentText() + txtDataPath->text());
    SystemDef.UserName = s(txtUserName->text().toUpper());
    // The user name is stored in upper case and the password in lower case, the same way
    // readLocalSection reads them back.
    SystemDef.Password = s(txtPassWord->text().toLower());
    SystemDef.GoGlobal = false;
    SystemDef.GroupMode = false;
    SystemDef.Reserved1 = false;
    SystemDef.Reserved2 = false;

    // With SystemMode 0 the host name is dropped and not required; otherwise a blank name stops
    // here.
    if (SystemMode == 0) {
        SystemDef.HostName.clear();
    } else if (isBlank(txtHostName->text())) {
        platform::showError("コンピュータ名が指定されていません。\r入力してください。", platform::MsgButton::Yes);
        return;
    }
    if (isBlank(txtUserName->text())) {
        platform::showError("データベースのユーザーが指定されていません。\r入力してください。",
                            platform::MsgButton::Yes);
        return;
    }
    if (isBlank(txtPassWord->text())) {
        platform::showError("データベースのパスワードが指定されていません。\r入力してください。",
                            platform::MsgButton::Yes);
        return;
    }
    // If the write fails, the dialog stays open and the message names the settings file.
    if (!WriteServerSettings(SettingsWriteForm::Update)) {
        platform::showError("データサーバーの設定を保存できませんでした。\r" + SystemDef.SettingsFile);
        return;
    }
    accept();
}

void TAppIniCreateBox::btnCompShowClick() {
    // There is no network neighbourhood to browse here; the computer is named by hand,
    // as the browser's own instructions tell the user to do when it is not listed.
    platform::InputRequest request;
    request.caption = s(windowTitle());
    request.prompt =
        "サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリストに無い場合は、[ｷｬﾝｾﾙ]を押して"
        "コンピュータ名を入力して下さい。";
    request.initial = s(txtHostName->text());
    const auto name = platform::interaction().askText(request);
    // A cancelled or blank answer leaves the field as it was; otherwise the trimmed text replaces
    // it.
    if (name && !QString::fromStdString(*name).trimmed().isEmpty()) {
        txtHostName->setText(QString::fromStdString(*name).trimmed());
    }
}

} // namespace zeruba::config
