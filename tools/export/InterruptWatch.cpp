/*
 * Turns a pending termination signal into an Interrupted exception that names the signal, so that
 * the run can unwind between its steps.
 */
#include "tools/export/InterruptWatch.h"

namespace zeruba::tools::exporttool {

Interrupted::Interrupted(int signal)
    : std::runtime_error("interrupted by " + platform::signalName(signal)), m_signal(signal) {}

void InterruptWatch::check() {
    if (const int signal = received(); signal != 0) {
        throw Interrupted(signal);
    }
}

} // namespace zeruba::tools::exporttool
