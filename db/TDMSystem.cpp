// Operations of the database module on the system database: the operator's settings,
// the logon record, the era table, the schema version and the SYSTEMINI rows.

#include "config/SystemDef.h"
#include "db/DbUtil.h"
#include "db/EraTable.h"
#include "db/ErrorReport.h"
#include "db/SysDefRec.h"
#include "db/TDM.h"
#include "fb/TransactionScope.h"
#include "platform/Folders.h"

#include <cstdio>

#include <string_view>

namespace zeruba::db {

namespace {

// Reads and writes the current operator's preferences in the system database: the SYSDEF row
// through column tables shared by reading and writing, the operator-level registry keys, the
// office and rights records of SYSTEMINI, the era table and the schema version. fnGetSysDef runs
// the whole read in one transaction, first creating the operator's row with default colours when
// it is missing, then calling GetSysIni, loadOperatorKeys and GetSystemDbVersion inside that
// transaction. fnPutSysDef writes the same columns back. A per-operator shared hold on this
// computer decides whether DeleteLogonInfo removes the operator's LOGONUSERLIST row when a run
// ends.
constexpr const char* kSysDefReadFailed = "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
constexpr const char* kSysDefWriteFailed =
    "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";

// These two values are used for a new row's gradient colours, and they also replace a stored zero
// when a row is loaded.
constexpr int kWhite = 16777215;
constexpr int kDefaultGradColor2 = 12303291;
// withBit counts these bit numbers from 1: bit 1 is mask 1 and bit 10 is mask 512.
constexpr int kKyoyuDataAutoBit = 1;
constexpr int kUseEraDatesBit = 10;

// The integer columns of SYSDEF that the operator's preferences keep, in reading order.
struct IntColumn {
    const char* name;
    int TSysDefRec::*member;
};
// This one table drives both loadSysDefRow and the UPDATE in fnPutSysDef, so a column added here
// is both read and written. Each name must be a SYSDEF column and is also used as the query
// parameter name.
constexpr IntColumn kIntColumns[] = {
    {"MFLeft", &TSysDefRec::MFLeft},
    {"MFTop", &TSysDefRec::MFTop},
    {"MFWidth", &TSysDefRec::MFWidth},
    {"MFHeight", &TSysDefRec::MFHeight},
    {"LastMenu", &TSysDefRec::LastMenu},
    {"FontSize", &TSysDefRec::FontSize},
    {"FontStyle", &TSysDefRec::FontStyle},
    {"FontCharSet", &TSysDefRec::FontCharSet},
    {"FontHeight", &TSysDefRec::FontHeight},
    {"GridResize", &TSysDefRec::GridResize},
    {"ShowHint", &TSysDefRec::ShowHint},
    {"GridMaxRow", &TSysDefRec::GridMaxRow},
    {"GridRsiz", &TSysDefRec::GridRsiz},
    {"ClientColor", &TSysDefRec::ClientColor},
    {"ClientColor1", &TSysDefRec::ClientColor1},
    {"ClientColor2", &TSysDefRec::ClientColor2},
    {"ClientColor3", &TSysDefRec::ClientColor3},
    {"ForeColor", &TSysDefRec::ForeColor},
    {"BorderColor", &TSysDefRec::BorderColor},
    {"ActiveColor", &TSysDefRec::ActiveColor},
    {"ThruBorderColor", &TSysDefRec::ThruBorderColor},
    {"ColHeaderColor", &TSysDefRec::ColHeaderColor},
    {"FixedTopColor", &TSysDefRec::FixedTopColor},
    {"RowHeaderColor", &TSysDefRec::RowHeaderColor},
    {"FixedLeftColor", &TSysDefRec::FixedLeftColor},
    {"TotalColor", &TSysDefRec::TotalColor},
    {"NetColor1", &TSysDefRec::NetColor1},
    {"NetColor2", &TSysDefRec::NetColor2},
    {"PLineColor1", &TSysDefRec::PLineColor1},
    {"PLineColor2", &TSysDefRec::PLineColor2},
    {"PreviewZOOM", &TSysDefRec::PreviewZOOM},
    {"PanelColor", &TSysDefRec::PanelColor},
    {"PanelBackColor", &TSysDefRec::PanelBackColor},
    {"MenuPrintSw", &TSysDefRec::MenuPrintSw},
    {"HojWait", &TSysDefRec::HojWait},
    {"DicSwitch", &TSysDefRec::DicSwitch},
    {"DicTekAuto", &TSysDefRec::DicTekAuto},
    {"DicTorAuto", &TSysDefRec::DicTorAuto},
    {"DicUsednt", &TSysDefRec::DicUsednt},
    {"DicType", &TSysDefRec::DicType},
    {"DicNum1", &TSysDefRec::DicNum1},
    {"DicNum2", &TSysDefRec::DicNum2},
    {"DicSortType", &TSysDefRec::DicSortType},
    {"ColHeaderGradColor1", &TSysDefRec::ColHeaderGradColor1},
    {"ColHeaderGradColor2", &TSysDefRec::ColHeaderGradColor2},
    {"ShowDataSentaku", &TSysDefRec::ShowDataSentaku},
    {"UserPrint", &TSysDefRec::UserPrint},
    {"SwkTotal", &TSysDefRec::SwkTotal},
    {"SwkLine", &TSysDefRec::SwkLine},
    {"KingakuPlus", &TSysDefRec::KingakuPlus},
    {"ZeroPrint", &TSysDefRec::ZeroPrint},
    {"SankakuPlus", &TSysDefRec::SankakuPlus},
    {"TEK_AUTOUP", &TSysDefRec::TEK_AUTOUP},
    {"TOR_AUTOUP", &TSysDefRec::TOR_AUTOUP},
    {"Reserve1", &TSysDefRec::Reserve1},
    {"Reserve3", &TSysDefRec::Reserve3},
    {"Reserve5", &TSysDefRec::Reserve5},
};

struct TextColumn {
    const char* name;
    std::string TSysDefRec::*member;
};
// Read before the integer columns and written back the same way.
constexpr TextColumn kTextColumns[] = {
    {"PrinterName", &TSysDefRec::PrinterName},
    {"FontName", &TSysDefRec::FontName},
    {"ZenkaiDrive", &TSysDefRec::ZenkaiDrive},
    {"SSTR", &TSysDefRec::SSTR},
};

// The operator-level settings keys: name, type, default, and whether only the
// "Merivald" edition and its sibling use them.
struct OperatorKey {
    const char* key;
    const char* type;
    const char* def;
    bool editionOnly;
};
// loadOperatorKeys reads these in this order, and fnPutSysDef writes back whatever list that
// produced. Entries marked true are skipped outside EditionKind 1 and 2.
constexpr OperatorKey kOperatorKeys[] = {
    {"次項目移動区分", regtype::kInteger, "0", true},
    {"科目コード桁数", regtype::kInteger, "0", true},
    {"補助コード桁数", regtype::kInteger, "0", true},
    {"部門コード桁数", regtype::kInteger, "0", true},
    {"仕訳日付フォーカス", regtype::kInteger, "0", true},
    {"元帳１行出力区分", regtype::kInteger, "0", true},
    {"元帳付箋マーク出力区", regtype::kInteger, "0", true},
    {"連想辞書抽出条件区分", regtype::kInteger, "0", true},
    {"元帳最終行残高出力区", regtype::kInteger, "0", false},
    {"試算表集計出力区分", regtype::kInteger, "0", false},
    {"元帳タイトル出力区分", regtype::kInteger, "0", false},
    {"試算表ＢＳ改ページ区", regtype::kInteger, "0", false},
    {"試算表タイトル出力区", regtype::kInteger, "0", false},
    {"試算表期間出力区分", regtype::kInteger, "0", false},
    {"試算表タイトル", regtype::kText, "合計残高試算表", false},
    {"２期試算表タイトル", regtype::kText, "２期比較試算表", false},
    {"全科目ＢＳタイトル", regtype::kText, "貸借対照表", false},
    {"全科目資産タイトル", regtype::kText, "資産の部", false},
    {"全科目負債タイトル", regtype::kText, "負債・純資産の部", false},
    {"全科目ＰＬタイトル", regtype::kText, "損益計算書", false},
    {"定形A4資産タイトル", regtype::kText, "資産の部", false},
    {"定形A4負債タイトル", regtype::kText, "負債・純資産の部", false},
    {"定形A4ＰＬタイトル", regtype::kText, "損益計算書", false},
    {"定形A4販売費タイトル", regtype::kText, "販売費及び一般管理費", false},
    {"定形A3ＢＳタイトル", regtype::kText, "貸借対照表", false},
    {"定形A3ＰＬタイトル", regtype::kText, "損益計算書", false},
    {"サーバのデータの場所", regtype::kInteger, "0", false},
    {"摘要項目の編集モード", regtype::kInteger, "0", false},
    {"摘要項目の入力区分", regtype::kInteger, "0", false},
    {"取引先項目の入力区分", regtype::kInteger, "0", false},
    {"裏面の罫線印刷区分", regtype::kInteger, "0", false},
    {"消費税コード印刷区分", regtype::kInteger, "1", false},
    {"決算書手形相殺区分", regtype::kInteger, "0", false},
    {"決算書販売費組入区分", regtype::kInteger, "0", false},
    {"試算表行数調整区分", regtype::kInteger, "0", false},
    {"連想辞書コード入力区", regtype::kInteger, "0", false},
    {"連想辞書リスト並び順", regtype::kInteger, "0", false},
    {"摘要＿辞書開く区分", regtype::kInteger, "1", false},
    {"摘要＿連想開く区分", regtype::kInteger, "0", false},
    {"摘要＿自動開く区分", regtype::kInteger, "1", false},
    {"摘要＿入力なし区分", regtype::kInteger, "0", false},
    {"取引先＿辞書開く区分", regtype::kInteger, "1", false},
    {"取引先＿連想開く区分", regtype::kInteger, "0", false},
    {"取引先＿自動開く区分", regtype::kInteger, "1", false},
    {"取引先＿入力なし区分", regtype::kInteger, "0", false},
    {"試算表製造集計行出区", regtype::kInteger, "0", false},
};

// The keys a new operator's row starts with, and their values.
constexpr std::pair<const char*, int> kNewOperatorKeys[] = {
    {"摘要＿辞書開く区分", 1},   {"摘要＿連想開く区分", 0},   {"摘要＿自動開く区分", 1},   {"摘要＿入力なし区分", 0},
    {"取引先＿辞書開く区分", 1}, {"取引先＿連想開く区分", 0}, {"取引先＿自動開く区分", 1}, {"取引先＿入力なし区分", 0},
};

constexpr const char* kServerDataPlaceKey = "サーバのデータの場所";
constexpr const char* kTaxCodePrintKey = "消費税コード印刷区分";
constexpr const char* kDataCheckKey = "データ破損チェック区";
// Combined with the group as GroupId * 10000 + 9999, so group 3 reads the data check key under
// code 39999.
constexpr int kGroupWideCode = 9999;

bool isMerivaldFamily() {
    return config::EditionKind == 1 || config::EditionKind == 2;
}

// A screen colour as the framework stores it: red in the low byte.
int colorValue(const config::TRgb& rgb) {
    // Red takes bits 0 to 7, green bits 8 to 15 and blue bits 16 to 23: r 0x12, g 0x34, b 0x56
    // gives 0x563412.
    return rgb.r | (rgb.g << 8) | (rgb.b << 16);
}

// Keeps the raw Reserve4 as well as the two flags taken from it, so fnPutSysDef can write every
// other bit back unchanged.
void setSysDefBits(int reserve4) {
    config::TSystemDef& sys = config::SystemDef;
    sys.Reserve4 = reserve4;
    sys.KyoyuDataAuto = config::optionBit(reserve4, kKyoyuDataAutoBit);
    sys.UseEraDates = config::optionBit(reserve4, kUseEraDatesBit);
}

int withBit(int set, int n, bool on) {
    // n counts from 1 and must be between 1 and 32. withBit(0, 10, true) is 512, and withBit(513,
    // 1, false) is 512.
    const unsigned mask = 1u << (n - 1);
    const unsigned value = static_cast<unsigned>(set);
    return static_cast<int>(on ? (value | mask) : (value & ~mask));
}

// "NAME=value" lines of a SYSTEMINI text.
std::string lineValue(const std::string& text, std::string_view name) {
    std::size_t pos = 0;
    // pos may equal text.size(), so a last line with no line ending is still checked; after that
    // line pos passes the end and the loop stops. With CRLF endings, the empty line between CR and
    // LF matches no name.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + pos, end - pos);
        // The '=' must come right after name, so "NAMEX=1" does not answer NAME. "NAME=" gives an
        // empty value, the same as having no such line, and the first matching line wins.
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == '=') {
            return std::string(line.substr(name.size() + 1));
        }
        pos = end + 1;
    }
    return {};
}

} // namespace

// Expects query to be positioned on the operator's SYSDEF row. DataDir, Reserve2 and Reserve4 go
// to SystemDef and the other columns go to SysDefRec.
void TDM::loadSysDefRow(fb::Query& query) {
    TSysDefRec& rec = SysDefRec;
    config::SystemDef.DataPath = query.field("DataDir").asText();
    for (const TextColumn& column : kTextColumns) {
        rec.*column.member = query.field(column.name).asText();
    }
    for (const IntColumn& column : kIntColumns) {
        rec.*column.member = query.field(column.name).asInt();
    }
    // A stored 0 is taken as unset and replaced by the value a new row is created with.
    if (rec.ColHeaderGradColor1 == 0) {
        rec.ColHeaderGradColor1 = kWhite;
    }
    if (rec.ColHeaderGradColor2 == 0) {
        rec.ColHeaderGradColor2 = kDefaultGradColor2;
    }
    config::SystemDef.Reserve2 = query.field("Reserve2").asInt();
    // Reserve4 also sets KyoyuDataAuto and UseEraDates through setSysDefBits.
    setSysDefBits(query.field("Reserve4").asInt());
}

void TDM::loadOperatorKeys() {
    TSysDefRec& rec = SysDefRec;
    // Rebuilt from scratch so that loading again does not duplicate keys.
    rec.OperatorKeys.clear();
    const bool merivald = isMerivaldFamily();
    for (const OperatorKey& k : kOperatorKeys) {
        if (k.editionOnly && !merivald) {
            continue;
        }
        TRegValue value = funcGetSysReg(k.key, k.type, k.def);
        // Outside EditionKind 1 and 2, the tax code print key is always 1 whatever is stored.
        if (std::string_view(k.key) == kTaxCodePrintKey && !merivald) {
            value = std::int32_t{1};
        }
        if (std::string_view(k.key) == kServerDataPlaceKey) {
            const std::int32_t* place = std::get_if<std::int32_t>(&value);
            // A value that is not an integer leaves ServerDataPlace at 0.
            rec.ServerDataPlace = place != nullptr ? *place : 0;
        }
        rec.OperatorKeys.push_back({k.key, k.type, value});
    }
    // Read under the group-wide code with "1" as the default. Only an integer 1 enables the check.
    const TRegValue check =
        funcGetSysReg(kDataCheckKey, regtype::kInteger, "1", config::SystemDef.GroupId * 10000 + kGroupWideCode);
    const std::int32_t* enabled = std::get_if<std::int32_t>(&check);
    config::SystemDef.DataCheckEnabled = enabled != nullptr && *enabled == 1;
}

bool TDM::fnGetSysDef() {
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = IBQSysDefGet;
        query.clear();
        query.add("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
        query.setInt("OPCODE", config::SystemDef.OperatorCode);
        query.open();
        // When the operator has no row, one is inserted with colours from ColorSet and dictionary
        // settings that depend on the edition. The same query, whose OPCODE is still bound, is
        // then opened again.
        if (query.atEnd()) {
            query.close();
            const config::TColorSet& colors = config::ColorSet;
            const bool merivald = isMerivaldFamily();
            fb::Query& insert = IBQSysDefPut;
            insert.clear();
            insert.add("INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,");
            insert.add("ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,"
                       "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)");
            insert.add("VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,");
            insert.add(":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
                       ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
            insert.setInt("OPCODE", config::SystemDef.OperatorCode);
            insert.setInt("ColHeaderColor", colorValue(colors.medium));
            insert.setInt("ColHeaderGradColor1", kWhite);
            insert.setInt("ColHeaderGradColor2", kDefaultGradColor2);
            insert.setInt("ClientColor", kWhite);
            insert.setInt("ClientColor1", colorValue(colors.light));
            insert.setInt("ClientColor2", colorValue(colors.medium));
            insert.setInt("TotalColor", colorValue(colors.light));
            insert.setInt("ActiveColor", colorValue(colors.strong));
            insert.setInt("NetColor1", colorValue(colors.light));
            insert.setInt("NetColor2", kWhite);
            insert.setInt("PLineColor1", colorValue(colors.medium));
            insert.setInt("PLineColor2", colorValue(colors.strong));
            insert.setInt("DICSWITCH", merivald ? 2 : 0);
            insert.setInt("DicTekAuto", merivald ? 2 : 1);
            insert.setInt("DicTorAuto", merivald ? 0 : 1);
            insert.execute();
            insert.close();
            query.open();
            // The new operator's keys are written only for a row created here.
            for (const auto& [key, value] : kNewOperatorKeys) {
                funcPutSysReg(key, regtype::kInteger, std::int32_t{value});
            }
        }
        // If there is still no row after the insert, the read ends as a failure and is reported
        // below.
        if (query.atEnd()) {
            throw std::runtime_error("SYSDEF: the operator's row could not be read back");
        }
        loadSysDefRow(query);
        query.close();

        // Record 10 holds the office's details as NAME, JYUSHO and TEL lines in SSTR. GetSysIni
        // runs inside this transaction, so its failures are rethrown here and abort the whole read
        // instead of being reported twice.
        TSysIniRec office;
        office.REC = 10;
        GetSysIni(office);
        SysDefRec.OfficeName = lineValue(office.SSTR, "NAME");
        SysDefRec.OfficeAddress = lineValue(office.SSTR, "JYUSHO");
        SysDefRec.OfficeTel = lineValue(office.SSTR, "TEL");
        SysDefRec.OfficeReserve1 = office.RESERVE1;
        SysDefRec.OfficeReserve2 = office.RESERVE2;
        SysDefRec.OfficeReserve3 = office.RESERVE3;
        TSysIniRec rights;
        // Record 20 grants unrestricted rights only when RESERVE1 is 1. A missing record reads as
        // 0, which means restricted.
        rights.REC = 20;
        GetSysIni(rights);
        config::SystemDef.UnrestrictedRights = rights.RESERVE1 == 1;

        loadOperatorKeys();
        // Catches its own errors and leaves a zero version, so a VERSION table that cannot be read
        // does not fail this read.
        GetSystemDbVersion();
        scope.commit();
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnGetSysDef", kSysDefReadFailed);
        return false;
    }
}

bool TDM::fnPutSysDef() {
    try {
        const config::TSystemDef& sys = config::SystemDef;
        const TSysDefRec& rec = SysDefRec;
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = IBQSysDefPut;
        query.clear();
        // The SET list is built from the same tables used for reading. Reserve4 comes last so that
        // no comma trails the list.
        query.add("UPDATE SYSDEF SET");
        query.add("DataDir=:DataDir,");
        for (const TextColumn& column : kTextColumns) {
            query.add(std::string(column.name) + "=:" + column.name + ",");
        }
        for (const IntColumn& column : kIntColumns) {
            query.add(std::string(column.name) + "=:" + column.name + ",");
        }
        query.add("Reserve2=:Reserve2,");
        query.add("Reserve4=:Reserve4");
        query.add("WHERE OPCODE=:OPCODE");
        query.setString("DataDir", sys.DataPath);
        for (const TextColumn& column : kTextColumns) {
            query.setString(column.name, rec.*column.member);
        }
        for (const IntColumn& column : kIntColumns) {
            query.setInt(column.name, rec.*column.member);
        }
        query.setInt("Reserve2", sys.Reserve2);
        // The two flags are written into their bits of the stored Reserve4 and the other bits are
        // kept: Reserve4 0 with UseEraDates on gives 512.
        const int reserve4 =
            withBit(withBit(sys.Reserve4, kKyoyuDataAutoBit, sys.KyoyuDataAuto), kUseEraDatesBit, sys.UseEraDates);
        query.setInt("Reserve4", reserve4);
        query.setInt("OPCODE", sys.OperatorCode);
        query.execute();
        query.close();
        // SYSDEF is committed before the operator keys are written, so a failing key write returns
        // false with the row already saved.
        scope.commit();
        for (const TSysRegKey& key : rec.OperatorKeys) {
            funcPutSysReg(key.Key, key.TypeName, key.Value);
        }
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.fnPutSysDef", kSysDefWriteFailed);
        return false;
    }
}

// Builds the hold's name from the system mode, the host, the data folder, the system database file
// and the operator, with newlines between them so adjacent parts cannot run together. The 64-bit
// hash prints as 16 hex digits, which together with the terminator fill text exactly.
std::string TDM::logonHoldName(int operatorCode) const {
    // FNV-1a of what names the record: the same in every program and build.
    const std::string key = std::to_string(config::SystemMode) + "\n" + config::SystemDef.HostName + "\n" +
                            platform::withoutTrailingSeparator(platform::toLocalPath(config::SystemDef.DataDir)) +
                            "\n" + SystemDbFileName() + "\n" + std::to_string(operatorCode);
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("logon-") + text;
}

void TDM::HoldLogon(int operatorCode) {
    // Any earlier hold is released before joining, so a run holds at most one.
    m_logonHold.reset();
    try {
        // A run that is deleting the record as the last holder finishes first; a hold
        // that cannot be had leaves this run as every run was before (no hold).
        m_logonHold = platform::SharedHold::join(logonHoldName(operatorCode), std::chrono::seconds(5));
    } catch (const std::exception&) {
        m_logonHold.reset();
    }
}

// Releases the hold without touching LOGONUSERLIST. A later DeleteLogonInfo in this run then
// deletes the row only when no other run holds the record.
void TDM::DropLogonHold() {
    m_logonHold.reset();
}

void TDM::DeleteLogonInfo() {
    // last lives until the function returns, so the hold it carries is released only after the
    // DELETE.
    std::unique_ptr<platform::SharedHold> last;
    try {
        if (m_logonHold) {
            // A holder that is not the last one gives up its hold and deletes nothing.
            if (m_logonHold->leaveAsLast()) {
                last = std::move(m_logonHold);
            }
            m_logonHold.reset();
        } else {
            // Without a hold of its own, this run deletes only when it can take the hold because
            // no other run has it.
            last = platform::SharedHold::takeIfFree(logonHoldName(config::SystemDef.OperatorCode));
        }
        if (!last) {
            return; // another run of the operator on this computer holds the record
        }
    } catch (const std::exception&) {
        // Without the runtime folder no run can hold the record: it is deleted.
        m_logonHold.reset();
    }
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        QueryDef.clear();
        QueryDef.add("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        QueryDef.setInt("OPCODE", config::SystemDef.OperatorCode);
        QueryDef.execute();
        QueryDef.close();
        scope.commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。");
    }
}

bool TDM::ReleaseLogon() {
    // The system database is attached for this with the configured host when needed. If it is
    // still not attached, nothing is deleted and false is returned.
    if (!IBDatabaseDEF.isAttached()) {
        fnAccDefConnected(config::SystemDef.HostName, true);
    }
    if (!IBDatabaseDEF.isAttached()) {
        return false;
    }
    DeleteLogonInfo();
    try {
        // Detached afterwards even when it was attached before the call. A failed detach is
        // reported but the method still returns true.
        IBDatabaseDEF.detach();
    } catch (const std::exception&) {
        reportCurrentException("TDM.ReleaseLogon", "");
    }
    return true;
}

void TDM::LoadEraTable() {
    TGengoArray table;
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        try {
            IBSQLDEF.clear();
            IBSQLDEF.add("SELECT COUNT(*) AS RECCNT FROM GENGO");
            IBSQLDEF.open();
            // The count only sizes the reservation; a negative count is treated as 0.
            table.reserve(static_cast<std::size_t>(std::max(0, IBSQLDEF.field("RECCNT").asInt())));
            IBSQLDEF.close();
            IBSQLDEF.clear();
            IBSQLDEF.add("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO");
            // Rows come with the largest YEAROFFSET first.
            IBSQLDEF.add("ORDER BY YEAROFFSET DESC");
            IBSQLDEF.open();
            while (!IBSQLDEF.atEnd()) {
                table.push_back({IBSQLDEF.field("GNAME").asText(), IBSQLDEF.field("GSIGN").asText(),
                                 IBSQLDEF.field("STARTDATE").asDate(), IBSQLDEF.field("YEAROFFSET").asInt()});
                IBSQLDEF.next();
            }
            IBSQLDEF.close();
            scope.commit();
        } catch (const std::exception&) {
            // An unreadable era table is replaced by the built-in one below.
            scope.commitAfterFailure();
        }
    } catch (const std::exception&) {
        // No transaction could be started (no system database): the built-in table.
    }
    GengoArray = table.empty() ? BuiltInEraTable() : std::move(table);
}

// Takes the highest version, ordered by MAJOR, MINOR1 and MINOR2 descending. An empty or
// unreadable VERSION table leaves the value-initialised version.
void TDM::GetSystemDbVersion() {
    TSystemDbVersion version;
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        try {
            IBSQLDEF.clear();
            IBSQLDEF.add("SELECT MAJOR,MINOR1,MINOR2 FROM VERSION");
            IBSQLDEF.add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
            IBSQLDEF.open();
            if (!IBSQLDEF.atEnd()) {
                version = {IBSQLDEF.field("MAJOR").asInt(), IBSQLDEF.field("MINOR1").asInt(),
                           IBSQLDEF.field("MINOR2").asInt()};
            }
            IBSQLDEF.close();
            scope.commit();
        } catch (const std::exception&) {
            version = {};
            scope.commitAfterFailure();
        }
    } catch (const std::exception&) {
        version = {};
    }
    SystemDbVersion = version;
}

bool TDM::GetSysIni(TSysIniRec& rec) {
    // Checked before the scope opens. When the caller already runs a transaction, failures are
    // rethrown for the caller to handle instead of being reported here.
    const bool callerTransaction = IBTransactionDEF.isActive();
    // The outputs are zeroed first, so a missing record reads as zeros and an empty text.
    rec.RESERVE1 = rec.RESERVE2 = rec.RESERVE3 = rec.RESERVE4 = rec.RESERVE5 = 0;
    rec.SSTR.clear();
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = IBQSysDefGet;
        query.clear();
        query.add("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI");
        query.add("WHERE REC=:REC");
        query.setInt("REC", rec.REC);
        query.open();
        // Only a single matching row is copied. No row leaves the zeroed record and the method
        // still returns true.
        if (query.recordCount() == 1) {
            rec.RESERVE1 = query.field("RESERVE1").asInt();
            rec.RESERVE2 = query.field("RESERVE2").asInt();
            rec.RESERVE3 = query.field("RESERVE3").asInt();
            rec.RESERVE4 = query.field("RESERVE4").asInt();
            rec.RESERVE5 = query.field("RESERVE5").asInt();
            rec.SSTR = query.field("SSTR").asText();
        }
        query.close();
        scope.commit();
        return true;
    } catch (const std::exception&) {
        rec.RESERVE1 = rec.RESERVE2 = rec.RESERVE3 = rec.RESERVE4 = rec.RESERVE5 = 0;
        rec.SSTR.clear();
        if (callerTransaction) {
            throw;
        }
        reportCurrentException("TDM.GetSysIni", kSysDefReadFailed);
        return false;
    }
}

// Counts the rows for REC in the same transaction as the write, inserts when there are none, and
// otherwise updates every row with that REC.
bool TDM::SetSysIni(const TSysIniRec& rec) {
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = IBQSysDefPut;
        query.clear();
        query.add("SELECT COUNT(REC) AS RECCNT FROM SYSTEMINI");
        query.add("WHERE REC=:REC");
        query.setInt("REC", rec.REC);
        query.open();
        const int count = query.field("RECCNT").asInt();
        query.close();
        // The same query object carries the second statement, so it is cleared first.
        query.clear();
        if (count == 0) {
            query.add("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR)");
            query.add("VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)");
        } else {
            query.add("UPDATE SYSTEMINI SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,RESERVE3=:RESERVE3,"
                      "RESERVE4=:RESERVE4,RESERVE5=:RESERVE5,SSTR=:SSTR");
            query.add("WHERE REC=:REC");
        }
        query.setInt("REC", rec.REC);
        query.setInt("RESERVE1", rec.RESERVE1);
        query.setInt("RESERVE2", rec.RESERVE2);
        query.setInt("RESERVE3", rec.RESERVE3);
        query.setInt("RESERVE4", rec.RESERVE4);
        query.setInt("RESERVE5", rec.RESERVE5);
        query.setString("SSTR", rec.SSTR);
        query.execute();
        query.close();
        scope.commit();
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.SetSysIni", kSysDefWriteFailed);
        return false;
    }
}

} // namespace zeruba::db
