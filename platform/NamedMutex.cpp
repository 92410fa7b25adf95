#include "platform/NamedMutex.h"

#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace zeruba::platform {

namespace {

[[noreturn]] void throwLockError(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

int openLockFile(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

// flock without blocking: 0 when taken, EWOULDBLOCK when held elsewhere, else the error.
int tryLock(int fd, int operation) {
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

} // namespace

bool NamedMutex::isValidName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return name != ".";
}

std::string NamedMutex::lockPath(const std::string& name) {
    if (!isValidName(name)) {
        throw std::invalid_argument("Invalid mutex name \"" + name + "\"");
    }
    return joinPath(runtimeSubDir("mutex"), name);
}

bool NamedMutex::isHeld(const std::string& name) {
    const std::string path = lockPath(name);
    const int fd = openLockFile(path, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return false; // never created: nobody holds it
        }
        throwLockError("Cannot open the lock file", path, errno);
    }
    // A shared probe: two processes probing at once do not see each other as holders.
    const int error = tryLock(fd, LOCK_SH);
    ::close(fd); // closing drops the probe's own lock
    if (error == 0) {
        return false;
    }
    if (error == EWOULDBLOCK) {
        return true;
    }
    throwLockError("Cannot test the lock file", path, error);
}

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string& name) {
    const std::string path = lockPath(name);
    const int fd = openLockFile(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        throwLockError("Cannot open the lock file", path, errno);
    }
    // An isHeld() probe of another process holds a shared lock for a moment; only a
    // conflict that outlasts a few retries is a real holder.
    constexpr int kAttempts = 5;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        error = tryLock(fd, LOCK_EX);
        if (error != EWOULDBLOCK) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (error == 0) {
        return std::unique_ptr<NamedMutex>(new NamedMutex(name, fd));
    }
    ::close(fd);
    if (error == EWOULDBLOCK) {
        return nullptr;
    }
    throwLockError("Cannot lock the lock file", path, error);
}

NamedMutex::NamedMutex(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}

NamedMutex::~NamedMutex() {
    if (m_fd >= 0) {
        ::close(m_fd); // releases the lock
    }
}

} // namespace zeruba::platform
