#include "platform/AtomicFile.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::platform {

namespace {

[[noreturn]] void throwWriteError(const std::string& path, int error) {
    throw FileWriteError("Cannot write " + path + ": " + std::strerror(error));
}

[[noreturn]] void throwReadError(const std::string& path, int error) {
    throw FileWriteError("Cannot read " + path + ": " + std::strerror(error));
}

// Closes a descriptor on every path out of a scope unless released.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result (close can report a delayed write error).
    int close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a write to path really replaces: the target of a symbolic link.
std::string replacedFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> target(realpath(path.c_str(), nullptr), &std::free);
        if (target) {
            return target.get();
        }
    }
    return path;
}

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    const std::string target = replacedFile(path);
    const std::string dir = parentDir(target);
    const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (base.empty()) {
        throwWriteError(path, EISDIR);
    }

    struct stat old {};
    const bool replacing = stat(target.c_str(), &old) == 0;

    std::string temp = joinPath(dir.empty() ? std::string(".") : dir, "." + base + ".XXXXXX");
    FdGuard fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        throwWriteError(path, errno);
    }
    // From here on every failure removes the temporary file before reporting.
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        throwWriteError(path, error);
    };
    if (fchmod(fd.get(), replacing ? (old.st_mode & 07777) : newFileMode) != 0) {
        fail(errno);
    }
    if (replacing && (old.st_uid != geteuid() || old.st_gid != getegid())) {
        // Only a privileged writer may give the file back to its owner; anyone else's
        // replacement is theirs, as with every replace-by-rename.
        [[maybe_unused]] const int ignored = fchown(fd.get(), old.st_uid, old.st_gid);
    }
    if (!writeAll(fd.get(), bytes) || fsync(fd.get()) != 0) {
        fail(errno);
    }
    if (fd.close() != 0) {
        fail(errno);
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
    // Makes the rename itself durable. The new content is in place already, so a
    // failure here cannot be reported as "old file untouched"; some file systems do
    // not support syncing a folder at all.
    FdGuard dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) {
        [[maybe_unused]] const int ignored = fsync(dirFd.get());
    }
}

std::optional<std::string> readFileIfExists(const std::string& path) {
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throwReadError(path, errno);
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        throwReadError(path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        throwReadError(path, EISDIR);
    }
    std::string content;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        content.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwReadError(path, errno);
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::string readWholeFile(const std::string& path) {
    std::optional<std::string> content = readFileIfExists(path);
    if (!content) {
        throwReadError(path, ENOENT);
    }
    return std::move(*content);
}

} // namespace zeruba::platform
