#include "db/LocalFiles.h"

#include "db/ErrorReport.h"
#include "platform/Folders.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace zeruba::db::localfiles {

namespace fs = std::filesystem;

namespace {

bool isWindowsDriveRoot(const std::string& path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() < 2 || path.size() > 3 || !letter(path[0]) || path[1] != ':') {
        return false;
    }
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

// Copies one file through a temporary file in the target folder.
void copyOneFile(const fs::path& from, const fs::path& to) {
    fs::path temporary = to;
    temporary += ".copy-" + std::to_string(getpid());
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::rename(temporary, to, ec);
    if (ec) {
        fs::remove(temporary);
        throw fs::filesystem_error("cannot replace", to, ec);
    }
}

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
    if (!fs::exists(fs::symlink_status(local, ec))) {
        return false;
    }
    if (undo && QFile::moveToTrash(QString::fromStdString(local.string()))) {
        return true;
    }
    const std::uintmax_t removed = fs::remove_all(local, ec);
    return !ec && removed > 0;
}

bool shellCopy(const std::string& from, const std::string& to) {
    if (isProtectedPath(from) || isProtectedPath(to)) {
        ShowCommaLines("指定ディレクトリ[" + from + "->" + to + "]の複写・移動はできません。 ", platform::MsgKind::Error);
        return false;
    }
    try {
        const fs::path source = platform::toLocalPath(from);
        fs::path target = platform::toLocalPath(to);
        if (!fs::exists(source)) {
            return false;
        }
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

bool moveFile(const std::string& from, const std::string& to) {
    const fs::path source = platform::toLocalPath(from);
    const fs::path target = platform::toLocalPath(to);
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) {
        return true;
    }
    if (ec != std::errc::cross_device_link) {
        return false;
    }
    try {
        copyTree(source, target);
        fs::remove_all(source);
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

} // namespace zeruba::db::localfiles
