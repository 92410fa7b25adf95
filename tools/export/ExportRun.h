#pragma once

// One run of the batch export, the wizard's road without windows:
//
//   AppInfo.ini, the settings (LoadSystemSettings), the output file check, the export
//   profile and the installed product's version, the database module; the login (TLogon: LOGONUSERTEST records
//   the logon); the operator's settings (fnGetSysDef) and the era table (LoadEraTable);
//   the data attached and marked in use (fnAccDatConnected: its information file says
//   "in use" by the operator while the run goes on), its basic information
//   (fnGetAccInfo), the opening checks (db::RunOpeningChecks: version against the profile's
//   minimum, data password, the operator's right on the data and on all its branches);
//   the profile filled from the data (CopyOpenedData); SetSystemNode, SetBasicNode, SetDataNode on one
//   TXmlSaveDoc, spooled to the temporary file beside the output file while it is built
//   and saved by renaming it over the output file.
//
// The output file is checked (OutputFileProblem: no folder, device, pipe or socket, nothing
// of the installation, no database) once the settings are read, before anything else is
// opened or written, and again before it is written.
//
// Whatever happens after the login — a refusal, an export error, a termination
// request — the run ends through release(): the data is released and marked free
// (AccDatDisconnect: information file and data list row) and the logon record deleted
// (DeleteLogonInfo). The output file
// is written only at the very end, in one atomic replace: a failed or interrupted run
// leaves an existing file as it was.
//
// Every message of the program's code goes through the installed interaction (stderr);
// the run's own result lines go to stdout.
//
// The steps up to the settings run in this process; everything from the login on runs
// in a child process (platform::SupervisedChild), forked before the Firebird client
// library is first used here, because the embedded engine may crash or hang on a
// damaged data file. The child tells the parent what it holds (logged on, data in use),
// shows progress at each step and while it reads the assets, and asks the parent for
// the passwords (the parent keeps the terminal and the environment's secrets). A child
// that dies of a signal or shows no progress for the deadline ends the run with the
// message that the data may be damaged: the parent removes the file the child was
// writing and releases what the child held (release(), now in this process).

#include "tools/export/ExportOptions.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zeruba::db {
class TDM;
}
namespace zeruba::platform {
class ChildLink;
class SupervisedChild;
struct ChildEnd;
} // namespace zeruba::platform
namespace zeruba::exporting {
class THojinZeiGenkaDataExport;
}

namespace zeruba::tools::exporttool {

class InterruptWatch;
class SecretInput;

// Exit codes of zeruba-export.
constexpr int kExitWritten = 0;
constexpr int kExitInformationStop = 1;    // nothing to write (export error code 16 or 6)
constexpr int kExitFailed = 2;             // failed, refused or interrupted
constexpr int kExitWrittenNotReleased = 3; // the file was written, what came after it failed

// The name the tool gives itself in messages ("%sを終了します。").
constexpr const char* kProgramName = "zeruba-export";

class ExportRun {
public:
    ExportRun(ExportOptions options, InterruptWatch& interrupts, SecretInput& secrets);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Runs the export and releases everything; returns the exit code.
    int run();

private:
    // Runs steps and turns the way they stop into the exit code (kExitWritten when
    // they did not stop), after showing why.
    int runSteps(void (ExportRun::*steps)());
    void prepare();
    void databaseSteps();
    // The child's part; returns its exit code.
    int databaseWork(platform::ChildLink& link);
    // The parent's part: runs databaseWork in a child and watches it.
    int superviseDatabaseWork();
    void onChildMessage(platform::SupervisedChild& child, const std::string& message);
    void reportCrash(const platform::ChildEnd& end) const;
    // Sends a message to the parent (child only; nothing in the parent).
    void notify(const std::string& message);
    // A sign of progress to the parent, at most a few per second.
    void beat();
    // A password: asked from the parent (child), else read here.
    std::optional<std::string> secret(const char* variable, const std::string& prompt);

    void checkOutputFile();
    void checkOutputTarget();
    void startUp();
    void logIn();
    void loadOperator();
    void openData();
    void checkData();
    bool dataPasswordMatches();
    void writeFile();
    void printSummary(const std::array<std::size_t, 6>& rows) const;
    void release() noexcept;
    void releaseDeadHoldersMark();
    // The parent's release of what the worker still held when it ended: the in-use mark,
    // and the logon record in a child process bounded in time.
    void releaseAfterWorker();

    std::string dataFolder();
    // A step line on stderr with --verbose, with the time since the run began.
    void step(const std::string& text);
    // Shows an error message and ends the run with kExitFailed.
    [[noreturn]] void fail(const std::string& message) const;
    // Client/server mode: stops with the status box's text when another operator holds
    // the data lock.
    void refuseLockedData();

    ExportOptions m_options;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    InterruptWatch& m_interrupts;
    SecretInput& m_secrets;
    std::string m_outFile; // absolute
    std::unique_ptr<exporting::THojinZeiGenkaDataExport> m_profile;
    std::unique_ptr<db::TDM> m_dm;
    bool m_loggedIn = false;
    bool m_dataOpen = false;
    // The data folder the worker named before it attached the data (this process never attaches it).
    std::string m_workerDataFolder;
    platform::ChildLink* m_link = nullptr; // set in the child
    bool m_saved = false;                  // the child has put the output file in place
    std::chrono::steady_clock::time_point m_lastBeat{};
};

} // namespace zeruba::tools::exporttool
