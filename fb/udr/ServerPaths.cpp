/*
 * Confines file actions requested by SQL to the data folders of the calling system database.
 * readDataRoots() accepts the administrator's root list only when the file and every folder above
 * it are root's own. DataFolders keeps the system database's folder as the base, and only when
 * that folder lies within one of the roots. confine() turns an absolute path into a resolved path
 * inside the base, or inside a sibling whose name is the base plus two digits. runFileOperation()
 * and shortFileName() decode CP932, confine, then act. Any failure gives false or nullopt.
 */
#include "fb/udr/ServerPaths.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iconv.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::fb::udr {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameMax = NAME_MAX;

// Converts in a single iconv call with an output buffer four times the input size plus 4. An open
// error, a conversion error or unconverted input leaves nullopt.
std::optional<std::string> convert(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

// Refuses "." and "..", so a rebuilt path cannot climb out lexically. Also refuses names longer
// than NAME_MAX, control bytes, DEL and backslash.
bool isPlainName(std::string_view name) {
    if (name == "." || name == ".." || name.size() > kNameMax) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            return false;
        }
    }
    return true;
}

// The path rebuilt from its plain names; nullopt when it is relative or a name is not
// plain. Repeated and trailing separators carry no name and are dropped.
std::optional<std::string> lexicalPath(const std::string& path) {
    // Only absolute paths are accepted.
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    std::string result;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view name(path.data() + start, end - start);
        if (!name.empty()) {
            if (!isPlainName(name)) {
                return std::nullopt;
            }
            result += '/';
            result += name;
        }
        start = end + 1;
    }
    // For example, "//a//b/" becomes "/a/b". "/" alone has no name and gives nullopt.
    return result.empty() ? std::nullopt : std::optional<std::string>(result);
}

// A link that leads nowhere could be made to lead anywhere later; a path through one
// is refused outright.
bool passesDanglingLink(const std::string& lexical) {
    // Checks each prefix in turn: "/a", then "/a/b", then the whole path. A missing component ends
    // the walk with false. A symlink whose target does not exist gives true.
    std::error_code ec;
    for (std::size_t end = lexical.find('/', 1);; end = lexical.find('/', end + 1)) {
        const std::string prefix = lexical.substr(0, end);
        const fs::file_status status = fs::symlink_status(prefix, ec);
        if (!fs::exists(status)) {
            return false;
        }
        if (fs::is_symlink(status) && !fs::exists(prefix, ec)) {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
    }
}

bool isTwoDigits(std::string_view text) {
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// Whether canonical is folder itself or lies below it.
bool isWithin(const std::string& canonical, std::string_view folder) {
    // Requires a separator after the folder, so "/srv/database" is not within "/srv/data".
    return canonical.starts_with(folder) && (canonical.size() == folder.size() || canonical[folder.size()] == '/');
}

// Copies through a temporary file beside the target, so that a reader never sees half
// a file and a failed copy leaves an existing target as it was.
bool copyFileAtomically(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The target's parent folders are created first. mkstemp needs them, and a failure there ends
    // the copy.
    fs::create_directories(fs::path(to).parent_path(), ec);
    if (ec) {
        return false;
    }
    // mkstemp replaces the six X's with a unique name and creates the file. Because the temporary
    // lies in the target's folder, the rename stays on one filesystem.
    std::string temporary = to + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(temporary, to, ec);
    }
    // On a copy or rename failure, the temporary file is removed and any existing target is left
    // untouched.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// Whether only root may change what st describes: owned by root, and writable by nobody
// else (a folder with the sticky bit may be writable by all: nobody may replace root's
// entries in it).
bool ownedByRootOnly(const struct stat& st) {
    if (st.st_uid != 0) {
        return false;
    }
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // For example, a root folder with mode 1777 passes, while a root file with mode 0666 does not.
    return !othersWrite || (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0);
}

// The folder and every folder above it.
bool foldersOwnedByRootOnly(fs::path folder) {
    // Uses stat, which follows links, on each folder up to the root. A folder that is missing, is
    // not a directory, or is writable by others fails the whole chain.
    for (;;) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedByRootOnly(st)) {
            return false;
        }
        if (folder == folder.root_path() || !folder.has_parent_path()) {
            return true;
        }
        folder = folder.parent_path();
    }
}

} // namespace

std::optional<FileMode> parseFileMode(const std::string& text) {
    static constexpr std::array<std::pair<std::string_view, FileMode>, 6> kModes = {{
        {"FEXIST", FileMode::FExist},
        {"FCOPY", FileMode::FCopy},
        {"FDEL", FileMode::FDel},
        {"DEXIST", FileMode::DExist},
        {"MKDIR", FileMode::MkDir},
        {"RMDIR", FileMode::RmDir},
    }};
    // Matching is exact and case-sensitive, so "fexist" gives nullopt.
    for (const auto& [name, mode] : kModes) {
        if (text == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::vector<std::string> readDataRoots(const std::string& file) {
    constexpr std::size_t kMaxBytes = 64 * 1024;
    // O_NONBLOCK keeps the open from hanging on a FIFO. fstat checks the file that was actually
    // opened, not a second lookup of the path.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string content;
    struct stat st {};
    bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownedByRootOnly(st) &&
                   static_cast<std::size_t>(st.st_size) <= kMaxBytes;
    if (trusted) {
        // The buffer is one byte larger than the limit. Filling it completely means the file grew
        // past the limit after fstat, so it is refused.
        content.resize(kMaxBytes + 1);
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            // A read interrupted by a signal is retried. Any other error marks the list untrusted.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                trusted = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
            if (got == content.size()) {
                trusted = false;
                break;
            }
        }
        content.resize(got);
    }
    ::close(fd);
    // An unreadable or untrusted list, or a parent folder that others may write, gives no roots.
    // With no roots, every path is refused.
    if (!trusted || !foldersOwnedByRootOnly(fs::path(file).parent_path())) {
        return {};
    }
    std::vector<std::string> roots;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Blank lines and lines starting with '#' are skipped. Leading and trailing spaces, tabs
        // and carriage returns are trimmed.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        std::error_code ec;
        if (line.front() != '/') {
            continue;
        }
        const fs::path canonical = fs::canonical(line, ec);
        // Only existing, canonical, absolute directories are kept, never "/", so each root
        // compares directly with canonical paths.
        if (!ec && fs::is_directory(canonical, ec) && canonical != canonical.root_path()) {
            roots.push_back(canonical.string());
        }
    }
    return roots;
}

DataFolders::DataFolders(const std::string& systemDatabase, const std::vector<std::string>& dataRoots) {
    std::error_code ec;
    const fs::path folder = fs::path(systemDatabase).parent_path();
    // A relative or root-level database folder leaves m_base empty, which makes confine() refuse
    // everything.
    if (!folder.is_absolute()) {
        return;
    }
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec || canonical == canonical.root_path()) {
        return;
    }
    const std::string base = canonical.string();
    for (const std::string& root : dataRoots) {
        // The base may equal a root or lie below one.
        if (isWithin(base, root)) {
            m_base = base;
            return;
        }
    }
}

std::optional<std::string> DataFolders::confine(const std::string& path) const {
    // An empty base means the database lies in no data root.
    if (m_base.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> lexical = lexicalPath(path);
    if (!lexical || passesDanglingLink(*lexical)) {
        return std::nullopt;
    }
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists. A link can therefore be
    // followed out of the base, and is caught by the checks below.
    const std::string resolved = fs::weakly_canonical(*lexical, ec).string();
    if (ec) {
        return std::nullopt;
    }
    if (isWithin(resolved, m_base)) {
        return resolved;
    }
    // A sibling folder is also accepted. For example, with base "/srv/data/sys",
    // "/srv/data/sys07/x" passes: its next two characters are "07", and it lies within
    // "/srv/data/sys07".
    if (resolved.starts_with(m_base) && resolved.size() >= m_base.size() + 2 &&
        isTwoDigits(std::string_view(resolved).substr(m_base.size(), 2)) &&
        isWithin(resolved, std::string_view(resolved).substr(0, m_base.size() + 2))) {
        return resolved;
    }
    return std::nullopt;
}

// True for the base itself and for a two-digit sibling such as "/srv/data/sys07". These folders
// are never removed by RMDIR, and never used as a copy target.
bool DataFolders::isRoot(const std::string& canonical) const {
    return canonical == m_base || (canonical.size() == m_base.size() + 2 && canonical.starts_with(m_base) &&
                                   isTwoDigits(std::string_view(canonical).substr(m_base.size())));
}

bool runFileOperation(const DataFolders& folders, FileMode mode, const std::string& path1, const std::string& path2) {
    const std::optional<std::string> name1 = cp932ToUtf8(path1);
    const std::optional<std::string> first = name1 ? folders.confine(*name1) : std::nullopt;
    if (!first) {
        return false;
    }
    std::error_code ec;
    switch (mode) {
    case FileMode::FExist:
        return fs::is_regular_file(*first, ec);
    case FileMode::DExist:
        return fs::is_directory(*first, ec);
    case FileMode::MkDir:
        // MKDIR reports success when the folder already exists.
        if (fs::is_directory(*first, ec)) {
            return true;
        }
        fs::create_directories(*first, ec);
        return !ec && fs::is_directory(*first, ec);
    case FileMode::RmDir:
        // RMDIR removes the whole tree below the folder, but never a root folder.
        if (folders.isRoot(*first) || !fs::is_directory(*first, ec)) {
            return false;
        }
        fs::remove_all(*first, ec);
        return !ec;
    case FileMode::FDel:
        // Only regular files are deleted. fs::remove returns false when nothing was removed.
        return fs::is_regular_file(*first, ec) && fs::remove(*first, ec) && !ec;
    case FileMode::FCopy: {
        const std::optional<std::string> name2 = cp932ToUtf8(path2);
        const std::optional<std::string> second = name2 ? folders.confine(*name2) : std::nullopt;
        // Both paths are confined. The copy is refused when the source and target are the same,
        // when the target is a root or a directory, or when the source is not a regular file.
        if (!second || *second == *first || folders.isRoot(*second) || !fs::is_regular_file(*first, ec) ||
            fs::is_directory(*second, ec)) {
            return false;
        }
        return copyFileAtomically(*first, *second);
    }
    }
    return false;
}

std::optional<std::string> shortFileName(const DataFolders& folders, const std::string& path) {
    const std::optional<std::string> name = cp932ToUtf8(path);
    const std::optional<std::string> resolved = name ? folders.confine(*name) : std::nullopt;
    // The returned "short name" is the confined, resolved path, encoded back into CP932.
    return resolved ? utf8ToCp932(*resolved) : std::nullopt;
}

std::optional<std::string> cp932ToUtf8(const std::string& bytes) {
    return convert("UTF-8", "CP932", bytes);
}

std::optional<std::string> utf8ToCp932(const std::string& text) {
    return convert("CP932", "UTF-8", text);
}

} // namespace zeruba::fb::udr
