#pragma once

// The file operations that the system database offers to its clients (FILEOPERATION,
// DIRECTORYTEST, LONGTOSHORTFILENAME), as plain functions of the server's file system.
// They run inside the database server as its own user, and any database user may
// declare them in a database of their own, anywhere the server can write. So what they
// may touch is anchored on what the server's administrator configured, not on the
// calling database alone: the data roots listed in kDataRootsFile. A database outside
// every data root is refused every operation; one inside a root has its paths confined
// to the installation's data folders: the folder of that database and the data place
// folders beside it (that folder's name followed by two digits). No configured root:
// every call is refused. Paths arrive as code page 932 bytes and are UTF-8 on disk.

#include <optional>
#include <string>
#include <vector>

namespace zeruba::fb::udr {

enum class FileMode { FExist, FCopy, FDel, DExist, MkDir, RmDir };

// The mode of an upper-case mode text; nullopt for any other text.
std::optional<FileMode> parseFileMode(const std::string& text);

// The administrator's list of data roots: one absolute folder a line; blank lines and
// lines starting with "#" are ignored. Only root may change it: the module reads it only
// when it is a regular file owned by root that nobody else may write, in folders owned
// by root that nobody else may write (a folder with the sticky bit, as /tmp, excepted).
inline constexpr const char* kDataRootsFile = "/etc/zeruba-rendo/server-files.conf";

// The data roots of a list file, in canonical form: the listed folders that exist and
// are not "/". Empty when the file is missing or is refused by the rules above (it is
// then no configuration at all), and for a file larger than 64 KiB.
std::vector<std::string> readDataRoots(const std::string& file = kDataRootsFile);

// The data folders of the installation whose system database file is systemDatabase:
// its folder and the place folders (that folder followed by "01" to "99"), in their
// canonical form. Empty (every path refused) when the database path has no usable
// folder, or when that folder lies in none of the data roots (a root itself or below it).
class DataFolders {
public:
    DataFolders(const std::string& systemDatabase, const std::vector<std::string>& dataRoots);

    // The canonical form of path when it is a plain absolute path inside the data
    // folders (symbolic links followed, also those of the last element); nullopt when
    // it is refused: relative, empty elements aside any "." or "..", a control
    // character or backslash in a name, a name longer than the file system allows, a
    // link that leads out, or outside the folders.
    std::optional<std::string> confine(const std::string& path) const;
    // Whether a canonical path is one of the folders themselves (never removed).
    bool isRoot(const std::string& canonical) const;
    bool empty() const { return m_base.empty(); }

private:
    std::string m_base; // canonical folder of the system database
};

// Runs one operation; true when it succeeded (or, for the tests, when the answer is
// yes). Both paths are code page 932 bytes; a refused path gives false.
bool runFileOperation(const DataFolders& folders, FileMode mode, const std::string& path1, const std::string& path2);

// The comparable (canonical) form of a path, as code page 932 bytes: the path with every
// link resolved when it exists, the path itself otherwise; nullopt when it is refused.
std::optional<std::string> shortFileName(const DataFolders& folders, const std::string& path);

// Code page 932 bytes to UTF-8 and back; nullopt for bytes or characters that do not
// convert.
std::optional<std::string> cp932ToUtf8(const std::string& bytes);
std::optional<std::string> utf8ToCp932(const std::string& text);

} // namespace zeruba::fb::udr
