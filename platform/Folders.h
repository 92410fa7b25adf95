#pragma once

// Special folders, names of this computer and user, and the path rules of this build.
// Local paths use "/"; folder texts written the Windows way ("\") are accepted by
// every parser through toLocalPath().

#include <string>
#include <string_view>

namespace zeruba::platform {

// The common application data folder: $ZERUBA_COMMON_APPDATA, else $XDG_DATA_HOME,
// else ~/.local/share. Empty when none can be determined.
std::string commonAppDataDir();
// The user's documents folder ($XDG_DOCUMENTS_DIR or ~/Documents when it exists);
// empty when there is none (callers fall back to the program folder).
std::string documentsDir();
// The folder named by TEMP (else TMPDIR) when that folder exists; else empty.
std::string tempDir();
// The folder of the running executable (no trailing "/").
std::string programDir();
// Full path of the running executable.
std::string programPath();
// The login name of the current user; empty when it cannot be read.
std::string userName();
// This computer's name; empty when it cannot be read.
std::string computerName();
// Folder for this program's runtime files (locks, window sockets):
// $XDG_RUNTIME_DIR/zeruba-rendo or /tmp/zeruba-rendo-<uid>; created on demand (mode 0700).
std::string runtimeDir();

// "\" -> "/" (folder texts of the Windows products).
std::string toLocalPath(std::string_view path);
// Joins two path parts with exactly one "/" between them.
std::string joinPath(std::string_view a, std::string_view b);
// Removes trailing separators (but keeps a lone "/").
std::string withoutTrailingSeparator(std::string_view path);
// Parent folder of a path ("" for a bare name, "/" for "/x").
std::string parentDir(std::string_view path);
// Creates a folder with all missing parents; true when it exists afterwards.
bool makeDirs(const std::string& path);
bool dirExists(const std::string& path);
bool fileExists(const std::string& path);
// The canonical form of an existing path (realpath); the path itself when it does not exist.
// Stands in for the short 8.3 form: two names of one file compare equal in this form.
std::string canonicalPath(const std::string& path);
// True when the folder lies on a network file system (NFS, SMB/CIFS, network FUSE).
bool isOnNetworkDrive(const std::string& path);
// True for "/" and the operating system's own folders (/usr, /etc, /bin, /lib, /var, ...)
// and anything below them; these are refused as targets of delete and copy.
bool isSystemFolder(const std::string& path);

} // namespace zeruba::platform
