#include "platform/AtomicFile.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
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

constexpr std::size_t kQueueLimit = 4 * 1024 * 1024;
constexpr off_t kHandToDiskStep = 8 * 1024 * 1024;

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    AtomicFileWriter writer(path, newFileMode);
    writer.write(bytes);
    writer.commit();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, mode_t newFileMode, Mode mode)
    : m_path(path), m_target(replacedFile(path)) {
    const std::string dir = parentDir(m_target);
    const std::size_t slash = m_target.rfind('/');
    const std::string base = m_target.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.empty()) {
        throwWriteError(path, EISDIR);
    }

    struct stat old {};
    const bool replacing = stat(m_target.c_str(), &old) == 0;

    std::string temp = joinPath(dir.empty() ? std::string(".") : dir, "." + base + ".XXXXXX");
    m_fd = mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        throwWriteError(path, errno);
    }
    m_temp = std::move(temp);
    // The destructor does not run for a constructor that throws: every failure from
    // here on removes the temporary file itself.
    if (fchmod(m_fd, replacing ? (old.st_mode & 07777) : newFileMode) != 0) {
        fail(errno);
    }
    if (replacing && (old.st_uid != geteuid() || old.st_gid != getegid())) {
        // Only a privileged writer may give the file back to its owner; anyone else's
        // replacement is theirs, as with every replace-by-rename.
        [[maybe_unused]] const int ignored = fchown(m_fd, old.st_uid, old.st_gid);
    }
    if (mode == Mode::Background) {
        try {
            m_thread = std::thread(&AtomicFileWriter::writerLoop, this);
        } catch (const std::system_error& e) {
            fail(e.code().value());
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_thread.joinable()) {
        // Without a commit nothing queued is wanted any more.
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    stopWriter();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (m_done) {
        throw std::logic_error("AtomicFileWriter: " + m_path + " has been committed already");
    }
    if (!m_thread.joinable()) {
        throwIfFailed();
        if (!writeAll(m_fd, bytes)) {
            m_error = errno;
            throwIfFailed();
        }
        m_bytes += bytes.size();
        return;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.size() < kQueueLimit || m_error != 0; });
    if (m_error != 0) {
        throwWriteError(m_path, m_error);
    }
    m_queue.append(bytes);
    m_bytes += bytes.size();
    lock.unlock();
    m_changed.notify_all();
}

void AtomicFileWriter::commit() {
    if (m_done) {
        throw std::logic_error("AtomicFileWriter: " + m_path + " has been committed already");
    }
    m_done = true;
    stopWriter();
    if (m_error != 0) {
        fail(m_error);
    }
    if (fsync(m_fd) != 0) {
        fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
    }
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
        fail(errno);
    }
    m_temp.clear();
    // Makes the rename itself durable. The new content is in place already, so a
    // failure here cannot be reported as "old file untouched"; some file systems do
    // not support syncing a folder at all.
    const std::string dir = parentDir(m_target);
    FdGuard dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) {
        [[maybe_unused]] const int ignored = fsync(dirFd.get());
    }
}

void AtomicFileWriter::writerLoop() {
    std::string writing;
    off_t written = 0;
    off_t handedToDisk = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty()) {
                return;
            }
            writing.swap(m_queue);
        }
        m_changed.notify_all();
        if (!writeAll(m_fd, writing)) {
            const int error = errno;
            {
                const std::lock_guard lock(m_mutex);
                m_error = error;
                m_queue.clear();
            }
            m_changed.notify_all();
            return;
        }
        written += static_cast<off_t>(writing.size());
        writing.clear();
        // Starts the disk writes of what has piled up, without waiting for them.
        if (written - handedToDisk >= kHandToDiskStep) {
            [[maybe_unused]] const int ignored =
                sync_file_range(m_fd, handedToDisk, written - handedToDisk, SYNC_FILE_RANGE_WRITE);
            handedToDisk = written;
        }
    }
}

void AtomicFileWriter::stopWriter() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void AtomicFileWriter::fail(int error) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    throwWriteError(m_path, error);
}

void AtomicFileWriter::throwIfFailed() {
    if (m_error != 0) {
        throwWriteError(m_path, m_error);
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
