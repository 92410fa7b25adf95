#pragma once

// Work that may take the process down (a database engine that crashes or hangs on a
// damaged file) runs in a child process under the watch of the parent, which stays
// able to say what happened and to clean up after it.
//
// The child is either a fork of the caller that runs a function (fork while the process
// has one thread only: before a library that starts threads is initialised), or another
// program (exec). Parent and child talk over a pair of pipes in messages (any bytes,
// framed by length). Every message the child sends is a sign of life: the child counts
// as hung when it goes longer than the stall limit without one, and is then killed
// (SIGKILL). Termination requests of the parent (TerminationSignals) are passed on to
// the child once, with the same signal, so that it ends through its own normal close;
// the stall limit still applies afterwards.
//
// Fork: the child keeps standard output and error; standard input is /dev/null (the
// parent keeps the terminal). The signal mask is inherited, so a child of a program
// that blocks its termination signals takes them from its own copy of the signal
// descriptor. When the parent dies the child receives SIGTERM.
// Exec: the program's standard input and output are the link (ChildLink(0, 1)); its
// standard error is the parent's; the termination signals are unblocked; when the
// parent dies the program receives SIGKILL.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::platform {

class TerminationSignals;

// The child's end of the link.
class ChildLink {
public:
    ChildLink(int readFd, int writeFd);
    ChildLink(const ChildLink&) = delete;
    ChildLink& operator=(const ChildLink&) = delete;

    // Sends one message. Throws std::system_error when the parent is gone.
    void send(std::string_view message);
    // Waits for the next message of the parent. nullopt when the parent closed its end
    // (closed() is then true) or when wakeFd (if not -1) became readable first.
    std::optional<std::string> receive(int wakeFd = -1);
    bool closed() const { return m_closed; }

private:
    int m_read;
    int m_write;
    std::string m_pending;
    bool m_closed = false;
};

// How a supervised child ended.
struct ChildEnd {
    enum class How { Exited, Signalled, Stalled };
    How how = How::Exited;
    int exitCode = 0; // Exited
    int signal = 0;   // Signalled: the signal that ended it; Stalled: SIGKILL
    int relayed = 0;  // the termination request passed on to the child, 0 when none

    // Died of a signal or hung: the work did not end by itself.
    bool crashed() const { return how != How::Exited; }
};

class SupervisedChild {
public:
    using Body = std::function<int(ChildLink&)>;

    // Forks; the child runs body and exits with its result (std::exit, so that the
    // libraries the child initialised shut down; an exception leaving body exits with
    // 70). Throws std::system_error when the process cannot be made.
    explicit SupervisedChild(const Body& body);
    // Starts program (a path) with the arguments (argv[0] is the path). A program that
    // cannot be started exits with 127.
    SupervisedChild(const std::string& program, const std::vector<std::string>& args);
    // A child still running is killed and reaped.
    ~SupervisedChild();
    SupervisedChild(const SupervisedChild&) = delete;
    SupervisedChild& operator=(const SupervisedChild&) = delete;

    pid_t pid() const { return m_pid; }
    // Sends one message to the child (false when the child has closed its end).
    bool send(std::string_view message);

    struct Watch {
        // The longest time the child may go without a message.
        std::chrono::milliseconds stallLimit{std::chrono::minutes(2)};
        // Requests to pass on; null: none are watched.
        TerminationSignals* relay = nullptr;
        // Called for each message of the child, in order; may send() replies and take
        // its time (the stall clock starts again when it returns). An exception from it
        // kills the child and propagates from wait().
        std::function<void(const std::string&)> onMessage;
    };
    // Supervises the child until it has ended (and every message it sent before was
    // handled). Once only.
    ChildEnd wait(const Watch& watch);

private:
    void startChildProcess(const std::function<void()>& inChild);
    // Handles the messages that can be read now (untilEnd: until the child's end of the
    // link is closed); the number handled.
    std::size_t readMessages(const Watch& watch, bool untilEnd);
    void killAndReap();

    pid_t m_pid = -1;
    int m_toChild = -1;   // parent writes
    int m_fromChild = -1; // parent reads
    int m_pidFd = -1;
    std::string m_pending;
    bool m_fromChildOpen = true;
    bool m_reaped = false;
    int m_status = 0;
};

} // namespace zeruba::platform
