#pragma once

// The main window: the linkage wizard. It owns the caller handshake (the caller's
// window is disabled while the wizard runs and receives the reply when it ends),
// the start-up steps after its creation and the clean-up when it closes.

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPlainTextEdit;
class QTableWidget;

namespace zeruba::controls {
class TxWizard;
class TxAnimeProgressDialog;
} // namespace zeruba::controls

namespace zeruba::exporting {
class THojinZeiGenkaDataExport;
}
namespace zeruba::db {
class TDM;
}

namespace zeruba::app {

class TDataOpening;

// Thrown from FormCreate for an immediate exit: the caller of FormCreate destroys
// the window (which answers a caller) and ends the process.
struct ImmediateExitRequest {};

// Result codes posted to the caller.
enum class ResultCode : std::int32_t { Written = 0, Cancelled = 1, Failed = 2 };

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // argument: the one command-line argument, or nullopt-like empty vector for none;
    // the full argument list is kept so that a wrong count is reported by FormCreate.
    explicit TForm1(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up of the window (hooks, command line, application profile, page texts).
    // Throws ImmediateExitRequest after showing its message when the program must end.
    void FormCreate();
    // Folder layout, server settings and database module; false when the program must end
    // (the message has been shown).
    bool InitializeApplication();
    // Shows the login screen; true when it ended with OK.
    bool ShowLogin();
    // Close-time clean-up: releases the data and the logon record.
    void ReleaseOnClose();
    // Opens the data chosen on the data selection screen with its checks (TDataOpening).
    bool OpenSelectedData(int processKind, bool launch);
    // The data opening (made in FormCreate).
    TDataOpening* dataOpening() const { return m_dataOpening.get(); }
    // Frees what the window owns, clears the hooks and answers the caller. Runs once.
    void FormDestroy();

    // A close from outside (the close box, a close message, a termination request):
    // result code 1, then the normal close. Before the window is first shown it only
    // marks the request (the start-up ends without showing it, or the first show closes
    // it); later the window closes once control is back in the main loop with no modal
    // window open, so that a step that is running (a login, a message) unwinds first.
    void closeFromOutside();
    // Whether a close from outside is waiting to take effect.
    bool closeRequested() const { return m_closeFromOutside; }

    std::int32_t resultCode() const { return m_resultCode; }
    void setResultCode(ResultCode code) { m_resultCode = static_cast<std::int32_t>(code); }

    std::uint32_t callerWindow() const { return m_callerWindow; }
    std::int32_t replyMessage() const { return m_replyMessage; }
    std::int32_t functionNo() const { return m_functionNo; }
    const std::string& exportFilePath() const { return m_exportFile; }
    bool hasCaller() const { return m_callerWindow != 0; }
    bool loggedIn() const { return m_loggedIn; }
    bool dataOpen() const { return m_dataOpen; }
    const std::string& systemDrive() const { return m_systemDrive; }
    const std::string& documentsFolder() const { return m_documentsDir; }

    // Wizard pages by name ("page1" ...).
    bool hasPage(const QString& name) const;
    void removePage(const QString& name);
    QStringList pageNames() const;
    QString currentPageName() const;

    // The page handlers.
    void btnDataSentakuClick();
    void BitBtn4aClick();
    void Wizard1PageChanged();
    void Wizard1NextClicking(QObject* Sender, bool FinalState, bool& AllowChange);
    void Wizard1NextClick(QObject* Sender, bool FinalState);
    bool CheckDataSelection();
    // Offers the file page a first file for the chosen data (SuggestedOutputFile).
    void suggestOutputFile();
    // Fills the summary page (and stores the final values into the export profile).
    void BuildRunSummary();
    // The export under the progress dialog: 1 written, 3 information stop, 4 failed.
    int RunExport();
    // The progress dialog of the long steps (the generation run).
    controls::TxAnimeProgressDialog* progressDialog() const { return m_progress; }

    // The two shared fonts of the framework's screens (copies of the window's font made
    // at start-up; the operator's saved font is applied to the display font after the
    // login).
    const QFont& displayFont() const { return m_displayFont; }
    const QFont& printFont() const { return m_printFont; }

    // The export profile (owned; created in FormCreate, freed in FormDestroy).
    exporting::THojinZeiGenkaDataExport* exportProfile() const { return m_exportProfile.get(); }

    // The login step run at the first show; empty until a login screen is installed.
    std::function<bool()> loginStep;

    // Child controls, named as the tests look them up.
    controls::TxWizard* Wizard1 = nullptr;
    QPushButton* Button1 = nullptr; // back
    QPushButton* Button2 = nullptr; // next
    QPushButton* btnCancel = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;
    QLabel* Label2c = nullptr;
    // The file page's controls go with their page when a caller passed the file.
    QPointer<QLabel> Label4a;
    QPointer<QGroupBox> GroupBox4a;
    QPointer<QLineEdit> Edit4a;
    QPointer<QPushButton> BitBtn4a;
    QPointer<QLabel> Label4b;
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;

public slots:
    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void readCommandLine();
    void readApplicationProfile();
    void createExportProfile();
    void buildPages();
    void setPageTexts();
    void applyOperatorFont();
    void releaseData();
    void warn(const std::string& text);
    [[noreturn]] void failStartup(const std::string& text);
    void FirstShow();
    void detachSystemDatabase();
    void closeAtMainLoop();

    std::vector<std::string> m_arguments;
    std::unique_ptr<exporting::THojinZeiGenkaDataExport> m_exportProfile;
    std::unique_ptr<TDataOpening> m_dataOpening;
    // The database module; it outlives the window's own clean-up.
    std::unique_ptr<db::TDM> m_dm;
    controls::TxAnimeProgressDialog* m_progress = nullptr;
    QFont m_displayFont;
    QFont m_printFont;
    std::uint32_t m_callerWindow = 0;
    std::int32_t m_replyMessage = 0;
    std::int32_t m_functionNo = 0;
    std::string m_exportFile;
    std::string m_systemDrive;
    std::string m_documentsDir;
    // The file last offered on the file page; the field is offered again only while it
    // still holds it.
    std::string m_suggestedFile;
    std::int32_t m_resultCode = static_cast<std::int32_t>(ResultCode::Failed);
    bool m_loggedIn = false;
    bool m_dataOpen = false;
    bool m_shownOnce = false;
    bool m_closeFromOutside = false;
    bool m_destroyed = false;
    QMetaObject::Connection m_closeAtMainLoop;
};

// The application title.
constexpr const char* kApplicationTitle = "連動ﾃﾞｰﾀの作成";
// The application's display name inside messages, from the first show on.
constexpr const char* kApplicationDisplayName = "ゼルバ連動コンポーネント";

} // namespace zeruba::app
