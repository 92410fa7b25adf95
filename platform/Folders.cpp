/*
 * Works out the program's folders from environment variables, the XDG user-dirs file, the password
 * database and /proc/self/exe, and builds every result with the path helpers joinPath, parentDir
 * and withoutTrailingSeparator. Lookups such as documentsDir, tempDir and userDataDir return an
 * empty string when nothing suitable exists. In contrast, runtimeDir and runtimeSubDir create
 * private 0700 folders on each call and throw std::runtime_error when a folder cannot be made this
 * user's own. The remaining functions inspect a path: whether a process holds a lock on its file
 * (read from /proc/locks), whether it lies on a network file system (statfs type, then
 * /proc/self/mountinfo for FUSE mounts), and whether it is under a system folder.
 */
#include "platform/Folders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace zeruba::platform {

namespace {

// A variable that is unset and one that is set to an empty value both give an empty string.
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The password database entry of the real user; empty fields when there is none.
struct UserEntry {
    std::string name;
    std::string home;
};

UserEntry currentUserEntry() {
    // sysconf may return -1 when the size is indeterminate, so 16384 bytes are used then; the
    // buffer doubles for each ERANGE until the entry fits.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    while (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // result stays null both when the user has no entry and on any error other than ERANGE.
    if (!result) {
        return {};
    }
    return {result->pw_name ? result->pw_name : "", result->pw_dir ? result->pw_dir : ""};
}

std::string homeDir() {
    // HOME takes precedence, and the password entry is used only when HOME is unset or empty;
    // trailing slashes are stripped, with a root of "/" kept as "/".
    std::string home = envValue("HOME");
    if (home.empty()) {
        home = currentUserEntry().home;
    }
    return home.empty() ? home : withoutTrailingSeparator(home);
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs. The file is a shell fragment, but its
// format allows only "$HOME/..." or an absolute path in double quotes.
std::string userDirsDocuments(const std::string& home) {
    std::string configHome = envValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and $HOME/.config is used instead.
    if (!isAbsolute(configHome)) {
        if (home.empty()) {
            return {};
        }
        configHome = joinPath(home, ".config");
    }
    std::ifstream in(joinPath(configHome, "user-dirs.dirs"));
    std::string line;
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    // The first line starting exactly with XDG_DOCUMENTS_DIR=" decides the result; a line with
    // leading blanks or a commented-out line is skipped.
    while (std::getline(in, line)) {
        if (line.rfind(kKey, 0) != 0) {
            continue;
        }
        std::string value = line.substr(kKey.size());
        const auto quote = value.find('"');
        if (quote == std::string::npos) {
            return {};
        }
        value.resize(quote);
        // Example: with home /home/u, the value "$HOME/Docs" becomes /home/u/Docs, since substr(5)
        // drops the five characters of "$HOME".
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) {
                return {};
            }
            value = home + value.substr(5);
        }
        value = withoutTrailingSeparator(value);
        // A documents folder set to the home folder itself means "not set up".
        if (!isAbsolute(value) || value == home) {
            return {};
        }
        return value;
    }
    return {};
}

// Creates a folder of this user with mode 0700, or checks that an existing one is
// this user's own real folder; tightens its mode when it is too open.
void ensurePrivateDir(const std::string& dir) {
    // EEXIST is accepted here because the checks below decide whether an existing entry is usable.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("Cannot create the runtime folder " + dir + ": " + std::strerror(errno));
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR check instead
    // of leading somewhere else.
    if (lstat(dir.c_str(), &st) != 0) {
        throw std::runtime_error("Cannot use the runtime folder " + dir + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        throw std::runtime_error("The runtime folder " + dir + " is not a folder owned by this user");
    }
    // chmod runs only when group or other bits are set, so a folder that is already private is
    // left as it is.
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error("Cannot make the runtime folder " + dir + " private: " + std::strerror(errno));
    }
}

// The nearest existing folder or file at or above a path (relative paths below ".").
std::string nearestExisting(const std::string& path) {
    std::string p = path.empty() ? std::string(".") : path;
    struct stat st {};
    // Example: for "a/b/c" where nothing exists, the loop tries "a/b" and then "a", finds that "a"
    // has no parent, and returns ".". An absolute path stops at "/", whose parent is itself.
    while (stat(p.c_str(), &st) != 0) {
        std::string parent = parentDir(p);
        if (parent.empty()) {
            return ".";
        }
        if (parent == p) {
            break;
        }
        p = std::move(parent);
    }
    return p;
}

// Undoes the octal escapes (\040 for a blank) of /proc/self/mountinfo fields.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits becomes one character; for example "\040"
        // becomes a blank. Any other backslash is copied through unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Matches only at a component boundary, so "/usrx" is not below "/usr", while every path is below
// "/".
bool isBelowOrSame(std::string_view path, std::string_view folder) {
    if (folder == "/") {
        return true;
    }
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// File system type ("ext4", "fuse.sshfs") of the mount that holds a canonical path.
std::string mountTypeOf(const std::string& canonical) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    std::string bestType;
    std::size_t bestLength = 0;
    // The longest mount point that contains the path wins, which picks the innermost mount.
    while (std::getline(in, line)) {
        // "<id> <parent> <dev> <root> <mount point> <options> [optional...] - <type> <source> <super options>"
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        while (!rest.empty()) {
            const auto blank = rest.find(' ');
            fields.push_back(rest.substr(0, blank));
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        // The type is read from the field after the lone "-", because the number of optional
        // fields before it varies from line to line.
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) {
            continue;
        }
        const std::string mountPoint = unescapeMountField(fields[4]);
        // Later lines mount over earlier ones at the same point: ">=" keeps the last.
        if (isBelowOrSame(canonical, mountPoint) && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            bestType = std::string(*(dash + 1));
        }
    }
    return bestType;
}

// Only "fuse."-prefixed types whose subtype is in this list count as network types; any other FUSE
// file system is treated as local.
bool isNetworkFuseType(std::string_view type) {
    constexpr std::array<std::string_view, 11> kNetworkSubtypes = {
        "sshfs",    "rclone",    "s3fs",      "gcsfuse", "goofys",     "curlftpfs",
        "smbnetfs", "glusterfs", "ceph-fuse", "davfs",   "gvfsd-fuse",
    };
    const std::string_view prefix = "fuse.";
    if (type.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view subtype = type.substr(prefix.size());
    return std::find(kNetworkSubtypes.begin(), kNetworkSubtypes.end(), subtype) != kNetworkSubtypes.end();
}

} // namespace

std::string commonAppDataDir() {
    // ZERUBA_COMMON_APPDATA overrides the default, which is the per-user data folder.
    const std::string own = envValue("ZERUBA_COMMON_APPDATA");
    if (!own.empty()) {
        return withoutTrailingSeparator(own);
    }
    return userDataDir();
}

std::string userDataDir() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const std::string xdg = envValue("XDG_DATA_HOME");
    if (isAbsolute(xdg)) {
        return withoutTrailingSeparator(xdg);
    }
    const std::string home = homeDir();
    // Empty when neither XDG_DATA_HOME nor a home folder is known.
    return home.empty() ? std::string() : joinPath(home, ".local/share");
}

std::string documentsDir() {
    const std::string home = homeDir();
    // Candidates are tried in order, and the first one that is an existing folder is returned; the
    // home folder itself is the last resort.
    const std::string candidates[] = {
        withoutTrailingSeparator(envValue("XDG_DOCUMENTS_DIR")),
        userDirsDocuments(home),
        home.empty() ? std::string() : joinPath(home, "Documents"),
        home,
    };
    for (const std::string& dir : candidates) {
        if (!dir.empty() && dirExists(dir)) {
            return dir;
        }
    }
    return {};
}

std::string tempDir() {
    const char* temp = std::getenv("TEMP");
    // TEMP is used only when set and non-empty, otherwise TMPDIR; the folder must exist for either
    // to count.
    const std::string dir = (temp && *temp) ? std::string(temp) : envValue("TMPDIR");
    if (dir.empty() || !dirExists(dir)) {
        return {};
    }
    return withoutTrailingSeparator(dir);
}

std::string programPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink neither adds a terminating zero nor reports truncation, so a result that fills
        // the whole buffer is retried with twice the space.
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string programDir() {
    // When the program's path cannot be read, parentDir of the empty string is empty too.
    return parentDir(programPath());
}

ProgramFiles programFilesFor(const std::string& programFolder) {
    // The installed layout, relative to the programs' folder (set by the build from its
    // install folders).
    auto installed = [&programFolder](std::string_view relative) {
        // Each installed folder falls back to the program folder itself when it is missing;
        // lexically_normal folds any ".." that the relative part adds.
        const std::string folder = joinPath(programFolder, relative);
        return dirExists(folder) ? std::filesystem::path(folder).lexically_normal().string() : programFolder;
    };
    return {programFolder, installed(ZERUBA_DATA_FROM_PROGRAMS), installed(ZERUBA_HELPERS_FROM_PROGRAMS)};
}

std::string programDataDir() {
    return programFilesFor(programDir()).data;
}

std::string helperProgramDir() {
    return programFilesFor(programDir()).helpers;
}

std::string userName() {
    return currentUserEntry().name;
}

std::string computerName() {
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    // Passing one byte less than the buffer keeps its last zero from value-initialization, so the
    // name is terminated even if gethostname truncates it.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return std::string(buffer.data());
}

std::string runtimeDir() {
    const std::string xdg = envValue("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is absolute and exists; otherwise a per-user folder
    // under /tmp is named after the effective user id.
    const std::string dir = (isAbsolute(xdg) && dirExists(xdg)) ? joinPath(xdg, "zeruba-rendo")
                                                                : "/tmp/zeruba-rendo-" + std::to_string(geteuid());
    ensurePrivateDir(dir);
    return dir;
}

std::string runtimeSubDir(std::string_view name) {
    const std::string dir = joinPath(runtimeDir(), name);
    ensurePrivateDir(dir);
    return dir;
}

std::string toLocalPath(std::string_view path) {
    // Backslash separators are turned into slashes; nothing else in the path changes.
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Exactly one slash joins the two parts. For example, ("/a/", "/b") gives "/a/b" and ("/", "x")
// gives "/x"; an empty part returns the other part unchanged, with no slash added.
std::string joinPath(std::string_view a, std::string_view b) {
    if (a.empty()) {
        return std::string(b);
    }
    if (b.empty()) {
        return std::string(a);
    }
    while (!a.empty() && a.back() == '/') {
        a.remove_suffix(1);
    }
    while (!b.empty() && b.front() == '/') {
        b.remove_prefix(1);
    }
    std::string out(a);
    out += '/';
    out += b;
    return out;
}

// Examples: "/usr//" gives "/usr", "//" gives "/" and "" stays "".
std::string withoutTrailingSeparator(std::string_view path) {
    std::string_view p = path;
    while (!p.empty() && p.back() == '/') {
        p.remove_suffix(1);
    }
    if (p.empty() && !path.empty()) {
        return "/";
    }
    return std::string(p);
}

// Examples: "/a/b/" gives "/a", "/a" gives "/", "/" gives "/" and a bare "a" gives an empty
// string.
std::string parentDir(std::string_view path) {
    const std::string p = withoutTrailingSeparator(path);
    if (p == "/") {
        return p;
    }
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    if (slash == 0) {
        return "/";
    }
    return withoutTrailingSeparator(std::string_view(p).substr(0, slash));
}

bool makeDirs(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    // Errors are ignored because the existence check below decides the result, so a folder that
    // already existed also counts as success.
    std::filesystem::create_directories(path, ec);
    return dirExists(path);
}

bool dirExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // Any existing entry that is not a folder counts here, including devices and pipes.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string canonicalPath(const std::string& path) {
    // realpath needs every component to exist; when it fails, the path is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

bool fileLockedByAnyProcess(const std::string& path) {
    struct stat st {};
    // A missing file or path component means nothing can hold a lock on it; any other stat failure
    // is answered with true.
    if (::stat(path.c_str(), &st) != 0) {
        return errno != ENOENT && errno != ENOTDIR;
    }
    std::ifstream locks("/proc/locks");
    if (!locks) {
        // If the lock table cannot be read, the file is reported as locked.
        return true;
    }
    // "1: FLOCK  ADVISORY  WRITE 923 fe:00:10953129 0 EOF" (a waiting lock has "->" after
    // the number): the device's major and minor number in hexadecimal, then the inode.
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            unsigned major = 0;
            unsigned minor = 0;
            unsigned long long inode = 0;
            char end = 0;
            // A return value of exactly 3 means the whole field was consumed with no trailing
            // character, so only a device and inode field such as "fe:00:10953129" can match;
            // fields like "EOF" or "0" do not.
            if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &end) == 3 &&
                major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino) {
                return true;
            }
        }
    }
    return false;
}

bool isOnNetworkDrive(const std::string& path) {
    // Magic numbers of the network file systems (statfs(2)).
    constexpr std::array<unsigned long, 12> kNetworkMagics = {
        0x6969,     // NFS
        0x517B,     // SMB (smbfs)
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2/SMB3
        0x73757245, // Coda
        0x5346414F, // AFS (OpenAFS)
        0x6B414653, // AFS (kernel kAFS)
        0x564C,     // NCP (NetWare)
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x0BD00BD0, // Lustre
        0x47504653, // GPFS
    };
    constexpr unsigned long kFuseMagic = 0x65735546;
    // Using the nearest existing ancestor lets a path that has not been created yet be judged by
    // the file system it would be created on.
    const std::string existing = nearestExisting(path);
    struct statfs fs {};
    if (statfs(existing.c_str(), &fs) != 0) {
        return false;
    }
    // Only the low 32 bits of f_type are compared, matching the 32-bit values in the table.
    const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    if (std::find(kNetworkMagics.begin(), kNetworkMagics.end(), type) != kNetworkMagics.end()) {
        return true;
    }
    // A FUSE mount is a network one only when /proc/self/mountinfo names a network subtype for the
    // mount holding the resolved path.
    return type == kFuseMagic && isNetworkFuseType(mountTypeOf(canonicalPath(existing)));
}

bool isSystemFolder(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        return false;
    }
    // weakly_canonical resolves symbolic links in the existing part of the path; if it fails, the
    // lexically normalized absolute path is used instead.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    const std::string p = withoutTrailingSeparator((ec ? absolute.lexically_normal() : resolved).string());
    if (p == "/") {
        return true;
    }
    constexpr std::array<std::string_view, 14> kSystemFolders = {
        "/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
        "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var",
    };
    // /var/tmp and everything below it is exempt, even though /var is in the list; for example
    // "/var/tmp/a" gives false, while "/var/lib" gives true.
    if (isBelowOrSame(p, "/var/tmp")) {
        return false;
    }
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                       [&](std::string_view folder) { return isBelowOrSame(p, folder); });
}

} // namespace zeruba::platform
