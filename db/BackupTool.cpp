/*
 * Locates the gbak executable and runs it as a child process with posix_spawn, passing an argument
 * vector and a prepared environment instead of a shell command line. findBackupTool yields a full
 * path or an empty string, and runBackupTool turns an empty path into ToolStartError, so the
 * result of the one can be passed straight to the other. The child's standard streams go to
 * /dev/null. The parent polls for the child's end, calling back between polls.
 */
#include "db/BackupTool.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX defines environ but no standard header has to declare it, so it is declared here for
// childEnvironment.
extern char** environ;

namespace zeruba::db {

namespace {

constexpr const char* kToolName = "gbak";

bool isExecutableFile(const std::string& path) {
    return platform::fileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

// The parent's environment without any Firebird login variables, plus the password;
// and a UTF-8 locale, since the tool reads the file names of its arguments (UTF-8, as
// every string of this program) in the character set of its locale.
std::vector<std::string> childEnvironment(const std::string& password) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view item(*entry);
        // ISC_USER is dropped and not replaced, so the tool does not inherit the parent's login
        // user. Any inherited ISC_PASSWORD or LC_ALL is dropped so that the values appended below
        // are the only ones.
        if (item.starts_with("ISC_PASSWORD=") || item.starts_with("ISC_USER=") || item.starts_with("LC_ALL=")) {
            continue;
        }
        env.emplace_back(item);
    }
    env.push_back("ISC_PASSWORD=" + password);
    env.push_back("LC_ALL=C.UTF-8");
    return env;
}

// The pointers point into the strings of items, so items must outlive the result and must not
// change size while it is used. The final null ends the array, as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (std::string& item : items) {
        out.push_back(item.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

std::string findBackupTool(const std::string& programDir) {
    if (!programDir.empty()) {
        const std::string beside = platform::joinPath(programDir, kToolName);
        if (isExecutableFile(beside)) {
            return beside;
        }
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    // PATH is split at colons and empty entries are skipped. So "/usr/bin::/opt/fb/bin" tries
    // /usr/bin/gbak and then /opt/fb/bin/gbak, never the current folder.
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) {
            continue;
        }
        const std::string candidate = platform::joinPath(folder, kToolName);
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

int runBackupTool(const std::string& tool, const std::vector<std::string>& args, const std::string& password,
                  const std::function<void()>& whileWaiting) {
    if (tool.empty()) {
        throw ToolStartError("gbak not found beside the program or on PATH");
    }
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = childEnvironment(password);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The program blocks the termination signals in all its threads and takes them
    // from a signal descriptor; the tool gets them unblocked and at their defaults, so
    // that it can still be stopped.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn (not posix_spawnp) does no PATH search, so tool must be a path such as
    // findBackupTool returns. It reports failure through its return value, not through errno.
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, &attributes, argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw ToolStartError(tool + ": " + std::strerror(spawned));
    }
    int status = 0;
    while (true) {
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop calls
        // whileWaiting and sleeps 20 ms between checks. EINTR only causes another check.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            throw std::runtime_error(tool + ": waiting for the tool failed: " + std::strerror(errno));
        }
        if (whileWaiting) {
            whileWaiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A normal exit gives its status; a signal gives 128 plus its number, so SIGTERM (15) gives
    // 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace zeruba::db
