#pragma once

// The server settings file (SystemDef.SettingsFile): the database server settings
// of stand-alone use (section LOCAL) and client/server use (section SERVER), and
// the last chosen connection mode (APPLICATION/CONNECT). These routines are shared
// by start-up, the login screen and the data server settings dialog.

#include <cstddef>
#include <string>

namespace zeruba::config {

constexpr const char* kSectionApplication = "APPLICATION";
constexpr const char* kSectionLocal = "LOCAL";
constexpr const char* kSectionServer = "SERVER";

// Longest values of the server settings file's LOCAL and SERVER sections, in bytes:
// a computer name or address (a DNS name has at most 253), the system data folder, and
// the database user and password, which the database connection carries with a
// one-byte length.
constexpr std::size_t kMaxHostNameBytes = 255;
constexpr std::size_t kMaxSystemFolderBytes = 1024;
constexpr std::size_t kMaxDbUserBytes = 255;
constexpr std::size_t kMaxDbPasswordBytes = 255;
// The limit of a key of those sections (0 for keys without one).
std::size_t ServerSettingLimit(const std::string& key);

enum class SettingsWriteForm { Create, Update };

// Writes the settings file from SystemDef and SystemMode.
// Create: erases DATABASE and MAINFORM, writes APPLICATION with the window placement
// and CONNECT=0, LOCAL with the current values and SERVER with empty host and folder.
// Update: writes the six keys of the current mode's section.
// Returns whether the file was written. A file created here is readable by its owner
// only, since it holds the database password. When it was not written, problem (when
// given) receives why, as a message text; without problem the reason goes to stderr.
bool WriteServerSettings(SettingsWriteForm form, std::string* problem = nullptr);

// APPLICATION/CONNECT as a number (0 when missing or not a number).
int ReadConnectMode();
// Writes APPLICATION/CONNECT when mode is below 3; returns whether it was written.
bool WriteConnectMode(int mode);

// Loads section LOCAL (mode 0) or SERVER (mode 1) into SystemDef: HostName, GoGlobal
// (exactly "YES"), DataDir, UserName (upper case), Password (lower case); GroupMode and
// the two flags after it are cleared. Missing USER and PASSWORD take the installation's
// default database user and password. A value longer than its limit
// (ServerSettingLimit) counts as missing, as every key does when the file cannot be
// read. Returns 1.
int ReadServerSection(int mode);

// Creates the settings file with the current values (the program's initial settings).
// problem as for WriteServerSettings.
bool CreateDefaultServerSettings(std::string* problem = nullptr);

} // namespace zeruba::config
