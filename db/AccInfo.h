#pragma once

// Basic information of the opened data database: the company's basic settings row
// (ACCDEF1), the period values derived from it, the system accounts, a set of the
// data's settings keys and the data password. fnGetAccInfo fills the process-wide
// record right after the data database is attached; every later step (data summary,
// run summary, export profile, depreciation export) reads the opened data's facts
// from here instead of from the database.

#include "fb/Currency.h"
#include "fb/Date.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::db {

class TDM;

// Data types (DATATYPE).
inline constexpr int kDataTypeCorporation = 1; // 法人
inline constexpr int kDataTypeIndividual = 2;  // 個人
inline constexpr int kDataTypeMedical = 3;     // 医療法人

// Account code and user code of one system account (ACCDEF2 joined with KAMOKUMST).
struct TSystemAccount {
    std::string KCODE;
    std::string USERCODE;
    bool operator==(const TSystemAccount&) const = default;
};

// Column names keep the names of their ACCDEF1 columns; the numbered series of columns
// are arrays (index 0 holds the column numbered 1). Derived values have names of their own.
struct TACCINF {
    // ---- ACCDEF1, in column order ----
    std::int32_t GROUPID = 0;
    std::string ENTTEXT;
    std::string SERIAL;
    std::int32_t TANTOU = 0;  // person in charge
    std::int32_t GYOUSHU = 0; // industry code
    std::int32_t DATATYPE = 0;
    std::string dataTypeName; // DataTypeName(DATATYPE)
    std::int32_t CODETYPE = 0;
    std::string codeTypeName; // CodeTypeName(DATATYPE, CODETYPE)
    // Number of departments with a code (BUMONMST), counted only when BUMON is not 0.
    std::int32_t departmentCount = 0;
    std::string SCODE1;
    std::string SCODE2;
    std::string SKANA;
    std::string SHOUGOU; // trade name (company name)
    std::string POST;
    std::string ADD1;
    std::string ADD2;
    std::string TEL;
    std::string AO_ADD1;
    std::string AO_ADD2;
    std::string AO_KANA;
    std::string AO_SIMEI;
    std::string AO_GYOUSHU;
    std::string AO_YAGO;
    std::string AO_KANYU;
    std::string AO_TEL;
    std::string AO_SHOKUGYO1;
    std::string AO_SHOKUGYO2;
    std::string MAIL;
    fb::Date zzKISHU;       // start of the period before the previous one (0: not recorded)
    fb::Date zKISHU;        // start of the previous period (0: not recorded)
    std::int32_t NENDO = 0; // fiscal term number
    fb::Date KISHU;         // first day of the fiscal period
    fb::Date KIMATU;        // last day of the fiscal period
    fb::Date KAISI;         // first day of input
    std::int32_t SIME = 0;  // closing day: 1 to 28, or 99 for month end
    std::int32_t KAISINO = 0;
    std::int32_t firstSlotIndex = 0;   // SlotIndex(KAISINO)
    std::int32_t lastColumnIndex = 0;  // ColumnIndex(SIME, 0, KISHU, KIMATU, KIMATU)
    std::int32_t firstMonthNumber = 0; // MonthNumber(SIME, KAISI, KISHU)
    std::int32_t lastMonthNumber = 0;  // MonthNumber(SIME, KIMATU, KISHU)
    std::int32_t GENGOU_FLG = 0;
    std::int32_t GENGOU_HOSEI = 0;
    std::string GENGOU_NAME;
    std::array<std::string, 3> YAKUMEI;       // YAKUMEI1..YAKUMEI3
    std::array<fb::Currency, 5> OLD_TAX_RATE; // OLD_TAX_RATE1..5
    std::array<fb::Currency, 5> NEW_TAX_RATE; // NEW_TAX_RATE1..5
    std::array<fb::Date, 5> CHG_DAYS;         // CHG_DAYS1..5
    fb::Date KANSA_FIXDATE;
    fb::Date KANSA_DATE;
    std::int32_t CALCU = 0;
    std::int32_t TAXU_HASUU = 0;
    std::int32_t TAXH_HASUU = 0;
    std::int32_t TAXDEFUH = 0;
    std::int32_t TAXKANNI = 0;
    std::int32_t TAXJIGYOU = 0;
    std::int32_t GENKAPRINT = 0;
    std::int32_t KANSA_LOCK = 0;
    std::int32_t TEGATADICSW = 0;
    // Optional columns: unchanged when the data has no such column.
    std::int32_t KESSAN_KIKAN = 0;
    std::int32_t CASHFLOW_KIKAN1 = 0;
    std::int32_t CASHFLOW_KIKAN2 = 0;
    std::int32_t CASHFLOWSW = 0;
    std::int32_t SDAI_HASUU1 = 0; // rounding method of depreciation amounts
    std::int32_t SDAI_HASUU2 = 0;
    std::int32_t SDAI_HASUU3 = 0; // 0 unless the column exists
    std::int32_t CONVERT = 0;
    std::int32_t SHOUHYOU = 0;
    std::int32_t SITEN = 0; // branches are used (not 0)
    std::int32_t BUMON = 0; // departments are used (not 0)
    std::int32_t DATALOCK = 0;
    std::int32_t GENKA_USE = 0;
    // GENKA_HWORD1..GENKA_HWORD6; the sixth only when the column exists (else unchanged).
    std::array<std::string, 6> GENKA_HWORD;

    // ---- derived and looked up ----
    // PLUSNAME of ACCTOTALNAME for the groups of kTotalNameGroups, in that order.
    std::array<std::string, 6> totalNames;
    // Relay communication holder and password of the data (TUSIN_ID row 1; empty when
    // the table does not exist).
    std::string tusinHolder;
    std::string PASWORD;
    std::string WEB_HOLDER; // empty unless the column exists

    // System accounts, looked up by their names in ACCDEF2.
    TSystemAccount genkin;             // 現金
    TSystemAccount karibaraiShouhizei; // 仮払消費税
    TSystemAccount kariukeShouhizei;   // 仮受消費税
    // 繰越利益剰余金; for medical-facility data 前期繰越利益.
    TSystemAccount kurikosiRieki;
    TSystemAccount shokuchi; // 諸口
    // Corporation data only (cleared otherwise).
    TSystemAccount uketoriTegata;  // 受取手形
    TSystemAccount waribikiTegata; // 割引手形
    TSystemAccount uragakiTegata;  // 裏書手形
    // Individual data only (cleared otherwise).
    TSystemAccount jigyounushiKasi; // 事業主貸
    TSystemAccount jigyounushiKari; // 事業主借
    TSystemAccount motoirekin;      // 元入金
    // Medical-facility data only (cleared otherwise).
    TSystemAccount kyuuryou;             // 給料
    TSystemAccount shouyo;               // 賞与
    TSystemAccount shouyoHikiateKuriire; // 賞与引当金繰入額
    TSystemAccount taishokuKyuufuHiyou;  // 退職給付費用
    // Account for unidentified entries (ACCDEF1 column FUMEI_KCODE; empty when the data
    // has no such column) and its user code.
    std::string FUMEI_KCODE;
    std::string fumeiUserCode;

    bool genkaUsed = false;       // GENKA_USE is not 0
    bool medicalFacility = false; // IsMedicalFacilityData

    // Period copies.
    fb::Date periodStart;         // KISHU
    fb::Date periodEnd;           // KIMATU
    fb::Date inputStart;          // KAISI
    fb::Date previousStart;       // zKISHU, or KISHU 12 months back when zKISHU is 0
    fb::Date previousEnd;         // KISHU minus one day
    fb::Date beforePreviousStart; // zzKISHU, or previousStart 12 months back
    fb::Date beforePreviousEnd;   // previousStart minus one day

    // Settings keys of the data (ACCREG), created with their defaults when missing.
    std::int32_t pastDetailImport = 0;       // 基本設定/過去明細取り込み
    std::int32_t combinedDataKind = 0;       // 基本設定/合算データ区分 (0 on any read error)
    std::int32_t combinedDataCount = 0;      // 基本設定/合算データ数
    std::int32_t bulkTaxExclusion = 0;       // 基本設定/一括税抜処理: always 0 here
    std::int32_t accountCodeDigits = 0;      // 基本設定/科目コード桁数
    std::int32_t subAccountCodeDigits = 0;   // 基本設定/補助コード桁数
    std::int32_t departmentCodeDigits = 0;   // 基本設定/部門コード桁数
    std::int32_t declining250Transition = 0; // 減価償却設定/250%定率法で償却する経過措置
    std::int32_t declining200Transition = 0; // 減価償却設定/200%定率法で償却する経過措置
    std::int32_t printPeriodUse = 0;         // 基本設定/印刷用期間使用区分
    fb::Date printPeriodStart;               // 基本設定/印刷用期間（期首）
    fb::Date printPeriodEnd;                 // 基本設定/印刷用期間（期末）
    std::int32_t jobCostUse = 0;             // 基本設定/個別原価使用区分
    std::string jobCostName;                 // 基本設定/個別原価別名
    std::int32_t jobCostCodeDigits = 0;      // 基本設定/個別原価コード桁数
    std::int32_t commKeyUse = 0;             // 基本設定/＃USE
    std::string commKey;                     // 基本設定/＃KEY, deciphered (empty when it cannot be)
    std::string commValue;                   // 基本設定/＃VALUE, deciphered (empty when it cannot be)
    std::int32_t cloudKind = 0;              // 通信設定/クラウド区分

    // ACCVERSION: the highest version row (0.0.0 when the table is empty).
    std::int32_t MAJOR = 0;
    std::int32_t MINOR1 = 0;
    std::int32_t MINOR2 = 0;

    // The data password the opening check asks for (empty: no password): データパスワード
    // trimmed, or from version 7 on データパスワードV2 trimmed and decoded.
    std::string dataPassword;

    // Use of the 3 %, 5 % and 8 % consumption tax rates (keys 使用税率3%, 使用税率5%,
    // 使用税率8%), then two flags that are always true.
    std::array<bool, 5> taxRateUsed{};
    // Closing dates of the 3rd, 6th and 9th month of the fiscal period.
    std::array<fb::Date, 3> quarterClosingDates;
    // 基本設定/監査処理＿決算仕訳含む.
    bool auditIncludesClosingEntries = false;

    // Optional columns: 0 unless the column exists.
    std::int32_t CLOUD_LINE = 0;
    fb::Date CLOUD_TIME; // the day of the cloud share time
    std::int32_t READ_ONLY = 0;
    // TAXDEFUH unless the columns exist.
    std::int32_t KURIKOSI1 = 0;
    std::int32_t KURIKOSI2 = 0;

    // Communication settings derived for the relay exchange: the operator's cloud use
    // setting (KyoyuDataAuto, bit 1 of Reserve4), forced to 1 when the data uses no
    // branches.
    std::int32_t cloudUse = 0;
};

// The process-wide record of the opened data. Valid while the same data is attached.
inline TACCINF AccInf;

// ACCTOTALNAME groups of TACCINF::totalNames.
inline constexpr std::array<std::string_view, 6> kTotalNameGroups{"5880", "5580", "5680", "5780", "5688", "5790"};

// A value the program cannot process (unknown data type or code type), or a missing
// basic settings row. what() is the user-facing message.
class AccInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "法人", "個人", "医療法人"; AccInfoError for any other data type.
std::string DataTypeName(int dataType);
// The code type's name ("一般", "不動産", "クリニック", "農業" for individual data, empty
// for the others). With combined true: the data type name, then "／" and the code type
// name when that is not empty. AccInfoError for a combination the program cannot process.
std::string CodeTypeName(int dataType, int codeType, bool combined = false);
// Medical-facility data: DATATYPE 3 with CODETYPE 1 (of the opened data by default).
bool IsMedicalFacilityData(const TACCINF& info = AccInf);

// Relay communication holder and password of the data (table TUSIN_ID).
struct TTusinId {
    std::string HOLDER;
    std::string PASWORD;
};
// The row `rec` of TUSIN_ID (the last row wins), read on the module's IBQACC1 in the
// current IBTransactionDAT; both empty when the data has no such table or row. Throws
// fb::DbError.
TTusinId GetTusinId(TDM& dm, int rec);

// Reads the opened data's basic information into `info` on the module's IBQACC1.
// Throws fb::DbError for a database failure and AccInfoError for data the program
// cannot process; fields read before a failure keep their new values. Starts
// IBTransactionDAT when it is not active and commits it at the end, so it is not active
// afterwards.
void loadAccInfo(TDM& dm, TACCINF& info);

// The module operation: loadAccInfo with its failure handling. A failure is reported
// under "TDM.fnGetAccInfo" with "基本情報の取得に失敗しました。\r" (database errors through
// ReportDbError, others through ShowErrorDetail with the error's text), IBTransactionDAT
// is committed, and the result is false. On true IBTransactionDAT is not active.
bool fnGetAccInfo(TDM& dm, TACCINF& info = AccInf);

// A data password as it is stored and as the opening check compares it: without
// half-width and full-width blanks at both ends.
std::string trimPasswordBlanks(std::string_view text);

// Installation settings the opened data's information needs, read from the
// application profile `appInfoFile` (AppInfo.ini):
//   [DataPassword] V2Key, V2Alphabet  the data password text code (DataPasswordV2.h);
//   [Cipher] KeyFile                   the cipher key file (platform/Cipher.h); a relative
//                                      path is taken from the profile's folder; default
//                                      "cipher.key" there.
// Returns one message per setting that cannot be used (that setting keeps its default,
// or no cipher key is loaded), also when the profile itself cannot be read. A default
// key file that does not exist is no error: the communication key and value then read
// as empty.
inline constexpr std::string_view kCipherSection = "Cipher";
inline constexpr std::string_view kCipherKeyFileEntry = "KeyFile";
inline constexpr std::string_view kDefaultCipherKeyFile = "cipher.key";
std::vector<std::string> loadAccInfoSettings(const std::string& appInfoFile);

} // namespace zeruba::db
