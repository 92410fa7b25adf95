/*
 * Turns SIGINT, SIGTERM and SIGHUP into reads on a nonblocking signal descriptor. The constructor
 * blocks them and then opens the descriptor, received() drains it and keeps the first signal, and
 * the destructor closes the descriptor and then restores the mask.
 */
#include "platform/TerminationSignals.h"

#include <cerrno>
#include <cstring>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace zeruba::platform {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

TerminationSignals::TerminationSignals() {
    const sigset_t set = terminationSignals();
    // The signals are blocked before the descriptor exists, so one arriving in between stays
    // pending for the descriptor instead of taking its default action.
    if (const int rc = pthread_sigmask(SIG_BLOCK, &set, &m_oldMask); rc != 0) {
        throw std::system_error(rc, std::generic_category(), "pthread_sigmask");
    }
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

TerminationSignals::~TerminationSignals() {
    close(m_fd);
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

int TerminationSignals::received() {
    signalfd_siginfo info{};
    // The descriptor is nonblocking, so the loop ends as soon as read finds nothing pending; only
    // a whole signalfd_siginfo counts.
    while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        // Later signals are drained but not kept, so SIGTERM followed by SIGINT reports SIGTERM.
        if (m_signal == 0) {
            m_signal = static_cast<int>(info.ssi_signo);
        }
    }
    return m_signal;
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        if (const char* abbreviation = sigabbrev_np(signal)) {
            return std::string("SIG") + abbreviation;
        }
        return "signal " + std::to_string(signal);
    }
}

} // namespace zeruba::platform
