#include "platform/AtomicFile.h"

#include "platform/Folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zeruba::platform {

namespace {

[[noreturn]] void throwWriteError(const std::string& path, int error) {
    throw FileWriteError("Cannot write " + path + ": " + std::strerror(error), error);
}

[[noreturn]] void throwReadError(const std::string& path, int error) {
    throw FileWriteError("Cannot read " + path + ": " + std::strerror(error), error);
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

constexpr std::size_t kQueueLimit = 4 * 1024 * 1024;
constexpr off_t kHandToDiskStep = 8 * 1024 * 1024;

// Temporary names: <stem>.<pid>.<random>. The stem depends on the target's name and the
// folder's name limit only, so every writer of one target finds the others' files.
constexpr std::size_t kPidDigits = 10; // room for any pid_t
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kSuffixLength = 1 + kPidDigits + 1 + kRandomLength;
constexpr std::size_t kHashLength = 9; // "~" and eight hex digits
constexpr int kMaxLinks = 40;          // as the kernel's limit on a chain of links

[[noreturn]] void throwRefused(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        throwWriteError(path, EISDIR);
    }
    throw FileWriteError("Cannot write " + path + ": not a regular file (a device, pipe or socket)");
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

std::size_t nameLimit(const std::string& dir) {
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// FNV-1a: a hash that stays the same across processes and builds.
std::uint32_t nameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// "." and the target's name; for a name that leaves no room for the suffix, a prefix of
// it (cut between characters) and a hash of the whole name, so that the temporary name
// stays within the folder's name limit and still belongs to this one target.
std::string temporaryStem(const std::string& base, std::size_t limit) {
    if (1 + base.size() + kSuffixLength <= limit) {
        return "." + base;
    }
    std::size_t keep = limit > 1 + kHashLength + kSuffixLength ? limit - 1 - kHashLength - kSuffixLength : 0;
    keep = std::min(keep, base.size());
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    char hash[kHashLength + 1];
    std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(nameHash(base)));
    return "." + base.substr(0, keep) + hash;
}

std::string randomPart() {
    static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's random numbers: time and a counter. O_EXCL still keeps
        // two writers apart; only the guessing of names gets easier.
        static std::atomic<unsigned> counter{0};
        const auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) +
                          counter.fetch_add(7919);
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i * 8));
        }
    }
    std::string part;
    for (const unsigned char b : bytes) {
        part += kChars[b % kChars.size()];
    }
    return part;
}

// The pid of a temporary name of the stem ("<stem>.<digits>.<6 letters or digits>"),
// 0 for any other name.
pid_t temporaryNamePid(std::string_view name, std::string_view stem) {
    if (name.size() < stem.size() + kSuffixLength - kPidDigits + 1 || name.substr(0, stem.size()) != stem ||
        name[stem.size()] != '.') {
        return 0;
    }
    name.remove_prefix(stem.size() + 1);
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > kPidDigits || name.size() - dot - 1 != kRandomLength) {
        return 0;
    }
    const std::string_view digits = name.substr(0, dot);
    const std::string_view random = name.substr(dot + 1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isAlnum = [&](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!std::all_of(digits.begin(), digits.end(), isDigit) || !std::all_of(random.begin(), random.end(), isAlnum)) {
        return 0;
    }
    long long pid = 0;
    for (const char c : digits) {
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

bool processAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::string atomicWriteTarget(const std::string& path, SymlinkPolicy policy) {
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        if (policy == SymlinkPolicy::Refuse) {
            throw FileWriteError("Cannot write " + path + ": it is a symbolic link", ELOOP);
        }
        if (links == kMaxLinks) {
            throwWriteError(path, ELOOP);
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            throwWriteError(path, errno);
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty() || link.front() == '/') {
            current = link;
        } else {
            const std::string dir = parentDir(current);
            current = dir.empty() ? link : joinPath(dir, link);
        }
    }
    const std::string base = baseName(current);
    // A path that names a folder ("x/", "x/..") stands for that folder.
    const bool folderPath = base.empty() || base == "." || base == "..";
    const std::string dir = folderPath ? current : parentDir(current);
    std::unique_ptr<char, decltype(&std::free)> folder(realpath(dir.empty() ? "." : dir.c_str(), nullptr), &std::free);
    if (!folder) {
        throwWriteError(path, errno);
    }
    return folderPath ? std::string(folder.get()) : joinPath(folder.get(), base);
}

std::size_t removeStaleTemporaryFiles(const std::string& target) {
    const std::string dir = parentDir(target);
    const std::string stem = temporaryStem(baseName(target), nameLimit(dir.empty() ? "." : dir));
    FdGuard dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        return 0;
    }
    const int listFd = ::dup(dirFd.get());
    DIR* listing = listFd < 0 ? nullptr : fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return 0;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(listing)) {
        const pid_t pid = temporaryNamePid(entry->d_name, stem);
        // A live process may be writing still (its lock is taken just after it creates
        // the file); the pid alone would not do across machines sharing the folder,
        // hence the lock as well.
        if (pid != 0 && !processAlive(pid)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    std::size_t removed = 0;
    for (const std::string& name : candidates) {
        FdGuard fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat named {};
        if (fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named) &&
            unlinkat(dirFd.get(), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

void writeFileAtomically(const std::string& path, std::string_view bytes, NewFileMode newFileMode,
                         SymlinkPolicy links) {
    AtomicFileWriter writer(path, newFileMode, AtomicFileWriter::Mode::Direct, links);
    writer.write(bytes);
    writer.commit();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, NewFileMode newFileMode, Mode mode, SymlinkPolicy links)
    : m_path(path), m_target(atomicWriteTarget(path, links)) {
    const std::string dir = parentDir(m_target);
    const std::string base = baseName(m_target);
    if (base.empty() || m_target == "/") {
        throwWriteError(path, EISDIR);
    }

    struct stat old {};
    const bool replacing =
        (links == SymlinkPolicy::Refuse ? lstat(m_target.c_str(), &old) : stat(m_target.c_str(), &old)) == 0;
    if (replacing && S_ISLNK(old.st_mode)) {
        throw FileWriteError("Cannot write " + path + ": it is a symbolic link", ELOOP);
    }
    if (replacing && !S_ISREG(old.st_mode)) {
        throwRefused(path, old);
    }

    removeStaleTemporaryFiles(m_target);
    // A new file without a given mode is created as any file is (the umask applies);
    // otherwise the mode is set below, and nobody else may open the file until then.
    createTemporaryFile(dir, temporaryStem(base, nameLimit(dir)), replacing || newFileMode ? 0600 : 0666);
    // The destructor does not run for a constructor that throws: every failure from
    // here on removes the temporary file itself.
    if ((replacing || newFileMode) && fchmod(m_fd, replacing ? (old.st_mode & 07777) : *newFileMode) != 0) {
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

void AtomicFileWriter::createTemporaryFile(const std::string& dir, const std::string& stem, mode_t createMode) {
    const std::string prefix = joinPath(dir, stem) + "." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = prefix + randomPart();
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throwWriteError(m_path, errno);
        }
        // The lock tells the writers of other machines sharing the folder that this file
        // is in use. A writer elsewhere that removed the file before the lock was taken
        // leaves this one writing to a file without a name: then a fresh file is made.
        // File systems without flock leave the pid as the only mark.
        struct stat opened {};
        struct stat named {};
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR);
        if (locked && fstat(fd, &opened) == 0 && lstat(temp.c_str(), &named) == 0 && sameFile(opened, named)) {
            m_fd = fd;
            m_temp = std::move(temp);
            return;
        }
        ::close(fd);
    }
    throwWriteError(m_path, EEXIST);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_thread.joinable()) {
        // Without a commit nothing queued is wanted any more.
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    stopWriter();
    // The name goes before the lock: a free lock on a named file means a dead writer.
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
    if (m_fd >= 0) {
        ::close(m_fd);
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

void AtomicFileWriter::truncate(std::uint64_t size) {
    if (m_done) {
        throw std::logic_error("AtomicFileWriter: " + m_path + " has been committed already");
    }
    if (size > m_bytes) {
        throw std::logic_error("AtomicFileWriter: " + m_path + " is shorter than the size to cut it to");
    }
    const bool background = m_thread.joinable();
    stopWriter();
    if (m_error == 0 &&
        (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0)) {
        m_error = errno;
    }
    m_bytes = size;
    if (background) {
        startWriter();
    }
    throwIfFailed();
}

void AtomicFileWriter::writeFrom(int fd, std::uint64_t length) {
    if (m_done) {
        throw std::logic_error("AtomicFileWriter: " + m_path + " has been committed already");
    }
    const bool background = m_thread.joinable();
    stopWriter();
    loff_t from = 0;
    const auto end = static_cast<loff_t>(length);
    bool copyInKernel = true;
    std::string piece;
    while (m_error == 0 && from < end) {
        const auto want = static_cast<std::size_t>(end - from);
        if (copyInKernel) {
            const ssize_t n = ::copy_file_range(fd, &from, m_fd, nullptr, want, 0);
            if (n > 0) {
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                copyInKernel = false;
                continue;
            }
            m_error = n < 0 ? errno : EIO; // n == 0: the file ended early
            break;
        }
        piece.resize(std::min<std::size_t>(want, kQueueLimit));
        const ssize_t n = ::pread(fd, piece.data(), piece.size(), from);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            break;
        }
        if (!writeAll(m_fd, std::string_view(piece).substr(0, static_cast<std::size_t>(n)))) {
            m_error = errno;
            break;
        }
        from += n;
    }
    m_bytes += static_cast<std::uint64_t>(from);
    if (background) {
        startWriter();
    }
    throwIfFailed();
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
    // Something other than a file put in the target's place meanwhile stays as it is.
    struct stat now {};
    if (lstat(m_target.c_str(), &now) == 0 && !S_ISREG(now.st_mode) && !S_ISLNK(now.st_mode)) {
        const std::string temp = std::exchange(m_temp, {});
        ::unlink(temp.c_str());
        ::close(std::exchange(m_fd, -1));
        throwRefused(m_path, now);
    }
    // The lock is kept over the rename through a second descriptor, so that the file is
    // someone's until it has its final name; closing the first one still reports a
    // delayed write error (network file systems) before the target is touched.
    FdGuard lock(::dup(m_fd));
    if (::close(std::exchange(m_fd, -1)) != 0) {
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

// Lets the thread write what is queued and end.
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
    m_closing = false;
}

void AtomicFileWriter::startWriter() {
    try {
        m_thread = std::thread(&AtomicFileWriter::writerLoop, this);
    } catch (const std::system_error& e) {
        if (m_error == 0) {
            m_error = e.code().value();
        }
    }
}

void AtomicFileWriter::fail(int error) {
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    throwWriteError(m_path, error);
}

void AtomicFileWriter::throwIfFailed() {
    if (m_error != 0) {
        throwWriteError(m_path, m_error);
    }
}

ScratchFile::ScratchFile(const std::string& dir) : m_dir(dir) {
    const std::string folder = dir.empty() ? "." : dir;
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        return;
    }
    // File systems without unnamed files: a named one, removed at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = joinPath(folder, ".scratch." + std::to_string(getpid()) + "." + randomPart());
        m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            ::unlink(name.c_str());
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    throwWriteError(joinPath(folder, ".scratch"), errno);
}

ScratchFile::~ScratchFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void ScratchFile::write(std::string_view bytes) {
    if (!writeAll(m_fd, bytes)) {
        throwWriteError(joinPath(m_dir.empty() ? "." : m_dir, ".scratch"), errno);
    }
    m_size += bytes.size();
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
