#pragma once

// Builds the demo installation of the accounting product in a common application data
// folder: AppInfo.ini, registry.ini, and below the profile's home folder the server
// settings file, the system database and one data folder per company (data database and
// information file), all from the tables of DemoData.
//
// The installation is built in a hidden staging folder inside the target folder and
// moved into place only when it is complete, so a failure leaves the folder as it was.
// A folder that already holds an installation is refused; with `force` the old one is
// moved aside into a "zeruba-demo-replaced-<time>" folder next to it (nothing is deleted).

#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::tools::demo {

// Any failure; the message is meant for the user.
class DemoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder already holds (a part of) an installation and `force` was not given.
class InstallationExists : public DemoError {
public:
    InstallationExists(const std::string& folder, std::vector<std::string> pieces);
    // Paths relative to the folder: "AppInfo.ini", "registry.ini", the home folder.
    const std::vector<std::string>& pieces() const { return m_pieces; }

private:
    std::vector<std::string> m_pieces;
};

struct InstallOptions {
    std::string folder; // the common application data folder; created when missing
    bool force = false;
    // Also set the installation up on the database server on this computer (localhost,
    // scripts/fbserver start): its data folders handed to the server's user, the
    // server file procedures declared in its system database, the SERVER section of the
    // server settings file filled in and client/server mode preselected.
    bool server = false;
};

struct InstallResult {
    std::string folder;         // absolute, without a trailing "/"
    std::string dataRoot;       // folder + the home folder
    std::string dataDir;        // the system data folder (dataRoot + "/data")
    std::string settingsFile;   // the server settings file
    std::string systemDatabase; // dataDir + the system database file
    std::string replacedTo;     // where a previous installation was moved; "" when there was none
    std::string serverHost;     // with InstallOptions::server: the host of the SERVER section
    // With InstallOptions::server: whether a data root of the server file procedures
    // (fb/udr/ServerPaths.h, listed by the server's administrator) holds the system data
    // folder; until one does, the procedures refuse every call of this installation.
    bool serverFilesServed = false;
};

// The parts of an installation present in a folder, as paths relative to it.
std::vector<std::string> existingInstallation(const std::string& folder);

// Throws InstallationExists, or DemoError for anything else.
InstallResult createInstallation(const InstallOptions& options);

} // namespace zeruba::tools::demo
