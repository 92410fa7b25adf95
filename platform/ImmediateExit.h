#pragma once

// Ending the process at once from anywhere (a start-up error, a lost database
// server). The program registers a handler that destroys its main window, so the
// caller still receives its reply, and then the process exits with the given code.

#include <functional>

namespace zeruba::platform {

// The handler runs once; a second call during it only exits.
void setImmediateExitHandler(std::function<void()> handler);
[[noreturn]] void immediateExit(int exitCode = 1);

} // namespace zeruba::platform
