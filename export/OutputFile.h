#pragma once

// Where the intermediate file may go. The export replaces its file by a rename, so a
// wrong path would put the XML in place of whatever is there: the check runs before
// anything is written, for every program that asks for the file's path (zeruba-export,
// the wizard's file page).

#include <string>
#include <string_view>
#include <vector>

namespace zeruba::exporting {

// The folders of the accounting product's installation that hold no intermediate file:
// the common application data folder (AppInfo.ini, registry.ini), the folder AppInfo.ini
// was read from, the program folder, the data root (the server settings file) with its
// ini, log and temp folders, the system data folder (the system database and the data
// folders) and the chosen data folder. Read from the process-wide settings; complete
// once LoadSystemSettings has run (the chosen data once DataPath is set). Empty entries
// are left out.
std::vector<std::string> InstallationFolders();

// Empty when path may take the intermediate file; otherwise the message to show (lines
// separated by "\r"). The path is made absolute against the current folder and followed
// through symbolic links to the file a write would replace. Refused are: a folder,
// device, pipe or socket; a file inside one of installationFolders (compared resolved);
// an existing file whose first page is a Firebird database header, whatever its name;
// an existing file that cannot be read to tell; a path whose folder is missing or whose
// links loop. A missing file and an ordinary file elsewhere pass.
std::string OutputFileProblem(const std::string& path, const std::vector<std::string>& installationFolders);

// True when the bytes begin with the header page of a Firebird (or older InterBase)
// database: page type 1, a page size from 1 KiB to 32 KiB and an on-disk structure
// version from 8 on (the Firebird flag 0x8000 aside), as the engine writes them on a
// little-endian machine.
bool IsFirebirdDatabaseHeader(std::string_view firstBytes);

} // namespace zeruba::exporting
