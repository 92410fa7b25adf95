/*
 * Runs work in a child process and supervises it from the parent over one Unix socket pair; the
 * parent's end serves as both m_toChild and m_fromChild. Both constructors go through
 * startChildProcess, which forks. The fork constructor then runs the body with a ChildLink and
 * exits, while the exec constructor replaces the child with a program. Messages are framed by
 * writeFrame and split by takeFrame in both directions. wait polls the link, the process
 * descriptor and the relay descriptor, hands messages to onMessage and relays a signal once.
 */
#include "platform/SupervisedChild.h"

#include "platform/TerminationSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace zeruba::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Exit code of a forked child whose function threw.
constexpr int kBodyThrew = 70;
// Without a process descriptor the parent looks at the child this often.
constexpr int kReapTickMs = 100;

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Writes all of bytes; a peer that is gone gives EPIPE, never SIGPIPE.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        // A descriptor that is not a socket is written with plain write instead.
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(fd, data, size);
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The length goes first as four bytes, lowest first: the 5-byte message "hello" is sent as 05 00
// 00 00, followed by its five bytes.
bool writeFrame(int fd, std::string_view message) {
    const auto length = static_cast<std::uint32_t>(message.size());
    const unsigned char header[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length >> 16),
                                     static_cast<unsigned char>(length >> 24)};
    return writeAll(fd, reinterpret_cast<const char*>(header), sizeof header) &&
           writeAll(fd, message.data(), message.size());
}

// Takes one complete message off the front of pending.
std::optional<std::string> takeFrame(std::string& pending) {
    if (pending.size() < 4) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(pending.data());
    const std::size_t length = static_cast<std::size_t>(p[0]) | static_cast<std::size_t>(p[1]) << 8 |
                               static_cast<std::size_t>(p[2]) << 16 | static_cast<std::size_t>(p[3]) << 24;
    // An incomplete frame stays in pending until more bytes arrive.
    if (pending.size() < 4 + length) {
        return std::nullopt;
    }
    std::string message = pending.substr(4, length);
    // Messages may carry secrets: nothing of them stays in the buffer's spare room.
    explicit_bzero(pending.data(), 4 + length);
    pending.erase(0, 4 + length);
    return message;
}

// Appends what can be read now; false at the end of the stream (or an error).
bool readSome(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The parent's end is non-blocking, so running out of data for now is not taken for the
        // end of the stream.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        explicit_bzero(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool singleThreaded() {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    if (error) {
        return true; // no /proc: nothing to check with
    }
    // Each thread has one entry under /proc/self/task, so one entry means the caller is the only
    // thread.
    return std::distance(tasks, std::filesystem::directory_iterator()) <= 1;
}

} // namespace

ChildLink::ChildLink(int readFd, int writeFd) : m_read(readFd), m_write(writeFd) {}

void ChildLink::send(std::string_view message) {
    if (!writeFrame(m_write, message)) {
        throwErrno("sending to the supervising process");
    }
}

std::optional<std::string> ChildLink::receive(int wakeFd) {
    for (;;) {
        if (std::optional<std::string> message = takeFrame(m_pending)) {
            return message;
        }
        if (m_closed) {
            return std::nullopt;
        }
        // With wakeFd -1 only the link is watched. The link is read even when both are ready, so a
        // message that arrived together with the wake stays in m_pending for a later call.
        pollfd fds[2] = {{m_read, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, wakeFd < 0 ? 1 : 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("waiting for the supervising process");
        }
        // POLLHUP and POLLERR lead to a read as well, so the end of the stream is noticed when
        // readSome returns false.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readSome(m_read, m_pending)) {
            m_closed = true;
        }
        if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            return std::nullopt;
        }
    }
}

SupervisedChild::SupervisedChild(const Body& body) {
    if (!singleThreaded()) {
        throw std::logic_error("SupervisedChild: fork while other threads run");
    }
    const pid_t parent = getpid();
    startChildProcess([parent]() {
        // If the parent died before this took effect, no signal would come; getppid then no longer
        // matches, and the child leaves at once.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            std::_Exit(kBodyThrew);
        }
        if (const int null = open("/dev/null", O_RDONLY | O_CLOEXEC); null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
    });
    if (m_pid == 0) {
        int code = kBodyThrew;
        try {
            // The child's end is a single socket, used for both reading and writing.
            ChildLink link(m_fromChild, m_fromChild);
            code = body(link);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
        // std::exit instead of returning, so the forked child never goes back into the caller's
        // code after the constructor.
        std::exit(code);
    }
}

SupervisedChild::SupervisedChild(const std::string& program, const std::vector<std::string>& args) {
    // argv is built before the fork, so the child only has to redirect descriptors and exec.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    startChildProcess([this, &program, &pointers]() {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // dup2 gives descriptors 0 and 1 copies without close-on-exec, so the link survives execv
        // while the original socket is closed.
        dup2(m_fromChild, STDIN_FILENO);
        dup2(m_fromChild, STDOUT_FILENO);
        // Nothing else of the parent (database files, locks, sockets) reaches the program.
        close_range(3, ~0U, 0);
        const sigset_t termination = terminationSignals();
        sigprocmask(SIG_UNBLOCK, &termination, nullptr);
        execv(program.c_str(), pointers.data());
        std::_Exit(127);
    });
}

// Makes the socket pair and the process. In the child, m_pid is 0 and m_fromChild is
// the child's end of the link (inChild has run); in the parent, the parent's end.
void SupervisedChild::startChildProcess(const std::function<void()>& inChild) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throwErrno("socketpair");
    }
    // Output buffered before the fork would otherwise be flushed by both processes.
    std::fflush(nullptr); // nothing buffered is written twice
    m_pid = fork();
    if (m_pid < 0) {
        const int error = errno;
        close(sockets[0]);
        close(sockets[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (m_pid == 0) {
        close(sockets[0]);
        m_fromChild = sockets[1];
        inChild();
        return;
    }
    close(sockets[1]);
    m_toChild = m_fromChild = sockets[0];
    // Non-blocking, so readSome returns what is there without waiting; poll in wait does the
    // waiting.
    fcntl(m_fromChild, F_SETFL, fcntl(m_fromChild, F_GETFL) | O_NONBLOCK);
    // When pidfd_open fails, m_pidFd is -1, and wait falls back to checking the child every
    // kReapTickMs.
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
}

SupervisedChild::~SupervisedChild() {
    if (m_pid > 0) {
        killAndReap();
        if (m_pidFd >= 0) {
            close(m_pidFd);
        }
        // m_toChild is the same descriptor as m_fromChild, so one close releases both.
        close(m_fromChild);
    }
}

void SupervisedChild::killAndReap() {
    if (m_reaped) {
        return;
    }
    // Killing a child that has ended but was not reaped does no harm; it stays a zombie until
    // waitpid.
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
}

bool SupervisedChild::send(std::string_view message) {
    return writeFrame(m_toChild, message);
}

std::size_t SupervisedChild::readMessages(const Watch& watch, bool untilEnd) {
    std::size_t handled = 0;
    while (m_fromChildOpen) {
        const std::size_t before = m_pending.size();
        if (!readSome(m_fromChild, m_pending)) {
            m_fromChildOpen = false;
        }
        while (std::optional<std::string> message = takeFrame(m_pending)) {
            if (watch.onMessage) {
                watch.onMessage(*message);
            }
            ++handled;
        }
        if (!untilEnd || (m_fromChildOpen && m_pending.size() == before)) {
            break;
        }
    }
    return handled;
}

ChildEnd SupervisedChild::wait(const Watch& watch) {
    if (m_pid <= 0 || m_reaped) {
        throw std::logic_error("SupervisedChild::wait: no child to wait for");
    }
    ChildEnd end;
    Clock::time_point deadline = Clock::now() + watch.stallLimit;
    try {
        for (;;) {
            // A request is relayed only once. Afterwards the relay descriptor is left out of the
            // poll, so a pending signal does not wake the loop again and again.
            if (watch.relay != nullptr && end.relayed == 0) {
                if (const int signal = watch.relay->received(); signal != 0) {
                    kill(m_pid, signal);
                    end.relayed = signal;
                }
            }
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_reaped = true;
                // What the child sent before it ended is still handled.
                readMessages(watch, true);
                break;
            }
            // Rounded up: a remainder below a millisecond is still time the child has.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                killAndReap();
                end.how = ChildEnd::How::Stalled;
                end.signal = SIGKILL;
                return end;
            }
            pollfd fds[3] = {{m_fromChildOpen ? m_fromChild : -1, POLLIN, 0},
                             {m_pidFd, POLLIN, 0},
                             {watch.relay != nullptr && end.relayed == 0 ? watch.relay->fd() : -1, POLLIN, 0}};
            // poll takes an int, so the wait is capped at one minute and the loop works out what
            // is left on each round.
            int timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
            if (m_pidFd < 0) {
                timeout = std::min(timeout, kReapTickMs);
            }
            // poll ignores entries with a negative descriptor; EINTR just starts a new round.
            if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
                throwErrno("poll");
            }
            // Only a pass that handled at least one complete message restarts the stall clock, and
            // it restarts after onMessage has returned; a partial frame does not count.
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && readMessages(watch, false) > 0) {
                deadline = Clock::now() + watch.stallLimit;
            }
        }
    } catch (...) {
        // An exception from poll or from onMessage leaves no child running behind the caller.
        killAndReap();
        throw;
    }
    if (WIFSIGNALED(m_status)) {
        end.how = ChildEnd::How::Signalled;
        end.signal = WTERMSIG(m_status);
    } else {
        end.exitCode = WEXITSTATUS(m_status);
    }
    return end;
}

} // namespace zeruba::platform
