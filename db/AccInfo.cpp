/*
 * Loads the opened data's basic information into a TACCINF record. loadAccInfo first reads the
 * ACCDEF1 row, then looks up total names, system accounts and the TUSIN_ID row, derives the period
 * dates, reads settings keys through funcGetAccReg, and counts departments and reads the highest
 * ACCVERSION row, all on the module's IBQACC1 inside IBTransactionDAT. The order matters: the
 * system accounts need DATATYPE and CODETYPE, the settings keys need the derived periods, and the
 * V2 data password needs MAJOR. fnGetAccInfo wraps loadAccInfo, reports any failure and ends the
 * transaction. loadAccInfoSettings sets the data password code and the cipher key from the
 * application profile.
 */
#include "db/AccInfo.h"

#include "config/SystemDef.h"
#include "db/AccDates.h"
#include "db/AccReg.h"
#include "db/DataPasswordV2.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "platform/Cipher.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

namespace zeruba::db {

namespace {

// Log name and user-facing texts; the two "cannot process" messages get a "(DataType=n)" or
// "(CodeType=n)" suffix where they are thrown.
constexpr const char* kLogName = "TDM.fnGetAccInfo";
constexpr const char* kFailureMessage = "基本情報の取得に失敗しました。\r";
constexpr const char* kNoBasicSettings = "基本設定(ACCDEF1)のレコードが見つかりませんでした。";
constexpr const char* kDataTypeMessage = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr const char* kCodeTypeMessage = "このプログラムでは、該当のコードタイプを処理することが出来ません。";

// The status vector Firebird gives for a statement naming an unknown column: dynamic SQL
// error, SQL error code, column unknown.
constexpr std::int32_t kDsqlError = 335544569;
constexpr std::int32_t kSqlError = 335544436;
constexpr std::int32_t kColumnUnknown = 335544578;
constexpr std::int32_t kColumnUnknownSqlCode = -206;

constexpr const char* kBasicGroup = "基本設定";
constexpr const char* kDepreciationGroup = "減価償却設定";
constexpr const char* kCommunicationGroup = "通信設定";

// The values of settings keys as fnGetAccInfo uses them; a key is created with its
// default when missing.
std::int32_t readIntegerKey(const char* group, const char* key, const char* def = "0") {
    // funcGetAccReg returns a variant; if it holds some other type than the one asked for, the
    // caller gets 0 rather than an exception.
    const TRegValue value = funcGetAccReg(group, key, regtype::kInteger, def);
    const auto* number = std::get_if<std::int32_t>(&value);
    // A missing or mistyped value reads as 0, the same as the default text "0".
    return number ? *number : 0;
}

std::string readTextKey(const char* group, const char* key, const char* def = "") {
    // Text keys default to an empty string, so a new key is created empty unless the caller passes
    // a default (as 個別原価別名 does).
    const TRegValue value = funcGetAccReg(group, key, regtype::kText, def);
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

fb::Date readDateKey(const char* group, const char* key, const char* def = "0") {
    const TRegValue value = funcGetAccReg(group, key, regtype::kDate, def);
    const auto* date = std::get_if<fb::Date>(&value);
    // A non-date result becomes a default-constructed fb::Date.
    return date ? *date : fb::Date();
}

bool readBooleanKey(const char* group, const char* key, const char* def) {
    // Boolean keys have no default argument, so each caller chooses the text ("TRUE" or "FALSE") a
    // missing key is created with.
    const TRegValue value = funcGetAccReg(group, key, regtype::kBoolean, def);
    const auto* flag = std::get_if<bool>(&value);
    // Only a stored true gives true; any other variant content gives false.
    return flag != nullptr && *flag;
}

// ＃KEY and ＃VALUE are kept enciphered; a value that cannot be deciphered becomes empty.
std::string decipherKeyValue(const std::string& stored) {
    // An empty or all-blank stored value never reaches the cipher call and reads as empty.
    if (trimPasswordBlanks(stored).empty()) {
        return {};
    }
    // Both buffers are zero-filled, so the result read back from output ends at the first zero
    // byte the cipher leaves.
    std::array<char, platform::kCipherBufferSize> output{};
    std::array<char, platform::kCipherBufferSize> work{};
    const std::string selector(platform::kDecipherSelector);
    // Any status other than kCipherOk gives an empty result rather than an error, so loadAccInfo
    // goes on without the key or value.
    if (platform::P_Check1(stored.c_str(), selector.c_str(), output.data(), work.data()) != platform::kCipherOk) {
        return {};
    }
    return std::string(output.data());
}

// Reads the ACCDEF1 columns of the current row of `query`.
class BasicSettingsRow {
public:
    // Holds a reference to the query, so a row object must not outlive the query or its current
    // row.
    explicit BasicSettingsRow(const fb::Query& query) : m_query(query) {}
    // The four overloads choose the field conversion from the type of the destination, so each
    // call site only names the column.
    void read(const char* column, std::int32_t& out) const { out = field(column).asInt(); }
    void read(const char* column, std::string& out) const { out = field(column).asText(); }
    void read(const char* column, fb::Date& out) const { out = field(column).asDate(); }
    void read(const char* column, fb::Currency& out) const { out = field(column).asCurrency(); }
    // Columns that later data versions added: read when present, `out` unchanged otherwise.
    template <typename T> void readOptional(const char* column, T& out) const {
        // hasField is checked first, so a missing column leaves whatever `out` held before, which
        // is why callers reset some fields before calling this.
        if (m_query.hasField(column)) {
            read(column, out);
        }
    }

private:
    // A column every data version has is missing only from a damaged database: the
    // failure the server gives for a statement that names an unknown column.
    fb::Field field(const char* column) const {
        // A required column that is absent is turned into a fb::DbError carrying the server's
        // unknown-column status vector, so fnGetAccInfo reports it through ReportDbError like any
        // other database failure.
        if (!m_query.hasField(column)) {
            throw fb::DbError(kDsqlError, kColumnUnknownSqlCode,
                              std::string("Dynamic SQL Error\nSQL error code = -206\nColumn unknown\nACCDEF1.") +
                                  column,
                              "fnGetAccInfo", m_query.text(), {kDsqlError, kSqlError, kColumnUnknown});
        }
        // Reached only when the column exists.
        return m_query.field(column);
    }
    const fb::Query& m_query;
};

void readBasicSettings(fb::Query& query, TACCINF& info) {
    // The query object is shared with the rest of loadAccInfo, so its text is cleared before each
    // new statement.
    query.clear();
    query.add("SELECT * FROM ACCDEF1");
    // The columns of "SELECT *" are fixed when it is prepared; another data set may have more.
    query.unprepare();
    query.open();
    // An empty ACCDEF1 table is an AccInfoError (not a DbError), which fnGetAccInfo shows through
    // ShowErrorDetail.
    if (query.atEnd()) {
        throw AccInfoError(kNoBasicSettings);
    }
    const BasicSettingsRow row(query);
    row.read("GROUPID", info.GROUPID);
    row.read("ENTTEXT", info.ENTTEXT);
    row.read("SERIAL", info.SERIAL);
    row.read("TANTOU", info.TANTOU);
    row.read("GYOUSHU", info.GYOUSHU);
    row.read("DATATYPE", info.DATATYPE);
    // DataTypeName throws for an unknown type, so reading stops here and fields already read keep
    // their new values.
    info.dataTypeName = DataTypeName(info.DATATYPE);
    row.read("CODETYPE", info.CODETYPE);
    // CODETYPE must be read before this call; an unsupported combination throws the same way.
    info.codeTypeName = CodeTypeName(info.DATATYPE, info.CODETYPE);
    row.read("SCODE1", info.SCODE1);
    row.read("SCODE2", info.SCODE2);
    row.read("SKANA", info.SKANA);
    row.read("SHOUGOU", info.SHOUGOU);
    row.read("POST", info.POST);
    row.read("ADD1", info.ADD1);
    row.read("ADD2", info.ADD2);
    row.read("TEL", info.TEL);
    row.read("AO_ADD1", info.AO_ADD1);
    row.read("AO_ADD2", info.AO_ADD2);
    row.read("AO_KANA", info.AO_KANA);
    row.read("AO_SIMEI", info.AO_SIMEI);
    row.read("AO_GYOUSHU", info.AO_GYOUSHU);
    row.read("AO_YAGO", info.AO_YAGO);
    row.read("AO_KANYU", info.AO_KANYU);
    row.read("AO_TEL", info.AO_TEL);
    row.read("AO_SHOKUGYO1", info.AO_SHOKUGYO1);
    row.read("AO_SHOKUGYO2", info.AO_SHOKUGYO2);
    row.read("MAIL", info.MAIL);
    row.read("ZZKISHU", info.zzKISHU);
    row.read("ZKISHU", info.zKISHU);
    row.read("NENDO", info.NENDO);
    row.read("KISHU", info.KISHU);
    row.read("KIMATU", info.KIMATU);
    row.read("KAISI", info.KAISI);
    row.read("SIME", info.SIME);
    row.read("KAISINO", info.KAISINO);
    row.read("GENGOU_FLG", info.GENGOU_FLG);
    row.read("GENGOU_HOSEI", info.GENGOU_HOSEI);
    row.read("GENGOU_NAME", info.GENGOU_NAME);
    static constexpr const char* kYakumei[] = {"YAKUMEI1", "YAKUMEI2", "YAKUMEI3"};
    // The loop bound comes from the array size, 3, matching the three names in kYakumei.
    for (std::size_t i = 0; i < info.YAKUMEI.size(); ++i) {
        row.read(kYakumei[i], info.YAKUMEI[i]);
    }
    static constexpr const char* kOldRate[] = {"OLD_TAX_RATE1", "OLD_TAX_RATE2", "OLD_TAX_RATE3", "OLD_TAX_RATE4",
                                               "OLD_TAX_RATE5"};
    static constexpr const char* kNewRate[] = {"NEW_TAX_RATE1", "NEW_TAX_RATE2", "NEW_TAX_RATE3", "NEW_TAX_RATE4",
                                               "NEW_TAX_RATE5"};
    static constexpr const char* kChangeDay[] = {"CHG_DAYS1", "CHG_DAYS2", "CHG_DAYS3", "CHG_DAYS4", "CHG_DAYS5"};
    // The three tax series all have 5 entries, one per name in each table.
    for (std::size_t i = 0; i < info.OLD_TAX_RATE.size(); ++i) {
        row.read(kOldRate[i], info.OLD_TAX_RATE[i]);
    }
    for (std::size_t i = 0; i < info.NEW_TAX_RATE.size(); ++i) {
        row.read(kNewRate[i], info.NEW_TAX_RATE[i]);
    }
    for (std::size_t i = 0; i < info.CHG_DAYS.size(); ++i) {
        row.read(kChangeDay[i], info.CHG_DAYS[i]);
    }
    row.read("KANSA_FIXDATE", info.KANSA_FIXDATE);
    row.read("KANSA_DATE", info.KANSA_DATE);
    row.read("CALCU", info.CALCU);
    row.read("TAXU_HASUU", info.TAXU_HASUU);
    row.read("TAXH_HASUU", info.TAXH_HASUU);
    row.read("TAXDEFUH", info.TAXDEFUH);
    row.read("TAXKANNI", info.TAXKANNI);
    row.read("TAXJIGYOU", info.TAXJIGYOU);
    row.read("GENKAPRINT", info.GENKAPRINT);
    row.read("KANSA_LOCK", info.KANSA_LOCK);
    row.read("TEGATADICSW", info.TEGATADICSW);
    row.readOptional("KESSAN_KIKAN", info.KESSAN_KIKAN);
    row.readOptional("CASHFLOW_KIKAN1", info.CASHFLOW_KIKAN1);
    row.readOptional("CASHFLOW_KIKAN2", info.CASHFLOW_KIKAN2);
    row.read("CASHFLOWSW", info.CASHFLOWSW);
    row.read("SDAI_HASUU1", info.SDAI_HASUU1);
    row.read("SDAI_HASUU2", info.SDAI_HASUU2);
    // Reset first so that data without the column gets 0 rather than a value left over from a
    // previous load.
    info.SDAI_HASUU3 = 0;
    row.readOptional("SDAI_HASUU3", info.SDAI_HASUU3);
    row.read("CONVERT", info.CONVERT);
    row.read("SHOUHYOU", info.SHOUHYOU);
    row.read("SITEN", info.SITEN);
    row.read("BUMON", info.BUMON);
    row.read("DATALOCK", info.DATALOCK);
    row.read("GENKA_USE", info.GENKA_USE);
    static constexpr const char* kHeading[] = {"GENKA_HWORD1", "GENKA_HWORD2", "GENKA_HWORD3",
                                               "GENKA_HWORD4", "GENKA_HWORD5", "GENKA_HWORD6"};
    // Only the first five headings are required; the sixth is read only when its column exists and
    // otherwise keeps its old value.
    for (std::size_t i = 0; i < 5; ++i) {
        row.read(kHeading[i], info.GENKA_HWORD[i]);
    }
    row.readOptional(kHeading[5], info.GENKA_HWORD[5]);
    info.WEB_HOLDER.clear();
    row.readOptional("WEB_HOLDER", info.WEB_HOLDER);
    info.FUMEI_KCODE.clear();
    row.readOptional("FUMEI_KCODE", info.FUMEI_KCODE);
    info.CLOUD_LINE = 0;
    row.readOptional("CLOUD_LINE", info.CLOUD_LINE);
    info.CLOUD_TIME = fb::Date();
    row.readOptional("CLOUD_TIME", info.CLOUD_TIME);
    info.READ_ONLY = 0;
    row.readOptional("READ_ONLY", info.READ_ONLY);
    // TAXDEFUH was read above, so data without the KURIKOSI columns gets TAXDEFUH for both.
    info.KURIKOSI1 = info.TAXDEFUH;
    row.readOptional("KURIKOSI1", info.KURIKOSI1);
    info.KURIKOSI2 = info.TAXDEFUH;
    row.readOptional("KURIKOSI2", info.KURIKOSI2);
    // Closing lets the next statement reuse the same query.
    query.close();
}

// The names of the total lines, through the module's total name lookup.
void readTotalNames(TDM& dm, TACCINF& info) {
    // Index i of totalNames matches index i of kTotalNameGroups, six entries each.
    for (std::size_t i = 0; i < kTotalNameGroups.size(); ++i) {
        info.totalNames[i] = dm.fnGetAccTotalName(std::string(kTotalNameGroups[i]), "PLUSNAME");
    }
}

void readSystemAccounts(TDM& dm, TACCINF& info) {
    // Each lookup fills the account code and user code of the named system account through
    // SetSystemCode.
    const auto lookUp = [&dm](const char* name) {
        TSystemAccount account;
        dm.SetSystemCode(name, account.KCODE, account.USERCODE);
        return account;
    };
    info.genkin = lookUp("現金");
    info.karibaraiShouhizei = lookUp("仮払消費税");
    info.kariukeShouhizei = lookUp("仮受消費税");
    // Needs DATATYPE and CODETYPE from readBasicSettings, so this function must run after it.
    const bool medical = IsMedicalFacilityData(info);
    info.kurikosiRieki = lookUp(medical ? "前期繰越利益" : "繰越利益剰余金");
    info.shokuchi = lookUp("諸口");
    const bool corporation = info.DATATYPE == kDataTypeCorporation;
    // Accounts that do not apply to the data type are set to an empty TSystemAccount, so a record
    // reused for other data keeps none from before.
    info.uketoriTegata = corporation ? lookUp("受取手形") : TSystemAccount{};
    info.waribikiTegata = corporation ? lookUp("割引手形") : TSystemAccount{};
    info.uragakiTegata = corporation ? lookUp("裏書手形") : TSystemAccount{};
    const bool individual = info.DATATYPE == kDataTypeIndividual;
    info.jigyounushiKasi = individual ? lookUp("事業主貸") : TSystemAccount{};
    info.jigyounushiKari = individual ? lookUp("事業主借") : TSystemAccount{};
    info.motoirekin = individual ? lookUp("元入金") : TSystemAccount{};
    info.kyuuryou = medical ? lookUp("給料") : TSystemAccount{};
    info.shouyo = medical ? lookUp("賞与") : TSystemAccount{};
    info.shouyoHikiateKuriire = medical ? lookUp("賞与引当金繰入額") : TSystemAccount{};
    info.taishokuKyuufuHiyou = medical ? lookUp("退職給付費用") : TSystemAccount{};
}

void derivePeriods(TACCINF& info) {
    info.periodStart = info.KISHU;
    info.periodEnd = info.KIMATU;
    info.inputStart = info.KAISI;
    // A null zKISHU means no previous start was recorded, so it is computed 12 months before KISHU
    // with AddMonths.
    info.previousStart = info.zKISHU.isNull() ? AddMonths(-12, info.KISHU) : info.zKISHU;
    info.previousEnd = info.KISHU.addDays(-1);
    // Built on previousStart, so it must come after the line above; a recorded zzKISHU is used as
    // it is.
    info.beforePreviousStart = info.zzKISHU.isNull() ? AddMonths(-12, info.previousStart) : info.zzKISHU;
    info.beforePreviousEnd = info.previousStart.addDays(-1);
    for (std::size_t i = 0; i < info.quarterClosingDates.size(); ++i) {
        // Passes month offsets 2, 5 and 8 (for i = 0, 1 and 2), which the field's declaration
        // describes as the 3rd, 6th and 9th months of the period.
        info.quarterClosingDates[i] = MonthClosingDate(static_cast<int>(2 + 3 * i), info.SIME, info.KISHU);
    }
}

void readSettingsKeys(TACCINF& info) {
    info.pastDetailImport = readIntegerKey(kBasicGroup, "過去明細取り込み");
    try {
        // Only this key is guarded; an exception from any other read propagates to fnGetAccInfo.
        info.combinedDataKind = readIntegerKey(kBasicGroup, "合算データ区分");
    } catch (const std::exception&) {
        // An unreadable combined-data kind means ordinary data.
        info.combinedDataKind = 0;
    }
    info.combinedDataCount = readIntegerKey(kBasicGroup, "合算データ数");
    // Read only so that the key is created with its default when missing; its value is not kept.
    readIntegerKey(kBasicGroup, "一括税抜処理");
    info.bulkTaxExclusion = 0;
    info.accountCodeDigits = readIntegerKey(kBasicGroup, "科目コード桁数");
    info.subAccountCodeDigits = readIntegerKey(kBasicGroup, "補助コード桁数");
    info.departmentCodeDigits = readIntegerKey(kBasicGroup, "部門コード桁数");
    info.declining250Transition = readIntegerKey(kDepreciationGroup, "250%定率法で償却する経過措置");
    info.declining200Transition = readIntegerKey(kDepreciationGroup, "200%定率法で償却する経過措置");
    info.printPeriodUse = readIntegerKey(kBasicGroup, "印刷用期間使用区分");
    info.printPeriodStart = readDateKey(kBasicGroup, "印刷用期間（期首）");
    info.printPeriodEnd = readDateKey(kBasicGroup, "印刷用期間（期末）");
    info.jobCostUse = readIntegerKey(kBasicGroup, "個別原価使用区分");
    info.jobCostName = readTextKey(kBasicGroup, "個別原価別名", "個別原価");
    info.jobCostCodeDigits = readIntegerKey(kBasicGroup, "個別原価コード桁数");
    info.commKeyUse = readIntegerKey(kBasicGroup, "＃USE");
    info.commKey = decipherKeyValue(readTextKey(kBasicGroup, "＃KEY"));
    info.commValue = decipherKeyValue(readTextKey(kBasicGroup, "＃VALUE"));
    info.cloudKind = readIntegerKey(kCommunicationGroup, "クラウド区分");
    info.dataPassword = trimPasswordBlanks(readTextKey(kBasicGroup, "データパスワード"));
    // Each read creates its key with the given default when missing: only the 8% flag defaults to
    // true.
    info.taxRateUsed[0] = readBooleanKey(kBasicGroup, "使用税率3%", "FALSE");
    info.taxRateUsed[1] = readBooleanKey(kBasicGroup, "使用税率5%", "FALSE");
    info.taxRateUsed[2] = readBooleanKey(kBasicGroup, "使用税率8%", "TRUE");
    // The last two flags are set without any key.
    info.taxRateUsed[3] = true;
    info.taxRateUsed[4] = true;
    // Uses periodEnd and quarterClosingDates, so derivePeriods must run first. If the audit fix
    // date is the period end or one of the three quarter closing dates, a missing key is created
    // as "TRUE".
    const bool fixedAtClosing = info.KANSA_FIXDATE == info.periodEnd ||
                                std::find(info.quarterClosingDates.begin(), info.quarterClosingDates.end(),
                                          info.KANSA_FIXDATE) != info.quarterClosingDates.end();
    info.auditIncludesClosingEntries =
        readBooleanKey(kBasicGroup, "監査処理＿決算仕訳含む", fixedAtClosing ? "TRUE" : "FALSE");
}

void readDepartmentCountAndVersion(fb::Query& query, TACCINF& info) {
    info.departmentCount = 0;
    // The department count is queried only when departments are used; otherwise it stays 0.
    if (info.BUMON != 0) {
        query.clear();
        query.add("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST");
        // Rows with an empty BCODE are not counted.
        query.add("WHERE BCODE<>''");
        query.open();
        // COUNT returns a row even for an empty table; the atEnd check still gives 0 if none comes
        // back.
        info.departmentCount = query.atEnd() ? 0 : query.field("RECCNT").asInt();
        query.close();
    }
    query.clear();
    query.add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
    // Sorting all three parts descending puts the highest version first, and only that first row
    // is read.
    query.add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    query.open();
    if (query.atEnd()) {
        info.MAJOR = info.MINOR1 = info.MINOR2 = 0;
    } else {
        info.MAJOR = query.field("MAJOR").asInt();
        info.MINOR1 = query.field("MINOR1").asInt();
        info.MINOR2 = query.field("MINOR2").asInt();
    }
    query.close();
}

} // namespace

std::string DataTypeName(int dataType) {
    switch (dataType) {
    case kDataTypeCorporation:
        return "法人";
    case kDataTypeIndividual:
        return "個人";
    case kDataTypeMedical:
        return "医療法人";
    default:
        throw AccInfoError(std::string(kDataTypeMessage) + "(DataType=" + std::to_string(dataType) + ")");
    }
}

// With combined true the function calls itself with combined false, so the same validation
// applies. For example, (2, 3, true) gives "個人／クリニック", while (1, 1, true) gives "法人" because the
// corporation code name is empty.
std::string CodeTypeName(int dataType, int codeType, bool combined) {
    if (combined) {
        std::string name = DataTypeName(dataType);
        const std::string codeName = CodeTypeName(dataType, codeType, false);
        if (!codeName.empty()) {
            name += "／" + codeName;
        }
        return name;
    }
    const std::string codeTypeText = "(CodeType=" + std::to_string(codeType) + ")";
    switch (dataType) {
    case kDataTypeCorporation:
        // Corporation and medical data accept only code type 1, which has no name of its own.
        if (codeType != 1) {
            throw AccInfoError(kDataTypeMessage + codeTypeText);
        }
        return {};
    case kDataTypeIndividual:
        switch (codeType) {
        case 1:
            return "一般";
        case 2:
            return "不動産";
        case 3:
            return "クリニック";
        case 4:
            return "農業";
        default:
            throw AccInfoError(kCodeTypeMessage + codeTypeText);
        }
    case kDataTypeMedical:
        if (codeType != 1) {
            throw AccInfoError(kCodeTypeMessage + codeTypeText);
        }
        return {};
    default:
        throw AccInfoError(std::string(kDataTypeMessage) + "(DataType=" + std::to_string(dataType) + ")");
    }
}

bool IsMedicalFacilityData(const TACCINF& info) {
    // Medical-facility data needs both conditions: data type 3 with any other code type is not
    // treated as medical here.
    return info.DATATYPE == kDataTypeMedical && info.CODETYPE == 1;
}

TTusinId GetTusinId(TDM& dm, int rec) {
    TTusinId id;
    // Without the table the result is empty and no query is run.
    if (!dm.fnExistence_Table("TUSIN_ID")) {
        return id;
    }
    fb::Query& query = dm.IBQACC1;
    query.clear();
    query.add("SELECT REC,HOLDER,PASWORD FROM TUSIN_ID");
    query.add("WHERE REC=:REC");
    query.setInt("REC", rec);
    // Every row for `rec` is visited and each overwrites the last, so the last row returned wins;
    // no rows leaves both fields empty.
    for (query.open(); !query.atEnd(); query.next()) {
        id.HOLDER = query.field("HOLDER").asText();
        id.PASWORD = query.field("PASWORD").asText();
    }
    query.close();
    return id;
}

std::vector<std::string> loadAccInfoSettings(const std::string& appInfoFile) {
    std::vector<std::string> problems;
    std::optional<platform::ProfileFile> read;
    try {
        // The profile is held in an optional because construction may throw; a read failure gives
        // a single message and skips every other setting.
        read.emplace(appInfoFile);
    } catch (const platform::ProfileError& error) {
        problems.emplace_back(error.what());
        return problems;
    }
    const platform::ProfileFile& profile = *read;
    // A problem with the password code is recorded and the key file setting is still processed.
    if (auto problem = readDataPasswordV2Code(profile, dataPasswordV2Code)) {
        problems.push_back(*problem);
    }
    const std::filesystem::path folder = std::filesystem::path(appInfoFile).parent_path();
    const std::string configured = profile.readString(kCipherSection, kCipherKeyFileEntry);
    const std::filesystem::path keyFile =
        folder / (configured.empty() ? std::string(kDefaultCipherKeyFile) : configured);
    // Cleared before loading, so a failed or skipped load leaves no key from an earlier call.
    platform::clearCipherKey();
    // Only the default key file may be missing without a message. A configured file is always
    // passed to loadCipherKeyFile, so a CipherKeyError from it becomes a message.
    if (configured.empty() && !std::filesystem::exists(keyFile)) {
        return problems;
    }
    try {
        platform::loadCipherKeyFile(keyFile.string());
    } catch (const platform::CipherKeyError& error) {
        problems.emplace_back(error.what());
    }
    return problems;
}

void loadAccInfo(TDM& dm, TACCINF& info) {
    fb::Transaction& transaction = dm.IBTransactionDAT;
    fb::Query& query = dm.IBQACC1;
    // An already active transaction is used as it is, but it is still committed at the end.
    if (!transaction.isActive()) {
        transaction.start();
    }
    // Every later step reads fields filled here, so this must come first.
    readBasicSettings(query, info);

    readTotalNames(dm, info);
    info.genkaUsed = info.GENKA_USE != 0;
    info.medicalFacility = IsMedicalFacilityData(info);
    info.firstSlotIndex = SlotIndex(info.KAISINO);
    // The index and month numbers use SIME, KISHU, KIMATU and KAISI, all read by
    // readBasicSettings.
    info.lastColumnIndex = ColumnIndex(info.SIME, 0, info.KISHU, info.KIMATU, info.KIMATU);
    info.firstMonthNumber = MonthNumber(info.SIME, info.KAISI, info.KISHU);
    info.lastMonthNumber = MonthNumber(info.SIME, info.KIMATU, info.KISHU);
    readSystemAccounts(dm, info);
    // FUMEI_KCODE was reset before its optional read, so data without the column passes an empty
    // code.
    info.fumeiUserCode = dm.GetUserCode(info.FUMEI_KCODE);
    // Only row 1 of TUSIN_ID is used.
    const TTusinId tusin = GetTusinId(dm, 1);
    info.tusinHolder = tusin.HOLDER;
    info.PASWORD = tusin.PASWORD;
    derivePeriods(info);

    // Runs after derivePeriods, whose quarter closing dates the audit key default needs.
    readSettingsKeys(info);
    readDepartmentCountAndVersion(query, info);
    // The second form of the data password exists from data version 7 on.
    if (info.MAJOR > 6) {
        info.dataPassword = decodeDataPasswordV2(trimPasswordBlanks(readTextKey(kBasicGroup, "データパスワードV2")));
    }
    // Committed here, so after a successful load IBTransactionDAT is no longer active.
    transaction.commit();

    // Computed after the commit because it needs no database. No branches (SITEN 0) forces 1;
    // otherwise the system setting decides between 1 and 0.
    info.cloudUse = info.SITEN == 0 ? 1 : (config::SystemDef.KyoyuDataAuto ? 1 : 0);
}

bool fnGetAccInfo(TDM& dm, TACCINF& info) {
    fb::Transaction& transaction = dm.IBTransactionDAT;
    // Commits any transaction left active by a failure; if the commit itself fails with a database
    // error, it rolls back without throwing, so no exception leaves fnGetAccInfo from here.
    const auto finish = [&transaction] {
        if (transaction.isActive()) {
            try {
                transaction.commit();
            } catch (const fb::DbError&) {
                transaction.rollbackNoThrow();
            }
        }
    };
    try {
        loadAccInfo(dm, info);
        return true;
    } catch (const fb::DbError& error) {
        ReportDbError(error, kLogName, kFailureMessage);
        finish();
    } catch (const std::exception& error) {
        ShowErrorDetail(kFailureMessage, error.what());
        finish();
    }
    return false;
}

std::string trimPasswordBlanks(std::string_view text) {
    constexpr std::string_view kFullWidthBlank = "\u3000";
    // Repeats until a full pass removes nothing, so mixed runs of blanks are removed.
    for (bool changed = true; changed;) {
        changed = false;
        // The full-width blank is removed by its byte length, blank.size(), not as one character.
        for (const std::string_view blank : {std::string_view(" "), kFullWidthBlank}) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                changed = true;
            }
            // For example, text made of a space, a full-width blank, "x" and a space loses both
            // spaces in the first pass through the half-width blank and the full-width blank after
            // that; a second pass changes nothing, leaving "x".
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                changed = true;
            }
        }
    }
    return std::string(text);
}

} // namespace zeruba::db
