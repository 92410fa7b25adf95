// bench-export: how long the batch export of a large register takes compared with the
// database fetching the same rows, and how much memory it needs.
//
// 1. A demo installation (the zeruba-demo installer) in a work folder.
// 2. The register of the data set without assets filled with N assets (default 100,000)
//    spread over the six methods.
// 3. In turns, R times each (default 3): zeruba-export writing the intermediate file of
//    that data set, and isql-fb running the export's six asset queries with its output
//    discarded. Wall time of each run; peak resident memory of each export process
//    (wait4's rusage of that child).
// 4. The medians, their ratio, the peak, against the targets: at 100,000 assets export
//    at most 1.15 times the isql time and a peak of at most 120 MB; from 1,000,000 assets
//    (--large) at most 1.05 times and 150 MB.
// With --baseline PROGRAM another build of zeruba-export runs in the same turns on the
// same register (before and after a change, on the same machine load); its file must be
// byte for byte the same as this build's.
//
// Exit status 0 when every run succeeded (whether or not a target was met), 1 when a
// run failed or the files differ, 2 for a usage error.

#include "bench/CommandLine.h"
#include "bench/LargeRegister.h"
#include "bench/SpawnLists.h"
#include "bench/WorkFolder.h"
#include "export/depreciation/AssetQuery.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace demo = zeruba::tools::demo;

// The targets by the size of the register: time against isql-fb and peak memory.
struct Targets {
    double ratio;
    double peakMb;
};
constexpr std::size_t kLargeRegister = 1000000;
constexpr Targets kTargets{1.15, 120.0};
constexpr Targets kLargeTargets{1.05, 150.0};
constexpr int kOperatorCode = 10;
constexpr const char* kOperatorPassword = "kanri"; // the demo installation's public password

constexpr const char* kUsage =
    "usage: bench-export [--assets N | --large] [--repeat R] [--baseline PROGRAM] [--work DIR]\n"
    "                    [--keep] [--server]\n"
    "\n"
    "  --assets N   assets in the register (default 100000)\n"
    "  --large      1000000 assets (the targets of a large register)\n"
    "  --baseline PROGRAM\n"
    "               another zeruba-export run in the same turns; its file must be the same\n"
    "  --repeat R   timed runs of each program (default 3; medians are compared)\n"
    "  --work DIR   work folder (default: a new folder in the temporary folder)\n"
    "  --keep       keep the work folder (the installation and the written file)\n"
    "  --server     both programs through the Firebird server on localhost over TCP\n"
    "               (scripts/fbserver start): zeruba-export --server, isql-fb on\n"
    "               localhost:<file>\n"
    "  -h, --help   this text\n";

struct Run {
    int status = -1;       // exit code, or -1 when killed
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // user + system time of the process
    double peakMb = 0;
};

// Runs a program to its end, stdout and stderr into files, with extra environment.
Run runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& outFile, const std::string& errFile) {
    zeruba::bench::SpawnLists lists(program, args, env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, lists.argv(), lists.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error(program + ": " + std::strerror(rc));
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
        }
    }
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Whether two files hold the same bytes.
bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) {
        throw std::runtime_error("cannot read " + (first ? b : a));
    }
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    for (;;) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
            return false;
        }
        if (first.gcount() == 0) {
            return true;
        }
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string isoDate(const demo::Ymd& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// The export's six asset queries, in its build order, as isql runs them: the
// export's own text, with the period's dates in place of its date parameters.
std::string querySql(const demo::DemoCompany& company) {
    using zeruba::exporting::depreciation::Method;
    std::string sql = "SET BAIL ON;\n";
    for (const Method method : {Method::StraightLine, Method::DecliningBalance, Method::EqualInstalments,
                                Method::SmallAmount, Method::LumpSum, Method::Lease}) {
        std::string query;
        for (const std::string& line : zeruba::exporting::depreciation::assetQueryLines(method)) {
            query += line + "\n";
        }
        replaceAll(query, ":KIKAN1", "'" + isoDate(company.periodStart) + "'");
        replaceAll(query, ":KIKAN2", "'" + isoDate(company.periodEnd) + "'");
        query.back() = ';';
        sql += query + "\n";
    }
    return sql;
}

// The data set of the demo installation without assets (the register the benchmark fills).
const demo::DemoCompany& emptyCompany() {
    for (const demo::DemoCompany& c : demo::companies()) {
        if (c.assets.empty() && c.layout == demo::DataLayout::Current && c.dataType == demo::datatype::kCorporation) {
            return c;
        }
    }
    throw std::runtime_error("the demo installation has no corporate data set without assets");
}

struct Options {
    std::size_t assets = 100000;
    std::string baseline;
    int repeat = 3;
    std::string work;
    bool keep = false;
    bool server = false;
};

// The most assets the register takes: their asset numbers have nine digits.
constexpr std::size_t kMostAssets = 999999999;

Options readOptions(const zeruba::bench::CommandLine& line) {
    Options o;
    o.assets = line.number<std::size_t>("assets", o.assets, 1, kMostAssets);
    if (line.isSet("large")) {
        if (line.isSet("assets")) {
            throw zeruba::bench::UsageError("--large and --assets exclude each other");
        }
        o.assets = kLargeRegister;
    }
    o.baseline = line.text("baseline");
    o.repeat = line.number("repeat", o.repeat, 1, std::numeric_limits<int>::max());
    o.work = line.text("work");
    o.keep = line.isSet("keep");
    o.server = line.isSet("server");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    zeruba::platform::ensureUtf8Locale();
    zeruba::bench::CommandLine line({"assets", "repeat", "work", "baseline"}, {"keep", "server", "large"});
    Options options;
    if (const std::optional<int> end = zeruba::bench::readCommandLine(line, argc, argv, "bench-export", kUsage,
                                                                      [&] { options = readOptions(line); })) {
        return *end;
    }
    std::optional<zeruba::bench::WorkFolder> work;
    try {
        work.emplace(options.work, "zeruba-bench", options.keep);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    options.work = work->path();

    int result = 0;
    try {
        const auto t0 = std::chrono::steady_clock::now();
        demo::InstallOptions install;
        install.folder = options.work + "/appdata";
        install.force = true;
        install.server = options.server;
        if (options.server) {
            // The server's user must reach the installation's folders.
            fs::permissions(options.work, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        }
        const demo::InstallResult installation = demo::createInstallation(install);
        const demo::DemoCompany& company = emptyCompany();
        const std::string dataFolder =
            zeruba::platform::joinPath(installation.dataDir, demo::folderName(demo::dataListRec(company)));
        const std::string database = zeruba::platform::joinPath(dataFolder, demo::install::kDataDatabaseFile);
        const auto t1 = std::chrono::steady_clock::now();
        const zeruba::bench::RegisterFill fill = zeruba::bench::fillRegister(
            database, demo::install::kDatabaseUser, demo::install::kDatabasePassword, options.assets);
        const auto t2 = std::chrono::steady_clock::now();
        std::printf("mode:         %s\n", options.server ? "client/server (localhost over TCP)" : "embedded");
        std::printf("installation: %s (%.1f s)\n", installation.folder.c_str(),
                    std::chrono::duration<double>(t1 - t0).count());
        std::printf("register:     %zu assets in %s (%.1f s): methods 1-6: %zu %zu %zu %zu %zu %zu\n", fill.assets,
                    database.c_str(), std::chrono::duration<double>(t2 - t1).count(), fill.perMethod[0],
                    fill.perMethod[1], fill.perMethod[2], fill.perMethod[3], fill.perMethod[4], fill.perMethod[5]);

        const std::string sqlFile = options.work + "/queries.sql";
        std::ofstream(sqlFile, std::ios::binary) << querySql(company);
        const std::string outFile = options.work + "/export.xml";
        const std::string exportProgram = zeruba::platform::joinPath(zeruba::platform::programDir(), "zeruba-export");
        const std::map<std::string, std::string> exportEnv{{"ZERUBA_COMMON_APPDATA", installation.folder},
                                                           {"ZERUBA_OPERATOR_PASSWORD", kOperatorPassword}};
        // The database user for isql through the environment, not its command line.
        const std::map<std::string, std::string> isqlEnv{{"ISC_USER", demo::install::kDatabaseUser},
                                                         {"ISC_PASSWORD", demo::install::kDatabasePassword}};

        // This build and, with --baseline, the other one, in turns with isql-fb.
        struct Program {
            std::string name;
            std::string path;
            std::string outFile;
            std::vector<double> times;
            std::vector<double> cpu;
            double peakMb = 0;
        };
        std::vector<Program> programs{{"zeruba-export", exportProgram, outFile, {}, {}, 0}};
        if (!options.baseline.empty()) {
            programs.push_back({"baseline", options.baseline, options.work + "/export-baseline.xml", {}, {}, 0});
        }
        std::vector<double> isqlTimes;
        std::vector<double> isqlCpu;
        for (int i = 0; i < options.repeat; ++i) {
            const Run isql = runProgram(
                "isql-fb",
                {"-q", "-ch", "SJIS_0208", "-i", sqlFile, options.server ? "localhost:" + database : database}, isqlEnv,
                "/dev/null", options.work + "/isql.err");
            if (isql.status != 0 || !zeruba::platform::readWholeFile(options.work + "/isql.err").empty()) {
                throw std::runtime_error("isql-fb failed (" + std::to_string(isql.status) +
                                         "): " + zeruba::platform::readWholeFile(options.work + "/isql.err"));
            }
            isqlTimes.push_back(isql.seconds);
            isqlCpu.push_back(isql.cpuSeconds);
            std::printf("run %d:       isql-fb %.2f s (cpu %.2f s)", i + 1, isql.seconds, isql.cpuSeconds);
            for (Program& program : programs) {
                std::vector<std::string> exportArgs{
                    "--operator", std::to_string(kOperatorCode), "--data", dataFolder, "--out", program.outFile};
                if (options.server) {
                    exportArgs.emplace_back("--server");
                }
                const Run run = runProgram(program.path, exportArgs, exportEnv, options.work + "/export.out",
                                           options.work + "/export.err");
                const std::string summary = zeruba::platform::readWholeFile(options.work + "/export.out");
                if (run.status != 0 ||
                    summary.find("資産の合計: " + std::to_string(fill.assets) + " 件") == std::string::npos) {
                    throw std::runtime_error(program.name + " failed (" + std::to_string(run.status) + "):\n" +
                                             summary + zeruba::platform::readWholeFile(options.work + "/export.err"));
                }
                std::printf(", %s %.2f s (cpu %.2f s, peak %.1f MB)", program.name.c_str(), run.seconds, run.cpuSeconds,
                            run.peakMb);
                program.times.push_back(run.seconds);
                program.cpu.push_back(run.cpuSeconds);
                program.peakMb = std::max(program.peakMb, run.peakMb);
            }
            std::printf("\n");
            std::fflush(stdout);
            if (programs.size() > 1 && !sameFiles(programs[0].outFile, programs[1].outFile)) {
                throw std::runtime_error("the files of zeruba-export and the baseline differ: " + programs[0].outFile +
                                         " " + programs[1].outFile);
            }
        }

        const Targets targets = fill.assets >= kLargeRegister ? kLargeTargets : kTargets;
        const double isqlTime = median(isqlTimes);
        const double fileMb = static_cast<double>(fs::file_size(outFile)) / (1024.0 * 1024.0);
        std::printf("\nisql-fb:       %.2f s (median of %d; cpu %.2f s), the same six queries, output discarded\n",
                    isqlTime, options.repeat, median(isqlCpu));
        for (const Program& program : programs) {
            const double time = median(program.times);
            const double ratio = time / isqlTime;
            std::printf("%-14s %.2f s (median of %d; cpu %.2f s), peak RSS %.1f MB, file %.1f MB\n",
                        (program.name + ":").c_str(), time, options.repeat, median(program.cpu), program.peakMb,
                        fileMb);
            std::printf("  ratio:       %.2f (target at most %.2f): %s; cpu time ratio %.2f\n", ratio, targets.ratio,
                        ratio <= targets.ratio ? "met" : "MISSED", median(program.cpu) / median(isqlCpu));
            std::printf("  peak RSS:    %.1f MB (target at most %.0f MB): %s\n", program.peakMb, targets.peakMb,
                        program.peakMb <= targets.peakMb ? "met" : "MISSED");
        }
        if (programs.size() > 1) {
            std::printf("files:         zeruba-export and baseline byte for byte the same in every run\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-export: %s\n", e.what());
        result = 1;
    }

    return result;
}
