#pragma once

// The command line of zeruba-export, read with QCommandLineParser. Passwords are not
// options: see SecretInput.

#include <QStringList>

#include <optional>
#include <string>

namespace zeruba::tools::exporttool {

// Generous: the work reports progress at each step and while it reads the assets, so
// only a single database call that stays silent this long makes a run count as hung.
constexpr int kDefaultDeadlineSeconds = 120;

struct ExportOptions {
    std::string operatorCode; // as typed at the login
    std::string data;         // a data folder, or a data list number (digits only)
    std::string outFile;      // the intermediate file
    std::string installation; // the common application data folder; empty: the default
    bool verbose = false;     // step lines on stderr
    // Client/server mode: the login and the data through the database server of the
    // SERVER section of the server settings file; the data folder is the server's.
    bool server = false;
    // With server: the data place whose data list a data list number refers to (0 the
    // standard place, DATALIST; 1 to 99 the place's rows of DATALIST_EX).
    int place = 0;
    // The longest the database work may go without a sign of progress before it counts
    // as hung (seconds).
    int deadlineSeconds = kDefaultDeadlineSeconds;
};

// What the command line asked for.
struct ParsedCommandLine {
    std::optional<ExportOptions> options; // set when an export was asked for
    std::string helpText;                 // --help: print this and end with 0
    bool version = false;                 // --version: print the version and end with 0
    std::string error;                    // a usage error: print it with the usage, end with 2
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// True for a --data value that names a data list row ("1" ... "9999") rather than a folder.
bool isDataListNumber(const std::string& data);

} // namespace zeruba::tools::exporttool
