/*
 * Works on a database file directly. It reads the page size from the header page, overwrites one
 * page in place with seeded random bytes or zeros, and reads a page's type byte. Every call opens
 * the file anew through Fd, which closes it at scope exit. Writes are synced before returning.
 */
#include "bench/PageDamage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zeruba::bench {

namespace {

// Header page: the page header (16 bytes), then the page size as an unsigned 16-bit number.
constexpr off_t kPageSizeOffset = 16;

// Callers set errno to 0 first, so the system message is appended only when a system call actually
// failed.
[[noreturn]] void fail(const std::string& file, const std::string& what) {
    throw std::runtime_error(file + ": " + what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

class Fd {
public:
    // O_CLOEXEC keeps the descriptor out of processes spawned while it is open.
    Fd(const std::string& file, int flags) : m_fd(::open(file.c_str(), flags | O_CLOEXEC)) {
        if (m_fd < 0) {
            fail(file, "cannot open");
        }
    }
    ~Fd() { ::close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes bytes[keep..] over page `page` of the file from byte `keep` of the page on.
void writePage(const std::string& file, std::uint32_t pageSize, std::uint32_t page,
               const std::vector<unsigned char>& bytes, std::uint32_t keep) {
    errno = 0;
    Fd fd(file, O_WRONLY);
    // For example, with pageSize 4096, page 3 and keep 16, the write starts at byte 12304 and is
    // 4080 bytes long.
    const off_t at = static_cast<off_t>(page) * pageSize + keep;
    const std::size_t length = pageSize - keep;
    // A short write counts as a failure, the same as an error.
    if (pwrite(fd.get(), bytes.data() + keep, length, at) != static_cast<ssize_t>(length) || fsync(fd.get()) != 0) {
        fail(file, "cannot write page " + std::to_string(page));
    }
}

} // namespace

std::uint32_t databasePageSize(const std::string& file) {
    errno = 0;
    Fd fd(file, O_RDONLY);
    unsigned char bytes[2] = {};
    if (pread(fd.get(), bytes, sizeof bytes, kPageSizeOffset) != static_cast<ssize_t>(sizeof bytes)) {
        fail(file, "no header page");
    }
    // The two bytes are read little endian, so 0x00 followed by 0x10 gives 4096.
    const std::uint32_t size = bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8;
    struct stat st {};
    fstat(fd.get(), &st);
    // Cleared so that a rejected size reports no stale system message.
    errno = 0;
    // The expression size & (size - 1) is zero only for powers of two, so a size such as 3000 is
    // refused.
    if (size < 1024 || (size & (size - 1)) != 0 || st.st_size % size != 0) {
        fail(file, "no plausible page size in the header (" + std::to_string(size) + ")");
    }
    return size;
}

std::uint32_t databasePageCount(const std::string& file) {
    // A partial page cannot occur here, because databasePageSize refuses a size that does not
    // divide the file.
    return static_cast<std::uint32_t>(std::filesystem::file_size(file) / databasePageSize(file));
}

void damagePage(const std::string& file, std::uint32_t pageSize, std::uint32_t page, std::uint32_t seed,
                std::uint32_t keep) {
    if (keep >= pageSize) {
        throw std::runtime_error(file + ": nothing of the page left to damage");
    }
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(pageSize);
    // The whole page is generated even below keep. A given seed therefore yields the same byte at
    // each offset whatever keep is. A page size that is not a multiple of 4 uses only part of the
    // last draw.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t draw = random();
        for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k) {
            bytes[i + k] = static_cast<unsigned char>(draw >> (8 * k));
        }
    }
    writePage(file, pageSize, page, bytes, keep);
}

int pageType(const std::string& file, std::uint32_t pageSize, std::uint32_t page) {
    errno = 0;
    Fd fd(file, O_RDONLY);
    unsigned char type = 0;
    // A page beyond the end of the file fails here.
    if (pread(fd.get(), &type, 1, static_cast<off_t>(page) * pageSize) != 1) {
        fail(file, "no page " + std::to_string(page));
    }
    return type;
}

void emptyPage(const std::string& file, std::uint32_t pageSize, std::uint32_t page, std::uint32_t keep) {
    if (keep >= pageSize) {
        throw std::runtime_error(file + ": nothing of the page left to empty");
    }
    // emptyPage refuses a keep of pageSize or more, just as damagePage does.
    writePage(file, pageSize, page, std::vector<unsigned char>(pageSize, 0), keep);
}

} // namespace zeruba::bench
