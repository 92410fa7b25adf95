// zeruba-demo: creates a complete demo installation of the accounting product in a
// common application data folder, for trying the wizard, for the tests and for the
// benchmarks. See tools/README.md for what it contains.

#include "config/BuildInfo.h"
#include "fb/udr/ServerPaths.h"
#include "platform/Locale.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"
#include "tools/demo/DemoListing.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zeruba::tools::demo;

// Exit codes.
constexpr int kCreated = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Returned when createInstallation throws InstallationExists, which the usage text documents as
// leaving the folder unchanged; without --force an existing installation ends the run this way.
constexpr int kAlreadyInstalled = 3;

// Printed to stdout for --help, and appended after the message on stderr for each usage error, so
// both paths show the same text.
constexpr const char* kUsageText = "usage: zeruba-demo [--force] [--server] [--] <folder>\n"
                                   "\n"
                                   "Creates a demo installation of the accounting product in <folder>, the common\n"
                                   "application data folder (start the wizard with ZERUBA_COMMON_APPDATA=<folder>):\n"
                                   "AppInfo.ini, registry.ini, the server settings file, the system database with\n"
                                   "operators and data list, and the companies' data folders.\n"
                                   "\n"
                                   "  --force   replace an installation already in <folder>; the old one is moved\n"
                                   "            into <folder>/zeruba-demo-replaced-<time> (nothing is deleted)\n"
                                   "  --server  also set the installation up for client/server mode on the Firebird\n"
                                   "            server of this computer (scripts/fbserver start): the data folders\n"
                                   "            go to the server's user, the server file procedures are declared\n"
                                   "            and the login screen offers client/server mode (host localhost)\n"
                                   "  --help    show this text\n"
                                   "  --version show the version and the commit the program was built from\n"
                                   "\n"
                                   "Exit status: 0 created, 1 failed, 2 usage error, 3 <folder> already holds an\n"
                                   "installation (nothing changed).\n";

// Prints where each installed file ended up, using the paths in the InstallResult, then the demo
// operators and the data sets. The data sets are read back from the system database rather than
// taken from the company table, so the listing shows what the wizard will actually find.
void printSummary(const InstallResult& r, double seconds) {
    std::printf("zeruba-demo: demo installation created in %s (%.2f s)\n", r.folder.c_str(), seconds);
    if (!r.replacedTo.empty()) {
        std::printf("  the previous installation was moved to %s\n", r.replacedTo.c_str());
    }
    std::printf("  application profile: %s/%s\n", r.folder.c_str(), install::kAppInfoFile);
    std::printf("  registry:            %s/%s\n", r.folder.c_str(), install::kRegistryFile);
    std::printf("  server settings:     %s\n", r.settingsFile.c_str());
    std::printf("  system database:     %s\n", r.systemDatabase.c_str());
    std::printf("  start the wizard with ZERUBA_COMMON_APPDATA=%s\n", r.folder.c_str());
    // serverHost is empty unless the installation was set up for client/server mode, so
    // stand-alone runs skip this whole block.
    if (!r.serverHost.empty()) {
        std::printf("  client/server mode:  the data is served by the Firebird server on %s\n", r.serverHost.c_str());
        // The note is printed only when the server file procedures do not yet accept this
        // installation; it names the data folder and the command that lists it for the server.
        if (!r.serverFilesServed) {
            std::printf("  note: the server file procedures refuse this installation until the server's\n"
                        "        administrator lists a folder holding %s in %s\n"
                        "        (as root: scripts/fbserver root %s)\n",
                        r.dataDir.c_str(), zeruba::fb::udr::kDataRootsFile, r.folder.c_str());
        }
    }
    std::printf("\n");

    std::printf("Operators (demo passwords; stand-alone login):\n");
    for (const DemoOperator& o : operators()) {
        std::printf("  code %-4d password %-8s  %s: %s\n", o.loginCode, o.password, o.name, o.description);
    }
    // The data sets as the data selection lists them, read back from the system database.
    std::printf("\nData sets (data list number, folder below %s; * listed by the wizard):\n", r.dataDir.c_str());
    // Each listed set is matched to its demo company by data list number. The inner loop does not
    // stop at the first hit, so if two companies gave the same number the later one would be
    // shown. A set with no matching company prints 0 assets and an empty summary.
    for (const ListedDataSet& set : listDataSets(r.dataDir)) {
        const DemoCompany* company = nullptr;
        for (const DemoCompany& c : companies()) {
            if (dataListRec(c) == set.rec) {
                company = &c;
            }
        }
        std::printf("%c %3d %s  %s  %s  %s  %zu assets\n      %s\n", set.listedByWizard ? '*' : ' ', set.rec,
                    folderName(set.rec).c_str(), set.company.c_str(), set.period.c_str(), set.versionText.c_str(),
                    company != nullptr ? company->assets.size() : 0u, company != nullptr ? company->summary : "");
    }
}

} // namespace

int main(int argc, char** argv) {
    zeruba::platform::ensureUtf8Locale();
    InstallOptions options;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    // Options and the folder may come in any order; only "--" changes how the arguments after it
    // are read.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--", every argument is a folder, so a folder whose name starts with "-" can still
        // be given.
        if (optionsEnded) {
            folders.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return kCreated;
        } else if (arg == "--version") {
            std::fputs(zeruba::config::versionText("zeruba-demo").c_str(), stdout);
            return kCreated;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--server") {
            options.server = true;
        } else if (arg.starts_with("-") && arg != "-") {
            std::fprintf(stderr, "zeruba-demo: unknown option %s\n\n%s", argv[i], kUsageText);
            return kUsage;
        } else {
            folders.emplace_back(arg);
        }
    }
    // Exactly one folder is accepted; none or two or more give exit status 2, with a message
    // saying which case it was.
    if (folders.size() != 1) {
        std::fprintf(stderr, "zeruba-demo: %s\n\n%s",
                     folders.empty() ? "no folder given" : "more than one folder given", kUsageText);
        return kUsage;
    }
    options.folder = folders.front();

    // The elapsed time is computed as the argument to printSummary, before the summary runs, so
    // the printed seconds cover only createInstallation.
    const auto start = std::chrono::steady_clock::now();
    try {
        const InstallResult result = createInstallation(options);
        printSummary(result, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return kCreated;
    } catch (const InstallationExists& e) {
        std::fprintf(stderr, "zeruba-demo: %s\n", e.what());
        return kAlreadyInstalled;
    } catch (const DemoError& e) {
        std::fprintf(stderr, "zeruba-demo: %s\n", e.what());
        return kFailed;
    }
}
