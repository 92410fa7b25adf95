#pragma once

// The server settings file (SystemDef.SettingsFile): the database server settings
// of stand-alone use (section LOCAL) and client/server use (section SERVER), and
// the last chosen connection mode (APPLICATION/CONNECT). These routines are shared
// by start-up, the login screen and the data server settings dialog.

#include <string>

namespace zeruba::config {

constexpr const char* kSectionApplication = "APPLICATION";
constexpr const char* kSectionLocal = "LOCAL";
constexpr const char* kSectionServer = "SERVER";

enum class SettingsWriteForm { Create, Update };

// Writes the settings file from SystemDef and SystemMode.
// Create: erases DATABASE and MAINFORM, writes APPLICATION with the window placement
// and CONNECT=0, LOCAL with the current values and SERVER with empty host and folder.
// Update: writes the six keys of the current mode's section.
// Returns whether the file was written. A file created here is readable by its owner
// only, since it holds the database password.
bool WriteServerSettings(SettingsWriteForm form);

// APPLICATION/CONNECT as a number (0 when missing or not a number).
int ReadConnectMode();
// Writes APPLICATION/CONNECT when mode is below 3; returns whether it was written.
bool WriteConnectMode(int mode);

// Loads section LOCAL (mode 0) or SERVER (mode 1) into SystemDef: HostName, GoGlobal
// (exactly "YES"), DataDir, UserName (upper case), Password (lower case); GroupMode and
// the two flags after it are cleared. Missing USER and PASSWORD take the installation's
// default database user and password. Returns 1.
int ReadServerSection(int mode);

// Creates the settings file with the current values (the program's initial settings).
bool CreateDefaultServerSettings();

} // namespace zeruba::config
