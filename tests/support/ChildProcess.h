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
// As runInChild, but a child running as root first becomes "nobody". Every folder on
// the way to the files it uses must be open to other users.
int runUnprivileged(const std::function<int()>& fn);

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

} // namespace zeruba::test
