#include "export/OutputFile.h"

#include "config/SystemDef.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeruba::exporting {

namespace {

// The header page's fields: the page type byte, then past the 16-byte page header the
// page size and the on-disk structure version (both 16 bits).
constexpr std::size_t kHeaderBytes = 20;
constexpr unsigned char kHeaderPageType = 1;
constexpr std::size_t kPageSizeOffset = 16;
constexpr std::size_t kOdsVersionOffset = 18;
constexpr unsigned kFirebirdOdsFlag = 0x8000;
constexpr unsigned kFirstOds = 8;
constexpr unsigned kLastOds = 63;

unsigned littleEndian16(std::string_view bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) | (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::array<char, 4096> cwd{};
    return getcwd(cwd.data(), cwd.size()) ? platform::joinPath(cwd.data(), path) : path;
}

// True when file lies inside folder (both resolved; "/" holds everything).
bool isInside(const std::string& file, const std::string& folder) {
    if (folder == "/") {
        return true;
    }
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}

// The path as the user gave it, and where it leads when that is elsewhere.
std::string pathLines(const std::string& path, const std::string& target) {
    return target == path ? path : path + "\r（リンク先: " + target + "）";
}

std::string kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        return "フォルダ";
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return "デバイス";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "名前付きパイプ";
    }
    if (S_ISSOCK(st.st_mode)) {
        return "ソケット";
    }
    return "ファイル以外のもの";
}

} // namespace

std::vector<std::string> InstallationFolders() {
    const config::TSystemDef& d = config::SystemDef;
    std::vector<std::string> folders{platform::commonAppDataDir(),
                                     platform::parentDir(config::AppInfo.SourceFile),
                                     d.ExeDir,
                                     d.DataRoot,
                                     platform::parentDir(d.SettingsFile),
                                     d.IniDir,
                                     d.LogDir,
                                     d.TempDir,
                                     d.DataDir,
                                     d.DataPath};
    std::erase_if(folders, [](const std::string& folder) { return folder.empty(); });
    return folders;
}

bool IsFirebirdDatabaseHeader(std::string_view firstBytes) {
    if (firstBytes.size() < kHeaderBytes || static_cast<unsigned char>(firstBytes[0]) != kHeaderPageType) {
        return false;
    }
    const unsigned pageSize = littleEndian16(firstBytes, kPageSizeOffset);
    const unsigned ods = littleEndian16(firstBytes, kOdsVersionOffset) & ~kFirebirdOdsFlag;
    const bool knownPageSize = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    return knownPageSize && ods >= kFirstOds && ods <= kLastOds;
}

std::string OutputFileProblem(const std::string& path, const std::vector<std::string>& installationFolders) {
    const std::string absolute = absolutePath(path);
    std::string target;
    try {
        target = platform::atomicWriteTarget(absolute);
    } catch (const platform::FileWriteError& e) {
        // The folder named (or one above it) is not there: its name is all the user needs
        // to mend it. (A link that leads into a missing folder gets the general message.)
        const std::string folder = platform::parentDir(absolute);
        struct stat st {};
        if ((e.errorNumber() == ENOENT || e.errorNumber() == ENOTDIR) &&
            !(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            return "中間ファイルのフォルダが見つかりません。\r" + folder;
        }
        return std::string("中間ファイルの場所を確認できません。\r") + absolute + "\r" + e.what();
    }
    const std::string shown = pathLines(absolute, target);

    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return "中間ファイルの場所を確認できません。\r" + shown + "\r" + std::strerror(errno);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        return "中間ファイルに" + kindOf(st) + "が指定されています。\r通常のファイルを指定して下さい。\r" + shown;
    }

    // The innermost folder that holds the file names it best (the data folder rather than
    // the common application data folder around it).
    std::string holder;
    for (const std::string& folder : installationFolders) {
        const std::string resolved = platform::canonicalPath(platform::withoutTrailingSeparator(absolutePath(folder)));
        if (isInside(target, resolved) && resolved.size() > holder.size()) {
            holder = resolved;
        }
    }
    if (!holder.empty()) {
        return "会計システムのフォルダには中間ファイルを作成できません。\r別のフォルダを指定して下さい。\r" + shown +
               "\r（会計システムのフォルダ: " + holder + "）";
    }

    if (exists) {
        // O_NONBLOCK: the file may have been swapped for a pipe since the stat.
        const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return "中間ファイルに指定されたファイルを確認できません。\r" + shown + "\r" + std::strerror(errno);
        }
        std::array<char, kHeaderBytes> header{};
        const ssize_t n = ::pread(fd, header.data(), header.size(), 0);
        const int readError = errno;
        ::close(fd);
        if (n < 0) {
            return "中間ファイルに指定されたファイルを確認できません。\r" + shown + "\r" + std::strerror(readError);
        }
        if (IsFirebirdDatabaseHeader(std::string_view(header.data(), static_cast<std::size_t>(n)))) {
            return "中間ファイルにデータベースのファイルが指定されています。\r別のファイルを指定して下さい。\r" + shown;
        }
    }
    return {};
}

} // namespace zeruba::exporting
