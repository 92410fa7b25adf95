/*
 * Keeps a descriptive record of each data folder and moves data between a shared folder and a
 * local one. The record can come from the data database (GetDataInfoRec), from an information file
 * beside the database, or, for client-server placement, from the system database's data-list
 * tables (readClientServer). TDataInfomation borrows the TDM module's DAT and DEF attachments,
 * transactions and queries, keeps the last written record in Info, and holds a product version
 * list that names versions. Database reads connect the folder, open a TransactionScope, commit or
 * commitAfterFailure, then call AccDatDisconnect. PlaceMode chooses the path: 0 reads the file, 1
 * and 2 read the server tables, and only 0 or above 2 write the file.
 */
#include "db/TDataInfomation.h"

#include "config/AppInfo.h"
#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/AccReg.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/LocalFiles.h"
#include "db/RegValue.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "text/Cp932.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace zeruba::db {

namespace {

// Messages passed to ReportDbError, ShowErrorDetail and reportCurrentException, or thrown in
// EDataInfoError by the share transfers below.
constexpr const char* kGetDataInfoFailed = "基本情報の取得に失敗しました。\r(iniファイル)";
constexpr const char* kLockReadFailed = "ロック情報の取得に失敗しました。";
constexpr const char* kUpdateFailed = "データ情報の更新に失敗しました。";
constexpr const char* kRightsFailed = "データ使用権限の問い合わせに失敗しました。";
constexpr const char* kPasswordFailed = "データのパスワード認証に失敗しました。";
constexpr const char* kSharedDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kSharedUnreachable = "共有サーバーが起動していない、接続が切断されている \r"
                                           "または 共有サーバー上のデータ領域が削除された可能性があります。\r"
                                           "処理を中止します。";
constexpr const char* kSharedAreaMissing = "共有サーバー上のデータ領域が削除された可能性があります。\r"
                                           "現在の領域設定情報でデータ領域を作成します。";
// Byte limit that text::fitToBytes applies to DATALISTNAME in UpdateDataInfomation before the name
// is stored in ACCDEF1.ENTTEXT.
constexpr int kListNameBytes = 40;
// An information file is a regular file of its data folder. A symbolic link in its
// place is refused: the values written come from the data database, which its users
// can fill, and must not land in a file the link leads to.
constexpr platform::SymlinkPolicy kInfoFileLinks = platform::SymlinkPolicy::Refuse;

// Versions compared as one number: major x 65536 + minor 1 x 256 + minor 2.
constexpr std::int64_t versionNumber(std::int64_t major, std::int64_t minor1, std::int64_t minor2) {
    // Examples: 11.0.0 gives 720896 and 12.0.0 gives 786432, so 11.0.1 (720897) counts as above
    // 11.0.0. The ordering holds only while both minor parts stay in 0..255; a minor 1 of 256
    // equals the next major.
    return major * 65536 + minor1 * 256 + minor2;
}
// Overload for the three-part VERSION1 array of a record.
std::int64_t versionNumber(const std::int32_t (&v)[3]) {
    return versionNumber(v[0], v[1], v[2]);
}

// A value that is a decimal number in [low, high] (profile values come trimmed);
// nothing for anything else ("12abc", "", a number out of range).
std::optional<std::int32_t> numberIn(std::string_view text, std::int32_t low, std::int32_t high) {
    // Both a failed parse and a value outside the bounds give nothing. For example, "300" checked
    // against [0, 255] yields nullopt, and readByte then falls back to its default.
    const std::optional<std::int32_t> v = platform::parseInt32(text);
    if (!v || *v < low || *v > high) {
        return std::nullopt;
    }
    return v;
}

// The pieces of a text split at each "." (none for an empty text), each a number or
// nothing.
std::vector<std::optional<std::int32_t>> dottedNumbers(std::string_view text) {
    std::vector<std::optional<std::int32_t>> parts;
    if (text.empty()) {
        return parts;
    }
    // Trace for "12.3": the dot is at 2, so the piece is substr(0, 2) = "12" and start becomes 3.
    // No further dot is found, so substr(3, npos) takes the rest, "3", and the loop returns two
    // pieces. A trailing dot adds one more piece made from empty text.
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(platform::parseInt32(text.substr(start, dot == std::string_view::npos ? dot : dot - start)));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// A missing or non-numeric key gives def. Unlike readByte, there is no range check.
std::int32_t readInt32(const platform::ProfileFile& file, const char* section, const char* key, std::int32_t def) {
    return platform::parseInt32(file.readString(section, key)).value_or(def);
}

// Values outside 0..255 fall back to def instead of being truncated, so "256" reads as def and
// never as 0.
std::uint8_t readByte(const platform::ProfileFile& file, const char* section, const char* key, std::uint8_t def) {
    return static_cast<std::uint8_t>(numberIn(file.readString(section, key), 0, 255).value_or(def));
}

// The keys of DATASTS in writing order (the operator keys only when their code is set).
void writeDataSts(platform::ProfileFile& file, const TDataInfomationRec& rec) {
    // The section is erased first so that operator keys left from earlier content do not survive
    // when the code is now 0 and those keys are skipped.
    const char* s = kDataStsSection;
    file.eraseSection(s);
    file.writeInteger(s, "STATUS", rec.STATUS);
    if (rec.OPCODE != 0) {
        file.writeInteger(s, "OPCODE", rec.OPCODE);
        file.writeString(s, "OPERATOR", rec.OPERATOR);
    }
    file.writeInteger(s, "SHARE_STATUS", rec.SHARE_STATUS);
    if (rec.SHARE_OPCODE != 0) {
        file.writeInteger(s, "SHARE_OPCODE", rec.SHARE_OPCODE);
        file.writeString(s, "SHARE_OPERATOR", rec.SHARE_OPERATOR);
    }
    file.writeInteger(s, "UPDATE_LOCK", rec.UPDATE_LOCK);
    file.writeInteger(s, "READ_ONLY", rec.READ_ONLY);
}

// VERSION1 is stored as dotted text through Version1Text, and ReadDataInfoFile reads it back with
// ParseVersion1.
void writeDataInfo(platform::ProfileFile& file, const TDataInfomationRec& rec) {
    const char* s = kDataInfoSection;
    file.eraseSection(s);
    file.writeString(s, "DATALISTNAME", rec.DATALISTNAME);
    file.writeString(s, "CODE", rec.CODE);
    file.writeInteger(s, "DATAKBN", rec.DATAKBN);
    file.writeInteger(s, "CODEKBN", rec.CODEKBN);
    file.writeString(s, "SHOUGOU", rec.SHOUGOU);
    file.writeString(s, "KANA", rec.KANA);
    file.writeInteger(s, "NENDO", rec.NENDO);
    file.writeString(s, "KISHU", rec.KISHU);
    file.writeString(s, "KIMATU", rec.KIMATU);
    file.writeInteger(s, "TANTO", rec.TANTO);
    file.writeInteger(s, "SITEN", rec.SITEN);
    file.writeInteger(s, "SITENCNT", rec.SITENCNT);
    file.writeInteger(s, "BUMON", rec.BUMON);
    file.writeInteger(s, "BUMONCNT", rec.BUMONCNT);
    file.writeInteger(s, "SIWAKE", rec.SIWAKE);
    file.writeInteger(s, "TOTALSIWAKE", rec.TOTALSIWAKE);
    file.writeString(s, "VERSION1", Version1Text(rec));
    file.writeString(s, "VERSION2", rec.VERSION2);
    file.writeInteger(s, "GASSANKBN", rec.GASSANKBN);
    file.writeInteger(s, "USEMYNUMBER", rec.USEMYNUMBER);
    file.writeInteger(s, "CLOUD_SHARE", rec.CLOUD_SHARE);
}

// Section names are compared with ASCII case folding, so "datasts" matches kDataStsSection.
bool sameName(std::string_view a, std::string_view b) {
    return platform::asciiUpper(a) == platform::asciiUpper(b);
}

// TRegValue is a variant. Any alternative other than a 32-bit integer, including text, reads as 0.
std::int32_t regInteger(const TRegValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    return 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs a mark on a folder that may be gone (the shared folder of a failed copy): its
// failure must not keep the marks after it from being written.
template <class F> void markIgnoringFileErrors(F&& mark) {
    try {
        mark();
    } catch (const platform::ProfileError&) {
        // The folder or its information file is unreachable; there is nothing to mark.
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Product version list
// ---------------------------------------------------------------------------------------

TSeihinVersionList::TSeihinVersionList(const std::string& commonAppData) {
    // Editions other than 1 start with three fixed entries. Then every registry subkey under
    // AppInfo.RegKey whose upper-cased name contains the upper-cased product key adds one entry
    // taken from its "Version" and "Type" values. Add keeps the first entry for each major/minor
    // pair, so a registry version 3.0.x is dropped when the fixed 3.0 entry is already present.
    if (config::EditionKind != 1) {
        Add({1, 0, "09版"});
        Add({2, 0, "10版"});
        Add({3, 0, "11版"});
    }
    std::optional<platform::Registry> registry;
    try {
        registry.emplace(commonAppData);
    } catch (const platform::ProfileError&) {
        // An unreadable registry lists no installed product, as a key that cannot be opened.
        return;
    }
    const std::string base = config::AppInfo.RegKey;
    const std::string product = platform::asciiUpper(config::AppInfo.ZaimuRegKey);
    for (const std::string& sub : registry->subKeys(base)) {
        if (platform::asciiUpper(sub).find(product) == std::string::npos) {
            continue;
        }
        const std::string key = base + "\\" + sub;
        const std::string version = registry->readString(key, "Version").value_or("");
        const std::vector<std::optional<std::int32_t>> parts = dottedNumbers(version);
        // Only a version of exactly three numeric pieces is accepted, with non-negative major and
        // minor. For example, "12.1.4" is accepted, while "12.1" and "12.a.4" are skipped.
        const bool valid = parts.size() == 3 && parts[0] && parts[1] && parts[2] && *parts[0] >= 0 && *parts[1] >= 0;
        if (valid) {
            Add({*parts[0], *parts[1], registry->readString(key, "Type").value_or("")});
        }
    }
}

// Linear search on the major/minor pair. A duplicate returns false and leaves the existing entry,
// and its name, unchanged.
bool TSeihinVersionList::Add(const TDataVersionRec& rec) {
    for (const TDataVersionRec& item : m_items) {
        if (item.Major == rec.Major && item.Minor == rec.Minor) {
            return false;
        }
    }
    m_items.push_back(rec);
    return true;
}

// ---------------------------------------------------------------------------------------
// Information file
// ---------------------------------------------------------------------------------------

std::string DataInfoFilePath(const std::string& folder) {
    // The last extension of the database file name is replaced by ".ini", so a database "name.ext"
    // has "name.ini" beside it in the folder, converted to a local path.
    std::string name = DataDbFileName();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return JoinDbPath(platform::toLocalPath(folder), name + ".ini");
}

// For example, {11, 2, 3} gives "11.2.3".
std::string Version1Text(const TDataInfomationRec& rec) {
    return std::to_string(rec.VERSION1[0]) + "." + std::to_string(rec.VERSION1[1]) + "." +
           std::to_string(rec.VERSION1[2]);
}

// The parts are zeroed first, so missing or non-numeric pieces become 0 and pieces after the third
// are ignored. "12.1" gives {12, 1, 0}, and "12.x.3" gives {12, 0, 3}.
void ParseVersion1(const std::string& text, TDataInfomationRec& rec) {
    rec.VERSION1[0] = rec.VERSION1[1] = rec.VERSION1[2] = 0;
    const std::vector<std::optional<std::int32_t>> parts = dottedNumbers(text);
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) {
        rec.VERSION1[i] = parts[i].value_or(0);
    }
}

void ReadDataInfoFile(const std::string& file, TDataInfomationRec& rec) {
    // Clearing first means any field not found below keeps the value of an empty record. STATUS
    // and SHARE_STATUS are the exception: when their keys are missing or unreadable they take 1.
    TDataInfomation::ClearRec(rec);
    std::optional<platform::ProfileFile> opened;
    try {
        opened.emplace(file, kInfoFileLinks);
    } catch (const platform::ProfileError&) {
        // An information file that is no profile (binary, oversized, not a regular file)
        // describes nothing: the record keeps its defaults, as for a file without keys,
        // so that one damaged folder does not stop a whole data list from loading.
        return;
    }
    const platform::ProfileFile& f = *opened;
    const char* s = kDataStsSection;
    rec.STATUS = readByte(f, s, "STATUS", 1);
    rec.OPCODE = readInt32(f, s, "OPCODE", 0);
    rec.OPERATOR = f.readString(s, "OPERATOR");
    rec.SHARE_STATUS = readByte(f, s, "SHARE_STATUS", 1);
    rec.SHARE_OPCODE = readInt32(f, s, "SHARE_OPCODE", 0);
    rec.SHARE_OPERATOR = f.readString(s, "SHARE_OPERATOR");
    rec.UPDATE_LOCK = readInt32(f, s, "UPDATE_LOCK", 0);
    rec.READ_ONLY = readInt32(f, s, "READ_ONLY", 0);
    s = kDataInfoSection;
    rec.DATALISTNAME = f.readString(s, "DATALISTNAME");
    rec.CODE = f.readString(s, "CODE");
    rec.DATAKBN = readInt32(f, s, "DATAKBN", 0);
    rec.CODEKBN = readInt32(f, s, "CODEKBN", 0);
    rec.SHOUGOU = f.readString(s, "SHOUGOU");
    rec.KANA = f.readString(s, "KANA");
    rec.NENDO = readInt32(f, s, "NENDO", 0);
    rec.KISHU = f.readString(s, "KISHU");
    rec.KIMATU = f.readString(s, "KIMATU");
    rec.TANTO = readInt32(f, s, "TANTO", 0);
    rec.SITEN = readInt32(f, s, "SITEN", 0);
    rec.SITENCNT = readInt32(f, s, "SITENCNT", 0);
    rec.BUMON = readInt32(f, s, "BUMON", 0);
    rec.BUMONCNT = readInt32(f, s, "BUMONCNT", 0);
    rec.SIWAKE = readInt32(f, s, "SIWAKE", 0);
    rec.TOTALSIWAKE = readInt32(f, s, "TOTALSIWAKE", 0);
    ParseVersion1(f.readString(s, "VERSION1"), rec);
    rec.VERSION2 = f.readString(s, "VERSION2");
    rec.GASSANKBN = readByte(f, s, "GASSANKBN", 0);
    rec.USEMYNUMBER = readInt32(f, s, "USEMYNUMBER", 0);
    rec.CLOUD_SHARE = readByte(f, s, "CLOUD_SHARE", 0);
    // A file without a list name shows the trade name in its place.
    if (rec.DATALISTNAME.empty()) {
        rec.DATALISTNAME = rec.SHOUGOU;
    }
}

// ---------------------------------------------------------------------------------------
// TDataInfomation
// ---------------------------------------------------------------------------------------

TDataInfomation::TDataInfomation(TDM& dm, const std::string& commonAppData) : m_dm(dm), m_versions(commonAppData) {
    // The version list is built from the registry once here. VersionText uses it for every later
    // record.
    ClearRec(Info);
    platform::InitMessageInfo(platform::kMessage2Information, MessageInfo);
}

// Value-initialisation resets every field, including the strings and the VERSION1 array.
void TDataInfomation::ClearRec(TDataInfomationRec& rec) {
    rec = TDataInfomationRec{};
}

// Placement modes 1 and 2 keep record data in the server tables, so no file is written for them.
// An empty folder never gets a file either.
bool TDataInfomation::writesInfoFile(const std::string& folder) const {
    return (PlaceMode == 0 || PlaceMode > 2) && !folder.empty();
}

// The check goes through TDM with the current PlaceMode, so the way the file is located follows
// the placement mode.
bool TDataInfomation::dataFileExists(const std::string& folder) const {
    return m_dm.FileExistsAt(JoinDbPath(folder, DataDbFileName()), PlaceMode);
}

// Reads the attached data database into rec. It attaches SystemDef.DataPath itself when nothing is
// attached; the ACCDEF1 row REC=1 gives names, codes and the lock, and ACCVERSION gives the
// version. Branch and department counts, journal counts and registry settings follow. CLOUD_LINE
// and READ_ONLY are read only for versions where the code queries those columns. Returns true
// after commit. A DSQL error is rethrown, and other failures are reported and return false.
bool TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec) {
    ClearRec(rec);
    bool attachedHere = false;
    std::optional<fb::TransactionScope> scope;
    fb::Query& q = m_dm.IBQACC1;
    try {
        if (!m_dm.IBDatabaseDAT.isAttached()) {
            m_dm.attachData(util::hostOrDefault({}), config::SystemDef.DataPath);
            attachedHere = true;
        }
        scope.emplace(m_dm.IBTransactionDAT);
        q.clear();
        q.add("SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK");
        q.add("FROM ACCDEF1");
        q.add("WHERE REC=1");
        for (q.open(); !q.atEnd(); q.next()) {
            rec.DATALISTNAME = q.field("ENTTEXT").asText();
            rec.CODE = q.field("SCODE1").asText();
            rec.DATAKBN = q.field("DATATYPE").asInt();
            rec.CODEKBN = q.field("CODETYPE").asInt();
            rec.SHOUGOU = q.field("SHOUGOU").asText();
            rec.KANA = q.field("SKANA").asText();
            rec.NENDO = q.field("NENDO").asInt();
            rec.KISHU = q.field("KISHU").asText();
            rec.KIMATU = q.field("KIMATU").asText();
            rec.TANTO = q.field("TANTOU").asInt();
            rec.SITEN = q.field("SITEN").asInt();
            rec.BUMON = q.field("BUMON").asInt();
            rec.UPDATE_LOCK = q.field("DATALOCK").asInt();
        }
        q.close();
        // These fields are set only by the later steps, which may be skipped, so they are reset to
        // 0 first.
        rec.SITENCNT = rec.BUMONCNT = rec.SIWAKE = rec.TOTALSIWAKE = 0;
        rec.CLOUD_SHARE = 0;
        rec.READ_ONLY = 0;

        rec.GASSANKBN = static_cast<std::uint8_t>(regInteger(funcGetAccReg("基本設定", "合算データ区分", "整数", "0")));

        q.clear();
        q.add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
        q.add("WHERE REC=1");
        q.add("ORDER BY MAJOR,MINOR1,MINOR2");
        q.open();
        // Only the first row is read, so under the ORDER BY the lowest version among REC=1 rows is
        // taken.
        if (!q.atEnd()) {
            rec.VERSION1[0] = q.field("MAJOR").asInt();
            rec.VERSION1[1] = q.field("MINOR1").asInt();
            rec.VERSION1[2] = q.field("MINOR2").asInt();
            // VERSION2 becomes the product name from the version list, or "major.minor" text when
            // no entry matches.
            rec.VERSION2 = VersionText(rec.VERSION1[0], rec.VERSION1[1]);
        }
        q.close();

        // Reuses the shared query q. A query that returns no row counts as 0.
        const auto count = [&q](const char* select, const char* where) {
            q.clear();
            q.add(select);
            q.add(where);
            q.open();
            const std::int32_t n = q.atEnd() ? 0 : q.field("RECCNT").asInt();
            q.close();
            return n;
        };
        // Counts are taken only when the data uses branches or departments; otherwise they stay at
        // the 0 set above.
        if (rec.SITEN > 0) {
            rec.SITENCNT = count("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST", "WHERE SCODE <> ''");
        }
        if (rec.BUMON > 0) {
            rec.BUMONCNT = count("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST", "WHERE BCODE <> ''");
        }

        rec.SIWAKE = m_dm.GetYukouSiwakeCount("");
        rec.TOTALSIWAKE = m_dm.GetSiwakeCount("");

        try {
            rec.GASSANKBN =
                static_cast<std::uint8_t>(regInteger(funcGetAccReg("基本設定", "合算データ区分", "整数", "0")));
        } catch (const std::exception&) {
            // The combined-data kind is informative only: a failed read leaves it 0.
            rec.GASSANKBN = 0;
        }
        rec.USEMYNUMBER = regInteger(funcGetAccReg("基本設定", "＃USE", "整数", "0"));

        const std::int64_t version = versionNumber(rec.VERSION1);
        // The condition is strictly above 11.0.0, so a database at exactly 11.0.0 leaves
        // CLOUD_SHARE at 0. A positive CLOUD_LINE is folded to 1.
        if (m_dm.CloudShareEnabled(true) && version > versionNumber(11, 0, 0)) {
            q.clear();
            q.add("SELECT CLOUD_LINE");
            q.add("FROM ACCDEF1");
            q.add("WHERE REC=1");
            q.open();
            if (!q.atEnd()) {
                rec.CLOUD_SHARE = q.field("CLOUD_LINE").asInt() > 0 ? 1 : 0;
            }
            q.close();
        }
        // Inclusive bound: 12.0.0 and later read READ_ONLY, matching the column
        // UpdateDataInfomation writes from the same version on.
        if (version >= versionNumber(12, 0, 0)) {
            q.clear();
            q.add("SELECT READ_ONLY");
            q.add("FROM ACCDEF1");
            q.add("WHERE REC=1");
            q.open();
            if (!q.atEnd()) {
                rec.READ_ONLY = q.field("READ_ONLY").asInt();
            }
            q.close();
        }
        scope->commit();
        return true;
    } catch (const fb::DbError& e) {
        q.close();
        if (scope) {
            scope->commitAfterFailure();
        }
        // A DSQL error leaves the function through the caller after the attachment made here is
        // dropped. Every other database error is reported and falls through to return false.
        if (e.statusCode() == fb::status::kDsqlError) {
            if (attachedHere) {
                m_dm.IBDatabaseDAT.detach();
            }
            throw;
        }
        ReportDbError(e, "TDataInfomation.GetDataInfoRec", kGetDataInfoFailed);
    } catch (const std::exception& e) {
        q.close();
        if (scope) {
            scope->commitAfterFailure();
        }
        ShowErrorDetail(kGetDataInfoFailed, e.what());
    }
    // Only an attachment made by this call is dropped. A failed detach is reported instead of
    // thrown, so the result stays false.
    if (attachedHere) {
        try {
            m_dm.IBDatabaseDAT.detach();
        } catch (const fb::DbError& e) {
            ReportDbError(e, "TDataInfomation.GetDataInfoRec", "");
        }
    }
    return false;
}

// Returns false without connecting when the folder has no database file. The folder is
// disconnected on every path, including when GetDataInfoRec throws.
bool TDataInfomation::GetDataInfoRecOf(const std::string& folder, TDataInfomationRec& rec) {
    if (!dataFileExists(folder)) {
        return false;
    }
    bool result = false;
    try {
        if (m_dm.fnAccDatConnected(config::SystemDef.HostName, folder, false)) {
            result = GetDataInfoRec(rec);
        }
    } catch (...) {
        m_dm.AccDatDisconnect(folder, false, false);
        throw;
    }
    m_dm.AccDatDisconnect(folder, false, false);
    return result;
}

bool TDataInfomation::ReadDataInfo(const std::string& folder, TDataInfomationRec& rec) {
    return ReadIniFile(config::SystemDef.HostName, folder, rec);
}

// The return value tells whether the record may be used. An empty folder and placement modes above
// 2 give true with a cleared record. False comes only from readStandAlone when the folder has
// neither file, or from readClientServer when the data is locked.
bool TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
    ClearRec(rec);
    if (folder.empty()) {
        return true;
    }
    if (PlaceMode == 0) {
        return readStandAlone(host, folder, rec);
    }
    if (PlaceMode == 1 || PlaceMode == 2) {
        return readClientServer(host, folder, rec);
    }
    return true;
}

// For a database that has no information file and sits on a local drive, a connect with marking
// followed by a disconnect with marking creates the file before it is read. On a network drive
// this step is skipped and the file is read as it is.
bool TDataInfomation::readStandAlone(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
    const std::string file = DataInfoFilePath(folder);
    const bool hasDatabase = dataFileExists(folder);
    if (!hasDatabase && !platform::fileExists(file)) {
        return false;
    }
    if (hasDatabase && !platform::fileExists(file) && !platform::isOnNetworkDrive(platform::toLocalPath(folder))) {
        // Marking the data in use and free again writes a fresh information file.
        if (!m_dm.fnAccDatConnected(host, folder, true)) {
            // An attachment whose mark failed stays attached; it is released here so that
            // a look at the folder never leaves its data open.
            if (m_dm.IBDatabaseDAT.isAttached()) {
                m_dm.AccDatDisconnect(folder, false, false);
            }
            // The record stays cleared apart from this status, and true still lets the caller list
            // the folder.
            rec.STATUS = kDataStatusUnreachable;
            return true;
        }
        m_dm.AccDatDisconnect(folder, true, false);
    }
    ReadDataInfoFile(file, rec);
    return true;
}

bool TDataInfomation::readClientServer(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
    // The table depends on whether the path contains a "DATA" folder segment, matched
    // case-insensitively with either separator. "C:\\X\\Data\\A" reads DATALIST, while
    // "C:\\X\\Work\\A" reads DATALIST_EX.
    const std::string upperFolder = platform::asciiUpper(folder);
    const bool inDataFolder =
        upperFolder.find("\\DATA\\") != std::string::npos || upperFolder.find("/DATA/") != std::string::npos;
    const std::string table = inDataFolder ? "DATALIST" : "DATALIST_EX";
    // Remembered so that releaseSystem detaches the system database only when this call attached
    // it, and leaves a caller's own attachment open.
    const bool systemWasAttached = m_dm.IBDatabaseDEF.isAttached();
    const auto releaseSystem = [&] {
        if (!systemWasAttached && m_dm.IBDatabaseDEF.isAttached()) {
            try {
                m_dm.IBDatabaseDEF.detach();
            } catch (const fb::DbError& e) {
                ReportDbError(e, "TDataInfomation.ReadIniFile", "");
            }
        }
    };
    {
        std::optional<fb::TransactionScope> scope;
        fb::Statement& s = m_dm.IBSQLDEF;
        try {
            m_dm.fnAccDefConnected(host, false);
            scope.emplace(m_dm.IBTransactionDEF);
            s.clear();
            s.add("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,");
            s.add("D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,D.UPDATE_"
                  "LOCK,D.VER_TEXT");
            s.add(",D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2");
            s.add(",D.CLOUD");
            s.add(",D.READ_ONLY");
            s.add("FROM " + table + " D");
            s.add("LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)");
            // Only locked rows (DATALOCK not 0) for this folder's upper-cased path and this group
            // are returned. A row therefore means that another operator holds the data.
            s.add("WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)");
            s.setString("PASNAME", upperFolder);
            s.setInt("GROUPID", config::SystemDef.GroupId);
            for (s.open(); !s.atEnd(); s.next()) {
                rec.STATUS = kDataStatusLocked;
                // The group number is folded into the code: group 3 and operator 12 give 30012.
                rec.OPCODE = s.field("OPCODE").asInt() + config::SystemDef.GroupId * 10000;
                rec.OPERATOR = s.field("OPNAME").asText();
                rec.DATALISTNAME = s.field("ENTTEXT").asText();
                rec.CODE = s.field("DATACODE").asText();
                rec.DATAKBN = s.field("DATATYPE").asInt();
                rec.CODEKBN = s.field("CODETYPE").asInt();
                rec.SHOUGOU = s.field("SHOUGOU").asText();
                rec.NENDO = s.field("NENDO").asInt();
                // Date columns are turned into text. A null date gives an empty string.
                rec.KISHU = s.field("KISHU").isNull() ? "" : s.field("KISHU").asDate().toText();
                rec.KIMATU = s.field("KIMATU").isNull() ? "" : s.field("KIMATU").asDate().toText();
                rec.TANTO = s.field("TANTOU").asInt();
                rec.UPDATE_LOCK = s.field("UPDATE_LOCK").asInt();
                rec.VERSION1[0] = s.field("VER_MAJOR").asInt();
                rec.VERSION1[1] = s.field("VER_MINOR1").asInt();
                rec.VERSION1[2] = s.field("VER_MINOR2").asInt();
                rec.VERSION2 = s.field("VER_TEXT").asText();
                rec.CLOUD_SHARE = static_cast<std::uint8_t>(s.field("CLOUD").asInt());
                rec.READ_ONLY = s.field("READ_ONLY").asInt();
            }
            s.close();
            scope->commit();
        } catch (const std::exception&) {
            s.close();
            if (scope) {
                scope->commitAfterFailure();
            }
            reportCurrentException("TDataInfomation.ReadIniFile", kLockReadFailed);
        }
    }
    // A locked folder is described only from the data-list row. Its data database is not opened,
    // and false is returned.
    if (rec.STATUS == kDataStatusLocked) {
        releaseSystem();
        return false;
    }
    if (!m_dm.fnAccDatConnected(host, folder, false)) {
        rec.STATUS = kDataStatusUnreachable;
        releaseSystem();
        return true;
    }
    try {
        // GetDataInfoRec clears rec first, so this record comes only from the data database.
        GetDataInfoRec(rec);
    } catch (...) {
        m_dm.AccDatDisconnect(folder, false, false);
        releaseSystem();
        throw;
    }
    m_dm.AccDatDisconnect(folder, false, false);
    // The disconnect comes first, so AccDatInConnection sees only other users' connections when it
    // decides between in use and free.
    rec.STATUS =
        m_dm.AccDatInConnection(TDatabaseWhich::Data, host, false, folder) ? kDataStatusInUse : kDataStatusFree;
    releaseSystem();
    return true;
}

void TDataInfomation::WriteIniFile(const std::string& folder, const std::string& section,
                                   const TDataInfomationRec& rec) {
    // Info takes the record even when no file is written, so callers can read it back from there.
    Info = rec;
    if (!writesInfoFile(folder)) {
        return;
    }
    platform::ProfileFile file(DataInfoFilePath(folder), kInfoFileLinks);
    // Both sections reach the disk in one replace of the file.
    file.setDeferredWrites(true);
    // An empty section name writes both sections. A name that matches neither writes nothing, but
    // the file is still flushed.
    if (section.empty() || sameName(section, kDataStsSection)) {
        writeDataSts(file, Info);
    }
    if (section.empty() || sameName(section, kDataInfoSection)) {
        writeDataInfo(file, Info);
    }
    file.flush();
}

// Changes one key. With deleteKey set, the key is removed and value is ignored.
void TDataInfomation::WriteIniValue(const std::string& folder, const std::string& section, bool deleteKey,
                                    const std::string& value, const std::string& key) {
    if (!writesInfoFile(folder)) {
        return;
    }
    platform::ProfileFile file(DataInfoFilePath(folder), kInfoFileLinks);
    if (deleteKey) {
        file.deleteKey(section, key);
    } else {
        file.writeString(section, key, value);
    }
    file.flush();
    // Readers that look at the file's time see the change as a new one.
    sleepMs(10);
}

// With a section name, Info is cleared and that section is rewritten. DATAINFO is first reloaded
// from the database, while DATASTS is written from the cleared record. With no section name, the
// file is rebuilt by the connect-and-mark then disconnect-and-mark pair, and only on a local
// drive.
void TDataInfomation::RefreshIniFile(const std::string& folder, const std::string& section) {
    if (!writesInfoFile(folder)) {
        return;
    }
    if (!section.empty()) {
        ClearRec(Info);
        if (sameName(section, kDataInfoSection)) {
            if (m_dm.fnAccDatConnected(config::SystemDef.HostName, folder, false)) {
                try {
                    GetDataInfoRec(Info);
                } catch (...) {
                    m_dm.AccDatDisconnect(folder, false, false);
                    throw;
                }
            }
            // Disconnects even when the connect failed, so a partial attachment is not left open.
            m_dm.AccDatDisconnect(folder, false, false);
        }
        WriteIniFile(folder, section, Info);
        return;
    }
    if (!platform::isOnNetworkDrive(platform::toLocalPath(folder))) {
        if (m_dm.fnAccDatConnected(config::SystemDef.HostName, folder, true)) {
            m_dm.AccDatDisconnect(folder, true, false);
        } else if (m_dm.IBDatabaseDAT.isAttached()) {
            m_dm.AccDatDisconnect(folder, false, false);
        }
    }
}

// State 1 removes the operator keys. Any other state records the current operator from SystemDef,
// so the file shows who set the mark.
void TDataInfomation::setStatusKeys(const std::string& folder, const char* statusKey, const char* codeKey,
                                    const char* nameKey, int state) {
    if (!writesInfoFile(folder)) {
        return;
    }
    platform::ProfileFile file(DataInfoFilePath(folder), kInfoFileLinks);
    // The state and its operator change together.
    file.setDeferredWrites(true);
    file.writeInteger(kDataStsSection, statusKey, state);
    if (state == 1) {
        file.deleteKey(kDataStsSection, codeKey);
        file.deleteKey(kDataStsSection, nameKey);
    } else {
        file.writeInteger(kDataStsSection, codeKey, config::SystemDef.OperatorCode);
        file.writeString(kDataStsSection, nameKey, config::SystemDef.OperatorName);
    }
    file.flush();
    sleepMs(10);
}

void TDataInfomation::SetDataStatus(const std::string& folder, int state) {
    setStatusKeys(folder, "STATUS", "OPCODE", "OPERATOR", state);
}

// None means there is no file or the data is not marked in use. HeldElsewhere means another
// operator's mark, or a database file still locked by some process. Freed means the mark was this
// operator's with no process holding the file, and it has been reset to free.
TStaleMark TDataInfomation::FreeStaleInUseMark(const std::string& folder, std::int32_t operatorCode) {
    if (!writesInfoFile(folder)) {
        return TStaleMark::None;
    }
    const std::string file = DataInfoFilePath(folder);
    if (!platform::fileExists(file)) {
        return TStaleMark::None;
    }
    TDataInfomationRec rec;
    ReadDataInfoFile(file, rec);
    if (rec.STATUS != kDataStatusInUse) {
        return TStaleMark::None;
    }
    // An engine locks the database files it has open: the data is held by a process
    // that is still there, whatever the file says.
    if (rec.OPCODE != operatorCode ||
        platform::fileLockedByAnyProcess(JoinDbPath(platform::toLocalPath(folder), DataDbFileName()))) {
        return TStaleMark::HeldElsewhere;
    }
    SetDataStatus(folder, kDataStatusFree);
    return TStaleMark::Freed;
}

void TDataInfomation::SetShareStatus(const std::string& folder, int state) {
    setStatusKeys(folder, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", state);
}

// Rereads the folder into Info first. Only the taken-out and shared states are written, and only
// when they differ from the current one. Any other state, or one already in place, returns false
// and writes nothing.
bool TDataInfomation::ChangeShareStatus(const std::string& folder, int state) {
    ReadDataInfo(folder, Info);
    if ((state == kShareStatusTakenOut && Info.SHARE_STATUS != kShareStatusTakenOut) ||
        (state == kShareStatusShared && Info.SHARE_STATUS != kShareStatusShared)) {
        SetShareStatus(folder, state);
        return true;
    }
    return false;
}

// Copies every file of the source folder that the listing matches to the database's base name,
// with its extension cut. Progress goes to OnCopyProgress and the result is the group copy's
// result.
bool TDataInfomation::copyDataFiles(const std::string& from, const std::string& to, bool quiet) {
    std::string base = DataDbFileName();
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) {
        base.erase(dot);
    }
    return localfiles::copyFileGroup(from, localfiles::filesOfBaseName(from, base), to, quiet, OnCopyProgress);
}

// Returns 1 when the data was copied here and both folders are marked. Returns 0 when nothing was
// done. Returns -1 when the shared data is damaged (quiet mode) or already taken out elsewhere.
// Outside quiet mode, damage and an unreachable share throw EDataInfoError instead.
int TDataInfomation::TakeFromShare(const std::string& sharedFolder, const std::string& localFolder, bool quiet) {
    if (sharedFolder.empty() || localFolder.empty()) {
        return 0;
    }
    if (!localfiles::makeDir(localFolder)) {
        if (!quiet) {
            platform::MessageRequest request;
            request.kind = platform::MsgKind::Warning;
            request.text = "\"" + localFolder + "\"の作成に失敗しました。";
            request.buttons = platform::MsgButton::Yes;
            platform::interaction().showMessage(request);
        }
        return 0;
    }
    ReadDataInfo(sharedFolder, Info);
    if (Info.STATUS == kDataStatusDamaged) {
        if (quiet) {
            return -1;
        }
        throw EDataInfoError(kSharedDamaged);
    }
    const bool sharedExists = localfiles::dirExists(sharedFolder);
    // Data taken out elsewhere is copied without any marks, and the result is -1 whether or not
    // the copy worked.
    if (Info.SHARE_STATUS == kShareStatusTakenOut) {
        if (sharedExists) {
            // Taken out elsewhere: this computer gets a copy to look at.
            copyDataFiles(sharedFolder, localFolder, quiet);
        } else if (!quiet) {
            throw EDataInfoError(kSharedUnreachable);
        }
        return -1;
    }
    if (!sharedExists) {
        if (quiet) {
            return 0;
        }
        throw EDataInfoError(kSharedUnreachable);
    }
    // The shared copy is marked as pasting while the files move, so other readers of its file see
    // the transfer. A 300 ms pause follows the copy.
    SetDataStatus(sharedFolder, kDataStatusPasting);
    const bool copied = copyDataFiles(sharedFolder, localFolder, quiet);
    sleepMs(300);
    if (!copied) {
        // Nothing was copied into the local folder: the data stays in the shared folder,
        // free and not taken out. The shared folder itself may be gone.
        markIgnoringFileErrors([&] { SetDataStatus(sharedFolder, kDataStatusFree); });
        return 0;
    }
    // The order is: both folders free, then the local copy taken out, then the shared copy taken
    // out through ChangeShareStatus, which writes only when the state changes.
    SetDataStatus(localFolder, kDataStatusFree);
    SetDataStatus(sharedFolder, kDataStatusFree);
    SetShareStatus(localFolder, kShareStatusTakenOut);
    ChangeShareStatus(sharedFolder, kShareStatusTakenOut);
    return 1;
}

// Marks both folders as shared before copying back. A shared folder whose file cannot be marked
// pasting only shows a message (outside quiet mode), and the copy is still tried. Returns 1 when
// the copy worked and 0 otherwise.
int TDataInfomation::StoreToShare(const std::string& sharedFolder, const std::string& localFolder, bool quiet) {
    if (sharedFolder.empty() || localFolder.empty()) {
        return 0;
    }
    ChangeShareStatus(sharedFolder, kShareStatusShared);
    SetShareStatus(localFolder, kShareStatusShared);
    try {
        SetDataStatus(sharedFolder, kDataStatusPasting);
    } catch (const platform::ProfileError&) {
        if (!quiet) {
            platform::showInfo(kSharedAreaMissing);
        }
    }
    if (copyDataFiles(localFolder, sharedFolder, quiet)) {
        SetDataStatus(localFolder, kDataStatusFree);
        SetDataStatus(sharedFolder, kDataStatusFree);
        return 1;
    }
    // Both copies count as taken out again, so that the next store-back tries again. The
    // local marks come first and each shared mark may fail on its own: the local copy
    // is the one that holds the data now.
    SetDataStatus(localFolder, kDataStatusFree);
    markIgnoringFileErrors([&] { SetDataStatus(sharedFolder, kDataStatusFree); });
    SetShareStatus(localFolder, kShareStatusTakenOut);
    markIgnoringFileErrors([&] { ChangeShareStatus(sharedFolder, kShareStatusTakenOut); });
    return 0;
}

void TDataInfomation::UpdateDataInfomation(const std::string& host, const std::string& folder,
                                           TDataInfomationRec& rec) {
    // Writes the list name, the lock and, from version 12.0.0, READ_ONLY into ACCDEF1 row REC=1.
    // The folder is disconnected even when the connect failed.
    if (m_dm.fnAccDatConnected(host, folder, false)) {
        std::optional<fb::TransactionScope> scope;
        fb::Query& q = m_dm.IBQACC1;
        try {
            scope.emplace(m_dm.IBTransactionDAT);
            // A blank name is replaced by the name already stored, so an empty entry never
            // overwrites it.
            if (platform::isBlankText(rec.DATALISTNAME)) {
                q.clear();
                q.add("SELECT ENTTEXT FROM ACCDEF1");
                q.add("WHERE REC=1");
                q.open();
                if (!q.atEnd()) {
                    rec.DATALISTNAME = q.field("ENTTEXT").asText();
                }
                q.close();
            }
            // The name is cut to kListNameBytes bytes before the blanks are trimmed, and the
            // caller's record receives the stored form.
            rec.DATALISTNAME = trimPasswordBlanks(text::fitToBytes(rec.DATALISTNAME, kListNameBytes));
            q.clear();
            q.add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
            q.add("WHERE REC=1");
            q.open();
            if (!q.atEnd()) {
                rec.VERSION1[0] = q.field("MAJOR").asInt();
                rec.VERSION1[1] = q.field("MINOR1").asInt();
                rec.VERSION1[2] = q.field("MINOR2").asInt();
            }
            q.close();
            // Example: 11.5.0 gives 722176, which is below 786432, so the UPDATE leaves READ_ONLY
            // out.
            const bool readOnlyColumn = versionNumber(rec.VERSION1) >= versionNumber(12, 0, 0);
            q.clear();
            q.add(std::string("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK") +
                  (readOnlyColumn ? ",READ_ONLY=:READ_ONLY" : ""));
            q.add("WHERE REC=1");
            q.setString("ENTTEXT", rec.DATALISTNAME);
            q.setInt("DATALOCK", rec.UPDATE_LOCK);
            if (readOnlyColumn) {
                q.setInt("READ_ONLY", rec.READ_ONLY);
            }
            q.execute();
            scope->commit();
        } catch (const std::exception&) {
            q.close();
            if (scope) {
                scope->commitAfterFailure();
            }
            reportCurrentException("TDM.UpdateDataInfomation", kUpdateFailed);
        }
    }
    m_dm.AccDatDisconnect(folder, false, false);
}

void TDataInfomation::showCheckMessage(const std::string& line1, const std::string& line2) {
    // Re-initialising every time clears lines left over from an earlier message before the two new
    // ones are set.
    platform::InitMessageInfo(platform::kMessage2Information, MessageInfo);
    MessageInfo.lines[0].text = line1;
    MessageInfo.lines[1].text = line2;
    platform::ShowMessageBox2(MessageInfo);
}

// True without a database file or for an unrestricted operator. Otherwise the operator must pass
// both checks and hold all branch rights. A failed connect, a failed check or an error gives false
// and shows the refusal message.
bool TDataInfomation::IsDataSiyouKengen(const std::string& folder) {
    if (!dataFileExists(folder) || m_dm.IsUnrestrictedOperator()) {
        return true;
    }
    bool result = false;
    if (m_dm.fnAccDatConnected(config::SystemDef.HostName, folder, false)) {
        std::optional<fb::TransactionScope> scope;
        try {
            scope.emplace(m_dm.IBTransactionDAT);
            if (m_dm.fnGetExistsOpeDefSisetu() && fnGetAccInfo(m_dm)) {
                result = m_dm.HasAllBranchRights(config::SystemDef.OperatorCode);
            }
            scope->commit();
        } catch (const std::exception&) {
            if (scope) {
                scope->commitAfterFailure();
            }
            reportCurrentException("TDataInfomation.IsDataSiyouKengen", kRightsFailed);
            result = false;
        }
    }
    m_dm.AccDatDisconnect(folder, false, false);
    if (!result) {
        showCheckMessage("このデータを扱う権限がありません、他のデータを選択して下さい。",
                         "権限を付与するには管理者でログインし、「オペレータ登録」より[選択中のデータを処理します]"
                         "にチェックを入れて下さい。");
    }
    return result;
}

// True without a database file. The mismatch message appears only when the password was actually
// checked. A failed connect or a failed fnGetAccInfo returns false without a message.
bool TDataInfomation::IsDataPasswordAuth(const std::string& folder) {
    if (!dataFileExists(folder)) {
        return true;
    }
    bool result = false;
    bool asked = false;
    if (m_dm.fnAccDatConnected(config::SystemDef.HostName, folder, false)) {
        std::optional<fb::TransactionScope> scope;
        try {
            scope.emplace(m_dm.IBTransactionDAT);
            if (fnGetAccInfo(m_dm)) {
                asked = true;
                result = m_dm.CheckDataPassword();
            }
            scope->commit();
        } catch (const std::exception&) {
            if (scope) {
                scope->commitAfterFailure();
            }
            reportCurrentException("TDataInfomation.IsDataPasswordAuth", kPasswordFailed);
            result = false;
        }
    }
    m_dm.AccDatDisconnect(folder, false, false);
    if (asked && !result) {
        showCheckMessage("このデータに設定されている「パスワード」と一致しませんでした。",
                         "他のデータを選択して下さい。");
    }
    return result;
}

// Entries with major and minor both 0 are skipped, and the first entry whose "major.minor" equals
// the text wins. For example, (2, 0) with the fixed entries gives "10版", while (12, 3) with no
// entry gives "12.3".
std::string TDataInfomation::VersionText(int major, int minor) const {
    const std::string text = std::to_string(major) + "." + std::to_string(minor);
    for (const TDataVersionRec& item : m_versions.Items()) {
        if (item.Major == 0 && item.Minor == 0) {
            continue;
        }
        if (std::to_string(item.Major) + "." + std::to_string(item.Minor) == text) {
            return item.Name;
        }
    }
    return text;
}

} // namespace zeruba::db
