#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeruba::test {

int runInChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        int code = 99;
        try {
            code = fn();
        } catch (const std::exception&) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runUnprivileged(const std::function<int()>& fn) {
    return runInChild([&fn] {
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                return 97;
            }
        }
        return fn();
    });
}

ScopedMode::ScopedMode(std::string path, mode_t mode) : m_path(std::move(path)) {
    if (chmod(m_path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot change the mode of " + m_path);
    }
}

ScopedMode::~ScopedMode() {
    chmod(m_path.c_str(), 0700);
}

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned fileMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    return st.st_mode & 07777;
}

} // namespace zeruba::test
