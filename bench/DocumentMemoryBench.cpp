// bench-document-memory: how much memory the intermediate-file document needs while it
// is built and saved, held in one buffer (buffered) and sent to its file as it is built
// (spooled).
//
// For a register of N assets (default 12,000) of 61 columns each (bench/LargeDocument.h),
// R times each way (default 3), in turns, every run in a forked child process of its own,
// so that no run's memory counts in another's figures: the child's peak resident memory
// (getrusage's ru_maxrss) before and after building the document and saving it into the
// work folder. The peak at the start is what the child has touched of this program so
// far (about 1.5 MiB); the growth is what the document costs, the code it runs included.
// The spooled figure varies from run to run with how far the file's writing thread lags
// behind (its queue holds a few MiB).
//
// Prints the file size and the peak growth of each run, and the highest growth of each
// way against the targets: buffered at most 115% of the document's size + 8 MiB (the
// document in memory costs little more than its bytes, not a multiple of them); spooled
// at most 16 MiB whatever the size. A document of 32 MiB or less is too small for the
// two figures to tell anything apart, and counts as a missed target.
//
// Exit status 0 when the targets were met, 1 when one was missed or a run failed, 2 for a
// usage error.

#include "bench/CommandLine.h"
#include "bench/LargeDocument.h"
#include "bench/WorkFolder.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr long kBufferedPercent = 115;
constexpr long kBufferedExtraKb = 8 * 1024;
constexpr long kSpooledBoundKb = 16 * 1024;
constexpr long kLeastDocumentKb = 32 * 1024;

// What a child reports through its pipe.
struct Figures {
    long startPeakKb = 0;
    long endPeakKb = 0;
    double seconds = 0;
};

struct Run {
    Figures figures;
    long fileKb = 0;
    long grownKb() const { return figures.endPeakKb - figures.startPeakKb; }
};

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

double mib(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// Writes the document in a forked child and returns its figures and the file's size.
// Throws std::runtime_error when the child fails.
Run measureInChild(const std::string& path, bool spooled, int assets) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    std::fflush(nullptr); // nothing buffered here is written twice
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(error));
    }
    if (pid == 0) {
        ::close(fds[0]);
        Figures figures;
        figures.startPeakKb = peakResidentKb();
        const auto start = std::chrono::steady_clock::now();
        try {
            zeruba::bench::writeLargeDocument(path, spooled, assets);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench-document-memory: %s\n", e.what());
            ::_exit(1);
        }
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.endPeakKb = peakResidentKb();
        const bool sent = ::write(fds[1], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Run run;
    ssize_t got = 0;
    do {
        got = ::read(fds[0], &run.figures, sizeof run.figures);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != static_cast<ssize_t>(sizeof run.figures)) {
        throw std::runtime_error(std::string(spooled ? "spooled" : "buffered") + " run failed (" +
                                 (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                      : "exit " + std::to_string(WEXITSTATUS(status))) +
                                 ")");
    }
    run.fileKb = static_cast<long>(fs::file_size(path) / 1024);
    return run;
}

struct Options {
    int assets = zeruba::bench::kLargeDocumentAssets;
    int repeat = 3;
    std::string work;
    bool keep = false;
};

constexpr const char* kUsage = "usage: bench-document-memory [--assets N] [--repeat R] [--work DIR] [--keep]\n"
                               "\n"
                               "Measures the peak memory growth of building and saving a large intermediate-file\n"
                               "document, buffered and spooled to its file, against its targets.\n"
                               "\n"
                               "  --assets N   assets in the register (default 12000)\n"
                               "  --repeat R   runs of each way (default 3; the highest growth is compared)\n"
                               "  --work DIR   work folder (default: a new folder in the temporary folder)\n"
                               "  --keep       keep the work folder and the written files\n"
                               "  -h, --help   this text\n";

// Far beyond what any office's register holds.
constexpr int kMostAssets = 10'000'000;

Options readOptions(const zeruba::bench::CommandLine& line) {
    Options o;
    o.assets = line.number("assets", o.assets, 1, kMostAssets);
    o.repeat = line.number("repeat", o.repeat, 1, 1000);
    o.work = line.text("work");
    o.keep = line.isSet("keep");
    return o;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv) {
    zeruba::platform::ensureUtf8Locale();
    zeruba::bench::CommandLine line({"assets", "repeat", "work"}, {"keep"});
    std::optional<Options> options;
    if (const std::optional<int> end = zeruba::bench::readCommandLine(line, argc, argv, "bench-document-memory", kUsage,
                                                                      [&] { options = readOptions(line); })) {
        return *end;
    }
    std::optional<zeruba::bench::WorkFolder> work;
    try {
        work.emplace(options->work, "zeruba-bench-document", options->keep);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-document-memory: %s\n", e.what());
        return 1;
    }

    int result = 0;
    try {
        std::printf("document:  %d assets × %d columns, written into %s\n", options->assets,
                    zeruba::bench::kLargeDocumentColumns, work->path().c_str());
        std::fflush(stdout);
        long sizeKb = -1;
        long bufferedGrownKb = 0;
        long spooledGrownKb = 0;
        for (int i = 1; i <= options->repeat; ++i) {
            for (const bool spooled : {false, true}) {
                const Run run = measureInChild(work->path() + (spooled ? "/spooled.xml" : "/buffered.xml"), spooled,
                                               options->assets);
                if (sizeKb >= 0 && run.fileKb != sizeKb) {
                    throw std::runtime_error("the documents differ in size (" + std::to_string(sizeKb) + " KiB, " +
                                             std::to_string(run.fileKb) + " KiB)");
                }
                sizeKb = run.fileKb;
                long& highest = spooled ? spooledGrownKb : bufferedGrownKb;
                highest = std::max(highest, run.grownKb());
                std::printf("run %d %-9s file %.1f MiB, peak %.1f -> %.1f MiB, grew by %.1f MiB in %.2f s\n", i,
                            spooled ? "spooled:" : "buffered:", mib(run.fileKb), mib(run.figures.startPeakKb),
                            mib(run.figures.endPeakKb), mib(run.grownKb()), run.figures.seconds);
                std::fflush(stdout);
            }
        }
        const long bufferedBoundKb = sizeKb * kBufferedPercent / 100 + kBufferedExtraKb;
        const bool bufferedMet = bufferedGrownKb <= bufferedBoundKb;
        const bool spooledMet = spooledGrownKb <= kSpooledBoundKb;
        const bool sizeMet = sizeKb > kLeastDocumentKb;
        std::printf("\nbuffered growth: %.1f MiB, highest of %d (target at most %ld%% of the document + %ld MiB = %.1f "
                    "MiB): %s\n",
                    mib(bufferedGrownKb), options->repeat, kBufferedPercent, kBufferedExtraKb / 1024,
                    mib(bufferedBoundKb), verdict(bufferedMet));
        std::printf("spooled growth:  %.1f MiB, highest of %d (target at most %ld MiB): %s\n", mib(spooledGrownKb),
                    options->repeat, kSpooledBoundKb / 1024, verdict(spooledMet));
        std::printf("document size:   %.1f MiB (more than %ld MiB for the figures to tell): %s\n", mib(sizeKb),
                    kLeastDocumentKb / 1024, verdict(sizeMet));
        result = bufferedMet && spooledMet && sizeMet ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-document-memory: %s\n", e.what());
        result = 1;
    }
    return result;
}
