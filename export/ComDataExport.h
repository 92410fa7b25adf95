#pragma once

// The export profile: which linkage variant this program is, which accounting product
// version it serves, where the intermediate file goes and which company and fiscal
// period the file describes. It writes the two fixed parts of every intermediate file
// (the SYSTEM header and the BASIC part) and leaves the body to a subclass. It also
// remembers the last data, the client name and (when started by the user) the last
// intermediate file in the tax product family's profile file "Zeruba.ini".
//
// Texts are UTF-8 inside the program; "Zeruba.ini" is CP932 on disk.
// Dates are serial day numbers (days since 1899-12-30, 0 when not set), the convention
// of the accounting data (fb::Date::serial()).

#include "export/XmlSaveDoc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeruba::platform {
class Registry;
}

namespace zeruba::exporting {

// The values by which the members of the linkage family differ at creation.
struct ExportVariant {
    std::string_view businessPrefix;      // "HJ_G"
    std::string_view filePrefix;          // "HJ19"
    std::int32_t fileVersion;             // 1
    std::string_view targetName;          // display name of the importing product
    std::string_view captionHead;         // main window title before the accounting product's name
    std::string_view captionTail;         // and after it
    std::string_view connectedProgramVer; // "15.0.1"
    int productMajor;                     // major version of the accounting product and its data: 15
    int minProductMinor;                  // lowest accepted version: productMajor.minProductMinor.minProductRevision
    int minProductRevision;
};

class TComDataExport {
public:
    // Fills the fields from the variant, the application profile (config::AppInfo: the
    // registry keys and HomeDir) and the accounting product's registry entry, creates
    // ProfileIniDir when it is missing, then reads "Zeruba.ini" (ReadProfile).
    // functionNo: the caller's function number, 0 when started by the user; exportFile:
    // the caller's intermediate file path. commonAppData: the common application data
    // folder (empty: platform::commonAppDataDir(), else the program's folder); the
    // registry file is read from there.
    // Throws platform::ProfileError when the registry file or "Zeruba.ini" exists but
    // cannot be read, and when the registry's Product or Version value is longer than
    // kMaxProgramNameBytes or kMaxProgramVerBytes (nothing is made on disk then).
    TComDataExport(const ExportVariant& variant, std::int32_t functionNo, std::string exportFile,
                   const std::string& commonAppData = {});
    // Writes "Zeruba.ini" (WriteProfile). A failure is shown to the user through the
    // interaction interface; it never escapes.
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    // Reads DATA and KOMONSAKI, and EXPORTFILE when FunctionNo is 0, from the section of
    // BusinessPrefix (missing keys read as empty text). A prefix without a section reads
    // nothing. Throws platform::ProfileError when the file exists but cannot be read.
    void ReadProfile();
    // Writes the same keys in one atomic replace of the file. Throws
    // platform::ProfileError when the file cannot be written; it is then unchanged.
    void WriteProfile();
    // Path of "Zeruba.ini".
    std::string ProfileFile() const;

    // Creates the document element REPORT and the SYSTEM header below it. The document
    // must be fresh.
    void SetSystemNode(TXmlSaveDoc& doc) const;
    // Adds BASIC below the document element: KOMONSAKINAME, then the elements of
    // FilePrefix's layout. Throws EDataExportError 256 (after KOMONSAKINAME) for a
    // FilePrefix without a layout.
    void SetBasicNode(TXmlSaveDoc& doc) const;
    // Writes the body (DATA) of the variant.
    virtual void SetDataNode(TXmlSaveDoc& doc) = 0;

    // Fields in their classic order.
    std::string ProfileDir;
    std::string ProfileIniDir;
    std::string Caption;
    std::string TargetName;
    std::string BusinessPrefix;
    std::int32_t FunctionNo = 0;
    std::string FilePrefix;
    std::int32_t FileVersion = 0;
    std::int32_t FunctionId = 1;
    std::string ConnectedProgramVer;
    std::string ProgramName;
    std::string ProgramVer;
    std::string MinProgramVer;
    std::string KomonsakiName;
    std::int32_t FiscalTerm = 0;
    std::int32_t JigyouNendoFrom = 0; // date serial
    std::int32_t JigyouNendoTo = 0;   // date serial
    std::int32_t ClosingDay = 99;
    std::int32_t IncomeKind = 0;
    std::int32_t RoundingKind = 0;
    bool InnerDetailFlag = false;
    std::string LastData;
    // Period options of the variants with a period page (first and last month number of
    // the chosen period, the year's last month number, the tax calculation choice);
    // filled by the wizard.
    std::int32_t PeriodFirstIndex = 0;
    std::int32_t PeriodLastIndex = 0;
    std::int32_t PeriodYearEndIndex = 0;
    std::int32_t PeriodTaxChoice = 0;
    std::int32_t SimpleTaxFlag = 0;
    std::int32_t TumiageFlag = 0;
    std::int32_t DataKind = 0;
    std::int32_t CodeType = 0;
    std::string ExportFile;
    std::int32_t SelectKind = 1;
    std::string DataVerMajor;

    // Facts of the opened data copied with the fields above.
    std::string DataPath;       // the data folder
    std::int32_t TaxJigyou = 0; // TAXJIGYOU
};

// The profile file section of a business prefix; empty for a prefix without one.
std::string_view ProfileSection(std::string_view businessPrefix);

// Longest accepted "Product" and "Version" values of the accounting product's registry
// entry, in bytes: a product's display name, and a dotted version of four numbers with
// room to spare.
inline constexpr std::size_t kMaxProgramNameBytes = 128;
inline constexpr std::size_t kMaxProgramVerBytes = 32;

// One value of the accounting product's registry entry: below appRegKey, the last
// subkey (in file order) whose lower-case name contains the lower-case zaimuRegKey
// followed by the major version as two digits; its value valueName. Empty when the key,
// a matching subkey or the value is missing.
std::string AccountingProductValue(const platform::Registry& registry, std::string_view appRegKey,
                                   std::string_view zaimuRegKey, int major, std::string_view valueName);

// A date serial as "yyyymmdd" (Gregorian).
std::string FormatYyyymmdd(std::int32_t serial);

// The first line of the message that ends the program when its export profile cannot
// be made or used.
inline constexpr const char* kProfileStartFailed = "起動情報の初期化に失敗しました。アプリケーションを強制終了します。";

// Why the program cannot start with this profile, as the message that ends it: no
// target product name, or an installed accounting product older than MinProgramVer.
// Empty when it can start.
std::string ProfileStartupProblem(const TComDataExport& profile);

} // namespace zeruba::exporting
