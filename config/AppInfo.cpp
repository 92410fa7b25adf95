/*
 * Reads AppInfo.ini into a TAppInfoRec and checks the values that later become parts of paths.
 * ReadAppInfo chooses which copy to read. ReadAppInfoFile reads OEM first and falls back to the
 * built-in record when it is empty; otherwise it reads every key and rejects the record if any
 * confined key fails ConfinedValueProblem. AppInfoFailureMessage turns each result other than Read
 * into the text that ends the program.
 */
#include "config/AppInfo.h"

#include "platform/AsciiText.h"

#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

namespace zeruba::config {

namespace {

// Integer keys default to 0, except DataListCnt, which defaults to 120 as the struct does. The
// [Database] keys fall back to the built-in user and password.
void readAll(const platform::ProfileFile& f, TAppInfoRec& r) {
    auto s = [&f](const char* section, const char* key) { return f.readString(section, key); };
    auto i = [&f](const char* section, const char* key, int def) { return f.readInteger(section, key, def); };

    r.OEM = s("Application", "OEM");
    r.Since = s("Application", "Since");
    r.RegKey = s("Application", "RegKey");
    r.VerMajorDiff = i("Application", "VerMajorDiff", 0);
    r.VerMinorDiff = i("Application", "VerMinorDiff", 0);
    r.VerRevDiff = i("Application", "VerRevDiff", 0);
    r.VerTest = s("Application", "VerTest");
    r.YojitsuServer = s("Application", "YojitsuServer");

    r.CompanyName = s("Company", "Name");
    r.CompanyZipCode = s("Company", "ZipCode");
    r.CompanyAddr = s("Company", "Addr");
    r.CompanyTEL = s("Company", "TEL");
    r.CompanyFAX = s("Company", "FAX");
    r.CompanyMail = s("Company", "Mail");
    r.CompanyURL = s("Company", "URL");

    r.ZaimuAppName = s("Zaimu", "AppName");
    r.ZaimuAppTitle = s("Zaimu", "AppTitle");
    r.ZaimuAppTitleCL = s("Zaimu", "AppTitle_CL");
    r.ZaimuRegKey = s("Zaimu", "RegKey");
    r.ZaimuHomeDir = s("Zaimu", "HomeDir");
    r.ZaimuShareDir = s("Zaimu", "ShareDir");
    r.ZaimuServerDir = s("Zaimu", "ServerDir");
    r.ZaimuServerTempDir = s("Zaimu", "ServerTempDir");
    r.ZaimuDataDefFile = s("Zaimu", "DataDefFile");
    r.ZaimuDataFile = s("Zaimu", "DataFile");
    r.ZaimuDataBackupFile = s("Zaimu", "DataBackupFile");
    r.ZaimuDataInitFile = s("Zaimu", "DataInitFile");
    r.ZaimuDataIniFile = s("Zaimu", "DataIniFile");
    r.ZaimuDataListCnt = i("Zaimu", "DataListCnt", 120);

    r.VOrevuAppTitle = s("VOrevu", "AppTitle");
    r.VOrevuDataDir = s("VOrevu", "DataDir");
    r.VOrevuWriteDirFmt = s("VOrevu", "WriteDirFmt");

    r.VizazovaAppTitle = s("Vizazova", "AppTitle");
    r.VizazovaRegKey = s("Vizazova", "RegKey");
    r.VizazovaDataDir = s("Vizazova", "DataDir");
    r.VizazovaDataBackupFile = s("Vizazova", "DataBackupFile");

    r.MenuDataCon = s("Menu", "DataCon");
    r.MenuDataCon01 = s("Menu", "DataCon01");
    r.MenuDataCon02 = s("Menu", "DataCon02");
    r.MenuDataCon03 = s("Menu", "DataCon03");
    // Any value other than "false", in any ASCII case, turns the limit on, and that includes an
    // empty value.
    r.MenuYojitsuMenuLimit = platform::asciiLower(s("Menu", "YojitsuMenuLimit")) != "false";

    r.DefaultDbUser = f.readString("Database", "User", kDefaultDbUser);
    r.DefaultDbPassword = f.readString("Database", "Password", kDefaultDbPassword);
}

// The names of a folder value between its separators ("\" and "/").
std::vector<std::string_view> pathNames(std::string_view value) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = value.find_first_of("\\/", start);
        // Empty names are kept: "a//b" gives "a", "", "b", and "" gives a single empty name. The
        // views point into value, so value must outlive the result.
        names.push_back(value.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) {
            return names;
        }
        start = cut + 1;
    }
}

} // namespace

// The order of this table is the order in which ReadAppInfoFile and LoadSystemSettings test the
// keys, so the first key that fails is the one reported.
const ConfinedKey kConfinedKeys[6] = {
    {"Zaimu", "HomeDir", &TAppInfoRec::ZaimuHomeDir, true},
    {"VOrevu", "DataDir", &TAppInfoRec::VOrevuDataDir, true},
    {"Zaimu", "AppName", &TAppInfoRec::ZaimuAppName, false},
    {"Zaimu", "DataDefFile", &TAppInfoRec::ZaimuDataDefFile, false},
    {"Zaimu", "DataFile", &TAppInfoRec::ZaimuDataFile, false},
    {"Zaimu", "DataIniFile", &TAppInfoRec::ZaimuDataIniFile, false},
};

// The checks run in a fixed order and only the first failure is returned. The order is: length,
// control characters, a separator in a name, a leading separator, any colon, then each name being
// "..", or "." for names. After the length check, each message begins with the offending line
// ended by "\r".
std::string ConfinedValueProblem(const ConfinedKey& key, const std::string& value) {
    const std::string name = std::string("[") + key.section + "] " + key.key;
    const std::size_t limit = key.folder ? kMaxFolderValueBytes : kMaxNameValueBytes;
    // Length is counted in bytes, so 67 three-byte UTF-8 characters (201 bytes) already exceed the
    // folder limit of 200.
    if (value.size() > limit) {
        return name + " の値が長すぎます（上限 " + std::to_string(limit) + " バイト）。";
    }
    const std::string shown = name + "=" + value + "\r";
    // The cast lets the bytes of UTF-8 text (0x80 and up, negative as char) pass; only 0x00 to
    // 0x1F are refused.
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return shown + name + " に制御文字は指定できません。";
    }
    if (!key.folder && value.find_first_of("\\/") != std::string::npos) {
        return shown + name + " にはフォルダの区切り(\\ /)を含まない名前を指定してください。";
    }
    if (!value.empty() && (value.front() == '\\' || value.front() == '/')) {
        return shown + name + " に絶対パスは指定できません。フォルダからの相対パスを指定してください。";
    }
    if (value.find(':') != std::string::npos) {
        return shown + name + " にドライブ名(:)は指定できません。";
    }
    // For the folder value "data\..\x" the split yields "data", "..", "x", and the ".." is caught.
    // A "." is accepted inside folders but not as a name.
    for (const std::string_view part : pathNames(value)) {
        if (part == "..") {
            return shown + name + " に上位フォルダ(..)は指定できません。";
        }
        if (!key.folder && part == ".") {
            return shown + name + " にファイル名として使えない名前(.)が指定されています。";
        }
    }
    return {};
}

// Only the name, title and list count are set; every other field keeps the struct's defaults.
TAppInfoRec BuiltInAppInfo() {
    TAppInfoRec r;
    r.ZaimuAppName = "vnzaimu";
    r.ZaimuAppTitle = "PALVEX財務";
    r.ZaimuDataListCnt = 120;
    return r;
}

AppInfoResult ReadAppInfoFile(const std::string& file, TAppInfoRec& rec, std::string* problem) {
    if (!platform::fileExists(file) && !platform::dirExists(file)) {
        return AppInfoResult::NotFound;
    }
    try {
        platform::ProfileFile f(file);
        // Values go into a local record, so rec changes only on Read or EmptyOem; BadValue and
        // ReadFailed leave it untouched.
        TAppInfoRec r;
        r.SourceFile = file;
        r.OEM = f.readString("Application", "OEM");
        if (r.OEM.empty()) {
            rec = BuiltInAppInfo();
            rec.SourceFile = file;
            return AppInfoResult::EmptyOem;
        }
        readAll(f, r);
        // Values that become paths stay inside the folders they are joined to.
        for (const ConfinedKey& key : kConfinedKeys) {
            // r.*key.field selects the member named in the table, so one loop covers every
            // confined key.
            if (std::string why = ConfinedValueProblem(key, r.*key.field); !why.empty()) {
                if (problem) {
                    *problem = std::move(why);
                }
                return AppInfoResult::BadValue;
            }
        }
        rec = std::move(r);
        return AppInfoResult::Read;
    } catch (const std::exception& e) {
        if (problem) {
            *problem = e.what();
        }
        return AppInfoResult::ReadFailed;
    }
}

AppInfoResult ReadAppInfo(const std::string& programDir, const std::string& commonAppData, TAppInfoRec& rec,
                          std::string* problem) {
    const std::string besideProgram = platform::joinPath(programDir, kAppInfoFileName);
    // Anything of that name (a folder, a named pipe, an unreadable file) is a profile that
    // is there but cannot be read: it is not skipped in favour of another copy.
    if (platform::fileExists(besideProgram) || platform::dirExists(besideProgram) || commonAppData.empty()) {
        return ReadAppInfoFile(besideProgram, rec, problem);
    }
    return ReadAppInfoFile(platform::joinPath(commonAppData, kAppInfoFileName), rec, problem);
}

std::string AppInfoFailureMessage(AppInfoResult result, const std::string& problem) {
    // A given problem becomes its own line ended by "\r", placed before the closing line; NotFound
    // and EmptyOem ignore it.
    const std::string why = problem.empty() ? std::string() : problem + "\r";
    switch (result) {
    case AppInfoResult::Read:
        return {};
    case AppInfoResult::NotFound:
        return "アプリケーションの設定ファイル(AppInfo.ini)"
               "が見つかりませんでした。\rアプリケーションを強制終了します。";
    case AppInfoResult::EmptyOem:
        return "アプリケーションの設定ファイル(AppInfo.ini)"
               "の値を参照できませんでした。\rアプリケーションを強制終了します。";
    case AppInfoResult::BadValue:
        return "アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\r" + why +
               "アプリケーションを強制終了します。";
    case AppInfoResult::ReadFailed:
        // ReadFailed, and any value outside the enum, falls through to the generic read-failure
        // message below.
        break;
    }
    return "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\r" + why +
           "アプリケーションを強制終了します。";
}

} // namespace zeruba::config
