/*
 * Gives out passwords, looked for in this order: a value already taken out of the environment,
 * then the environment variable itself (wiped and unset once copied), else the next line of the
 * input descriptor. readLine keeps the bytes read past a line end in m_pending, so a second
 * request is answered from them before anything more is read. It waits with poll on the input and
 * on the interrupt descriptor together, so a termination request throws Interrupted instead of
 * leaving the run blocked. The stack buffer and the consumed bytes are overwritten with
 * explicit_bzero, and echo is off only while a line is read.
 */
#include "tools/export/SecretInput.h"

#include "tools/export/InterruptWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace zeruba::tools::exporttool {

namespace {

// A longer line is cut here; the login refuses such a password anyway.
constexpr std::size_t kMaxLine = 4096;

// Echo off on a terminal for the life of the object.
class EchoOff {
public:
    // Echo is changed only on a terminal whose attributes can be read; m_active records that it
    // was changed, so the destructor restores only then. TCSAFLUSH also discards input that
    // arrived but was not yet read.
    explicit EchoOff(int fd) : m_fd(fd) {
        if (isatty(fd) && tcgetattr(fd, &m_old) == 0) {
            termios quiet = m_old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    // The Enter key was not echoed, so a line feed is printed here to keep the next message off
    // the prompt's line.
    ~EchoOff() {
        if (m_active) {
            tcsetattr(m_fd, TCSAFLUSH, &m_old);
            std::fputc('\n', stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_old{};
    bool m_active = false;
};

} // namespace

// explicit_bzero is not dropped by the compiler as a dead store, as a plain memset before clear()
// could be.
void wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

SecretInput::SecretInput(int inputFd, InterruptWatch& interrupts) : m_fd(inputFd), m_interrupts(interrupts) {
    // Room for a whole line, so that appending never leaves a copy in released memory.
    m_pending.reserve(kMaxLine + 256);
}

SecretInput::~SecretInput() {
    forget();
}

void SecretInput::forget() {
    wipe(m_pending);
    for (auto& [variable, value] : m_taken) {
        wipe(value);
    }
    m_taken.clear();
}

// A variable that was never taken, or was already given out, is left alone.
void SecretInput::drop(const char* variable) {
    if (const auto taken = m_taken.find(variable); taken != m_taken.end()) {
        wipe(taken->second);
        m_taken.erase(taken);
    }
}

void SecretInput::takeFromEnvironment(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        if (const char* value = std::getenv(variable)) {
            m_taken[variable] = value;
            discard(variable);
        }
    }
}

// The characters in the environment block are zeroed first: unsetenv only removes the entry, and
// the bytes would otherwise stay in the process's memory.
void SecretInput::discard(const char* variable) {
    if (char* value = std::getenv(variable)) {
        explicit_bzero(value, std::strlen(value));
        unsetenv(variable);
    }
}

// A taken value is copied out and its stored copy wiped and erased, so it is given only once; a
// second read of the same variable finds neither copy and reads an input line.
std::optional<std::string> SecretInput::read(const char* variable, const std::string& prompt) {
    if (const auto taken = m_taken.find(variable); taken != m_taken.end()) {
        std::string secret = taken->second;
        wipe(taken->second);
        m_taken.erase(taken);
        return secret;
    }
    if (const char* value = std::getenv(variable)) {
        std::string secret(value);
        discard(variable);
        return secret;
    }
    return readLine(prompt);
}

std::optional<std::string> SecretInput::readLine(const std::string& prompt) {
    if (isatty(m_fd)) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
    }
    EchoOff echoOff(m_fd);
    for (;;) {
        // A line is ready at a line end, at kMaxLine bytes, or when the input has ended with bytes
        // left. For example, pending "abc\ndef" gives "abc" and keeps "def"; if the input then
        // ends, the next call gives "def" and the one after it nullopt.
        if (const std::size_t end = m_pending.find('\n');
            end != std::string::npos || m_pending.size() >= kMaxLine || (m_ended && !m_pending.empty())) {
            const std::size_t length = std::min({end, m_pending.size(), kMaxLine});
            std::string line = m_pending.substr(0, length);
            explicit_bzero(m_pending.data(), std::min(m_pending.size(), length + 1));
            m_pending.erase(0, std::min(m_pending.size(), length + 1));
            // A line ending in "\r\n" is returned without the carriage return.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (m_ended) {
            return std::nullopt;
        }
        // Checking before poll throws for a request that is already pending instead of waiting for
        // input first.
        m_interrupts.check();
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_interrupts.fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // poll also wakes for the interrupt descriptor, so the request is checked again before the
        // input is read.
        m_interrupts.check();
        // POLLHUP and POLLERR count as readable so that a closed input reaches read, which returns
        // 0 and marks the end instead of looping here.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0) {
            // EAGAIN comes from a non-blocking input that has nothing yet; the loop goes back to
            // poll.
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "reading standard input");
        }
        if (n == 0) {
            m_ended = true;
        } else {
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
        explicit_bzero(buffer, sizeof buffer);
    }
}

} // namespace zeruba::tools::exporttool
