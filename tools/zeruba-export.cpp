// zeruba-export: the export of the wizard without windows, for batch use and
// benchmarks. See tools/export/README.md.

#include "config/BuildInfo.h"
#include "platform/Interaction.h"
#include "platform/Locale.h"
#include "tools/export/ExportOptions.h"
#include "tools/export/ExportRun.h"
#include "tools/export/InterruptWatch.h"
#include "tools/export/SecretInput.h"
#include "tools/export/StderrInteraction.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace zeruba::tools::exporttool;

int main(int argc, char** argv) {
    // A reader of the messages that went away (`2>&1 | head`) must not end a run that
    // holds the logon and the data: writes to it fail and are let go. The child
    // processes inherit this.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything can start a thread.
    std::unique_ptr<InterruptWatch> interrupts;
    try {
        interrupts = std::make_unique<InterruptWatch>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return kExitFailed;
    }
    QCoreApplication application(argc, argv);
    zeruba::platform::ensureUtf8Locale();

    const ParsedCommandLine command = parseCommandLine(QCoreApplication::arguments());
    if (!command.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", kProgramName, command.error.c_str(), command.helpText.c_str());
        return kExitFailed;
    }
    if (command.version) {
        std::fputs(zeruba::config::versionText(kProgramName).c_str(), stdout);
        return kExitWritten;
    }
    if (!command.options) {
        std::fputs(command.helpText.c_str(), stdout);
        return kExitWritten;
    }
    const ExportOptions& options = *command.options;
    if (!options.installation.empty()) {
        std::error_code error;
        const auto folder = std::filesystem::absolute(options.installation, error);
        setenv("ZERUBA_COMMON_APPDATA", (error ? options.installation : folder.string()).c_str(), 1);
    }

    StderrInteraction interaction(kProgramName);
    zeruba::platform::setInteraction(&interaction);
    int exitCode = kExitFailed;
    {
        SecretInput secrets(STDIN_FILENO, *interrupts);
        // Out of the environment before the database work's process is made.
        secrets.takeFromEnvironment({kOperatorPasswordVariable, kDataPasswordVariable});
        ExportRun run(options, *interrupts, secrets);
        exitCode = run.run();
    }
    zeruba::platform::setInteraction(nullptr);
    return exitCode;
}
