#pragma once

// The process-wide records every screen reads: the system settings (folder layout,
// database server settings, the chosen data and the operator's settings), the
// application profile, the connection mode and the edition.

#include "config/AppInfo.h"

#include <cstdint>
#include <string>

namespace zeruba::config {

struct TRgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};

// The screen colour set of the framework's screens.
struct TColorSet {
    TRgb light;
    TRgb medium;
    TRgb strong;
};

struct TSystemDef {
    // Folder layout (local paths, "/" separators, no trailing separator).
    std::string ExeDir;
    std::string BaseDir;
    std::string PrintDir;
    std::string HelpDir;
    std::string SqlDir;
    std::string DataRoot;
    std::string IniDir;
    std::string LogDir;
    std::string TempDir;
    std::string WinTempDir;
    std::string EbookTempDir;
    std::string SystemDir;
    std::string MyDocDir;
    std::string SettingsFile;

    // Database server settings.
    std::string DataDir;
    std::string HostName;
    std::string UserName;
    std::string Password;
    bool GoGlobal = false;
    bool GroupMode = false;
    // The two flags stored after GroupMode in the settings record; cleared by the
    // settings dialog and the section reader.
    bool Reserved1 = false;
    bool Reserved2 = false;
    int GroupId = 10000;

    // The chosen data.
    std::string DataPath;
    std::string DataListPath;
    std::string DataVersionText;

    // This computer and user.
    std::string WinUserName;
    std::string ComputerName;
    int OsMajorVersion = 0;

    // Display name of the application inside messages.
    std::string AppName;

    // Metrics of the main window used by the framework's screens.
    int MenuHeight = 0;
    int CaptionHeight = 0;
    int FrameHeight = 0;
    int FrameAllowance = 0;

    // Operator fields (filled by the login and the operator settings).
    int OperatorCode = 0;
    int LoginCode = 0;
    std::string OperatorName;
    int JobLevel = 0;
    int Reserve2 = 0;
    int Reserve4 = 0;
    bool KyoyuDataAuto = false;
    bool UseEraDates = false;
    bool UnrestrictedRights = false;
    bool DataCheckEnabled = false;
    // The operator belongs to the accounting office (OPERATOR.JIMUSHO = 1).
    bool OfficeStaff = false;
};

// Bit n (counted from 1) of an operator option set.
constexpr bool optionBit(int set, int n) {
    return ((static_cast<unsigned>(set) >> (n - 1)) & 1u) != 0;
}

// Process-wide records.
inline TSystemDef SystemDef;
inline TAppInfoRec AppInfo;
inline std::uint8_t SystemMode = 0;  // 0 stand-alone, 1 client/server
inline std::uint8_t EditionKind = 0; // 0 standard, 1 the "Merivald" edition
inline TColorSet ColorSet;

constexpr const char* kMerivaldOem = "Merivald";

// The colour sets of the two editions.
TColorSet StandardColorSet();
TColorSet MerivaldColorSet();

// Sets EditionKind and the colour set from the profile and makes the profile the
// process-wide one.
void ApplyAppProfile(const TAppInfoRec& rec);

} // namespace zeruba::config
