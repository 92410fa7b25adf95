/*
 * Forks the test process to run one function apart from it and turns the child's end into an exit
 * code, with variants that add a deadline or first drop root rights. HoldingChild adds two
 * close-on-exec pipes: the child writes its report into one and closes it, then blocks on the
 * other until the parent closes its end. The parent's constructor returns only once the report is
 * complete, and release or killNow then let the child go and collect its status. Also gives scoped
 * folder modes, sorted listings, permission and type bits, and special files.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeruba::test {

namespace {

int exitCodeOf(int status) {
    // A normal exit gives its status; a death by signal gives 128 plus the signal number, so
    // SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Closes every descriptor from 3 on but the given ones.
void closeInherited(int a, int b) {
    // The three ranges skip exactly low and high: for a = 7 and b = 4 they close 3, then 5 to 6,
    // then 8 and up.
    const unsigned low = static_cast<unsigned>(std::min(a, b));
    const unsigned high = static_cast<unsigned>(std::max(a, b));
    close_range(3, low - 1, 0);
    close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0u, 0);
}

} // namespace

int runInChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // 98 marks a std::exception thrown by fn. _exit ends the child without running atexit
        // handlers or flushing stdio buffers copied from the parent.
        int code = 99;
        try {
            code = fn();
        } catch (const std::exception&) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    // waitpid is retried while a signal interrupts it; any other error throws.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    return exitCodeOf(status);
}

int runInChildWithin(int seconds, const std::function<int()>& fn) {
    return runInChild([seconds, &fn] {
        // The default action is restored so that the alarm ends the child even if the test process
        // installed its own SIGALRM handler.
        signal(SIGALRM, SIG_DFL);
        alarm(static_cast<unsigned>(seconds));
        return fn();
    });
}

int runUnprivileged(const std::function<int()>& fn) {
    return runInChild([&fn] {
        // Groups are cleared and the group id is set before the user id, because once the user is
        // 65534 the process may no longer change its group; any failure ends the child with 97
        // before fn runs.
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                return 97;
            }
        }
        return fn();
    });
}

HoldingChild::HoldingChild(const std::function<int(const Hold& hold)>& fn) {
    int ready[2];
    int hold[2];
    // O_CLOEXEC keeps these pipes out of any program the test process executes.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (pipe2(hold, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    m_pid = fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        // The child keeps only the write end of ready and the read end of hold.
        closeInherited(ready[1], hold[0]);
        int code = 99;
        try {
            code = fn([&](const std::string& report) {
                // Closing ready lets the parent's read loop reach end of file. The read on hold
                // returns 0 only when the parent closes its end; an error or a byte ends the child
                // with 97.
                const bool sent = write(ready[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
                close(ready[1]);
                char c = 0;
                if (!sent || read(hold[0], &c, 1) != 0) {
                    _exit(97);
                }
            });
        } catch (const std::exception&) {
            code = 98;
        }
        _exit(code);
    }
    // The parent drops the child's ends; with its own copy of ready[1] still open, the loop below
    // would never see end of file.
    close(ready[1]);
    close(hold[0]);
    m_hold = hold[1];
    char buffer[4096];
    ssize_t n = 0;
    // Collects the report until the child closes ready in hold or ends without holding.
    while ((n = read(ready[0], buffer, sizeof buffer)) > 0) {
        m_report.append(buffer, static_cast<std::size_t>(n));
    }
    close(ready[0]);
}

HoldingChild::~HoldingChild() {
    release();
}

int HoldingChild::release() {
    // Closing the hold pipe lets the child's read return 0; m_hold set to -1 makes later calls
    // only return the stored status.
    if (m_hold >= 0) {
        close(m_hold);
        m_hold = -1;
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
    }
    return exitCodeOf(m_status);
}

void HoldingChild::killNow() {
    if (m_hold >= 0) {
        // Kills only a child not yet released; release then closes the pipe and reaps it.
        kill(m_pid, SIGKILL);
    }
    release();
}

ScopedMode::ScopedMode(std::string path, mode_t mode) : m_path(std::move(path)) {
    if (chmod(m_path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot change the mode of " + m_path);
    }
}

ScopedMode::~ScopedMode() {
    // Restores 0700 whatever the mode was before.
    chmod(m_path.c_str(), 0700);
}

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned fileMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    // 07777 keeps the setuid, setgid and sticky bits along with the permission bits.
    return st.st_mode & 07777;
}

void makeSpecialFile(const std::string& path, SpecialFile kind) {
    bool made = false;
    switch (kind) {
    case SpecialFile::Fifo:
        made = mkfifo(path.c_str(), 0644) == 0;
        break;
    case SpecialFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A path as long as sun_path or longer is refused, which leaves room for the zero
        // terminator that the zeroed address supplies.
        if (fd >= 0 && path.size() < sizeof address.sun_path) {
            std::copy(path.begin(), path.end(), address.sun_path);
            // Closing the descriptor afterwards leaves the bound socket file in place.
            made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
        if (fd >= 0) {
            close(fd);
        }
        break;
    }
    case SpecialFile::Device:
        made = geteuid() == 0 ? mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                              : symlink("/dev/null", path.c_str()) == 0;
        break;
    }
    if (!made) {
        throw std::runtime_error("cannot make the special file " + path);
    }
}

unsigned fileType(const std::string& path) {
    struct stat st {};
    // lstat reports a symbolic link as a link, such as the one made for a device by a user other
    // than root.
    if (lstat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    return st.st_mode & S_IFMT;
}

} // namespace zeruba::test
