#pragma once

// A loopback TCP relay between a client and a server on 127.0.0.1 (the Firebird server
// in the tests), which a test can cut like a network cable: every relayed connection
// is closed at once and later ones are refused; or stall like a server that stopped
// answering.

#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zeruba::test {

class LoopbackRelay {
public:
    explicit LoopbackRelay(std::uint16_t target) : m_target(target) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("relay: cannot listen");
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackRelay() {
        cut();
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }
    // Closes every relayed connection; later connections are refused.
    void cut() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cut = true;
        for (int fd : m_sockets) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Stops passing bytes on, both ways, and closes nothing: a server that stopped
    // answering. Later connections are accepted and held the same way.
    void stall() { m_stalled = true; }
    int connections() const { return m_connections; }

private:
    void run() {
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> held; // accepted while stalled
        while (!m_stop) {
            const bool stalled = m_stalled;
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto& [a, b] : stalled ? std::vector<std::pair<int, int>>{} : pairs) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) && stalled) {
                if (const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); client >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    held.push_back(client);
                    m_sockets.push_back(client);
                }
            } else if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard<std::mutex> lock(m_mutex);
                const int server = m_cut ? -1 : connectLoopback(m_target);
                if (client >= 0 && server >= 0) {
                    pairs.emplace_back(client, server);
                    m_sockets.push_back(client);
                    m_sockets.push_back(server);
                    ++m_connections;
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                const auto& pair = pairs[(i - 1) / 2];
                const int from = fds[i].fd;
                const int to = from == pair.first ? pair.second : pair.first;
                char buffer[16384];
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                if (n > 0) {
                    ssize_t done = 0;
                    while (done < n) {
                        // A peer already gone must not end the test process with SIGPIPE.
                        const ssize_t w = ::send(to, buffer + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
                        if (w <= 0) {
                            break;
                        }
                        done += w;
                    }
                } else {
                    ::shutdown(to, SHUT_RDWR);
                }
            }
        }
        for (const auto& [a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
        for (const int fd : held) {
            ::close(fd);
        }
    }

    std::uint16_t m_target;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    bool m_cut = false;
    std::vector<int> m_sockets;
};

} // namespace zeruba::test
