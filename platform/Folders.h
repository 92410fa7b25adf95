#pragma once

// Special folders, names of this computer and user, and the path rules of this build.
// Local paths use "/"; folder texts written the Windows way ("\") are accepted by
// every parser through toLocalPath().

#include <string>
#include <string_view>

namespace zeruba::platform {

// Every function that returns a folder returns it without a trailing "/" (except "/").

// The common application data folder: $ZERUBA_COMMON_APPDATA, else $XDG_DATA_HOME
// (when absolute), else ~/.local/share. Empty when none can be determined.
std::string commonAppDataDir();
// The user's data folder by the XDG rules alone: $XDG_DATA_HOME (when absolute), else
// ~/.local/share (the desktop's trash lives below it). Empty when there is no home.
std::string userDataDir();
// The user's documents folder, the first existing one of: $XDG_DOCUMENTS_DIR, the
// XDG_DOCUMENTS_DIR entry of the user's user-dirs.dirs (the localized folder a
// desktop sets up), ~/Documents, and the home folder itself (what xdg-user-dir gives
// for a documents folder that is not set up). Empty only when the home folder does not
// exist either; callers then use the common application data folder, never the
// program's folder (nothing is written beside the programs).
std::string documentsDir();
// The folder named by TEMP (else TMPDIR) when that folder exists; else empty.
// A TEMP naming a missing folder gives empty: TMPDIR is consulted only when TEMP is unset.
std::string tempDir();
// The folder of the running executable (no trailing "/").
std::string programDir();
// Full path of the running executable.
std::string programPath();

// Where the program's own files lie for programs in a folder. In a build tree all of
// them lie beside the executables. An installed program (in <prefix>/bin) finds its data
// (database scripts, progress animation, the intermediate file's XML Schema, AppInfo.ini
// when one is put beside the program) in <prefix>/share/zeruba-rendo, and the internal
// programs it starts (zeruba-datacheck) in <prefix>/lib/zeruba-rendo; each of the two is
// taken from there when that folder exists, else the program's folder serves.
struct ProgramFiles {
    std::string programs; // the executables a person runs
    std::string data;     // the program's data files
    std::string helpers;  // the internal programs
};
ProgramFiles programFilesFor(const std::string& programFolder);
// programFilesFor(programDir()).data and .helpers.
std::string programDataDir();
std::string helperProgramDir();
// The login name of the current user; empty when it cannot be read.
std::string userName();
// This computer's name; empty when it cannot be read.
std::string computerName();
// Folder for this program's runtime files (locks, window sockets):
// $XDG_RUNTIME_DIR/zeruba-rendo when $XDG_RUNTIME_DIR names an existing folder, else
// /tmp/zeruba-rendo-<effective uid>; created on demand (mode 0700). Throws
// std::runtime_error when it cannot be created, or when the path is taken by something
// that is not this user's own folder (a symbolic link, another user's folder), since
// locks and sockets there would be under someone else's control.
std::string runtimeDir();
// A folder below runtimeDir() ("mutex", "windows"), created on demand with mode 0700;
// throws as runtimeDir() does.
std::string runtimeSubDir(std::string_view name);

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
// True when the folder lies on a network file system. A path that does not exist is
// judged by its nearest existing parent. Recognized by the file system type of
// statfs: NFS, SMB, CIFS, SMB2/3, Coda, AFS, NCP, 9P, Ceph, Lustre. FUSE file systems
// all share one type, so for them the mount's subtype is looked up in
// /proc/self/mountinfo; the network ones known here are sshfs, rclone, s3fs, gcsfuse,
// goofys, curlftpfs, smbnetfs, glusterfs, ceph-fuse, davfs and gvfsd-fuse (the desktop's
// network places). Any other FUSE file system counts as local.
bool isOnNetworkDrive(const std::string& path);
// Whether some process holds a lock on the file (flock or a record lock), as the kernel
// lists them in /proc/locks: a database engine locks every database file it has open.
// False for a file that does not exist; true when it cannot be told.
bool fileLockedByAnyProcess(const std::string& path);
// True for "/" and the operating system's own folders and anything below them; these
// are refused as targets of delete and copy. The path is made absolute and resolved
// (symbolic links, "..") first, so another name of a system folder is refused too.
// The list: /bin /boot /dev /etc /lib /lib32 /lib64 /libx32 /proc /run /sbin /sys /usr
// /var, except /var/tmp, which is the users' temporary folder like /tmp.
// Not system folders: /home, /root (a user's home like any other), /tmp, /opt, /srv,
// /mnt, /media — they hold the users' and the site's own data.
bool isSystemFolder(const std::string& path);

} // namespace zeruba::platform
