#pragma once

// The calling program's window, reached by its handle. A caller binds a Unix
// datagram socket at runtimeDir()/windows/<handle> before it starts this program;
// the program sends it text datagrams:
//   "ENABLE 0" / "ENABLE 1"   enable or disable the window
//   "FOREGROUND"              bring it to the foreground
//   "POST <message> <wparam> <lparam>"   post a message (decimal, signed 32-bit)
// A handle without a socket is a window that does not exist: nothing is delivered
// and nothing fails, as with the window functions of the original platform.
// Sending never blocks: when the caller's queue is full the datagram is dropped and
// the function returns false.

#include <cstdint>
#include <string>

namespace zeruba::platform {

class CallerWindow {
public:
    explicit CallerWindow(std::uint32_t handle) : m_handle(handle) {}

    std::uint32_t handle() const { return m_handle; }
    // Path of the window's socket; its folder is created on demand, so a caller can
    // bind there directly. Throws std::runtime_error when the runtime folder is unusable.
    static std::string socketPath(std::uint32_t handle);

    // Each returns whether the datagram was delivered.
    bool enable(bool on) const;
    bool bringToForeground() const;
    bool post(std::int32_t message, std::int32_t wparam, std::int32_t lparam) const;

private:
    bool send(const std::string& text) const;
    std::uint32_t m_handle;
};

} // namespace zeruba::platform
