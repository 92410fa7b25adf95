#include "config/ServerSettings.h"

#include "config/SystemDef.h"
#include "platform/AsciiText.h"
#include "platform/ProfileFile.h"

#include <cstdio>
#include <optional>

namespace zeruba::config {

namespace {

constexpr mode_t kOwnerOnly = 0600;

const char* yesNo(bool b) {
    return b ? "YES" : "NO";
}

void writeModeSection(platform::ProfileFile& f, const char* section, const std::string& host) {
    f.writeString(section, "HOSTNAME", host);
    f.writeString(section, "GOGLOBAL", yesNo(SystemDef.GoGlobal));
    f.writeString(section, "GROUP", yesNo(SystemDef.GroupMode));
    f.writeString(section, "SYSDIR", SystemDef.DataDir);
    f.writeString(section, "USER", SystemDef.UserName);
    f.writeString(section, "PASSWORD", SystemDef.Password);
}

} // namespace

bool WriteServerSettings(SettingsWriteForm form) {
    try {
        platform::ProfileFile f(SystemDef.SettingsFile);
        f.setNewFileMode(kOwnerOnly);
        f.setDeferredWrites(true);
        if (form == SettingsWriteForm::Create) {
            if (SystemMode == 0) {
                SystemDef.HostName.clear();
            }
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
        f.flush();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server settings file not written: %s\n", e.what());
        return false;
    }
}

int ReadConnectMode() {
    try {
        platform::ProfileFile f(SystemDef.SettingsFile);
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
        std::fprintf(stderr, "server settings file not written: %s\n", e.what());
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
    auto get = [&](const char* key, const std::string& def) { return f ? f->readString(section, key, def) : def; };
    SystemDef.HostName = get("HOSTNAME", "");
    SystemDef.GoGlobal = get("GOGLOBAL", "NO") == "YES";
    // The folder keeps its case and separators: it is a path on a case-sensitive
    // file system (this computer's, or the database server's as the server wrote it).
    SystemDef.DataDir = get("SYSDIR", "");
    SystemDef.UserName = platform::asciiUpper(get("USER", AppInfo.DefaultDbUser));
    SystemDef.Password = platform::asciiLower(get("PASSWORD", AppInfo.DefaultDbPassword));
    SystemDef.GroupMode = false;
    SystemDef.Reserved1 = false;
    SystemDef.Reserved2 = false;
    return 1;
}

bool CreateDefaultServerSettings() {
    return WriteServerSettings(SettingsWriteForm::Create);
}

} // namespace zeruba::config
