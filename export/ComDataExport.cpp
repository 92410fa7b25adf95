/*
 * Builds the export profile from a linkage variant, the accounting product's registry entry and
 * the profile file, and writes the fixed SYSTEM and BASIC parts of the intermediate XML. The
 * constructor reads the registry first, then derives the folders, copies the variant's values and
 * finally calls ReadProfile, which needs BusinessPrefix and FunctionNo already set. The destructor
 * calls WriteProfile, so the profile keys are read at creation and saved at destruction.
 * SetSystemNode creates the REPORT root that SetBasicNode then adds to, so it has to run first.
 * ProfileStartupProblem judges a finished profile against the installed product version.
 */
#include "export/ComDataExport.h"

#include "config/SystemDef.h"
#include "config/Version.h"
#include "export/DataExportError.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace zeruba::exporting {

namespace {

constexpr const char* kProfileFileName = "Zeruba.ini";
constexpr const char* kKeyData = "DATA";
constexpr const char* kKeyKomonsaki = "KOMONSAKI";
constexpr const char* kKeyExportFile = "EXPORTFILE";
// The day that is serial 0 lies this many days before 1970-01-01.
constexpr int kSerialOfUnixEpoch = 25569;

// Business prefix to profile file section; a prefix not listed here has no section, so ReadProfile
// and WriteProfile do nothing for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kProfileSections{{
    {"HJ", "HOJINZEI"},
    {"HJ_G", "HOJINZEI_G"},
    {"SY", "SYOUHIZEI"},
    {"UG", "UTIWAKESYO"},
    {"UG_G", "GAIKYOUSYO"},
    {"ST", "SYOTOKUZEI"},
    {"ST_G", "SYOTOKUZEI_G"},
    {"RC", "RENKETUNOUZEI"},
    {"RC_G", "RENKETUNOUZEI_G"},
    {"GC", "GROUPTSUSAN"},
    {"GC_G", "GROUPTSUSAN_G"},
}};

// The pattern may use fewer than three of the values; the unused ones are ignored. Output longer
// than 47 bytes is cut. Example: "%.2d" with 5 gives "05".
std::string formatted(const char* pattern, int a, int b = 0, int c = 0) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (const std::string_view item : list) {
        if (value == item) {
            return true;
        }
    }
    return false;
}

// Falls back from the given folder to the common application data folder, then to the program's
// folder; the result has no trailing separator.
std::string commonFolder(const std::string& given) {
    std::string folder = given.empty() ? platform::commonAppDataDir() : given;
    if (folder.empty()) {
        folder = platform::programDir();
    }
    return platform::withoutTrailingSeparator(folder);
}

// The rounding method of depreciation amounts as the income tax variant writes it.
std::string_view roundingText(std::int32_t roundingKind) {
    // Kind 1 gives "3", kind 2 gives "2", and every other kind, 0 included, gives "1".
    switch (roundingKind) {
    case 1:
        return "3";
    case 2:
        return "2";
    default:
        return "1";
    }
}

// A registry value that is longer than what it names can be is refused: it would go
// into every intermediate file's header and the window title.
void checkRegistryValue(const platform::Registry& registry, const char* valueName, const std::string& value,
                        std::size_t limit) {
    // The limit is in bytes of the UTF-8 text, not in characters.
    if (value.size() > limit) {
        throw platform::ProfileError("レジストリ(registry.ini)の会計ソフトの " + std::string(valueName) +
                                     " の値が長すぎます（上限 " + std::to_string(limit) + " バイト）。\r" +
                                     registry.file());
    }
}

} // namespace

// Linear search over the table; returns an empty view on no match.
std::string_view ProfileSection(std::string_view businessPrefix) {
    for (const auto& [prefix, section] : kProfileSections) {
        if (prefix == businessPrefix) {
            return section;
        }
    }
    return {};
}

std::string AccountingProductValue(const platform::Registry& registry, std::string_view appRegKey,
                                   std::string_view zaimuRegKey, int major, std::string_view valueName) {
    // A missing product key gives empty Product and Version values. The caption then has no
    // product name.
    if (!registry.keyExists(appRegKey)) {
        return {};
    }
    // Example: zaimuRegKey "Abc" and major 5 give "abc05". A subkey matches when it contains this
    // text in any letter case.
    const std::string search = platform::asciiLower(zaimuRegKey) + formatted("%.2d", major);
    const std::vector<std::string> subKeys = registry.subKeys(appRegKey);
    // Installations of several versions may be listed; the one listed last wins.
    for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it) {
        if (platform::asciiLower(*it).find(search) != std::string::npos) {
            // A missing value reads as empty text.
            return registry.readString(std::string(appRegKey) + "\\" + *it, valueName).value_or(std::string());
        }
    }
    return {};
}

std::string FormatYyyymmdd(std::int32_t serial) {
    using namespace std::chrono;
    // Serial 25569 gives day 0 of the Unix calendar, "19700101". An unset serial 0 gives
    // "18991230".
    const year_month_day ymd{sys_days{days{serial - kSerialOfUnixEpoch}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

TComDataExport::TComDataExport(const ExportVariant& variant, std::int32_t functionNo, std::string exportFile,
                               const std::string& commonAppData) {
    const std::string common = commonFolder(commonAppData);
    // The registry entry first: a registry that cannot be used stops the profile before
    // anything is made on disk.
    const platform::Registry registry(common);
    ProgramName = AccountingProductValue(registry, config::AppInfo.RegKey, config::AppInfo.ZaimuRegKey,
                                         variant.productMajor, "Product");
    ProgramVer = AccountingProductValue(registry, config::AppInfo.RegKey, config::AppInfo.ZaimuRegKey,
                                        variant.productMajor, "Version");
    checkRegistryValue(registry, "Product", ProgramName, kMaxProgramNameBytes);
    checkRegistryValue(registry, "Version", ProgramVer, kMaxProgramVerBytes);

    const std::string homeDir = platform::toLocalPath(config::AppInfo.ZaimuHomeDir);
    // With no HomeDir the profile lives directly in the common folder.
    ProfileDir = platform::withoutTrailingSeparator(homeDir.empty() ? common : platform::joinPath(common, homeDir));
    ProfileIniDir = platform::joinPath(ProfileDir, "ini");
    // makeDirs is called without checking its result.
    if (!platform::dirExists(ProfileIniDir)) {
        // A folder that cannot be made shows when the profile file is written.
        platform::makeDirs(ProfileIniDir);
    }

    TargetName = variant.targetName;
    BusinessPrefix = variant.businessPrefix;
    FunctionNo = functionNo;
    FilePrefix = variant.filePrefix;
    FileVersion = variant.fileVersion;
    // Function number 0 (started by the user) is sent as FUNCTIONID 1. ST14 then takes its first
    // layout.
    FunctionId = functionNo != 0 ? functionNo : 1;
    ConnectedProgramVer = variant.connectedProgramVer;

    // Example: major 15 with 0 and 0 gives "15.0.0", the lowest version ProfileStartupProblem
    // accepts.
    MinProgramVer = formatted("%d.%d.%d", variant.productMajor, variant.minProductMinor, variant.minProductRevision);
    Caption = std::string(variant.captionHead) + ProgramName + std::string(variant.captionTail);

    // Substring tests in this order: "ST_G" gives 2, "SY" gives 0, and "HJ_G" gives 1.
    if (BusinessPrefix.find("ST") != std::string::npos) {
        SelectKind = 2;
    } else if (BusinessPrefix.find("SY") != std::string::npos) {
        SelectKind = 0;
    } else {
        SelectKind = 1;
    }
    DataVerMajor = formatted("%d", variant.productMajor);
    ExportFile = std::move(exportFile);

    // ExportFile from the caller is replaced here when FunctionNo is 0.
    ReadProfile();
}

TComDataExport::~TComDataExport() {
    // Runs on every destruction. Only std::exception is caught; the message and the reason are
    // shown together.
    try {
        WriteProfile();
    } catch (const std::exception& e) {
        platform::showError(std::string("設定ファイル(") + kProfileFileName + ")を保存できませんでした。\r" + e.what());
    }
}

// Both ReadProfile and WriteProfile derive the path from ProfileIniDir each time.
std::string TComDataExport::ProfileFile() const {
    return platform::joinPath(ProfileIniDir, kProfileFileName);
}

void TComDataExport::ReadProfile() {
    const std::string_view section = ProfileSection(BusinessPrefix);
    if (section.empty()) {
        return;
    }
    // A missing key reads as empty text, so a first run clears LastData and KomonsakiName.
    const platform::ProfileFile file(ProfileFile());
    LastData = file.readString(section, kKeyData);
    KomonsakiName = file.readString(section, kKeyKomonsaki);
    // A caller that supplied a function number keeps its own file path. The remembered one is
    // neither read nor written.
    if (FunctionNo == 0) {
        ExportFile = file.readString(section, kKeyExportFile);
    }
}

void TComDataExport::WriteProfile() {
    const std::string_view section = ProfileSection(BusinessPrefix);
    if (section.empty()) {
        return;
    }
    platform::ProfileFile file(ProfileFile());
    // The keys of one run reach the file together or not at all.
    file.setDeferredWrites(true);
    file.writeString(section, kKeyData, LastData);
    file.writeString(section, kKeyKomonsaki, KomonsakiName);
    if (FunctionNo == 0) {
        file.writeString(section, kKeyExportFile, ExportFile);
    }
    file.flush();
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) const {
    // Creates the document element. A second call on the same document is not expected (see the
    // header's "must be fresh").
    const XmlElement root = doc.CreateRootNode("REPORT", "");
    const XmlElement system = doc.AddNode(root, "SYSTEM");
    doc.AddTextNode(system, "GYOUMUPREFIX", FilePrefix);
    doc.AddTextNode(system, "VERSION", std::to_string(FileVersion));
    doc.AddTextNode(system, "FUNCTIONID", std::to_string(FunctionId));
    doc.AddTextNode(system, "CONNECTEDPROGRAMVER", ConnectedProgramVer);
    doc.AddTextNode(system, "PROGRAMNAME", ProgramName);
    doc.AddTextNode(system, "PROGRAMVER", ProgramVer);
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc) const {
    // A default XmlElement as parent puts BASIC below the document element. KOMONSAKINAME is added
    // before the layout is chosen, so it is present even when the prefix is refused.
    const XmlElement basic = doc.AddNode(XmlElement(), "BASIC");
    doc.AddTextNode(basic, "KOMONSAKINAME", KomonsakiName);
    const auto addPeriod = [&] {
        doc.AddTextNode(basic, "JIGYOUNENDOFROM", FormatYyyymmdd(JigyouNendoFrom));
        doc.AddTextNode(basic, "JIGYOUNENDOTO", FormatYyyymmdd(JigyouNendoTo));
    };

    // The layout is chosen by FilePrefix. Every known layout writes the fiscal period. The ST14
    // layout for functions 1 and 3 writes it after AOSIROKUBUN.
    if (isOneOf(FilePrefix, {"HJ16", "HJ13", "UG16", "UG13", "HJ18", "HJ19"})) {
        addPeriod();
    } else if (isOneOf(FilePrefix, {"HJ21", "RC25", "GC34"})) {
        addPeriod();
        // Which lines of the statements the importing product fills from which source.
        const XmlElement pattern = doc.AddNode(basic, "PATTERN");
        const XmlElement bs = doc.AddNode(pattern, "BS");
        doc.AddTextNode(doc.AddNode(bs, "CA"), "Doubtful", "A2");
        doc.AddTextNode(doc.AddNode(bs, "PPE"), "DepImp", "B6");
        const XmlElement ioa = doc.AddNode(bs, "IOA");
        doc.AddTextNode(ioa, "Doubtful", "C2");
        doc.AddTextNode(ioa, "DepImp", "D6");
        const XmlElement pl = doc.AddNode(pattern, "PL");
        doc.AddTextNode(pl, "Sales", "E3");
        doc.AddTextNode(pl, "Cos", "F1");
        doc.AddTextNode(pl, "Sga", "G1");
    } else if (isOneOf(FilePrefix, {"SY13", "SY26", "SY31"})) {
        addPeriod();
        // Example: TumiageFlag 0 and SimpleTaxFlag 0 give "1" for both URIAGE and SHIIRE.
        // SimpleTaxFlag 1 gives KAZEIKUBUN "2" and an empty SHIIREZEIGAKUKEISAN.
        const std::string_view sales = TumiageFlag == 0 ? "1" : "2";
        // DataKind 2 gives "2"; any other value gives "1".
        doc.AddTextNode(basic, "HOUJINKOJINKUBUN", DataKind == 2 ? "2" : "1");
        doc.AddTextNode(basic, "KAZEIKUBUN", SimpleTaxFlag == 0 ? "1" : "2");
        doc.AddTextNode(basic, "KEIKASHOCHIKAZEISHISAN", FilePrefix == "SY13" ? "2" : "1");
        doc.AddTextNode(basic, "URIAGEZEIGAKUKEISAN", sales);
        doc.AddTextNode(basic, "SHIIREZEIGAKUKEISAN", SimpleTaxFlag == 0 ? sales : "");
    } else if (FilePrefix == "ST14" && (FunctionId == 1 || FunctionId == 3)) {
        doc.AddTextNode(basic, "AOSIROKUBUN", "1");
        addPeriod();
        doc.AddTextNode(basic, "SYOTOKUSYURUI", std::to_string(IncomeKind));
    } else if (FilePrefix == "ST14" && (FunctionId == 2 || FunctionId == 4)) {
        addPeriod();
        doc.AddTextNode(basic, "HASUU_SYOUKYAKU", roundingText(RoundingKind));
    } else {
        // Also "ST14" with a function number that has no layout: a file the importing
        // product could not read must not be written.
        throw EDataExportError(kUnknownFilePrefixMessage, kUnknownFilePrefixDetail, kErrorUnknownFilePrefix);
    }
}

std::string ProfileStartupProblem(const TComDataExport& profile) {
    if (profile.TargetName.empty()) {
        return kProfileStartFailed;
    }
    // An empty or unparsable ProgramVer is left to config::IsVersionAtLeast to judge.
    if (!config::IsVersionAtLeast(profile.ProgramVer, profile.MinProgramVer)) {
        // Without a title in the profile the message names the product by its built-in title.
        const std::string title = config::AppInfo.ZaimuAppTitle.empty() ? config::BuiltInAppInfo().ZaimuAppTitle
                                                                        : config::AppInfo.ZaimuAppTitle;
        return "このアプリケーションはインストールされている「" + title +
               "」のバージョンに対応していません。\rバージョン:" + profile.MinProgramVer +
               "以降をインストールしてください。\r\rアプリケーションを強制終了します。";
    }
    // Empty text means the program may start.
    return {};
}

} // namespace zeruba::exporting
