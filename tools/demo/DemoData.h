#pragma once

// What the demo installation holds: the application profile, the registry entry of the
// accounting product, the operators and the companies with their fixed assets. The
// installer (DemoInstaller) turns these tables into files and databases; the tests read
// the same tables to check what was written.

#include <cstdio>
#include <span>
#include <string>

namespace zeruba::tools::demo {

// A calendar day; the default value means "no date" (NULL in the database).
struct Ymd {
    int year = 0;
    int month = 0;
    int day = 0;
    constexpr bool isSet() const { return year != 0; }
    // "yyyy/mm/dd", as the settings tables and the listing write a date.
    std::string text() const {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", year, month, day);
        return buffer;
    }
};

// One "Key=Value" line of a profile file (AppInfo.ini, registry.ini).
struct ProfileEntry {
    const char* section;
    const char* key;
    const char* value;
};

// Names and values of the installation that the tables below and the installer share.
namespace install {
inline constexpr const char* kAppInfoFile = "AppInfo.ini";
inline constexpr const char* kRegistryFile = "registry.ini";
// Zaimu/HomeDir, as the profile writes it (below the common application data folder).
inline constexpr const char* kHomeDir = "Vorne\\RODUZEDUVE";
inline constexpr const char* kAppName = "vnzaimu";
inline constexpr const char* kSystemDatabaseFile = "vnaccdef.fdb";
inline constexpr const char* kDataDatabaseFile = "vnacc.fdb";
// The information file of a data folder: the data database file name with ".ini".
inline constexpr const char* kDataInfoFile = "vnacc.ini";
inline constexpr const char* kDatabaseUser = "VORNE";
inline constexpr const char* kDatabasePassword = "lodrix";
inline constexpr int kDataListCount = 120;
inline constexpr int kGroupId = 10000;
// The registry key of the maker and the installed product's subkey below it.
inline constexpr const char* kMakerKey = "SOFTWARE\\Vorne";
inline constexpr const char* kProductKey = "SOFTWARE\\Vorne\\RODUZEDUVE15";
} // namespace install

// AppInfo.ini, in file order.
std::span<const ProfileEntry> appInfoEntries();
// registry.ini: section names are key paths below HKEY_LOCAL_MACHINE.
std::span<const ProfileEntry> registryEntries();

// Data layouts: the current one (db/schema data.sql and data_optional.sql) and the
// oldest one the program reads (data.sql only). The data version written into ACCVERSION
// and the data list follows the layout.
enum class DataLayout { Current, Old };

struct DataVersion {
    int major;
    int minor1;
    int minor2;
    const char* text; // display name (VER_TEXT, VERSION2)
};
DataVersion versionOf(DataLayout layout);

// Depreciation methods of the asset register (KS_SISAN.GSHOUHOU).
namespace method {
inline constexpr int kNotDepreciated = 0;
inline constexpr int kStraightLine = 1;
inline constexpr int kDecliningBalance = 2;
inline constexpr int kEqualInstalments = 3;
inline constexpr int kLumpSum = 4;
inline constexpr int kSmallAmount = 5;
inline constexpr int kLease = 6;
inline constexpr int kOther = 7;
} // namespace method

// Data types of ACCDEF1.DATATYPE.
namespace datatype {
inline constexpr int kCorporation = 1;
inline constexpr int kIndividual = 2;
inline constexpr int kMedicalCorporation = 3;
} // namespace datatype

struct DemoOperator {
    int loginCode;           // OPERATOR.OPCODE; the operator code typed at the login
    const char* name;        // OPNAME
    const char* password;    // demo password, documented in tools/README.md
    int jobLevel;            // 9: rights on every data set
    bool officeStaff;        // JIMUSHO = 1: rights on every data set
    bool withSettingsRow;    // a SYSDEF row exists (otherwise the program creates it at the first login)
    int lastDataListRec;     // SYSDEF.DataDir: the data set used last (data list number, 0 = none)
    int options;             // SYSDEF.Reserve4 (bit 10: dates in era form)
    const char* description; // what the operator shows, printed by the tool
};

// KAMOKUMST row.
struct DemoAccount {
    const char* code;
    const char* name;
};

// SISETUMST row besides the whole company's row (blank code), which every data set has.
struct DemoBranch {
    const char* code;
    const char* name;
    int businessKind; // MB_JIGYOU
    int journalCount; // SIWAKECOUNT
};

// An operator's usual branch (OPDEFSISETU) and licence for it (OPLICENSE).
struct DemoRight {
    int loginCode;
    const char* branch; // "" = the whole company
};

// One KS_SISAN row. Amounts are decimal texts (NUMERIC(18,4)); the period total
// SYOUKINKEI is ordinary + additional.
struct DemoAsset {
    const char* controlNo = "";            // KANRI (first sort key of the export)
    const char* account = "";              // KCODE
    int method = method::kStraightLine;    // GSHOUHOU
    const char* name = "";                 // MEISYOU
    Ymd acquired{};                        // SYUTODATE
    int life = 0;                          // TAIYOUYY (lease: lease term)
    const char* cost = "0";                // SYUTOKIN
    const char* base = "0";                // KISOKIN (declining balance: book value at period start)
    const char* rate = "0";                // SYOURITU
    int firstMonth = 1;                    // SYOUKIKANSTR
    int lastMonth = 12;                    // SYOUKIKANEND
    const char* ordinary = "0";            // FUTUSYOUKIN
    const char* additional = "0";          // WARISYOUKIN
    const char* endBalance = "0";          // MATUMISYOUKIN
    const char* residualGuarantee = "0";   // ZANKAHOSYOUGAKU
    const char* revisedPrice = "0";        // KAITEISYUTOKUKAGAKU
    const char* revisedPriceEntered = "0"; // KAITEISYUTOKUKAGAKU_INPUT
    int useEnteredRevisedPrice = 0;        // ISINPKAITEISYUTOKUKAGAKU
    int teiritu250 = 0;                    // TEIRITU250 (current layout only)
    int teiritu200 = 0;                    // TEIRITU200 (current layout only)
    const char* adjustedPrice = "0";       // SYUTOKUKAGAKUCHOSEI (current layout only)
};

// One company's data set. Its data list number is its position in companies() + 1 and
// its folder that number in four digits below the system data folder.
struct DemoCompany {
    const char* summary;  // what the data set covers, printed by the tool
    const char* listName; // ENTTEXT
    const char* code;     // SCODE1 and the data list's DATACODE
    const char* name;     // SHOUGOU
    const char* kana;     // SKANA
    int dataType;
    int codeType;
    int term; // NENDO
    Ymd periodStart;
    Ymd periodEnd;
    Ymd previousPeriodStart; // ZKISHU ({} for a first period)
    int rounding;            // SDAI_HASUU1: 0 cut, 1 round, 2 round up
    int inCharge;            // TANTOU (an operator's login code)
    DataLayout layout;
    int journalCount; // SIWAKECOUNT of the whole company
    std::span<const DemoAccount> accounts;
    std::span<const DemoBranch> branches; // SITEN is 1 when there are any
    std::span<const DemoRight> rights;
    std::span<const DemoAsset> assets;
    // The data password ("" for none); stored in the product's text code
    // (settings key データパスワードV2), never in the clear.
    const char* dataPassword;
};

std::span<const DemoOperator> operators();
std::span<const DemoCompany> companies();

// SYSTEMINI row 10: the accounting office printed on reports.
struct OfficeInfo {
    const char* name;
    const char* address;
    const char* phone;
};
OfficeInfo office();

// The fixed account names the program looks up by name (ACCDEF2) for a data type, with
// the account codes this installation gives them; they are KAMOKUMST rows as well.
std::span<const DemoAccount> systemAccounts(int dataType, int codeType);

// The data list number of a company (1-based) and its folder name ("0001").
int dataListRec(const DemoCompany& company);
std::string folderName(int dataListRec);

} // namespace zeruba::tools::demo
