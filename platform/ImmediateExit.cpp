/*
 * Ends the process with the given code after running the registered handler at most once.
 */
#include "platform/ImmediateExit.h"

#include <cstdio>
#include <cstdlib>

namespace zeruba::platform {

namespace {
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
bool g_running = false;
} // namespace

void setImmediateExitHandler(std::function<void()> h) {
    handler() = std::move(h);
}

void immediateExit(int exitCode) {
    if (!g_running && handler()) {
        g_running = true;
        auto h = std::move(handler());
        handler() = nullptr;
        h();
    }
    // Flushes every C stream by hand, since _Exit runs no atexit handlers or static destructors.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace zeruba::platform
