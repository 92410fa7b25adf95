/*
 * Implements the localfiles operations with std::filesystem and POSIX calls, converting every path
 * through platform::toLocalPath. shellDelete, shellCopy and copyFileGroup first refuse protected
 * paths through isProtectedPath. shellDelete tries moveToTrash before remove_all when undo is set.
 * shellCopy, copyFileGroup and the cross-device fallback of moveFile write every file through
 * copyOneFile and so through platform::AtomicFileWriter. copyFileGroup adds a staging folder, so
 * the group is renamed into place only after all copies succeed.
 */
#include "db/LocalFiles.h"

#include "db/ErrorReport.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include "db/DbUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zeruba::db::localfiles {

namespace fs = std::filesystem;

namespace {

// True for a letter and a colon, alone or followed by one slash of either kind: "C:", "c:\" and
// "D:/" match, while "C:x" and "C:\a" do not.
bool isWindowsDriveRoot(const std::string& path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() < 2 || path.size() > 3 || !letter(path[0]) || path[1] != ':') {
        return false;
    }
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

// Percent-encoding of a path for the Path line of a .trashinfo file.
std::string encodedPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Unreserved URI characters and "/" stay as they are. Every other byte becomes %XX, each
        // byte of a UTF-8 sequence included: a space gives "%20".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool writeNewFile(const fs::path& path, const std::string& bytes) {
    // O_EXCL makes the open fail when the name exists, which moveToTrash relies on to reserve an
    // info name. The file is readable and writable by the owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, and so does a failed close.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// The user's trash of the desktop (the freedesktop.org trash in the data home): the item
// is renamed into Trash/files with a Trash/info record of where it came from, so a file
// manager can put it back. Only an item on the same file system as the trash can go
// there; for any other there is no trash (false).
bool moveToTrash(const fs::path& item) {
    // No data home means no trash: the result is false, and shellDelete then deletes for good.
    const std::string home = platform::userDataDir();
    if (home.empty()) {
        return false;
    }
    const fs::path trash = fs::path(home) / "Trash";
    std::error_code ec;
    // Errors are ignored here; a missing files folder shows up as the stat failure below.
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    fs::permissions(trash, fs::perms::owner_all, ec);
    struct stat itemStat {};
    struct stat trashStat {};
    // lstat, so a symbolic link is moved itself and not its target. The device numbers are
    // compared because rename cannot move across file systems.
    if (::lstat(item.c_str(), &itemStat) != 0 || ::stat((trash / "files").c_str(), &trashStat) != 0 ||
        itemStat.st_dev != trashStat.st_dev) {
        return false;
    }
    const std::string base = item.filename().string();
    const std::string record = "[Trash Info]\nPath=" + encodedPath(fs::absolute(item).lexically_normal().string()) +
                               "\nDeletionDate=" + util::localTime("%Y-%m-%dT%H:%M:%S") + "\n";
    // Names are tried in order "a.txt", "a.txt.1", "a.txt.2" and so on up to "a.txt.999"; a name
    // whose info file already exists is skipped.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        const fs::path info = trash / "info" / (name + ".trashinfo");
        // The info file is created exclusively first: it reserves the name.
        if (!writeNewFile(info, record)) {
            continue;
        }
        const fs::path target = trash / "files" / name;
        if (!fs::exists(fs::symlink_status(target, ec)) && ::rename(item.c_str(), target.c_str()) == 0) {
            return true;
        }
        // The reserved info name is released. When the target name is taken in files, the next
        // number is tried; otherwise the rename itself failed and the item is not trashed.
        fs::remove(info, ec);
        if (fs::exists(fs::symlink_status(target, ec))) {
            continue;
        }
        return false;
    }
    return false;
}

// Copies one file by the atomic replace of the platform: a failure leaves the target
// as it was and no partial file. A new file gets the source's permissions.
void copyOneFile(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("cannot read", from, std::make_error_code(std::errc::io_error));
    }
    const auto mode = static_cast<mode_t>(fs::status(from).permissions() & fs::perms::mask);
    platform::AtomicFileWriter out(to.string(), mode, platform::AtomicFileWriter::Mode::Background);
    // Reads 1 MiB at a time. The last read sets eof and writes its partial count, which may be
    // zero bytes.
    std::vector<char> piece(1024 * 1024);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        out.write(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    // bad() tells a read error apart from the eof and fail bits an ordinary end sets; on a read
    // error commit is never reached.
    if (in.bad()) {
        throw fs::filesystem_error("cannot read", from, std::make_error_code(std::errc::io_error));
    }
    out.commit();
}

// Recurses through folders, creating each target folder, and copies every other entry as a file.
// An exception ends the copy midway and leaves the files already copied.
void copyTree(const fs::path& from, const fs::path& to) {
    if (fs::is_directory(from)) {
        fs::create_directories(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            copyTree(entry.path(), to / entry.path().filename());
        }
    } else {
        copyOneFile(from, to);
    }
}

} // namespace

// The empty and drive-root checks work on the text as given; everything else is left to
// platform::isSystemFolder on the converted path.
bool isProtectedPath(const std::string& path) {
    if (path.empty() || isWindowsDriveRoot(path)) {
        return true;
    }
    return platform::isSystemFolder(platform::toLocalPath(path));
}

bool dirExists(const std::string& path) {
    return !path.empty() && platform::dirExists(platform::toLocalPath(path));
}

bool fileExists(const std::string& path) {
    return !path.empty() && platform::fileExists(platform::toLocalPath(path));
}

bool makeDir(const std::string& path) {
    return !path.empty() && platform::makeDirs(platform::toLocalPath(path));
}

bool shellDelete(const std::string& path, bool undo) {
    if (isProtectedPath(path)) {
        ShowCommaLines("ルート・システムディレクトリは、削除できません。<" + path + "> ", platform::MsgKind::Error);
        return false;
    }
    const fs::path local = platform::toLocalPath(path);
    std::error_code ec;
    // symlink_status, so a dangling link still counts as present and is deleted.
    if (!fs::exists(fs::symlink_status(local, ec))) {
        return false;
    }
    if (undo && moveToTrash(local)) {
        return true;
    }
    // A count of 0 removed entries is reported as a failure, like an error.
    const std::uintmax_t removed = fs::remove_all(local, ec);
    return !ec && removed > 0;
}

bool shellCopy(const std::string& from, const std::string& to) {
    if (isProtectedPath(from) || isProtectedPath(to)) {
        ShowCommaLines("指定ディレクトリ[" + from + "->" + to + "]の複写・移動はできません。 ",
                       platform::MsgKind::Error);
        return false;
    }
    try {
        const fs::path source = platform::toLocalPath(from);
        fs::path target = platform::toLocalPath(to);
        // A missing source gives false without a message, unlike the exceptions below.
        if (!fs::exists(source)) {
            return false;
        }
        // An existing folder receives the source under its own name: copying "/a/b.txt" to "/c"
        // writes "/c/b.txt". Otherwise `to` is the new name, and its parent folder is created.
        if (fs::is_directory(target)) {
            target /= source.filename();
        } else if (target.has_parent_path()) {
            fs::create_directories(target.parent_path());
        }
        copyTree(source, target);
        return true;
    } catch (const std::exception& e) {
        platform::showError(e.what());
        return false;
    }
}

std::vector<std::string> filesOfBaseName(const std::string& folder, const std::string& baseName) {
    std::vector<std::string> names;
    std::error_code ec;
    // Names are compared in ASCII lower case. With the base "vnacc", both "VNACC.FDB" and "vnacc"
    // match, while "vnacc2.fdb" does not, since the next character must be a dot.
    const std::string base = platform::asciiLower(baseName);
    // With the error-code form, a folder that is missing or unreadable gives an empty list instead
    // of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::toLocalPath(folder), ec)) {
        const std::string name = entry.path().filename().string();
        const std::string lower = platform::asciiLower(name);
        const bool matches = lower == base || (lower.size() > base.size() && lower.compare(0, base.size(), base) == 0 &&
                                               lower[base.size()] == '.');
        std::error_code typeError;
        // Non-regular entries are dropped, and a type query that fails counts as not regular.
        if (matches && entry.is_regular_file(typeError)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool copyFileGroup(const std::string& fromFolder, const std::vector<std::string>& names, const std::string& toFolder,
                   bool quiet, const std::function<void(const std::string&)>& afterEach) {
    if (isProtectedPath(fromFolder) || isProtectedPath(toFolder)) {
        ShowCommaLines("指定ディレクトリ[" + fromFolder + "->" + toFolder + "]の複写・移動はできません。 ",
                       platform::MsgKind::Error);
        return false;
    }
    const fs::path source = platform::toLocalPath(fromFolder);
    const fs::path target = platform::toLocalPath(toFolder);
    std::string staging;
    try {
        if (!fs::is_directory(source)) {
            throw fs::filesystem_error("no such folder", source,
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        }
        fs::create_directories(target);
        // mkdtemp replaces the six Xs in place and creates an owner-only folder. The folder lies
        // inside target, so the later renames stay on one file system.
        std::string pattern = (target / ".copy-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw fs::filesystem_error("cannot create a folder in", target,
                                       std::error_code(errno, std::generic_category()));
        }
        // Set only once the folder exists, so the cleanup below removes only a folder this call
        // created.
        staging = pattern;
        for (const std::string& name : names) {
            copyOneFile(source / name, fs::path(staging) / name);
            // afterEach runs inside the try, so a callback that throws aborts the group like a
            // failed copy.
            if (afterEach) {
                afterEach(name);
            }
        }
        // If a rename fails here, the files renamed before it stay in target, and the rest are
        // removed with the staging folder.
        for (const std::string& name : names) {
            fs::rename(fs::path(staging) / name, target / name);
        }
        fs::remove(staging);
        return true;
    } catch (const std::exception& e) {
        if (!staging.empty()) {
            std::error_code ignored;
            fs::remove_all(staging, ignored);
        }
        if (!quiet) {
            platform::showError(e.what());
        }
        return false;
    }
}

bool moveFile(const std::string& from, const std::string& to) {
    const fs::path source = platform::toLocalPath(from);
    const fs::path target = platform::toLocalPath(to);
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) {
        return true;
    }
    // Only a cross-device rename falls back to copying; any other error, such as a missing source,
    // gives false.
    if (ec != std::errc::cross_device_link) {
        return false;
    }
    try {
        // The source is removed only after the whole copy has succeeded. If that removal fails,
        // the result is still false, although the target is already written.
        copyTree(source, target);
        fs::remove_all(source);
        return true;
    } catch (const std::exception&) {
        // A file system error, or a failed copy (platform::FileWriteError).
        return false;
    }
}

} // namespace zeruba::db::localfiles
