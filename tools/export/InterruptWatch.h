#pragma once

// Termination requests (SIGINT, SIGTERM, SIGHUP) for the batch export. The run must
// never end inside a signal handler: the operator's logon record and the in-use mark of
// the data would stay behind. So the signals are blocked for the whole process and
// taken from a signalfd (the kernel's self-pipe) instead; the run looks at it between
// its steps and while it waits for input, and unwinds through its normal release.
//
// Construct it first thing in main, before any thread exists (the database engine
// starts threads of its own, which inherit the blocked mask).

#include <signal.h>

#include <stdexcept>
#include <string>

namespace zeruba::tools::exporttool {

// Thrown at a step boundary after a termination request.
class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(int signal);
    int signal() const { return m_signal; }

private:
    int m_signal;
};

class InterruptWatch {
public:
    // Blocks the signals and opens the signalfd. Throws std::system_error on failure.
    InterruptWatch();
    // Closes the signalfd and restores the previous signal mask (a request still
    // pending then takes its default action).
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Readable when a request is pending (for poll()).
    int fd() const { return m_fd; }
    // The first signal received so far, 0 when none. Never waits.
    int received();
    // Throws Interrupted when a signal has been received.
    void check();

private:
    int m_fd = -1;
    int m_signal = 0;
    sigset_t m_oldMask{};
};

// "SIGTERM", "SIGINT", "SIGHUP" or "signal N".
std::string signalName(int signal);

} // namespace zeruba::tools::exporttool
