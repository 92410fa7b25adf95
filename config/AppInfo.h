#pragma once

// The application profile AppInfo.ini that this program shares with the accounting
// product: product titles, file names, folder names and edition. It is looked up
// beside the program first, then in the common application data folder where an
// installation puts it.

#include <string>

namespace zeruba::config {

struct TAppInfoRec {
    // [Application]
    std::string OEM;
    std::string Since;
    std::string RegKey;
    int VerMajorDiff = 0;
    int VerMinorDiff = 0;
    int VerRevDiff = 0;
    std::string VerTest;
    std::string YojitsuServer;
    // [Company]
    std::string CompanyName;
    std::string CompanyZipCode;
    std::string CompanyAddr;
    std::string CompanyTEL;
    std::string CompanyFAX;
    std::string CompanyMail;
    std::string CompanyURL;
    // [Zaimu]
    std::string ZaimuAppName;
    std::string ZaimuAppTitle;
    std::string ZaimuAppTitleCL;
    std::string ZaimuRegKey;
    std::string ZaimuHomeDir;
    std::string ZaimuShareDir;
    std::string ZaimuServerDir;
    std::string ZaimuServerTempDir;
    std::string ZaimuDataDefFile;
    std::string ZaimuDataFile;
    std::string ZaimuDataBackupFile;
    std::string ZaimuDataInitFile;
    std::string ZaimuDataIniFile;
    int ZaimuDataListCnt = 120;
    // [VOrevu]
    std::string VOrevuAppTitle;
    std::string VOrevuDataDir;
    std::string VOrevuWriteDirFmt;
    // [Vizazova]
    std::string VizazovaAppTitle;
    std::string VizazovaRegKey;
    std::string VizazovaDataDir;
    std::string VizazovaDataBackupFile;
    // [Menu]
    std::string MenuDataCon;
    std::string MenuDataCon01;
    std::string MenuDataCon02;
    std::string MenuDataCon03;
    bool MenuYojitsuMenuLimit = true;
    // [Database] The database user and password used when the server settings file is
    // created or lacks them. They are installation settings, not part of the program.
    std::string DefaultDbUser;
    std::string DefaultDbPassword;

    // The file the profile was read from ("" when none was found).
    std::string SourceFile;
};

enum class AppInfoResult : int {
    Read = 1,         // read
    NotFound = 0,     // no AppInfo.ini
    EmptyOem = -1,    // OEM empty: the record holds the built-in values
    ReadFailed = -10, // reading raised an error
};

constexpr const char* kAppInfoFileName = "AppInfo.ini";

// Finds AppInfo.ini beside the program (programDir) or in the common application data
// folder (commonAppData; skipped when empty) and fills the record.
AppInfoResult ReadAppInfo(const std::string& programDir, const std::string& commonAppData, TAppInfoRec& rec);

// Reads one given AppInfo.ini file (the lookup already done).
AppInfoResult ReadAppInfoFile(const std::string& file, TAppInfoRec& rec);

// The message that ends the program when AppInfo.ini gave result; empty for Read.
std::string AppInfoFailureMessage(AppInfoResult result);

// The values used when OEM is empty (the program ends in that case; they only keep the
// record consistent).
TAppInfoRec BuiltInAppInfo();

} // namespace zeruba::config
