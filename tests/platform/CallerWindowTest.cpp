/*
 * Tests CallerWindow, which sends short text commands as datagrams to a Unix socket whose path
 * socketPath derives from a window handle under XDG_RUNTIME_DIR. BoundWindow binds that same path
 * and reads what arrives without waiting. The fixture points XDG_RUNTIME_DIR at a fresh temporary
 * folder for each test, so socket paths of different tests never meet. The tests check the exact
 * text of each call, that sending to an absent or abandoned socket returns false, and that a full
 * receive queue makes post return false instead of blocking.
 */
#include "platform/CallerWindow.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

// Plays the calling program: binds the window socket as a caller does.
class BoundWindow {
public:
    explicit BoundWindow(std::uint32_t handle) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = CallerWindow::socketPath(handle);
        // Copying at most size minus one bytes into the zero-initialised address keeps sun_path
        // terminated even for a path that fills it.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A failed socket or bind throws here, so a test fails at construction rather than later
        // with a puzzling "(none)" from receive.
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind " + path);
        }
    }
    ~BoundWindow() { close(m_fd); }
    BoundWindow(const BoundWindow&) = delete;
    BoundWindow& operator=(const BoundWindow&) = delete;

    // The next datagram, or "(none)" when nothing is queued.
    std::string receive() {
        char buffer[512];
        // MSG_DONTWAIT makes an empty queue fail at once with a negative count, which receive
        // turns into "(none)" instead of hanging.
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n < 0 ? std::string("(none)") : std::string(buffer, static_cast<std::size_t>(n));
    }

private:
    int m_fd = -1;
};

class CallerWindowTest : public ::testing::Test {
protected:
    TempDir m_runtime;
    // Declared after m_runtime, and members are built in declaration order, so the folder exists
    // before the variable names it.
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_runtime.path()};
};

TEST_F(CallerWindowTest, SocketPathIsBelowTheRuntimeFolder) {
    // The largest 32-bit handle shows the path uses the plain unsigned decimal form, with no sign
    // or padding.
    EXPECT_EQ(CallerWindow::socketPath(4294967295u), m_runtime.file("zeruba-rendo/windows/4294967295"));
    EXPECT_EQ(CallerWindow(7).handle(), 7u);
}

TEST_F(CallerWindowTest, EachCallDeliversItsExactText) {
    BoundWindow window(131072);
    const CallerWindow caller(131072);
    struct Case {
        std::function<bool()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] { return caller.enable(false); }, "ENABLE 0"},
        {[&] { return caller.enable(true); }, "ENABLE 1"},
        {[&] { return caller.bringToForeground(); }, "FOREGROUND"},
        {[&] { return caller.post(1024 + 100, 0, 0); }, "POST 1124 0 0"},
        {[&] { return caller.post(INT_MIN, -1, INT_MAX); }, "POST -2147483648 -1 2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.call()) << c.text;
        EXPECT_EQ(window.receive(), c.text);
    }
    EXPECT_EQ(window.receive(), "(none)") << "one datagram per call";
}

TEST_F(CallerWindowTest, AWindowWithoutASocketIsSilentlyMissing) {
    const CallerWindow caller(42);
    EXPECT_FALSE(caller.enable(true));
    EXPECT_FALSE(caller.bringToForeground());
    EXPECT_FALSE(caller.post(1, 2, 3));
}

TEST_F(CallerWindowTest, ASocketLeftByAClosedCallerIsAMissingWindow) {
    { BoundWindow gone(9); } // the socket file stays, nobody reads it
    EXPECT_FALSE(CallerWindow(9).enable(true));
}

TEST_F(CallerWindowTest, AFullQueueDropsDatagramsInsteadOfBlocking) {
    BoundWindow window(5);
    const CallerWindow caller(5);
    int delivered = 0;
    // The million cap keeps the loop finite if sends never fail; the third argument counts up, so
    // the oldest queued datagram must read "POST 1 2 0".
    while (delivered < 1000000 && caller.post(1, 2, delivered)) {
        ++delivered;
    }
    EXPECT_LT(delivered, 1000000) << "the queue never filled";
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(window.receive(), "POST 1 2 0") << "the queued datagrams are intact, in order";
}

} // namespace
