#pragma once

// Shared by the test executables: temporary folders, environment overrides and
// running real processes.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    // A folder of its own below parent (created when missing).
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    TempDir(const std::string& parent, const char* name);
    std::string m_path;
};

// The folder below which tests keep the files that the database server on 127.0.0.1
// works on through the server file procedures: a data root of the procedures' module,
// which scripts/fbserver start lists in its configuration. $ZERUBA_SERVER_TEST_ROOT,
// else /tmp/zeruba-srv.
std::string serverTestRoot();

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

struct ProcessResult {
    int exitCode = -1; // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program to its end with extra environment variables (a value of "\x01unset"
// removes the variable). Kills it after timeoutSeconds.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 60);

// The folder of the project's executables.
std::string binDir();

// Reads a file again and again until one of its lines holds every one of the texts;
// false when the timeout passes first (a missing file counts as empty).
bool waitForFileLine(const std::string& path, const std::vector<std::string>& texts,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Waits for a process to end (gone, or a zombie waiting for its parent) and returns how
// long that took; nullopt when it still runs after the timeout.
std::optional<std::chrono::milliseconds> waitForProcessEnd(int pid, std::chrono::milliseconds timeout);

// TCP on the loopback address 127.0.0.1: a socket connected to port (the caller
// closes it), -1 when nothing answers there.
int connectLoopback(std::uint16_t port);
// Whether something listens on the loopback port.
bool loopbackAnswers(std::uint16_t port);
// A loopback port nobody listens on: bound by the kernel's choice, then released.
std::uint16_t unusedLoopbackPort();

// For tests that need the Firebird server on 127.0.0.1:3050. When serverAnswers is
// false the current test is skipped with a note, or failed when CI is set (CI must
// start the server), and the result is true: the caller returns at once.
bool fbServerMissing(bool serverAnswers);

} // namespace zeruba::test

namespace zeruba::test {

// A program running in the background, its standard output read line by line.
// Waits until the process blocks the signal, as the programs do with the termination
// signals once they take them as requests; false when the deadline passes first or the
// process is gone. For tests that signal a program: before that point the signal's
// default action would end it.
bool waitForBlockedSignal(int pid, int signal, int timeoutSeconds = 60);

class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {});
    ~BackgroundProcess(); // kills a process still running
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    int pid() const { return m_pid; }
    // The next line of standard output; nullopt at the end or after the timeout.
    std::optional<std::string> readLine(int timeoutSeconds = 30);
    // Reads lines until one starts with prefix; returns it, or nullopt.
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutSeconds = 30);
    // Waits for the end and returns the result with the rest of the output.
    ProcessResult wait(int timeoutSeconds = 60);
    void signal(int sig);

private:
    std::optional<std::string> readLineUntil(std::chrono::steady_clock::time_point deadline);

    int m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_done = false;
};

} // namespace zeruba::test
