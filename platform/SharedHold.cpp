/*
 * Lets processes of one user share a named hold through flock on one file per name under the
 * runtime "holds" folder. join and takeIfFree both open the file with openHoldFile and try the
 * lock without blocking. A SharedHold owns the descriptor, and closing it, in leaveAsLast or the
 * destructor, releases the lock.
 */
#include "platform/SharedHold.h"

#include "platform/Folders.h"
#include "platform/NamedMutex.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace zeruba::platform {

namespace {

int openHoldFile(const std::string& name) {
    // Names that fail NamedMutex's check are refused before any path is built from them.
    if (!NamedMutex::isValidName(name)) {
        throw std::invalid_argument("Invalid hold name \"" + name + "\"");
    }
    const std::string path = joinPath(runtimeSubDir("holds"), name);
    for (;;) {
        // O_NOFOLLOW refuses a symbolic link in place of the file, and 0600 limits a newly made
        // file to this user.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EINTR) {
            throw std::runtime_error("Cannot open the lock file " + path + ": " + std::strerror(errno));
        }
    }
}

// flock without blocking: 0 when taken, EWOULDBLOCK when held elsewhere, else the error.
int tryLock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

[[noreturn]] void throwLockError(int fd, int error) {
    ::close(fd);
    throw std::runtime_error(std::string("Cannot lock a hold file: ") + std::strerror(error));
}

} // namespace

std::unique_ptr<SharedHold> SharedHold::join(const std::string& name, std::chrono::milliseconds wait) {
    const int fd = openHoldFile(name);
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int error = tryLock(fd, LOCK_SH);
        if (error == 0) {
            return std::unique_ptr<SharedHold>(new SharedHold(fd));
        }
        // EWOULDBLOCK means an exclusive lock is held, by a last holder cleaning up or by
        // takeIfFree. The attempt is repeated every 20 ms until wait has passed.
        if (error != EWOULDBLOCK) {
            throwLockError(fd, error);
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::unique_ptr<SharedHold> SharedHold::takeIfFree(const std::string& name) {
    const int fd = openHoldFile(name);
    // Fails with EWOULDBLOCK while any holder keeps its shared lock.
    const int error = tryLock(fd, LOCK_EX);
    if (error == 0) {
        return std::unique_ptr<SharedHold>(new SharedHold(fd));
    }
    if (error != EWOULDBLOCK) {
        throwLockError(fd, error);
    }
    ::close(fd);
    return nullptr;
}

SharedHold::SharedHold(int fd) : m_fd(fd) {}

SharedHold::~SharedHold() {
    if (m_fd >= 0) {
        ::close(m_fd); // lets go of the lock
    }
}

bool SharedHold::leaveAsLast() {
    if (m_fd < 0) {
        return false;
    }
    // The conversion lets go of the shared lock before it asks for the exclusive one, so
    // of two holders leaving at once exactly one finds itself the last.
    if (tryLock(m_fd, LOCK_EX) == 0) {
        return true;
    }
    ::close(m_fd);
    m_fd = -1;
    return false;
}

} // namespace zeruba::platform
