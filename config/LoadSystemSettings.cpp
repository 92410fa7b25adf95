#include "config/LoadSystemSettings.h"

#include "config/AppInfo.h"
#include "config/ServerSettings.h"
#include "config/SystemDef.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cstdlib>
#include <sys/utsname.h>

namespace zeruba::config {

namespace {

int osMajorVersion() {
    utsname u{};
    if (uname(&u) != 0) {
        return 0;
    }
    return std::atoi(u.release);
}

// Window metrics of the framework's screens, as the classic Windows theme gives them.
constexpr int kMenuHeight = 19;
constexpr int kCaptionHeight = 22;
constexpr int kFrameHeight = 4;

// Creates a layout folder when it is missing; a failure surfaces later, when
// something is written into it.
void makeLayoutDir(const std::string& dir) {
    if (!dir.empty() && dir != "/" && !platform::dirExists(dir)) {
        platform::makeDirs(dir);
    }
}

std::string joinRelative(const std::string& base, const std::string& relative) {
    const std::string rel = platform::toLocalPath(relative);
    return rel.empty() ? base : platform::withoutTrailingSeparator(platform::joinPath(base, rel));
}

// The start-up error of a settings file that could not be created.
[[noreturn]] void throwNotCreated(const std::string& problem) {
    throw StartupError(formatStartupText(kNotSetUpText, SystemDef.AppName) +
                       (problem.empty() ? std::string() : "\r" + problem));
}

void createDefaultSettings() {
    std::string problem;
    if (!CreateDefaultServerSettings(&problem)) {
        throwNotCreated(problem);
    }
}

void readLocalSection() {
    platform::ProfileFile f(SystemDef.SettingsFile);
    const auto entries = f.readSection(kSectionLocal);
    const bool blank = std::all_of(entries.begin(), entries.end(), [](const auto& kv) {
        return kv.first.find_first_not_of(" \t") == std::string::npos &&
               kv.second.find_first_not_of(" \t") == std::string::npos;
    });
    if (entries.empty() || blank) {
        createDefaultSettings();
        f.reload();
    }
    // Values too long to be what their keys hold stop start-up rather than reaching a
    // path or the database connection cut short.
    for (const char* key : {"HOSTNAME", "SYSDIR", "USER", "PASSWORD"}) {
        const std::size_t limit = ServerSettingLimit(key);
        if (f.readString(kSectionLocal, key).size() > limit) {
            throw StartupError(formatStartupText(kNotSetUpText, SystemDef.AppName) + "\r" + "サーバー設定ファイルの [" +
                               kSectionLocal + "] " + key + " の値が長すぎます（上限 " + std::to_string(limit) +
                               " バイト）。\r" + SystemDef.SettingsFile);
        }
    }
    // Missing keys read as empty text here: the built-in values do not survive them.
    SystemDef.HostName = f.readString(kSectionLocal, "HOSTNAME");
    SystemDef.GoGlobal = platform::asciiUpper(f.readString(kSectionLocal, "GOGLOBAL")) == "YES";
    SystemDef.GroupMode = platform::asciiUpper(f.readString(kSectionLocal, "GROUP")) == "YES";
    SystemDef.DataDir =
        platform::withoutTrailingSeparator(platform::toLocalPath(f.readString(kSectionLocal, "SYSDIR")));
    SystemDef.UserName = platform::asciiUpper(f.readString(kSectionLocal, "USER"));
    SystemDef.Password = platform::asciiLower(f.readString(kSectionLocal, "PASSWORD"));
}

} // namespace

std::string formatStartupText(const std::string& pattern, const std::string& text) {
    std::string out = pattern;
    if (auto pos = out.find("%s"); pos != std::string::npos) {
        out.replace(pos, 2, text.empty() ? std::string(kStartupAppNameFallback) : text);
    }
    return out;
}

void LoadSystemSettings() {
    TSystemDef& d = SystemDef;
    // Names of this computer and user, window metrics.
    d.AppName.clear();
    d.OsMajorVersion = osMajorVersion();
    d.MenuHeight = kMenuHeight;
    d.CaptionHeight = kCaptionHeight;
    d.FrameHeight = kFrameHeight;
    d.FrameAllowance = kFrameHeight > 4 ? (kFrameHeight - 4) * 2 : 0;
    d.WinUserName = platform::userName();
    d.ComputerName = platform::computerName();
    if (d.ComputerName.empty()) {
        d.ComputerName = "PCNAME-ERROR";
    }

    // Program folders.
    d.ExeDir = platform::programDir();
    d.BaseDir = platform::parentDir(d.ExeDir);
    d.PrintDir = platform::joinPath(d.BaseDir, "print");
    d.HelpDir = platform::joinPath(d.BaseDir, "help");
    d.SqlDir = platform::joinPath(d.BaseDir, "sql");

    // The installation's data root. The profile's folder and name values were
    // checked when it was read; a record filled otherwise is checked here.
    for (const ConfinedKey& key : kConfinedKeys) {
        if (const std::string problem = ConfinedValueProblem(key, AppInfo.*key.field); !problem.empty()) {
            throw StartupError(formatStartupText(kStartupFailedText, d.AppName) + "\r" + problem);
        }
    }
    std::string common = platform::commonAppDataDir();
    if (common.empty()) {
        common = d.ExeDir;
    }
    if (common.empty()) {
        throw StartupError(formatStartupText(kNoDataFolderText, d.AppName));
    }
    d.DataRoot = joinRelative(platform::withoutTrailingSeparator(common), AppInfo.ZaimuHomeDir);

    // Work folders.
    d.IniDir = platform::joinPath(d.DataRoot, "ini");
    d.LogDir = platform::joinPath(d.DataRoot, "log");
    d.TempDir = platform::joinPath(d.DataRoot, "temp");
    d.WinTempDir = platform::withoutTrailingSeparator(platform::tempDir());
    d.SystemDir = "/";
    // Without a documents folder (nor a home folder) the user's files go below the
    // application data folder: the program's folder is never written.
    std::string docs = platform::documentsDir();
    if (docs.empty()) {
        docs = common;
    }
    d.MyDocDir = joinRelative(platform::withoutTrailingSeparator(docs), AppInfo.ZaimuHomeDir);
    d.EbookTempDir = joinRelative(d.WinTempDir, AppInfo.VOrevuDataDir);

    // Built-in server settings, replaced by the settings file below.
    d.DataDir = platform::joinPath(d.DataRoot, "data");
    d.DataPath.clear();
    d.HostName = d.ComputerName;
    d.UserName = AppInfo.DefaultDbUser;
    d.Password = AppInfo.DefaultDbPassword;

    // Layout folders.
    for (const std::string* dir : {&d.IniDir, &d.LogDir, &d.TempDir, &d.MyDocDir}) {
        makeLayoutDir(*dir);
    }

    // The server settings file, created when missing or without a LOCAL section.
    d.SettingsFile = platform::joinPath(d.DataRoot, AppInfo.ZaimuAppName + ".ini");
    if (!platform::fileExists(d.SettingsFile)) {
        createDefaultSettings();
    }
    try {
        readLocalSection();
    } catch (const platform::ProfileError& e) {
        throw StartupError(formatStartupText(kNotSetUpText, d.AppName) + "\r" + e.what());
    }

    // Start-up is always stand-alone.
    d.HostName.clear();
    d.GoGlobal = false;
    d.GroupId = 10000;
}

} // namespace zeruba::config
