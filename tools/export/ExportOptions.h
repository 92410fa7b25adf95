#pragma once

// The command line of zeruba-export, read with QCommandLineParser. Passwords are not
// options: see SecretInput.

#include <QStringList>

#include <optional>
#include <string>

namespace zeruba::tools::exporttool {

struct ExportOptions {
    std::string operatorCode; // as typed at the login
    std::string data;         // a data folder, or a data list number (digits only)
    std::string outFile;      // the intermediate file
    std::string installation; // the common application data folder; empty: the default
    bool verbose = false;     // step lines on stderr
};

// What the command line asked for.
struct ParsedCommandLine {
    std::optional<ExportOptions> options; // set when an export was asked for
    std::string helpText;                 // --help: print this and end with 0
    std::string error;                    // a usage error: print it with the usage, end with 2
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// True for a --data value that names a data list row ("1" ... "9999") rather than a folder.
bool isDataListNumber(const std::string& data);

} // namespace zeruba::tools::exporttool
