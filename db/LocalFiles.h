#pragma once

// File and folder operations on this computer for the database module: the stand-ins
// of the shell's delete and copy, with their refusal of root and system folders.
// Paths may be written with "\" (the Windows products' folder texts); they are used
// with "/".

#include <functional>
#include <string>
#include <vector>

namespace zeruba::db::localfiles {

// Empty paths, a drive root written the Windows way ("C:", "C:\"), "/" and the
// operating system's folders (platform::isSystemFolder) are refused as targets.
bool isProtectedPath(const std::string& path);

bool dirExists(const std::string& path);
bool fileExists(const std::string& path);
// Creates the folder with all missing parents; true when it exists afterwards.
bool makeDir(const std::string& path);
// Deletes a file or a folder with its content without asking; with undo the item goes
// to the desktop's trash ($XDG_DATA_HOME/Trash, the freedesktop.org layout), or is
// deleted for good when it lies on another file system than that trash. A protected
// path shows "ルート・システムディレクトリは、削除できません。<path> " and gives false.
bool shellDelete(const std::string& path, bool undo);
// Copies a file or a folder (with its content) without asking, creating missing
// folders; into `to` when that is an existing folder, else as `to`. Files are written
// through a temporary file and renamed, so a copied file is complete or absent. A
// protected source or target shows "指定ディレクトリ[from->to]の複写・移動はできません。 "
// and gives false.
bool shellCopy(const std::string& from, const std::string& to);
// The regular files of a folder whose name is baseName with any extension (or none),
// compared without case: the files of one data set ("vnacc" finds vnacc.fdb, vnacc.ini).
std::vector<std::string> filesOfBaseName(const std::string& folder, const std::string& baseName);
// Copies the named files of fromFolder into toFolder (created when missing) as one
// group: every file is first written completely into a hidden folder inside toFolder,
// and only then are they renamed over the targets. A failure before the renames (a
// source that vanishes, a full disk) leaves toFolder as it was. afterEach is called
// with each file name once its copy is written. Refuses protected folders as
// shellCopy does; other failures show their message unless quiet. True when copied.
bool copyFileGroup(const std::string& fromFolder, const std::vector<std::string>& names, const std::string& toFolder,
                   bool quiet, const std::function<void(const std::string&)>& afterEach = {});
// Renames; across file systems copies and deletes.
bool moveFile(const std::string& from, const std::string& to);

} // namespace zeruba::db::localfiles
