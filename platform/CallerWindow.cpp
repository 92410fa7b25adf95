#include "platform/CallerWindow.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zeruba::platform {

std::string CallerWindow::socketPath(std::uint32_t handle) {
    return joinPath(runtimeSubDir("windows"), std::to_string(handle));
}

bool CallerWindow::enable(bool on) const {
    return send(on ? "ENABLE 1" : "ENABLE 0");
}

bool CallerWindow::bringToForeground() const {
    return send("FOREGROUND");
}

bool CallerWindow::post(std::int32_t message, std::int32_t wparam, std::int32_t lparam) const {
    return send("POST " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

bool CallerWindow::send(const std::string& text) const {
    std::string path;
    try {
        path = socketPath(m_handle);
    } catch (const std::runtime_error&) {
        // No usable runtime folder means no caller window can exist.
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Never waits: a caller that does not read its queue loses the datagram rather
    // than stopping this program. A missing or stale socket is a closed window.
    ssize_t sent;
    do {
        sent = sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == static_cast<ssize_t>(text.size());
}

} // namespace zeruba::platform
