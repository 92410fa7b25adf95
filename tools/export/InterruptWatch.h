#pragma once

// Termination requests for the batch export (platform/TerminationSignals.h): the run
// looks at them between its steps and while it waits for input, and unwinds through its
// normal release, so that the operator's logon record and the in-use mark of the data
// never stay behind.
//
// Construct it first thing in main, before any thread exists.

#include "platform/TerminationSignals.h"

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
    // Throws std::system_error when the signals cannot be taken over.
    InterruptWatch() = default;

    // Readable when a request is pending (for poll()).
    int fd() const { return m_signals.fd(); }
    // The first signal received so far, 0 when none. Never waits.
    int received() { return m_signals.received(); }
    // Throws Interrupted when a signal has been received.
    void check();
    // For passing the requests on to a child process.
    platform::TerminationSignals& terminationSignals() { return m_signals; }

private:
    platform::TerminationSignals m_signals;
};

} // namespace zeruba::tools::exporttool
