#pragma once

// Child processes for the tests: a forked copy of the test that runs one
// function (to hold a lock, or to hit a resource limit without touching the test
// process), optionally as the unprivileged user "nobody", so that folder and file
// permissions bind it even when the tests run as root. Plus the file facts the
// tests check.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zeruba::test {

// Runs fn in a forked child and returns its exit code (128 + signal when killed;
// 98 when fn threw).
int runInChild(const std::function<int()>& fn);
// As runInChild, with a deadline: a child still running after `seconds` is ended by
// SIGALRM (result 128 + SIGALRM), so that a call that would wait for ever fails the test.
int runInChildWithin(int seconds, const std::function<int()>& fn);
// As runInChild, but a child running as root first becomes "nobody". Every folder on
// the way to the files it uses must be open to other users.
int runUnprivileged(const std::function<int()>& fn);

// A forked child that runs fn. fn calls hold(report) while what it made lives (a lock,
// an open file): the report reaches the test, and the child waits there until the object
// is released (hold returns, fn goes on, the child ends with fn's result; 98 when fn
// threw) or killed outright. The child closes the descriptors it inherited, so that
// children started one after the other end independently.
class HoldingChild {
public:
    using Hold = std::function<void(const std::string& report)>;
    explicit HoldingChild(const std::function<int(const Hold& hold)>& fn);
    ~HoldingChild(); // releases
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    pid_t pid() const { return m_pid; }
    // What fn passed to hold; empty when it ended without holding.
    const std::string& report() const { return m_report; }
    // Lets the child go on and waits for its end; its exit code (128 + signal when killed).
    int release();
    // Ends the child with SIGKILL and waits for it.
    void killNow();

private:
    pid_t m_pid = -1;
    int m_hold = -1;
    int m_status = -1;
    std::string m_report;
};

// Gives a folder a mode for the life of the object, then owner rights back, so that
// a read-only test folder can still be removed.
class ScopedMode {
public:
    ScopedMode(std::string path, mode_t mode);
    ~ScopedMode();
    ScopedMode(const ScopedMode&) = delete;
    ScopedMode& operator=(const ScopedMode&) = delete;

private:
    std::string m_path;
};

// Names in a folder, sorted, without "." and "..".
std::vector<std::string> listDir(const std::string& path);
// Permission bits of a file.
unsigned fileMode(const std::string& path);

// Things in a file's place that are not files.
enum class SpecialFile { Fifo, Socket, Device };
// Creates one at path. A device is a character device node with the numbers of
// /dev/null, which only root may make; anyone else gets a symbolic link to /dev/null.
// Throws std::runtime_error when it cannot be made.
void makeSpecialFile(const std::string& path, SpecialFile kind);
// The file type bits of what path names itself (not followed).
unsigned fileType(const std::string& path);

} // namespace zeruba::test
