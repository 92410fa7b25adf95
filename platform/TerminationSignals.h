#pragma once

// Requests from outside to end the program: SIGINT, SIGTERM, SIGHUP. The programs never
// act inside a signal handler: the embedded database engine installs handlers of its own
// that would shut the database down under the program's feet (and leave the logon
// record and the in-use mark of the data behind), and a handler may do little more than
// set a flag anyway. So the signals are blocked in every thread and taken from a signal
// descriptor (the kernel's self-pipe), which the program looks at between its steps or
// from its message loop.
//
// Construct it first thing in main, before any thread exists: threads started later
// (the database engine's too) inherit the blocked mask. Children that must stay
// stoppable are started with the signals unblocked.

#include <signal.h>

#include <string>

namespace zeruba::platform {

class TerminationSignals {
public:
    // Blocks the signals in the calling thread and opens the descriptor. Throws
    // std::system_error on failure (the mask is then as it was).
    TerminationSignals();
    // Closes the descriptor and restores the previous mask (a request still pending
    // then takes its default action).
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable when a request is pending (for poll() or a socket notifier).
    int fd() const { return m_fd; }
    // The first request received so far (its signal number), 0 when none. Takes every
    // pending one off the descriptor; never waits.
    int received();

private:
    int m_fd = -1;
    int m_signal = 0;
    sigset_t m_oldMask{};
};

// SIGINT, SIGTERM and SIGHUP.
sigset_t terminationSignals();

// "SIGTERM", "SIGINT", "SIGHUP", the name of any other signal ("SIGSEGV"), or "signal N"
// for a number without one.
std::string signalName(int signal);

} // namespace zeruba::platform
