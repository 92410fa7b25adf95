/*
 * The main wizard window. FormCreate reads the caller's argument and the profiles, and any
 * start-up failure throws ImmediateExitRequest. InitializeApplication then makes the database
 * module, and FirstShow logs in after the first show. The user opens a data set through
 * TDataOpening, which shares the m_dataOpen flag with the window, picks an output file and runs
 * the export under the single progress dialog. Closing releases the data and the logon, and
 * FormDestroy posts the result code to the caller window.
 */
#include "app/Form1.h"

#include "app/CommandLine.h"
#include "app/DataOpening.h"
#include "app/DataOpeningScreen.h"
#include "app/GenerationRun.h"
#include "app/LinkSettings.h"
#include "app/RunSummary.h"
#include "app/SharedFonts.h"
#include "app/WizardPages.h"
#include "config/AppInfo.h"
#include "config/LoadSystemSettings.h"
#include "config/SystemDef.h"
#include "config/Version.h"
#include "controls/ScreenTexts.h"
#include "controls/TxAnimeProgressDialog.h"
#include "controls/TxWizard.h"
#include "db/AccInfo.h"
#include "db/DataCheckHook.h"
#include "db/DataValidation.h"
#include "db/EraTable.h"
#include "db/ErrorReport.h"
#include "db/LogonBox.h"
#include "db/OpeningChecks.h"
#include "db/SysDefRec.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "export/HojinZeiGenkaDataExport.h"
#include "export/OutputFile.h"
#include "platform/CallerWindow.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/ProfileFile.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"
#include "selection/SyoriKidou.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

namespace zeruba::app {

using platform::MsgButton;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Texts keep the system's "\r" line breaks; a text control breaks at "\n".
// A page text as its memo shows it: "\r" breaks the line, and the memo wraps the rest
// only where Japanese rules allow.
QString shownText(const std::string& s) {
    return controls::WrappedText(q(s).replace('\r', '\n'));
}

// Pixel sizes of the fixed client area, the wizard above the button row and each button.
// kPageTextWidth is 769 - 2*24 = 721.
constexpr int kClientWidth = 771;
constexpr int kClientHeight = 543;
constexpr int kWizardWidth = 769;
constexpr int kWizardHeight = 489;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;
constexpr int kPageMargin = 24;
constexpr int kPageTextWidth = kWizardWidth - 2 * kPageMargin;

// A frameless, unfocusable, read-only text box without scroll bars. Its background takes the
// parent's window colour, so it shows like a many-line label.
QPlainTextEdit* readOnlyMemo(QWidget* parent, const char* name, QRect geometry) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setGeometry(geometry);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFocusPolicy(Qt::NoFocus);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    memo->setPalette(pal);
    return memo;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

} // namespace

// Only the widgets are built here; the arguments and profiles are read later, in FormCreate.
TForm1::TForm1(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent), m_arguments(std::move(arguments)) {
    buildWindow();
}

// FormDestroy returns at once when it already ran (m_destroyed), so the caller gets a single
// reply. The module is reset only after the opening that uses it is gone.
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

    Wizard1 = new controls::TxWizard(this);
    Wizard1->setObjectName("Wizard1");
    Wizard1->setGeometry(0, 0, kWizardWidth, kWizardHeight);
    buildPages();

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, kWizardHeight + 2, kClientWidth - 16, 2);

    // y = 543 - 25 - 14 = 504, below the rule at 491. Back sits at 771 - 231 - 24 = 516 and Next
    // at 593, touching it. Cancel sits at 771 - 77 - 12 = 682.
    const int y = kClientHeight - kButtonHeight - 14;
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(kClientWidth - 3 * kButtonWidth - 24, y, kButtonWidth, kButtonHeight);
    Button2 = new QPushButton(this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(kClientWidth - 2 * kButtonWidth - 24, y, kButtonWidth, kButtonHeight);
    Button2->setDefault(true);
    btnCancel = new QPushButton("ｷｬﾝｾﾙ", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(kClientWidth - kButtonWidth - 12, y, kButtonWidth, kButtonHeight);
    Wizard1->setNextButton(Button2);
    Wizard1->setBackButton(Button1);
    // OnNextClicking can veto the page change through allowChange; OnNextClick then sees whether
    // the final page was left.
    Wizard1->OnNextClicking = [this](QObject* sender, bool finalState, bool& allowChange) {
        Wizard1NextClicking(sender, finalState, allowChange);
    };
    Wizard1->OnNextClick = [this](QObject* sender, bool finalState) { Wizard1NextClick(sender, finalState); };
    Wizard1->OnPageChanged = [this](QObject*) { Wizard1PageChanged(); };
    connect(btnCancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);

    // One progress dialog for the data opening ("接続中") and the generation run.
    m_progress = new controls::TxAnimeProgressDialog(this);
    m_progress->setObjectName("xAnimeProgressDialog1");
}

void TForm1::buildPages() {
    // Pages are added in kWizardPageOrder and looked up by name from then on; no widgets are built
    // here for page3.
    for (std::string_view name : kWizardPageOrder) {
        Wizard1->addPage(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    }
    const int w = kPageTextWidth;

    QWidget* page1 = Wizard1->page("page1");
    Memo1a = readOnlyMemo(page1, "Memo1a", QRect(kPageMargin, 32, w, 24));
    Memo1b = readOnlyMemo(page1, "Memo1b", QRect(kPageMargin, 72, w, 200));

    QWidget* page2 = Wizard1->page("page2");
    Label2a = label(page2, "Label2a", {}, QRect(kPageMargin, 32, w, 20));
    btnDataSentaku = new QPushButton("データ選択を開く", page2);
    btnDataSentaku->setObjectName("btnDataSentaku");
    btnDataSentaku->setGeometry(kPageMargin + 16, 68, 160, 28);
    connect(btnDataSentaku, &QPushButton::clicked, this, &TForm1::btnDataSentakuClick);
    // Two fixed columns (item, content) with whole-row single selection and no editing.
    // btnDataSentakuClick fills the rows after a data set opens, and CheckDataSelection treats an
    // empty list as no data chosen.
    listDataInfo = new QTableWidget(0, 2, page2);
    listDataInfo->setObjectName("listDataInfo");
    listDataInfo->setHorizontalHeaderLabels({"項目", "内容"});
    listDataInfo->verticalHeader()->hide();
    listDataInfo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    listDataInfo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listDataInfo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    listDataInfo->verticalHeader()->setDefaultSectionSize(22);
    // Four rows under the header without a scroll bar.
    listDataInfo->setGeometry(kPageMargin + 16, 108, 150 + 261 + 2,
                              4 * 22 + listDataInfo->horizontalHeader()->sizeHint().height() + 4);
    Label2c = label(page2, "Label2c", kLabel2c, QRect(kPageMargin, 252, w, 20));

    QWidget* page4 = Wizard1->page("page4");
    Label4a = label(page4, "Label4a", {}, QRect(kPageMargin, 32, w, 20));
    GroupBox4a = new QGroupBox("中間ﾌｧｲﾙ", page4);
    GroupBox4a->setObjectName("GroupBox4a");
    GroupBox4a->setGeometry(kPageMargin + 16, 68, w - 32, 64);
    Edit4a = new QLineEdit(GroupBox4a);
    Edit4a->setObjectName("Edit4a");
    // The group's 16-pixel side margins, the 96-pixel button and an 8-pixel gap leave the edit's
    // width. With w = 721 the group is 689 wide and the edit 689 - 32 - 96 - 8 = 553.
    const int editWidth = GroupBox4a->width() - 2 * 16 - 96 - 8;
    Edit4a->setGeometry(16, 26, editWidth, 24);
    BitBtn4a = new QPushButton("参照", GroupBox4a);
    BitBtn4a->setObjectName("BitBtn4a");
    BitBtn4a->setGeometry(16 + editWidth + 8, 25, 96, 26);
    connect(BitBtn4a, &QPushButton::clicked, this, &TForm1::BitBtn4aClick);
    Label4b = label(page4, "Label4b", kLabel4b, QRect(kPageMargin, 152, w, 20));

    QWidget* page5 = Wizard1->page("page5");
    Memo5a = readOnlyMemo(page5, "Memo5a", QRect(kPageMargin, 24, w, 44));
    Memo5a->setPlainText(shownText(kMemo5a));
    Memo5b = new QPlainTextEdit(page5);
    Memo5b->setObjectName("Memo5b");
    Memo5b->setReadOnly(true);
    // The run summary shows in a fixed-pitch font without wrapping, with its vertical scroll bar
    // always shown.
    Memo5b->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo5b->setGeometry(kPageMargin, 76, w, kWizardHeight - 76 - 16);
    QFont fixed("ＭＳ ゴシック");
    fixed.setPixelSize(12);
    fixed.setStyleHint(QFont::Monospace);
    Memo5b->setFont(fixed);
}

// Never returns: after the error box it throws. Callers depend on this, such as the field reader
// in readCommandLine, which dereferences the value right after.
void TForm1::failStartup(const std::string& text) {
    platform::showError(text, MsgButton::Ok);
    throw ImmediateExitRequest{};
}

// The hooks are set first because the screens launched later go through them; FormDestroy clears
// the same three.
void TForm1::FormCreate() {
    // The hooks of the framework's screens.
    selection::HostQuery = selection::hostQueryAnswersZero;
    selection::SyoriKidou = selection::launcher::SyoriKidou;
    db::DataCheckHook = db::VerifyData;

    m_systemDrive = "/";
    // The result stays Failed unless a run writes its file or the user cancels.
    m_resultCode = static_cast<std::int32_t>(ResultCode::Failed);
    Wizard1->setActivePage("page1");

    // Order matters: the command line gives the function number and file the export profile is
    // built from, and may remove page4 before setPageTexts looks at it.
    readCommandLine();
    readApplicationProfile();
    // The export profile, and the installed accounting product's version against it.
    createExportProfile();

    m_documentsDir = platform::documentsDir();
    if (m_documentsDir.empty()) {
        // No home folder: a file name alone lands below the application data folder
        // (which the file check refuses with a message), never beside the programs.
        m_documentsDir = platform::commonAppDataDir();
    }
    // The opening holds a reference to the window's own flag, so a change on either side is seen
    // by both.
    m_dataOpening = std::make_unique<TDataOpening>(m_dataOpen);
    m_dataOpening->MinDataVersion = m_exportProfile->MinProgramVer;
    m_dataOpening->SelectionParams =
        selection::dataSentakuParamText(m_exportProfile->SelectKind, m_exportProfile->DataVerMajor);
    m_dataOpening->AnimationFile = platform::joinPath(platform::programDataDir(), "progress.avi");
    connectDataOpeningScreens(*m_dataOpening, this, m_progress, m_dataOpen);

    setWindowTitle(q(m_exportProfile->Caption));
    setPageTexts();
    // Called once by hand so that the first page is announced and its focus rule applied before
    // any page change.
    Wizard1PageChanged();
}

// No argument is a standalone run: no caller, and page4 stays for the user to name the file.
// Exactly one argument is read as handle, message, function and path; two or more end the program.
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
    // With a caller, the output path is field 4 as given and the file page is removed. The
    // caller's window stays disabled until FormDestroy enables it and posts the reply.
    platform::CallerWindow(m_callerWindow).enable(false);
    removePage("page4");
}

// Any result other than Read ends the program with the message built from the result and the
// problem text.
void TForm1::readApplicationProfile() {
    config::TAppInfoRec rec;
    std::string problem;
    const config::AppInfoResult result =
        config::ReadAppInfo(platform::programDataDir(), platform::commonAppDataDir(), rec, &problem);
    if (result != config::AppInfoResult::Read) {
        failStartup(config::AppInfoFailureMessage(result, problem));
    }
    config::ApplyAppProfile(rec);
}

// A constructor exception ends the program with kProfileStartFailed, a CR and the exception's
// text. A non-empty start-up problem of a made profile ends it too.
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
    const PageTexts texts = StartupTexts(m_exportProfile->ProgramName, m_exportProfile->TargetName, hasCaller());
    Memo1a->setPlainText(shownText(texts.memo1a));
    Memo1b->setPlainText(shownText(texts.memo1b));
    Label2a->setText(q(texts.label2a));
    // Edit4a is checked before the page-4 texts are set.
    if (Edit4a) {
        Label4a->setText(q(texts.label4a));
        Edit4a->setText(q(m_exportProfile->ExportFile));
    }
    // Pages are removed by the business prefix and by whether a caller started the program.
    for (const std::string& name : PagesRemovedAtStartup(m_exportProfile->BusinessPrefix, hasCaller())) {
        removePage(q(name));
    }
}

bool TForm1::InitializeApplication() {
    // Starts as the generic start-up text. Only a StartupError from LoadSystemSettings replaces
    // it, so any other exception, such as one from making the module, shows the generic text.
    std::string startupError = config::formatStartupText(config::kStartupFailedText, "");
    try {
        try {
            config::LoadSystemSettings();
        } catch (const config::StartupError& e) {
            startupError = e.what();
            // The rethrow reaches the outer handler, which shows the kept text and returns false.
            throw;
        }
        QApplication::setApplicationDisplayName(q(m_exportProfile->Caption));
        // The framework screens' two fonts, copies of the window's font.
        m_displayFont = font();
        m_printFont = font();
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

// When loginStep is set it replaces the logon box. A box that did not initialise counts as a
// refused login.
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
    // m_shownOnce lets FirstShow run once. The zero-delay timer queues it until control is back in
    // the event loop.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the window has painted itself.
        QTimer::singleShot(0, this, &TForm1::FirstShow);
    }
}

// Runs login, system definition, operator font and era table, in that order. A refused login only
// detaches the system database. A failed system definition read deletes the logon info and clears
// m_loggedIn, so the release at the close does not release the logon.
void TForm1::FirstShow() {
    config::SystemDef.AppName = kApplicationDisplayName;
    // Closed from outside before this ran: no login.
    if (m_closeFromOutside || !isVisible()) {
        // A window already hidden is left as it is.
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
    applyOperatorFont();
    m_dm->LoadEraTable();
}

// Only the framework screens' display font changes; the window's own font stays.
void TForm1::applyOperatorFont() {
    // The operator's saved font, when the system knows it (the list's first entry is
    // never taken, as the accounting product does).
    const std::optional<QFont> saved = OperatorDisplayFont(m_displayFont, db::SysDefRec, QFontDatabase::families());
    if (saved) {
        m_displayFont = *saved;
    }
}

// An exception from the detach is reported, not rethrown, so the close after it still runs.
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

// The data is released first, then the logon. m_loggedIn is cleared either way, so a second close
// does not release the logon again.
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
    // False when the opening was never made, as after a start-up that stopped early.
    return m_dataOpening && m_dataOpening->OpenSelectedData(processKind, launch);
}

void TForm1::closeFromOutside() {
    // FirstShow also reads this flag, and closeEvent turns it into a Cancelled result.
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
            // The handler runs at every aboutToBlock and waits for loop level 1 with no modal
            // widget. While the logon box's own loop runs, for example, the level is 2 and nothing
            // happens.
            if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget() != nullptr) {
                return;
            }
            // Disconnected before queuing, so the close is queued only once. The cleared handle
            // lets closeFromOutside register again.
            disconnect(m_closeAtMainLoop);
            m_closeAtMainLoop = {};
            // Not from inside the dispatcher's own call.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A window closed meanwhile is not closed again.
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
    // Reset so that a later close is judged on its own; the event is always accepted.
    m_closeFromOutside = false;
    ReleaseOnClose();
    event->accept();
}

// The export profile goes first because its destruction writes a profile file, and the opening
// goes before the hooks are cleared. The caller is brought forward and enabled, then gets
// m_replyMessage with the function number and the result code.
void TForm1::FormDestroy() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    // Its destruction writes the tax product family's profile file.
    m_exportProfile.reset();
    m_displayFont = QFont();
    m_printFont = QFont();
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
    return Wizard1->page(name) != nullptr;
}

void TForm1::removePage(const QString& name) {
    Wizard1->removePage(name);
}

QStringList TForm1::pageNames() const {
    return Wizard1->pageNames();
}

QString TForm1::currentPageName() const {
    return Wizard1->activePageName();
}

void TForm1::warn(const std::string& text) {
    platform::showWarning(text, MsgButton::Ok);
}

// Only attached data is disconnected, with the in-use mark released. The flag is cleared in every
// case.
void TForm1::releaseData() {
    if (m_dm && m_dm->IBDatabaseDAT.isAttached()) {
        m_dm->AccDatDisconnect(config::SystemDef.DataPath, true, false);
    }
    m_dataOpen = false;
}

// The handler returns early only when the flag is set and DataPath names a data set. A refused or
// cancelled choice, or an exception, falls through to clear the list and release the data.
void TForm1::btnDataSentakuClick() {
    try {
        const bool opened = OpenSelectedData(selection::kSyoriTypeLinkedSelect, true);
        if (opened) {
            listDataInfo->setRowCount(0);
            // Rows are rebuilt from db::AccInf, which the opening filled, with dates in eras when
            // the system uses them.
            for (const auto& [key, value] : DataInfoLines(db::AccInf, config::SystemDef.UseEraDates, db::GengoArray)) {
                const int row = listDataInfo->rowCount();
                listDataInfo->insertRow(row);
                listDataInfo->setItem(row, 0, new QTableWidgetItem(q(key)));
                listDataInfo->setItem(row, 1, new QTableWidgetItem(q(value)));
            }
            // Saved link settings come back from the temporary folder only for prefixes that keep
            // link settings.
            if (HasLinkSettings(m_exportProfile->BusinessPrefix)) {
                RestoreLinkSettings(*m_dm, config::SystemDef.WinTempDir);
            }
        }
        if (m_dataOpen && !config::SystemDef.DataPath.empty()) {
            return;
        }
    } catch (const std::exception&) {
        db::reportCurrentException("TForm1.btnDataSentakuClick", "会計データの選択に失敗しました。");
    }
    // A failed choice leaves nothing half-open.
    listDataInfo->setRowCount(0);
    try {
        releaseData();
    } catch (const std::exception&) {
        m_dataOpen = false;
        db::reportCurrentException("TForm1.btnDataSentakuClick", "データの解放に失敗しました。");
    }
}

void TForm1::Wizard1PageChanged() {
    // Told like a window of its own, so that a script driving the program sees the page.
    platform::interaction().windowChanged(currentPageName().toStdString(), windowTitle().toStdString(), true);
    // On the data page with nothing opened yet, focus goes to the data selection button.
    if (currentPageName() == "page2" && listDataInfo->rowCount() == 0) {
        btnDataSentaku->setFocus();
    }
}

bool TForm1::CheckDataSelection() {
    // Both are needed: a DataPath with an empty list means the last choice did not finish its
    // opening.
    if (config::SystemDef.DataPath.empty() || listDataInfo->rowCount() == 0) {
        warn(kNoDataChosen);
        btnDataSentaku->setFocus();
        return false;
    }
    // TODO: load the data's period into the period page and preselect its tax choice for
    // the prefixes that keep page3.
    exporting::CopyOpenedData(*m_exportProfile, db::AccInf, config::SystemDef.DataPath);
    const std::string_view prefix = m_exportProfile->BusinessPrefix;
    // Prefixes "ST" and "ST_G" take only individual data.
    if ((prefix == "ST" || prefix == "ST_G") && db::AccInf.DATATYPE != db::kDataTypeIndividual) {
        warn(kNoIndividualData);
        return false;
    }
    return true;
}

void TForm1::Wizard1NextClicking(QObject* /*Sender*/, bool /*FinalState*/, bool& AllowChange) {
    // Starts as a refusal; every early return keeps the current page, and only the end allows the
    // change.
    AllowChange = false;
    const QString page = currentPageName();
    if (page == "page2") {
        if (!CheckDataSelection()) {
            return;
        }
        suggestOutputFile();
        // With a caller, the prefixes whose summary follows the data page build it here, since no
        // file page follows.
        if (hasCaller() && PagesOf(m_exportProfile->BusinessPrefix).summaryAfterDataPage) {
            BuildRunSummary();
        }
    } else if (page == "page3") {
        if (hasCaller()) {
            BuildRunSummary();
        }
    } else if (page == "page4") {
        if (!hasCaller()) {
            // Only without a caller: with one, the file page was removed and the path is the
            // caller's.
            const std::string problem = FileFieldProblem(Edit4a->text().toStdString(), m_systemDrive, m_documentsDir,
                                                         exporting::InstallationFolders());
            if (!problem.empty()) {
                warn(problem);
                // After a refusal the Next button's caption is set again from the wizard's own
                // caption text.
                Button2->setText(Wizard1->NextButtonCap());
                return;
            }
            BuildRunSummary();
        }
    }
    AllowChange = true;
}

void TForm1::suggestOutputFile() {
    // What a caller passed, what was restored and what the user typed stay; only an empty
    // field, or the suggestion for data chosen before, gets the suggestion for this data.
    if (Edit4a == nullptr || (!Edit4a->text().isEmpty() && Edit4a->text().toStdString() != m_suggestedFile)) {
        return;
    }
    db::TDataInfomationRec info;
    try {
        // Reads the data path the profile took over in CheckDataSelection. A missing information
        // file leaves the code empty.
        db::ReadDataInfoFile(db::DataInfoFilePath(m_exportProfile->DataPath), info);
    } catch (const platform::ProfileError&) {
        // Without the data's information file the name is the prefix alone.
        info.CODE.clear();
    }
    m_suggestedFile = SuggestedOutputFile(m_documentsDir, info.CODE, m_exportProfile->BusinessPrefix);
    Edit4a->setText(q(m_suggestedFile));
}

void TForm1::BuildRunSummary() {
    SummaryContext context;
    context.hasCaller = hasCaller();
    context.fileField = Edit4a ? Edit4a->text().toStdString() : std::string();
    context.documentsDir = m_documentsDir;
    context.useEraDates = config::SystemDef.UseEraDates;
    context.eras = &db::GengoArray;
    QStringList lines;
    for (const std::string& line : app::BuildRunSummary(*m_exportProfile, db::AccInf, context)) {
        lines << q(line);
    }
    // The summary lines are joined with "\n" into the page's memo.
    Memo5b->setPlainText(lines.join('\n'));
}

void TForm1::BitBtn4aClick() {
    platform::SaveFileRequest request;
    request.caption = kFileDialogCaption;
    request.initialDir = m_documentsDir;
    request.filter = kFileDialogFilter;
    request.defaultSuffix = "xml";
    const std::string current = Edit4a->text().toStdString();
    // The current name is offered only when its file exists once resolved against the documents
    // folder. A cancelled dialog leaves the field as it was.
    if (!current.empty() && QFile::exists(q(OutputPath(current, m_documentsDir)))) {
        request.fileName = current;
    }
    if (const std::optional<std::string> chosen = platform::interaction().askSaveFile(request)) {
        Edit4a->setText(q(*chosen));
    }
}

int TForm1::RunExport() {
    const std::string target =
        hasCaller() ? m_exportProfile->ExportFile : OutputPath(m_exportProfile->ExportFile, m_documentsDir);
    GenerationRun run(*m_exportProfile, target, exporting::InstallationFolders());
    // The window keeps painting between rows (the animation and the count move); input
    // stays with the disabled window's queue.
    QElapsedTimer sincePaint;
    sincePaint.start();
    bool stopRequested = false;
    QMetaObject::Connection cancel;
    // Without a progress form handle there is no cancel connection, and the run cannot be stopped.
    if (m_progress->Handle()) {
        cancel = connect(m_progress->Handle(), &controls::TxProgressForm::cancelRequested, this,
                         [&stopRequested] { stopRequested = true; });
    }
    run.OnProgress = [&](std::size_t read, std::size_t total, bool last) {
        // Updates at most every 40 ms, apart from the first (read 0) and the last call. Calls at
        // 10 and 30 ms are skipped, and one at 45 ms updates and restarts the timer.
        if (read != 0 && !last && sincePaint.elapsed() < 40) {
            return;
        }
        sincePaint.restart();
        m_progress->setInfoLabel(q(ProgressText(read, total)));
        // User input is left queued; only painting and the cancel button's signal run here.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (stopRequested) {
            // The exception leaves the run through OnProgress and reaches Wizard1NextClick, which
            // shows this text.
            throw std::runtime_error("連動データの作成を中断しました。");
        }
    };
    run.OnExportStopped = [this] { m_progress->setAnimeActive(false); };
    struct Disconnect {
        QMetaObject::Connection& c;
        // The cancel connection is removed whether RunExport returns or throws; an unset
        // connection is harmless to disconnect.
        ~Disconnect() { QObject::disconnect(c); }
    } disconnectCancel{cancel};
    return run.RunExport();
}

void TForm1::Wizard1NextClick(QObject* /*Sender*/, bool FinalState) {
    // Only leaving the final page starts the run.
    if (!FinalState) {
        return;
    }
    m_progress->ExecuteStep(kRunCaption, kRunInfoLabel,
                            q(platform::joinPath(platform::programDataDir(), "progress.avi")), this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto endProgress = [this] {
        m_progress->Close();
        QApplication::restoreOverrideCursor();
    };
    int rc = 0;
    try {
        rc = RunExport();
        if (HasLinkSettings(m_exportProfile->BusinessPrefix)) {
            StoreLinkSettings(config::SystemDef.WinTempDir);
        }
    } catch (const std::exception& e) {
        // On an exception the progress ends, the error is shown and the window stays open with its
        // result code unchanged.
        endProgress();
        platform::showError(e.what());
        return;
    }
    endProgress();
    if (rc == kRunWritten) {
        if (!hasCaller()) {
            platform::showInfo(kRunWrittenMessage);
        }
        setResultCode(ResultCode::Written);
        close();
    } else if (rc == kRunInformationStop) {
        setResultCode(ResultCode::Cancelled);
    } else {
        platform::showError(kRunFailedMessage);
        setResultCode(ResultCode::Failed);
        close();
    }
}

void TForm1::btnCancelClick() {
    // Only Yes sets Cancelled and closes the window; No leaves the wizard where it was.
    if (platform::showInfo(kCancelQuestion, MsgButton::Yes | MsgButton::No) == MsgButton::Yes) {
        setResultCode(ResultCode::Cancelled);
        close();
    }
}

} // namespace zeruba::app
