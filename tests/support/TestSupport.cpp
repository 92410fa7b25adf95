/*
 * Helps tests with temporary folders, scoped environment variables, file reading and writing,
 * polling waits on files and /proc, child processes, and loopback sockets. runProcess and
 * BackgroundProcess fork and redirect the child's output into pipes opened close-on-exec. They
 * poll the read ends until the pipes close, kill on timeout, then reap with waitpid, so the result
 * holds the exit code or the signal. fbServerMissing turns an unreachable server into a skip, or a
 * failure when CI is set.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zeruba::test {

namespace {

// In the forked child: redirects output, applies the environment and runs the program.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env, int outFd, int errFd) {
    ::dup2(outFd, 1);
    // With errFd -1 the child keeps the parent's stderr.
    if (errFd >= 0) {
        ::dup2(errFd, 2);
    }
    for (const auto& [k, v] : env) {
        // This marker value removes the variable instead of setting it.
        if (v == "\x01unset") {
            ::unsetenv(k.c_str());
        } else {
            ::setenv(k.c_str(), v.c_str(), 1);
        }
    }
    // argv[0] is the program path. execv does not search PATH, so program must be a path.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit leaves the child without running atexit handlers or
    // flushing stdio buffers copied from the parent.
    _exit(127);
}

// Waits for the child's end and records how it ended: its exit code or its signal.
void reapInto(pid_t pid, ProcessResult& result) {
    // exitCode is set for a normal exit and signal for a killed child; the other field is left as
    // it was.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

} // namespace

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string(), "zeruba-test-XXXXXX") {}

// Below a given parent the name is short: the server tests' folder texts must fit the
// 40 bytes of a data place name.
TempDir::TempDir(const std::string& parent) : TempDir(parent, "t-XXXXXX") {}

// mkdtemp replaces the XXXXXX in place, so pattern becomes the real path. An error from
// create_directories is ignored, but a mkdtemp failure throws.
TempDir::TempDir(const std::string& parent, const char* name) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    std::string pattern = (std::filesystem::path(parent) / name).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp in " + parent + ": " + std::strerror(errno));
    }
    m_path = pattern;
}

std::string serverTestRoot() {
    const char* root = std::getenv("ZERUBA_SERVER_TEST_ROOT");
    // The variable is used only when it holds an absolute path.
    return root != nullptr && *root == '/' ? std::string(root) : std::string("/tmp/zeruba-srv");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must become removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(m_path, ec);
}

// Remembers the old value, or that there was none, for the destructor to restore. A nullopt value
// unsets the variable.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) {
        m_old = old;
    }
    if (value) {
        ::setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_old) {
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

void writeFile(const std::string& path, const std::string& bytes) {
    // trunc replaces any old content, and binary writes the bytes unchanged.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failure either to open or to write throws.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const std::string& path) {
    // A missing file gives an empty list rather than an error. Lines are split on '\n', and a '\r'
    // stays at the line's end.
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool waitForFileLine(const std::string& path, const std::vector<std::string>& texts,
                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const std::string& line : readLines(path)) {
            // A single line must contain every text. With an empty list, any line matches.
            if (std::all_of(texts.begin(), texts.end(),
                            [&line](const std::string& t) { return line.find(t) != std::string::npos; })) {
                return true;
            }
        }
        // The file is read once more before the deadline test, so a line written just before the
        // timeout is still found.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::chrono::milliseconds> waitForProcessEnd(int pid, std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (;;) {
        // Field 3 of the stat line, after the name in parentheses, is the state.
        std::string text;
        if (std::ifstream in(stat); in) {
            std::getline(in, text);
        }
        // rfind finds the last ')', since the process name in parentheses may itself contain ')'.
        const auto paren = text.rfind(')');
        // A missing or unreadable stat file, or state Z (zombie), counts as ended, and the elapsed
        // time is returned.
        if (text.empty() || paren == std::string::npos || text.compare(paren + 1, 3, " Z ") == 0) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        }
        if (std::chrono::steady_clock::now() - start > timeout) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, int timeoutSeconds) {
    int outPipe[2], errPipe[2];
    // dup2 in the child clears close-on-exec on fds 1 and 2, so output still flows through them
    // while the original pipe fds close at exec.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        execChild(program, args, env, outPipe[1], errPipe[1]);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        // A 200 ms poll lets the deadline be checked even when there is no output.
        const int n = ::poll(fds, 2, 200);
        if (n > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                    char buf[4096];
                    const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
                    // EOF or an error closes that pipe. The loop ends when both are closed.
                    if (r <= 0) {
                        ::close(fds[i].fd);
                        fds[i].fd = -1;
                        --open;
                    } else {
                        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
                    }
                }
            }
        }
        // The child is killed once at the deadline; reading continues until both pipes close.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    reapInto(pid, result);
    return result;
}

std::string binDir() {
    return ZERUBA_TEST_BIN_DIR;
}

} // namespace zeruba::test

namespace zeruba::test {

// Every 20 ms, reads the hex SigBlk mask from /proc status and tests bit signal−1. For example,
// signal 15 is bit 14, mask 0x4000. It returns false once the file can't be read or the time runs
// out.
bool waitForBlockedSignal(int pid, int signal, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(status);
        if (!in) {
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("SigBlk:", 0) == 0) {
                // +7 skips "SigBlk:"; strtoull skips the whitespace after it.
                const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
                if ((mask >> (signal - 1)) & 1U) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env) {
    // Only stdout is piped; the child keeps the parent's stderr.
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        // Its own process group, so that whatever it starts ends with it.
        ::setpgid(0, 0);
        execChild(program, args, env, outPipe[1], -1);
    }
    ::close(outPipe[1]);
    m_out = outPipe[0];
}

BackgroundProcess::~BackgroundProcess() {
    // Unless wait already reaped the child, the whole process group is killed (negative pid) and
    // the child is reaped.
    if (!m_done && m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_out >= 0) {
        ::close(m_out);
    }
}

std::optional<std::string> BackgroundProcess::readLine(int timeoutSeconds) {
    return readLineUntil(std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
}

std::optional<std::string> BackgroundProcess::readLineUntil(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // A complete buffered line is returned first, without its '\n', before any more reading.
        if (auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return line;
        }
        if (m_out < 0 || std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        pollfd p{m_out, POLLIN, 0};
        // Polls 100 ms at a time so the deadline is checked between reads.
        if (::poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t r = ::read(m_out, buf, sizeof buf);
            if (r <= 0) {
                ::close(m_out);
                m_out = -1;
                // At EOF the unterminated rest is returned once as a line. Later calls return
                // nullopt.
                if (!m_buffer.empty()) {
                    std::string line = std::move(m_buffer);
                    m_buffer.clear();
                    return line;
                }
                return std::nullopt;
            }
            m_buffer.append(buf, static_cast<std::size_t>(r));
        }
    }
}

std::optional<std::string> BackgroundProcess::waitForLine(const std::string& prefix, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // All reads share one deadline. Lines without the prefix are dropped.
        auto line = readLineUntil(deadline);
        if (!line) {
            return std::nullopt;
        }
        if (line->rfind(prefix, 0) == 0) {
            return line;
        }
    }
    return std::nullopt;
}

ProcessResult BackgroundProcess::wait(int timeoutSeconds) {
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Starts with text already read but not yet returned as lines, so no output is lost.
    result.out = m_buffer;
    m_buffer.clear();
    bool killed = false;
    while (m_out >= 0) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t r = ::read(m_out, buf, sizeof buf);
            if (r <= 0) {
                ::close(m_out);
                m_out = -1;
                break;
            }
            result.out.append(buf, static_cast<std::size_t>(r));
        }
        // After the timeout the process is killed; reading goes on until the pipe closes.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            killed = true;
        }
    }
    reapInto(m_pid, result);
    // From here on, the destructor and signal leave the reaped pid alone.
    m_done = true;
    return result;
}

void BackgroundProcess::signal(int sig) {
    // After wait no signal is sent, since the reaped pid may belong to another process.
    if (!m_done) {
        ::kill(m_pid, sig);
    }
}

namespace {

sockaddr_in loopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The port is converted with htons; inet_pton stores the address in network byte order.
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
}

} // namespace

int connectLoopback(std::uint16_t port) {
    // Returns -1 on socket or connect failure. Otherwise the caller owns the fd and must close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool loopbackAnswers(std::uint16_t port) {
    // True when something accepts a connection on the port; the connection is closed at once.
    const int fd = connectLoopback(port);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::uint16_t unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding port 0 lets the kernel choose a free port, read back with getsockname. Once the
    // socket is closed, another process may take that port before the test uses it.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bound) {
        throw std::runtime_error("no free loopback port");
    }
    return ntohs(address.sin_port);
}

// Returns true when the server is missing, for the caller to return. FAIL is used when CI is set,
// GTEST_SKIP otherwise.
bool fbServerMissing(bool serverAnswers) {
    if (serverAnswers) {
        return false;
    }
    // GTEST_SKIP and FAIL end the function they are in: here the lambda.
    [] {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "Firebird server not reachable on 127.0.0.1:3050 (CI must start it: scripts/fbserver start)";
        }
        GTEST_SKIP() << "Firebird server not reachable on 127.0.0.1:3050; start it with scripts/fbserver start";
    }();
    return true;
}

} // namespace zeruba::test
