#include "app/Form1.h"

#include "app/CommandLine.h"
#include "app/DataOpening.h"
#include "app/DataOpeningScreen.h"
#include "config/AppInfo.h"
#include "config/LoadSystemSettings.h"
#include "config/SystemDef.h"
#include "config/Version.h"
#include "db/AccInfo.h"
#include "db/DataCheckHook.h"
#include "db/DataValidation.h"
#include "db/ErrorReport.h"
#include "db/LogonBox.h"
#include "db/TDM.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "platform/CallerWindow.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"
#include "selection/SyoriKidou.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

namespace zeruba::app {

using platform::MsgButton;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr int kClientWidth = 771;
constexpr int kClientHeight = 543;
constexpr int kWizardWidth = 769;
constexpr int kWizardHeight = 489;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;

const char* const kPageOrder[] = {"page1", "page2", "page3", "page10", "page6",
                                  "page7", "page8", "page9", "page4",  "page5"};

QString replaceArgs(QString pattern, std::initializer_list<std::string> args) {
    for (const std::string& a : args) {
        const int pos = pattern.indexOf("%s");
        if (pos < 0) {
            break;
        }
        pattern.replace(pos, 2, q(a));
    }
    return pattern;
}

QPlainTextEdit* readOnlyMemo(QWidget* parent, const char* name, QRect geometry) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setGeometry(geometry);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    memo->setPalette(pal);
    return memo;
}

} // namespace

TForm1::TForm1(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments)) {
    buildWindow();
}

TForm1::~TForm1() {
    FormDestroy();
    m_dm.reset();
}

void TForm1::buildWindow() {
    setObjectName("Form1");
    setWindowTitle(kApplicationTitle);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f("ＭＳ Ｐゴシック");
    f.setPixelSize(13);
    setFont(f);

    Wizard1 = new QStackedWidget(this);
    Wizard1->setObjectName("Wizard1");
    Wizard1->setGeometry(0, 0, kWizardWidth, kWizardHeight);
    for (const char* name : kPageOrder) {
        auto* page = new QWidget(Wizard1);
        page->setObjectName(name);
        Wizard1->addWidget(page);
        m_pages[name] = page;
    }

    QWidget* page1 = m_pages["page1"];
    Memo1a = readOnlyMemo(page1, "Memo1a", QRect(24, 24, 720, 24));
    Memo1b = readOnlyMemo(page1, "Memo1b", QRect(24, 64, 720, 300));
    Label2a = new QLabel(m_pages["page2"]);
    Label2a->setObjectName("Label2a");
    Label2a->setGeometry(24, 24, 720, 20);
    Label4a = new QLabel(m_pages["page4"]);
    Label4a->setObjectName("Label4a");
    Label4a->setGeometry(24, 24, 720, 20);
    Edit4a = new QLineEdit(m_pages["page4"]);
    Edit4a->setObjectName("Edit4a");
    Edit4a->setGeometry(40, 80, 600, 22);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, kWizardHeight + 2, kClientWidth, 2);

    const int y = kClientHeight - kButtonHeight - 14;
    Button1 = new QPushButton("< 戻る(&B)", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(kClientWidth - 3 * kButtonWidth - 24, y, kButtonWidth, kButtonHeight);
    Button2 = new QPushButton("次へ(&N) >", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(kClientWidth - 2 * kButtonWidth - 24, y, kButtonWidth, kButtonHeight);
    Button2->setDefault(true);
    btnCancel = new QPushButton("ｷｬﾝｾﾙ", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(kClientWidth - kButtonWidth - 12, y, kButtonWidth, kButtonHeight);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(btnCancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);
}

void TForm1::failStartup(const std::string& text) {
    platform::showError(text, MsgButton::Ok);
    throw ImmediateExitRequest{};
}

void TForm1::FormCreate() {
    // 1. Hooks of the framework's screens.
    selection::HostQuery = selection::hostQueryAnswersZero;
    selection::SyoriKidou = selection::launcher::SyoriKidou;
    db::DataCheckHook = db::VerifyData;

    // 2.
    m_systemDrive = "/";
    m_resultCode = static_cast<std::int32_t>(ResultCode::Failed);
    Wizard1->setCurrentWidget(m_pages["page1"]);

    // 3.
    readCommandLine();
    // 4.-5.
    readApplicationProfile();

    // 6.-7.
    createExportProfile();

    // 8.
    m_documentsDir = platform::documentsDir();
    if (m_documentsDir.empty()) {
        m_documentsDir = platform::programDir();
    }
    m_dataOpening = std::make_unique<TDataOpening>(m_dataOpen);
    m_dataOpening->MinDataVersion = m_exportProfile->MinProgramVer;
    m_dataOpening->SelectionParams =
        selection::dataSentakuParamText(m_exportProfile->SelectKind, m_exportProfile->DataVerMajor);
    m_dataOpening->AnimationFile = platform::joinPath(platform::programDir(), "progress.avi");
    connectDataOpeningScreens(*m_dataOpening, this, m_dataOpen);

    // 9.
    setWindowTitle(q(m_exportProfile->Caption));

    // 10.
    setPageTexts();
    updateButtons();
}

void TForm1::readCommandLine() {
    if (m_arguments.empty()) {
        m_callerWindow = 0;
        m_replyMessage = 0;
        m_functionNo = 0;
        m_exportFile.clear();
        return;
    }
    if (m_arguments.size() != 1) {
        failStartup("不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
    }
    const std::string& argument = m_arguments.front();
    auto field = [&](int index) -> std::int32_t {
        const std::string text = argumentField(argument, index);
        const auto value = parseInt32(text);
        if (!value) {
            failStartup(notAnIntegerText(text));
        }
        return *value;
    };
    // Each value is kept as soon as it is read: a caller whose handle was read gets its
    // reply even when a later field is wrong.
    m_callerWindow = static_cast<std::uint32_t>(field(1));
    m_replyMessage = field(2);
    m_functionNo = field(3);
    m_exportFile = argumentField(argument, 4);
    platform::CallerWindow(m_callerWindow).enable(false);
    removePage("page4");
}

void TForm1::readApplicationProfile() {
    config::TAppInfoRec rec;
    std::string problem;
    const config::AppInfoResult result =
        config::ReadAppInfo(platform::programDir(), platform::commonAppDataDir(), rec, &problem);
    if (result != config::AppInfoResult::Read) {
        failStartup(config::AppInfoFailureMessage(result, problem));
    }
    config::ApplyAppProfile(rec);
}

void TForm1::createExportProfile() {
    try {
        m_exportProfile = std::make_unique<exporting::THojinZeiGenkaDataExport>(m_functionNo, m_exportFile);
    } catch (const std::exception& e) {
        // A registry or profile file that cannot be read leaves the profile unmade.
        failStartup(std::string(exporting::kProfileStartFailed) + "\r" + e.what());
    }
    if (const std::string problem = exporting::ProfileStartupProblem(*m_exportProfile); !problem.empty()) {
        failStartup(problem);
    }
}

void TForm1::setPageTexts() {
    const std::string source = m_exportProfile->ProgramName;
    const std::string target = m_exportProfile->TargetName;
    if (!hasCaller()) {
        Memo1a->setPlainText(
            replaceArgs("『%s』から『%s』へデータを連動させるための中間ファイルを作成します。", {source, target}));
        Label4a->setText(replaceArgs("連動先となる『%s』で使用する中間ファイルを指定します。", {target}));
    } else {
        Memo1a->setPlainText(replaceArgs("『%s』から『%s』へデータの連動を行います。", {source, target}));
    }
    Memo1b->setPlainText(replaceArgs("『%s』が起動している場合は終了してください。", {source}) + "\n\n\n\n\n\n" +
                         "作成を始めるには[次へ]をクリックしてください。");
    Label2a->setText("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。");
    Edit4a->setText(q(m_exportProfile->ExportFile));

    // Pages this business prefix does not use.
    for (const char* name : {"page6", "page7", "page8", "page9", "page3", "page10"}) {
        removePage(name);
    }
}

bool TForm1::InitializeApplication() {
    std::string startupError = config::formatStartupText(config::kStartupFailedText, "");
    try {
        try {
            config::LoadSystemSettings();
        } catch (const config::StartupError& e) {
            startupError = e.what();
            throw;
        }
        QApplication::setApplicationDisplayName(q(m_exportProfile->Caption));
        m_dm = std::make_unique<db::TDM>();
        // The installation's settings of the opened data's information (key file,
        // data password code); a problem there is told, and the defaults stay.
        for (const std::string& message : db::loadAccInfoSettings(config::AppInfo.SourceFile)) {
            platform::showWarning(message);
        }
        return true;
    } catch (const std::exception&) {
        platform::showError(startupError, MsgButton::Yes);
        return false;
    }
}

bool TForm1::ShowLogin() {
    if (loginStep) {
        return loginStep();
    }
    db::TLogonBox box(*m_dm, this);
    if (!box.initialized()) {
        return false;
    }
    return box.exec() == QDialog::Accepted;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the window has painted itself.
        QTimer::singleShot(0, this, &TForm1::FirstShow);
    }
}

void TForm1::FirstShow() {
    config::SystemDef.AppName = kApplicationDisplayName;
    // Closed from outside before this ran: no login.
    if (m_closeFromOutside || !isVisible()) {
        if (isVisible()) {
            close();
        }
        return;
    }
    if (!ShowLogin()) {
        detachSystemDatabase();
        close();
        return;
    }
    m_loggedIn = true;
    if (!m_dm->fnGetSysDef()) {
        m_dm->DeleteLogonInfo();
        m_loggedIn = false;
        close();
        return;
    }
    m_dm->LoadEraTable();
}

void TForm1::detachSystemDatabase() {
    if (!m_dm) {
        return;
    }
    try {
        m_dm->IBDatabaseDEF.detach();
    } catch (const std::exception&) {
        db::reportCurrentException("TForm1.ReleaseOnClose", "");
    }
}

void TForm1::ReleaseOnClose() {
    if (m_dataOpening) {
        m_dataOpening->ReleaseOnClose();
    }
    if (m_loggedIn && m_dm) {
        m_dm->ReleaseLogon();
    }
    m_loggedIn = false;
}

bool TForm1::OpenSelectedData(int processKind, bool launch) {
    return m_dataOpening && m_dataOpening->OpenSelectedData(processKind, launch);
}

void TForm1::closeFromOutside() {
    m_closeFromOutside = true;
    // Before the first show the start-up is still running (or failing, with its own
    // result); it looks at the request itself.
    if (!m_shownOnce || m_closeAtMainLoop) {
        return;
    }
    closeAtMainLoop();
}

void TForm1::closeAtMainLoop() {
    // Whoever asked has closed the modal windows; the step that opened them must still
    // unwind (the login sets the logged-in flag after its screen closed, and the release
    // at the close needs it). The main loop about to wait is the first moment no step runs:
    // its own loop level, no modal window. A step's work that lets events run without
    // waiting (under the progress dialog) never gets there.
    m_closeAtMainLoop =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget() != nullptr) {
                return;
            }
            disconnect(m_closeAtMainLoop);
            m_closeAtMainLoop = {};
            // Not from inside the dispatcher's own call.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isVisible()) {
                        close();
                    }
                },
                Qt::QueuedConnection);
        });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close the program did not start itself (the close box, a close message from
    // the window system or a termination signal) means the user ended the wizard.
    if (event->spontaneous() || m_closeFromOutside) {
        setResultCode(ResultCode::Cancelled);
    }
    m_closeFromOutside = false;
    ReleaseOnClose();
    event->accept();
}

void TForm1::FormDestroy() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    // Its destruction writes the tax product family's profile file.
    m_exportProfile.reset();
    // With it go the shared data steps: the list control, the data information and the
    // data communication screen.
    m_dataOpening.reset();
    selection::HostQuery = nullptr;
    selection::SyoriKidou = nullptr;
    db::DataCheckHook = nullptr;
    if (m_callerWindow != 0) {
        platform::CallerWindow caller(m_callerWindow);
        caller.bringToForeground();
        caller.enable(true);
        caller.post(m_replyMessage, m_functionNo, m_resultCode);
    }
}

bool TForm1::hasPage(const QString& name) const {
    return m_pages.count(name) != 0;
}

void TForm1::removePage(const QString& name) {
    auto it = m_pages.find(name);
    if (it == m_pages.end()) {
        return;
    }
    Wizard1->removeWidget(it->second);
    it->second->deleteLater();
    m_pages.erase(it);
}

QStringList TForm1::pageNames() const {
    QStringList names;
    for (int i = 0; i < Wizard1->count(); ++i) {
        names << Wizard1->widget(i)->objectName();
    }
    return names;
}

QString TForm1::currentPageName() const {
    return Wizard1->currentWidget() ? Wizard1->currentWidget()->objectName() : QString();
}

void TForm1::updateButtons() {
    const int index = Wizard1->currentIndex();
    Button1->setVisible(index > 0);
    Button2->setText(index + 1 >= Wizard1->count() ? "完了(&F)" : "次へ(&N) >");
}

void TForm1::Button1Click() {
    if (Wizard1->currentIndex() > 0) {
        Wizard1->setCurrentIndex(Wizard1->currentIndex() - 1);
    }
    updateButtons();
}

void TForm1::Button2Click() {
    // The checks of each page and the generation run on the last page come with the
    // data choice and the export.
    if (Wizard1->currentIndex() + 1 < Wizard1->count()) {
        Wizard1->setCurrentIndex(Wizard1->currentIndex() + 1);
    }
    updateButtons();
}

void TForm1::btnCancelClick() {
    const MsgButton answer = platform::showInfo(
        "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r",
        MsgButton::Yes | MsgButton::No);
    if (answer == MsgButton::Yes) {
        setResultCode(ResultCode::Cancelled);
        close();
    }
}

} // namespace zeruba::app
