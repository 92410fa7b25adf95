#pragma once

// The application profile AppInfo.ini that this program shares with the accounting
// product: product titles, file names, folder names and edition. It is looked up
// beside the program first, then in the common application data folder where an
// installation puts it.

#include <cstddef>
#include <string>

namespace zeruba::config {

// The database user and password that the accounting product's installation sets up
// and writes into a new server settings file: the defaults of AppInfo.ini's [Database]
// User and Password.
inline constexpr const char* kDefaultDbUser = "VORNE";
inline constexpr const char* kDefaultDbPassword = "lodrix";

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
    // created or lacks them. They are installation settings, not part of the program; a
    // key that is missing (the accounting product's own AppInfo.ini has no [Database]
    // section) reads as the product's built-in value (kDefaultDbUser, kDefaultDbPassword).
    std::string DefaultDbUser = kDefaultDbUser;
    std::string DefaultDbPassword = kDefaultDbPassword;

    // The file the profile was read from ("" when none was found).
    std::string SourceFile;
};

enum class AppInfoResult : int {
    Read = 1,         // read
    NotFound = 0,     // no AppInfo.ini
    EmptyOem = -1,    // OEM empty: the record holds the built-in values
    BadValue = -2,    // a folder or file name value that would lead out of its folder
    ReadFailed = -10, // reading raised an error
};

constexpr const char* kAppInfoFileName = "AppInfo.ini";

// The values of the profile that become parts of paths. Folder values are relative
// folders ("\" or "/" between their names) below the folder they are joined to (the
// common application data folder, the documents folder, the TEMP folder); name values
// are plain file names (or stems) inside a folder. Neither may be absolute, name a
// drive (":"), go up ("..") or hold control characters; a name holds no separator and
// is not "." or "..". Empty values are allowed (the folder itself, the built-in name).
struct ConfinedKey {
    const char* section;
    const char* key;
    std::string TAppInfoRec::*field;
    bool folder; // a relative folder; else a plain name
};
// Zaimu/HomeDir and VOrevu/DataDir (folders); Zaimu/AppName, DataDefFile, DataFile and
// DataIniFile (names).
extern const ConfinedKey kConfinedKeys[6];
// Longest folder value and name value, in bytes of their UTF-8 text. A folder value of
// 200 bytes leaves room below the folders it is joined to within the 255 bytes of one
// file name and the path limits of both systems; a name of 100 bytes with ".ini" stays
// far inside one file name.
constexpr std::size_t kMaxFolderValueBytes = 200;
constexpr std::size_t kMaxNameValueBytes = 100;

// Why a value of a confined key cannot be used ("" when it can), as a line of the
// message that ends the program (naming the section and the key).
std::string ConfinedValueProblem(const ConfinedKey& key, const std::string& value);

// Finds AppInfo.ini beside the program (programDir) or in the common application data
// folder (commonAppData; skipped when empty) and fills the record. When the result is
// ReadFailed or BadValue and problem is given, it receives why (a message text).
// On BadValue the record is left as it was.
AppInfoResult ReadAppInfo(const std::string& programDir, const std::string& commonAppData, TAppInfoRec& rec,
                          std::string* problem = nullptr);

// Reads one given AppInfo.ini file (the lookup already done).
AppInfoResult ReadAppInfoFile(const std::string& file, TAppInfoRec& rec, std::string* problem = nullptr);

// The message that ends the program when AppInfo.ini gave result; empty for Read.
// problem (from the reader) is added as the lines that say why.
std::string AppInfoFailureMessage(AppInfoResult result, const std::string& problem = {});

// The values used when OEM is empty (the program ends in that case; they only keep the
// record consistent).
TAppInfoRec BuiltInAppInfo();

} // namespace zeruba::config
