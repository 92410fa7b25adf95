/*
 * Moves the database server settings between SystemDef and the settings file named by
 * SystemDef.SettingsFile, through platform::ProfileFile. Updates pick the section from SystemMode:
 * 1 gives SERVER, any other value gives LOCAL. Readers take the mode as an argument. Writers turn
 * every exception into a false return carrying the reason. Readers turn a failure into default
 * values.
 */
#include "config/ServerSettings.h"

#include "config/SystemDef.h"
#include "platform/AsciiText.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace zeruba::config {

namespace {

// The file may be read and written by its owner only, because it holds the database password.
constexpr mode_t kOwnerOnly = 0600;

// ReadServerSection counts only the exact text "YES" as true, so these two spellings must stay as
// they are.
const char* yesNo(bool b) {
    return b ? "YES" : "NO";
}

// Writes the six keys of one mode section from SystemDef. Create uses it for LOCAL, and Update for
// the section of the current mode.
void writeModeSection(platform::ProfileFile& f, const char* section, const std::string& host) {
    f.writeString(section, "HOSTNAME", host);
    f.writeString(section, "GOGLOBAL", yesNo(SystemDef.GoGlobal));
    f.writeString(section, "GROUP", yesNo(SystemDef.GroupMode));
    f.writeString(section, "SYSDIR", SystemDef.DataDir);
    f.writeString(section, "USER", SystemDef.UserName);
    f.writeString(section, "PASSWORD", SystemDef.Password);
}

// A write that nobody asked the reason of: the reason goes to stderr, one line per
// line of the message.
void reportNotWritten(const std::exception& e) {
    // The exception's reason goes on the next line. Each CR becomes LF, so every line of the
    // message prints as its own stderr line.
    std::string text = std::string("サーバー設定ファイルを保存できませんでした。\r") + e.what();
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

std::size_t ServerSettingLimit(const std::string& key) {
    // Keys are compared in ASCII upper case, so "sysdir" and "SYSDIR" both give 1024.
    const std::string k = platform::asciiUpper(key);
    if (k == "HOSTNAME") {
        return kMaxHostNameBytes;
    }
    if (k == "SYSDIR") {
        return kMaxSystemFolderBytes;
    }
    if (k == "USER") {
        return kMaxDbUserBytes;
    }
    if (k == "PASSWORD") {
        return kMaxDbPasswordBytes;
    }
    // A result of 0 means no limit, so GOGLOBAL, GROUP and unknown keys are never rejected for
    // their length.
    return 0;
}

bool WriteServerSettings(SettingsWriteForm form, std::string* problem) {
    try {
        platform::ProfileFile f(SystemDef.SettingsFile);
        f.setNewFileMode(kOwnerOnly);
        f.setDeferredWrites(true);
        if (form == SettingsWriteForm::Create) {
            // In stand-alone mode a new file starts with an empty host, and SystemDef itself loses
            // the host too.
            if (SystemMode == 0) {
                SystemDef.HostName.clear();
            }
            // DATABASE and MAINFORM are erased, so a created file keeps none of their old keys.
            f.eraseSection("DATABASE");
            f.eraseSection("MAINFORM");
            f.writeString(kSectionApplication, "TOP", "0");
            f.writeString(kSectionApplication, "LEFT", "0");
            f.writeString(kSectionApplication, "WIDTH", "1024");
            f.writeString(kSectionApplication, "HEIGHT", "738");
            f.writeString(kSectionApplication, "CONNECT", "0");
            writeModeSection(f, kSectionLocal, SystemDef.HostName);
            f.writeString(kSectionServer, "HOSTNAME", "");
            f.writeString(kSectionServer, "GOGLOBAL", "NO");
            f.writeString(kSectionServer, "GROUP", "NO");
            f.writeString(kSectionServer, "SYSDIR", "");
            f.writeString(kSectionServer, "USER", SystemDef.UserName);
            f.writeString(kSectionServer, "PASSWORD", SystemDef.Password);
        } else {
            writeModeSection(f, SystemMode == 1 ? kSectionServer : kSectionLocal, SystemDef.HostName);
        }
        // flush() runs last. An exception from the constructor, any write or the flush lands in
        // the catch, so false means the sequence did not complete.
        f.flush();
        return true;
    } catch (const std::exception& e) {
        if (problem) {
            *problem = e.what();
        } else {
            reportNotWritten(e);
        }
        return false;
    }
}

int ReadConnectMode() {
    try {
        platform::ProfileFile f(SystemDef.SettingsFile);
        // A read failure also gives 0, so callers cannot tell it from a stored or missing 0.
        return f.readInteger(kSectionApplication, "CONNECT", 0);
    } catch (const std::exception&) {
        return 0;
    }
}

bool WriteConnectMode(int mode) {
    if (mode >= 3) {
        return false;
    }
    try {
        platform::ProfileFile f(SystemDef.SettingsFile);
        f.setNewFileMode(kOwnerOnly);
        f.writeInteger(kSectionApplication, "CONNECT", mode);
        f.flush();
        return true;
    } catch (const std::exception& e) {
        reportNotWritten(e);
        return false;
    }
}

int ReadServerSection(int mode) {
    const char* section = mode == 1 ? kSectionServer : kSectionLocal;
    // An unreadable file reads as an empty one: every key takes its default.
    std::optional<platform::ProfileFile> f;
    try {
        f.emplace(SystemDef.SettingsFile);
    } catch (const std::exception&) {
    }
    auto get = [&](const char* key, const std::string& def) {
        std::string value = f ? f->readString(section, key, def) : def;
        const std::size_t limit = ServerSettingLimit(key);
        // A value over its limit falls back to the default, so a 300-byte HOSTNAME reads as "".
        // Keys with limit 0 are taken as they are.
        return limit != 0 && value.size() > limit ? def : value;
    };
    SystemDef.HostName = get("HOSTNAME", "");
    SystemDef.GoGlobal = get("GOGLOBAL", "NO") == "YES";
    // The folder keeps its case and separators: it is a path on a case-sensitive
    // file system (this computer's, or the database server's as the server wrote it).
    SystemDef.DataDir = get("SYSDIR", "");
    // The defaults are read from AppInfo at the time of this call, so they come from whichever
    // profile has been applied by then.
    SystemDef.UserName = platform::asciiUpper(get("USER", AppInfo.DefaultDbUser));
    SystemDef.Password = platform::asciiLower(get("PASSWORD", AppInfo.DefaultDbPassword));
    SystemDef.GroupMode = false;
    SystemDef.Reserved1 = false;
    SystemDef.Reserved2 = false;
    return 1;
}

bool CreateDefaultServerSettings(std::string* problem) {
    return WriteServerSettings(SettingsWriteForm::Create, problem);
}

} // namespace zeruba::config
