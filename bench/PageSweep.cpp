// bench-page-sweep: what zeruba-export does with damaged data.
//
// 1. A demo installation (the zeruba-demo installer) in a work folder; the data set of
//    one data list row (default 1) and the system database are kept as they are.
// 2. For every page of that data set's database (the page size from its header page):
//    the system database and the data database are put back as they were, that page is
//    overwritten with random bytes behind its 16-byte page header (std::mt19937, seed =
//    base seed + page number; --whole: the header too, which the engine mostly refuses at
//    once as a page of the wrong type), an
//    existing output file is written, and zeruba-export runs on the data set with a
//    time limit.
// 3. Each run is counted as one of: exported (exit 0), information stop (exit 1), clean
//    failure (exit 2 with an error message; counted apart when the message says that
//    the data may be damaged), crash (zeruba-export itself died of a signal), hang (still
//    running at the limit: then SIGTERM to its process group, SIGKILL 5 s later), other
//    (any other ending). For each run it also notes a logon record left in the system
//    database, an output file changed by a run that did not write it, and a data file
//    changed by the run.
//
// The target: no crash and no hang of zeruba-export, and no logon record left.
// Exit status 0 when the target was met, 1 when not (or the sweep failed), 2 for a usage error.

#include "bench/CommandLine.h"
#include "bench/PageDamage.h"
#include "bench/SpawnLists.h"
#include "bench/WorkFolder.h"
#include "fb/Database.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/TerminationSignals.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace demo = zeruba::tools::demo;
using Clock = std::chrono::steady_clock;

constexpr const char* kOperatorPassword = "kanri"; // the demo installation's public password
constexpr const char* kOldOutput = "<previous file/>\n";

constexpr const char* kUsage =
    "usage: bench-page-sweep [--data N] [--seed S] [--first P] [--last P] [--export PROGRAM]\n"
    "                        [--deadline SECONDS] [--limit SECONDS] [--whole] [--work DIR] [--keep]\n"
    "\n"
    "  --data N       data list row of the data set to damage (default 1)\n"
    "  --seed S       base seed; page P is damaged with seed S+P (default 20261214)\n"
    "  --first P, --last P   the pages to sweep (default: all)\n"
    "  --export PROGRAM      the zeruba-export to run (default: the one beside this program)\n"
    "  --deadline SECONDS    passed to zeruba-export as --deadline (default 20; 0: not passed,\n"
    "                        for a zeruba-export without the option)\n"
    "  --limit SECONDS       a run still going after this counts as a hang (default: deadline + 60, or 120)\n"
    "  --whole        damage the page header too (default: only what follows it)\n"
    "  --work DIR     work folder (default: a new folder in the temporary folder)\n"
    "  --keep         keep the work folder\n"
    "  -h, --help     this text\n";

struct Options {
    int data = 1;
    std::uint32_t seed = 20261214;
    std::optional<std::uint32_t> first, last;
    std::string exportProgram;
    int deadline = 20;
    int limit = 0;
    std::string work;
    bool keep = false;
    bool whole = false;
};

// Data list rows are numbered 1 to 9999.
constexpr int kLastDataListRow = 9999;
// The longest deadline and limit: a day.
constexpr int kMostSeconds = 24 * 60 * 60;

Options readOptions(const zeruba::bench::CommandLine& line) {
    constexpr std::uint32_t kMostUint32 = std::numeric_limits<std::uint32_t>::max();
    Options o;
    o.data = line.number("data", o.data, 1, kLastDataListRow);
    o.seed = line.number("seed", o.seed, std::uint32_t{0}, kMostUint32);
    if (line.isSet("first")) {
        o.first = line.number("first", std::uint32_t{0}, std::uint32_t{0}, kMostUint32);
    }
    if (line.isSet("last")) {
        o.last = line.number("last", std::uint32_t{0}, std::uint32_t{0}, kMostUint32);
    }
    o.exportProgram = line.text("export");
    o.deadline = line.number("deadline", o.deadline, 0, kMostSeconds);
    o.limit = line.number("limit", o.limit, 0, kMostSeconds);
    o.work = line.text("work");
    o.keep = line.isSet("keep");
    o.whole = line.isSet("whole");
    if (o.limit == 0) {
        o.limit = o.deadline > 0 ? o.deadline + 60 : 120;
    }
    return o;
}

enum class Outcome { Exported, InformationStop, DamageMessage, OtherFailure, Crash, Hang, Other };
constexpr Outcome kOutcomes[] = {Outcome::Exported,     Outcome::InformationStop, Outcome::DamageMessage,
                                 Outcome::OtherFailure, Outcome::Crash,           Outcome::Hang,
                                 Outcome::Other};

const char* outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Exported:
        return "exported (exit 0)";
    case Outcome::InformationStop:
        return "information stop (exit 1)";
    case Outcome::DamageMessage:
        return "clean failure, exit 2, damage message";
    case Outcome::OtherFailure:
        return "clean failure, exit 2, other message";
    case Outcome::Crash:
        return "CRASH of zeruba-export (signal)";
    case Outcome::Hang:
        return "HANG of zeruba-export";
    case Outcome::Other:
        return "other ending";
    }
    return "?";
}

struct Run {
    Outcome outcome = Outcome::Other;
    int exitCode = -1;
    int signal = 0;
    double seconds = 0;
    std::string err;
};

// Runs zeruba-export in a process group of its own, stdout and stderr into files.
Run runExport(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const std::string& work, int limitSeconds) {
    zeruba::bench::SpawnLists lists(program, args, env);
    const std::string outFile = work + "/export.out";
    const std::string errFile = work + "/export.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, lists.argv(), lists.envp());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw std::runtime_error(program + ": " + std::strerror(rc));
    }
    Run run;
    int status = 0;
    bool hung = false;
    const auto limit = start + std::chrono::seconds(limitSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
        if (!hung && Clock::now() >= limit) {
            hung = true;
            kill(-pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whatever of the group is left (a child of zeruba-export) goes as well.
    kill(-pid, SIGKILL);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.err = zeruba::platform::readWholeFile(errFile);
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    const bool errorMessage = run.err.find("[エラー]") != std::string::npos;
    if (hung) {
        run.outcome = Outcome::Hang;
    } else if (run.signal != 0) {
        run.outcome = Outcome::Crash;
    } else if (run.exitCode == 0) {
        run.outcome = Outcome::Exported;
    } else if (run.exitCode == 1) {
        run.outcome = Outcome::InformationStop;
    } else if (run.exitCode == 2 && errorMessage) {
        // The data check before the data is attached ("このデータは…") or the supervision of
        // the database work ("データが…") says that the data may be damaged.
        run.outcome = run.err.find("破損している恐れがあります") != std::string::npos ? Outcome::DamageMessage
                                                                                      : Outcome::OtherFailure;
    }
    return run;
}

// Logon records in the system database; -1 when it cannot be read.
int logonRecords(const std::string& systemDatabase) {
    try {
        zeruba::fb::Database database;
        database.setName(systemDatabase);
        database.setLogin(demo::install::kDatabaseUser, demo::install::kDatabasePassword);
        database.attach();
        int count = -1;
        {
            zeruba::fb::Transaction transaction(database);
            transaction.start();
            zeruba::fb::Query query(database, transaction);
            query.add("SELECT COUNT(*) FROM LOGONUSERLIST");
            query.open();
            count = query.field(0).asInt();
            query.close();
            transaction.commit();
        }
        database.detach();
        return count;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-page-sweep: reading the logon records: %s\n", e.what());
        return -1;
    }
}

// The first line of the error output, for the run's line.
std::string firstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    return line.size() > 160 ? line.substr(0, 160) + "..." : line;
}

} // namespace

int main(int argc, char** argv) {
    zeruba::platform::ensureUtf8Locale();
    zeruba::bench::CommandLine line({"data", "seed", "first", "last", "export", "deadline", "limit", "work"},
                                    {"keep", "whole"});
    Options options;
    if (const std::optional<int> end = zeruba::bench::readCommandLine(line, argc, argv, "bench-page-sweep", kUsage,
                                                                      [&] { options = readOptions(line); })) {
        return *end;
    }
    if (options.exportProgram.empty()) {
        options.exportProgram = zeruba::platform::joinPath(zeruba::platform::programDir(), "zeruba-export");
    }
    std::optional<zeruba::bench::WorkFolder> work;
    try {
        work.emplace(options.work, "zeruba-sweep", options.keep);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    options.work = work->path();

    int result = 0;
    try {
        demo::InstallOptions install;
        install.folder = options.work + "/appdata";
        install.force = true;
        const demo::InstallResult installation = demo::createInstallation(install);
        const std::string dataFolder = zeruba::platform::joinPath(installation.dataDir, demo::folderName(options.data));
        const std::string database = zeruba::platform::joinPath(dataFolder, demo::install::kDataDatabaseFile);
        const std::string pristineData = options.work + "/pristine-data.fdb";
        const std::string pristineSystem = options.work + "/pristine-system.fdb";
        fs::copy_file(database, pristineData, fs::copy_options::overwrite_existing);
        fs::copy_file(installation.systemDatabase, pristineSystem, fs::copy_options::overwrite_existing);
        const std::uint32_t pageSize = zeruba::bench::databasePageSize(pristineData);
        const std::uint32_t pages = zeruba::bench::databasePageCount(pristineData);
        const std::uint32_t first = options.first.value_or(0);
        const std::uint32_t last = std::min(options.last.value_or(pages - 1), pages - 1);
        const std::string outFile = options.work + "/export.xml";
        std::printf("zeruba-export: %s\n", options.exportProgram.c_str());
        std::printf("data set:      %s (%u pages of %u bytes), pages %u-%u, seed %u + page, %s\n", database.c_str(),
                    pages, pageSize, first, last, options.seed,
                    options.whole ? "whole page damaged" : "page damaged behind its header");
        std::printf("deadline:      %s; a run counts as hung after %d s\n\n",
                    options.deadline > 0 ? ("--deadline " + std::to_string(options.deadline)).c_str() : "not passed",
                    options.limit);
        std::fflush(stdout);

        std::map<Outcome, std::vector<std::uint32_t>> byOutcome;
        std::vector<std::uint32_t> logonLeft, outputChanged, dataChanged;
        const auto sweepStart = Clock::now();
        for (std::uint32_t page = first; page <= last; ++page) {
            fs::copy_file(pristineSystem, installation.systemDatabase, fs::copy_options::overwrite_existing);
            fs::copy_file(pristineData, database, fs::copy_options::overwrite_existing);
            zeruba::bench::damagePage(database, pageSize, page, options.seed + page,
                                      options.whole ? 0 : zeruba::bench::kPageHeaderSize);
            const std::string damaged = zeruba::platform::readWholeFile(database);
            zeruba::platform::writeFileAtomically(outFile, kOldOutput);

            std::vector<std::string> args{"--operator", "10", "--data", dataFolder, "--out", outFile};
            if (options.deadline > 0) {
                args.insert(args.end(), {"--deadline", std::to_string(options.deadline)});
            }
            const Run run = runExport(
                options.exportProgram, args,
                {{"ZERUBA_COMMON_APPDATA", installation.folder}, {"ZERUBA_OPERATOR_PASSWORD", kOperatorPassword}},
                options.work, options.limit);
            byOutcome[run.outcome].push_back(page);
            const int logons = logonRecords(installation.systemDatabase);
            const bool outChanged = run.exitCode != 0 && zeruba::platform::readWholeFile(outFile) != kOldOutput;
            const bool dataDiffers = zeruba::platform::readWholeFile(database) != damaged;
            if (logons != 0) {
                logonLeft.push_back(page);
            }
            if (outChanged) {
                outputChanged.push_back(page);
            }
            if (dataDiffers) {
                dataChanged.push_back(page);
            }
            std::string ending =
                run.signal != 0 ? zeruba::platform::signalName(run.signal) : "exit " + std::to_string(run.exitCode);
            std::printf("page %3u seed %u: %-38s %-8s %5.1f s%s%s%s | %s\n", page, options.seed + page,
                        outcomeName(run.outcome), ending.c_str(), run.seconds, logons != 0 ? " [logon left]" : "",
                        outChanged ? " [output changed]" : "", dataDiffers ? " [data file changed]" : "",
                        firstLine(run.err).c_str());
            std::fflush(stdout);
        }

        const std::size_t total = last - first + 1;
        std::printf("\n%zu runs in %.0f s\n", total, std::chrono::duration<double>(Clock::now() - sweepStart).count());
        const auto list = [](const std::vector<std::uint32_t>& pagesOf) {
            std::string text;
            for (const std::uint32_t p : pagesOf) {
                text += (text.empty() ? "" : " ") + std::to_string(p);
            }
            return text;
        };
        for (const Outcome o : kOutcomes) {
            const std::vector<std::uint32_t>& pagesOf = byOutcome[o];
            std::printf("%-40s %4zu%s%s\n", outcomeName(o), pagesOf.size(), pagesOf.empty() ? "" : "  pages: ",
                        o == Outcome::Exported || o == Outcome::InformationStop ? "" : list(pagesOf).c_str());
        }
        std::printf("%-40s %4zu%s%s\n", "logon record left", logonLeft.size(),
                    logonLeft.empty() ? "" : "  pages: ", list(logonLeft).c_str());
        std::printf("%-40s %4zu%s%s\n", "output file changed without export", outputChanged.size(),
                    outputChanged.empty() ? "" : "  pages: ", list(outputChanged).c_str());
        std::printf("%-40s %4zu\n", "data file changed by the run", dataChanged.size());
        const bool met = byOutcome[Outcome::Crash].empty() && byOutcome[Outcome::Hang].empty() && logonLeft.empty();
        std::printf("\ntarget (no crash, no hang, no logon record left): %s\n", met ? "met" : "MISSED");
        result = met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-page-sweep: %s\n", e.what());
        result = 1;
    }

    return result;
}
