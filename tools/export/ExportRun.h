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

#include "tools/export/ExportOptions.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace zeruba::db {
class TDM;
}
namespace zeruba::exporting {
class THojinZeiGenkaDataExport;
}

namespace zeruba::tools::exporttool {

class InterruptWatch;
class SecretInput;

// Exit codes of zeruba-export.
constexpr int kExitWritten = 0;
constexpr int kExitInformationStop = 1; // nothing to write (export error code 16 or 6)
constexpr int kExitFailed = 2;          // failed, refused or interrupted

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

    std::string dataFolder();
    // A step line on stderr with --verbose, with the time since the run began.
    void step(const std::string& text) const;
    // Shows an error message and ends the run with kExitFailed.
    [[noreturn]] void fail(const std::string& message) const;

    ExportOptions m_options;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    InterruptWatch& m_interrupts;
    SecretInput& m_secrets;
    std::string m_outFile; // absolute
    std::unique_ptr<exporting::THojinZeiGenkaDataExport> m_profile;
    std::unique_ptr<db::TDM> m_dm;
    bool m_loggedIn = false;
    bool m_dataOpen = false;
};

} // namespace zeruba::tools::exporttool
