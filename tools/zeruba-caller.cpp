// Plays a calling program: binds a window socket for a handle, starts the wizard
// with the handshake argument "handle,message,function,path", prints every message
// the wizard sends to the window, in order, and exits with the posted result code.

#include "config/BuildInfo.h"
#include "platform/CallerWindow.h"
#include "platform/Folders.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that the wizard gets this process's environment.
extern char** environ;

namespace {

// Exit codes for this tool's own outcomes; otherwise the exit code is the lparam of the first
// reply posted.
constexpr int kExitNoReply = 100;
constexpr int kExitSeveralReplies = 101;
constexpr int kExitUsage = 102;
constexpr int kExitSetupFailed = 103;

// Returns a datagram socket bound at the path, or -1 with errno set. The path needs room for its
// terminating NUL in sun_path. An old socket file at the path is unlinked first, because bind
// fails on an existing file.
int bindWindowSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        ::close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Starts the wizard as a calling program would and prints what it posts back.");
    parser.addHelpOption();
    const QCommandLineOption programOpt("program", "The wizard to start (default: zeruba-rendo beside this tool).",
                                        "path");
    const QCommandLineOption handleOpt("handle", "Window handle of the caller (default: this process id).", "number");
    const QCommandLineOption messageOpt("message", "Reply message number (default 1234).", "number", "1234");
    const QCommandLineOption functionOpt("function", "Function number (default 0).", "number", "0");
    const QCommandLineOption argumentOpt(
        "argument", "Pass this text as the one argument instead of building it from the options.", "text");
    const QCommandLineOption versionOpt("version", "Show the version and the commit the program was built from.");
    parser.addOptions({programOpt, handleOpt, messageOpt, functionOpt, argumentOpt, versionOpt});
    parser.addPositionalArgument("path", "Intermediate file path handed to the wizard.");
    parser.process(app);
    if (parser.isSet(versionOpt)) {
        std::fputs(zeruba::config::versionText("zeruba-caller").c_str(), stdout);
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    // Zero or one path: with none, positional.value(0) is empty and the argument ends with an
    // empty field.
    if (positional.size() > 1) {
        std::fprintf(stderr, "zeruba-caller: at most one path\n");
        return kExitUsage;
    }
    bool ok = true;
    // The handle defaults to this process's id; toUInt clears ok on text that is not a number, and
    // 0 is refused.
    const unsigned handle =
        parser.isSet(handleOpt) ? parser.value(handleOpt).toUInt(&ok) : static_cast<unsigned>(::getpid());
    if (!ok || handle == 0) {
        std::fprintf(stderr, "zeruba-caller: the handle must be a positive number\n");
        return kExitUsage;
    }
    const std::string program = parser.isSet(programOpt)
                                    ? parser.value(programOpt).toStdString()
                                    : zeruba::platform::joinPath(zeruba::platform::programDir(), "zeruba-rendo");
    // With handle 4321, the defaults and the path /tmp/a.xml, the argument is
    // "4321,1234,0,/tmp/a.xml".
    const std::string argument =
        parser.isSet(argumentOpt) ? parser.value(argumentOpt).toStdString()
                                  : QString("%1,%2,%3,%4")
                                        .arg(handle)
                                        .arg(parser.value(messageOpt), parser.value(functionOpt), positional.value(0))
                                        .toStdString();

    // The socket is bound before the wizard starts, so a message it posts early is already queued.
    const std::string socketPath = zeruba::platform::CallerWindow::socketPath(handle);
    zeruba::platform::makeDirs(zeruba::platform::parentDir(socketPath));
    const int fd = bindWindowSocket(socketPath);
    if (fd < 0) {
        std::fprintf(stderr, "zeruba-caller: cannot bind %s: %s\n", socketPath.c_str(), std::strerror(errno));
        return kExitSetupFailed;
    }

    std::vector<char*> childArgv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    if (const int rc = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, childArgv.data(), environ); rc != 0) {
        std::fprintf(stderr, "zeruba-caller: cannot start %s: %s\n", program.c_str(), std::strerror(rc));
        ::unlink(socketPath.c_str());
        return kExitSetupFailed;
    }
    std::printf("STARTED %d %s\n", static_cast<int>(child), argument.c_str());
    std::fflush(stdout);

    int replies = 0;
    int result = kExitNoReply;
    bool childRunning = true;
    int childStatus = 0;
    // Prints each datagram and keeps going until poll finds nothing within the timeout. recv
    // leaves one byte for the terminating NUL, so at most 511 bytes of a datagram are read. Only
    // text that parses as "POST message wparam lparam" counts as a reply; the first reply's lparam
    // becomes the result, and later ones are only counted.
    auto drain = [&](int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0) {
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
            if (n <= 0) {
                break;
            }
            buffer[n] = '\0';
            std::printf("%s\n", buffer);
            std::fflush(stdout);
            int message = 0, wparam = 0, lparam = 0;
            if (std::sscanf(buffer, "POST %d %d %d", &message, &wparam, &lparam) == 3) {
                ++replies;
                if (replies == 1) {
                    result = lparam;
                }
            }
        }
    };
    // Draining for 100 ms and then reaping without blocking prints the messages while the wizard
    // runs, and ends once it has exited.
    while (childRunning) {
        drain(100);
        const pid_t done = ::waitpid(child, &childStatus, WNOHANG);
        if (done == child) {
            childRunning = false;
        }
    }
    // Datagrams sent just before the wizard ended are still queued.
    drain(0);
    ::close(fd);
    ::unlink(socketPath.c_str());

    // The wizard's own status is only printed; the exit code comes from the posted replies.
    if (WIFEXITED(childStatus)) {
        std::printf("EXITED %d\n", WEXITSTATUS(childStatus));
    } else if (WIFSIGNALED(childStatus)) {
        std::printf("KILLED %d\n", WTERMSIG(childStatus));
    }
    // Several replies give 101, whatever the first one carried.
    if (replies > 1) {
        std::fprintf(stderr, "zeruba-caller: the reply was posted %d times\n", replies);
        return kExitSeveralReplies;
    }
    // With no reply, the result is still kExitNoReply (100).
    if (replies == 0) {
        std::fprintf(stderr, "zeruba-caller: no reply was posted\n");
    }
    return result;
}
