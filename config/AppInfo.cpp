#include "config/AppInfo.h"

#include "platform/AsciiText.h"

#include "platform/Folders.h"
#include "platform/ProfileFile.h"

#include <exception>

namespace zeruba::config {

namespace {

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
    r.MenuYojitsuMenuLimit = platform::asciiLower(s("Menu", "YojitsuMenuLimit")) != "false";

    r.DefaultDbUser = s("Database", "User");
    r.DefaultDbPassword = s("Database", "Password");
}

} // namespace

TAppInfoRec BuiltInAppInfo() {
    TAppInfoRec r;
    r.ZaimuAppName = "vnzaimu";
    r.ZaimuAppTitle = "PALVEX財務";
    r.ZaimuDataListCnt = 120;
    return r;
}

AppInfoResult ReadAppInfoFile(const std::string& file, TAppInfoRec& rec) {
    if (!platform::fileExists(file) && !platform::dirExists(file)) {
        return AppInfoResult::NotFound;
    }
    try {
        platform::ProfileFile f(file);
        TAppInfoRec r;
        r.SourceFile = file;
        r.OEM = f.readString("Application", "OEM");
        if (r.OEM.empty()) {
            rec = BuiltInAppInfo();
            rec.SourceFile = file;
            return AppInfoResult::EmptyOem;
        }
        readAll(f, r);
        rec = std::move(r);
        return AppInfoResult::Read;
    } catch (const std::exception&) {
        return AppInfoResult::ReadFailed;
    }
}

AppInfoResult ReadAppInfo(const std::string& programDir, const std::string& commonAppData, TAppInfoRec& rec) {
    const std::string besideProgram = platform::joinPath(programDir, kAppInfoFileName);
    // A folder of that name, or an unreadable file, is a profile that is there but cannot
    // be read: it is not skipped in favour of another copy.
    if (platform::fileExists(besideProgram) || platform::dirExists(besideProgram) || commonAppData.empty()) {
        return ReadAppInfoFile(besideProgram, rec);
    }
    return ReadAppInfoFile(platform::joinPath(commonAppData, kAppInfoFileName), rec);
}

std::string AppInfoFailureMessage(AppInfoResult result) {
    switch (result) {
    case AppInfoResult::Read:
        return {};
    case AppInfoResult::NotFound:
        return "アプリケーションの設定ファイル(AppInfo.ini)"
               "が見つかりませんでした。\rアプリケーションを強制終了します。";
    case AppInfoResult::EmptyOem:
        return "アプリケーションの設定ファイル(AppInfo.ini)"
               "の値を参照できませんでした。\rアプリケーションを強制終了します。";
    case AppInfoResult::ReadFailed:
        break;
    }
    return "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。";
}

} // namespace zeruba::config
