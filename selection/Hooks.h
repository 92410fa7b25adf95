#pragma once

// The application-wide procedure variables through which the framework's screens
// reach their host: the named process launcher and the host's question routine.
// The host installs them when its main window is created and clears them when it
// is destroyed; an unset hook is skipped by its callers.

#include <functional>
#include <string>

namespace zeruba::selection {

// Launches a registered screen by its process name, with a parameter text of
// "key=value" lines separated by "\r"; returns the screen's result.
using TSyoriKidouProc = std::function<int(const std::string& name, int mode, const std::string& params)>;
// Answers a question of a framework screen by number (10: open process windows).
using THostQueryProc = std::function<int(int code, const std::string& arg)>;

inline TSyoriKidouProc SyoriKidou;
inline THostQueryProc HostQuery;

// The question "how many process windows other than the host's menu are open".
constexpr int kHostQueryOpenProcesses = 10;

// The wizard's answer to every question: 0. It has no menu and opens no other
// process windows, so no launch is ever refused for their sake.
inline int hostQueryAnswersZero(int /*code*/, const std::string& /*arg*/) {
    return 0;
}

// True when a host is installed and reports process windows other than its menu.
inline bool hostHasOpenProcesses() {
    return HostQuery && HostQuery(kHostQueryOpenProcesses, std::string()) > 0;
}

} // namespace zeruba::selection
