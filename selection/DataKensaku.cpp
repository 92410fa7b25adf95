/*
 * Keeps the data selection's search conditions. It loads and saves the operator's KENSAKUJYOKEN
 * row on the definition database, and merges that row with launch parameters in
 * EffectiveConditions. FilterDataList runs PassesConditions on each loaded row, which checks data
 * type, name, person, version and code in that order and stops at the first failure. The grid
 * column in a record is stored under a different SORTCOL number, so loading and saving go through
 * the two mappings.
 */
#include "selection/DataKensaku.h"

#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "text/Cp932.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace zeruba::selection {

namespace {

constexpr const char* kLoadFailed = "検索条件レコードの参照に失敗しました。";
constexpr const char* kSaveFailed = "検索条件レコードの更新に失敗しました。";

// A decimal number at the start of the text, as the version condition reads its parts
// (anything else counts as 0).
std::int32_t numberOr0(std::string_view text) {
    // The whole text must be a number: "15" gives 15, while "15a", "" and a value beyond int32
    // give 0.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

std::string_view trimmed(std::string_view text) {
    // Every byte up to space counts as blank, so tabs and control bytes are trimmed as well as
    // spaces.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool passesDataType(const TDataListRec& row, const TDataKensakuRec& c) {
    // -13 is checked before the <= 0 rule, which would otherwise let every row through.
    if (c.DATATYPE == kCorporateDataTypes) {
        return row.DATATYPE == 1 || row.DATATYPE == 3;
    }
    if (c.DATATYPE <= 0) {
        return true;
    }
    if (c.CODETYPE != 0) {
        // With a code type the two numbers are compared as joined text: condition 2 with code type
        // 1 gives "21" and passes a row of type 2, code type 1.
        return std::to_string(c.DATATYPE) + std::to_string(c.CODETYPE) ==
               std::to_string(row.DATATYPE) + std::to_string(row.CODETYPE);
    }
    return row.DATATYPE == c.DATATYPE;
}

bool passesVersion(const TDataListRec& row, const TDataKensakuRec& c) {
    if (c.DATAVER.empty()) {
        return true;
    }
    const std::string_view text = c.DATAVER;
    const std::size_t dot = text.find('.');
    // Without a dot, substr takes the whole text: "15" gives major 15 and minor 0, and "11.2"
    // gives 11 and 2.
    const std::int32_t major = numberOr0(text.substr(0, dot));
    const std::int32_t minor = dot == std::string_view::npos ? 0 : numberOr0(text.substr(dot + 1));
    switch (c.VerMode) {
    case VersionMatch::SameMajor:
        return row.VER_MAJOR == major;
    case VersionMatch::AtLeast:
        // Major is compared first, then the first minor: for a condition of 11.2, rows of 11.3 and
        // 12.0 both pass.
        return std::pair(row.VER_MAJOR, row.VER_MINOR1) >= std::pair(major, minor);
    case VersionMatch::Equal:
        break;
    }
    // Equal compares text, so "11.2" matches a row of 11.2 but "11.02" matches no row.
    return std::to_string(row.VER_MAJOR) + "." + std::to_string(row.VER_MINOR1) == c.DATAVER;
}

bool passesCode(const TDataListRec& row, const TDataKensakuRec& c) {
    const std::string_view condition = trimmed(c.DATACODE);
    if (condition.empty()) {
        return true;
    }
    // The row's code is cut or padded with spaces to the condition's length, and letter case is
    // ignored, so condition "ab" passes "AB12".
    std::string code = row.DATACODE.substr(0, condition.size());
    code.resize(condition.size(), ' ');
    return platform::asciiUpper(code) == platform::asciiUpper(condition);
}

} // namespace

std::string NameMatchForm(const std::string& text) {
    std::string wide = text::toFullWidth(text);
    // Full-width small Latin letters U+FF41..U+FF5A (EF BD 81..9A) become the capitals
    // U+FF21..U+FF3A (EF BC A1..BA).
    for (std::size_t i = 0; i + 2 < wide.size(); ++i) {
        const auto b1 = static_cast<unsigned char>(wide[i + 1]);
        const auto b2 = static_cast<unsigned char>(wide[i + 2]);
        if (static_cast<unsigned char>(wide[i]) == 0xEF && b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) {
            wide[i + 1] = static_cast<char>(0xBC);
            wide[i + 2] = static_cast<char>(b2 - 0x81 + 0xA1);
            // A changed character skips its last two bytes, so they are not scanned again as a
            // lead byte.
            i += 2;
        }
    }
    return wide;
}

bool PassesConditions(const TDataListRec& row, const TDataKensakuRec& c) {
    if (!passesDataType(row, c)) {
        return false;
    }
    // Both sides are mapped on every call; FilterDataList avoids that by clearing the name before
    // calling and checking the name itself.
    if (!c.DATANAME.empty() && NameMatchForm(row.ENTTEXT).find(NameMatchForm(c.DATANAME)) == std::string::npos) {
        return false;
    }
    if (c.TANTO != 0 && row.TANTOU != c.TANTO) {
        return false;
    }
    return passesVersion(row, c) && passesCode(row, c);
}

TDataSentakuRecDispArray FilterDataList(const TDataSentakuRecArray& rows, const TDataKensakuRec& conditions) {
    // The caller's conditions are copied because DATANAME is cleared below, so that
    // PassesConditions skips the name check.
    TDataKensakuRec c = conditions;
    // The name condition is mapped once, not once per row.
    std::string name;
    if (!c.DATANAME.empty()) {
        name = NameMatchForm(c.DATANAME);
        c.DATANAME.clear();
    }
    TDataSentakuRecDispArray shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!PassesConditions(rows[i], c)) {
            continue;
        }
        if (!name.empty() && NameMatchForm(rows[i].ENTTEXT).find(name) == std::string::npos) {
            continue;
        }
        // Only the index is stored, so rows keep their load order and are not copied.
        shown.push_back(static_cast<int>(i));
    }
    return shown;
}

std::int32_t SavedSortColOfColumn(std::int32_t column) {
    // Grid columns 1 and 3 to 7 save as SORTCOL 6 and 1 to 5, and ColumnOfSavedSortCol undoes
    // this; any other column, such as 2, saves as 0 and loads back as 0.
    switch (column) {
    case 1:
        return 6;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return 0;
    }
}

std::int32_t ColumnOfSavedSortCol(std::int32_t saved) {
    switch (saved) {
    case 6:
        return 1;
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    default:
        return 0;
    }
}

std::int32_t SortKindOfColumn(std::int32_t column) {
    // Column 1 gives kind 7 and columns 3 to 7 give kinds 2 to 6; any other column gives kind 1.
    switch (column) {
    case 1:
        return 7;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 7:
        return 6;
    default:
        return 1;
    }
}

TDataKensakuRec EffectiveConditions(const TDataKensakuRec& saved, const DataSentakuParams& launch) {
    TDataKensakuRec c;
    // Passed conditions start from an empty record: DATACODE, DATANAME and TANTO stay empty or 0
    // whatever is saved, and only operator, list type and sort come from the saved row.
    if (launch.jyokenSet) {
        c.OPCODE = saved.OPCODE;
        c.LISTTYPE = saved.LISTTYPE;
        c.JYOKENUSE = 1;
        c.DATATYPE = launch.dataType;
        c.CODETYPE = launch.codeType;
        c.DATAVER = launch.version;
        c.VerMode = launch.versionMatch;
    } else {
        c = saved;
        // With the conditions switched off only the filters are cleared; operator, list type and
        // sort stay.
        if (c.JYOKENUSE == 0) {
            c.DATATYPE = 0;
            c.CODETYPE = 0;
            c.DATACODE.clear();
            c.DATANAME.clear();
            c.TANTO = 0;
            c.DATAVER.clear();
            c.DATAVER2.clear();
            c.SEIHINNAME.clear();
        }
    }
    // The sort is copied in both cases, so a launch with its own conditions still keeps the
    // operator's list order.
    c.SortCol = saved.SortCol;
    c.SortType = saved.SortType;
    return c;
}

DataSentakuParams WizardLaunchConditions() {
    DataSentakuParams launch;
    // The conditions go through the same parameter text and parser the screen reads, so the wizard
    // always gets what that format gives.
    applyDataSentakuParams(ParamList::fromText(dataSentakuParamText(1, "15")), launch);
    return launch;
}

bool LoadKensakuJyoken(db::TDM& dm, std::int32_t opCode, std::int32_t listType, TDataKensakuRec& rec) {
    try {
        fb::TransactionScope scope(dm.IBTransactionDEF);
        fb::Query query(dm.IBDatabaseDEF, dm.IBTransactionDEF);
        query.add("SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE "
                  "FROM KENSAKUJYOKEN");
        query.add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        query.setInt("OPCODE", opCode);
        query.setInt("LISTTYPE", listType);
        query.open();
        TDataKensakuRec read;
        read.OPCODE = opCode;
        read.LISTTYPE = listType;
        // The new row holds zeros and empty texts, like the defaults of read, so a first load
        // gives empty conditions and later sort saves have a row to update.
        if (query.atEnd()) {
            fb::Statement insert(dm.IBDatabaseDEF, dm.IBTransactionDEF);
            insert.add("INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,"
                       "DATAVER,SEIHINNAME,SORTCOL,SORTTYPE)");
            insert.add("VALUES(:OPCODE,:LISTTYPE,0,0,0,'','',0,'','',0,0)");
            insert.setInt("OPCODE", opCode);
            insert.setInt("LISTTYPE", listType);
            insert.execute();
        } else {
            read.JYOKENUSE = query.field("JYOKENUSE").asInt();
            read.DATATYPE = query.field("DATATYPE").asInt();
            read.CODETYPE = query.field("CODETYPE").asInt();
            read.DATACODE = query.field("DATACODE").asText();
            read.DATANAME = query.field("DATANAME").asText();
            read.TANTO = query.field("TANTO").asInt();
            read.DATAVER = query.field("DATAVER").asText();
            read.SEIHINNAME = query.field("SEIHINNAME").asText();
            // SORTCOL 6 loads as grid column 1. VerMode and DATAVER2 are not stored, so they keep
            // their defaults.
            read.SortCol = ColumnOfSavedSortCol(query.field("SORTCOL").asInt());
            read.SortType = query.field("SORTTYPE").asInt();
        }
        scope.commit();
        // rec is assigned only after the commit, so a failure leaves it unchanged; exceptions
        // other than fb::DbError pass to the caller.
        rec = read;
        return true;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, "TDataSentakuBox.KensakuJyoken", kLoadFailed);
        return false;
    }
}

bool SaveKensakuSort(db::TDM& dm, const TDataKensakuRec& rec) {
    try {
        fb::TransactionScope scope(dm.IBTransactionDEF);
        fb::Statement update(dm.IBDatabaseDEF, dm.IBTransactionDEF);
        update.add("UPDATE KENSAKUJYOKEN");
        // Only the sort columns are written, and only into an existing row: without the row
        // LoadKensakuJyoken inserts, the UPDATE matches no row.
        update.add("SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        update.add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        update.setInt("SORTCOL", SavedSortColOfColumn(rec.SortCol));
        update.setInt("SORTTYPE", rec.SortType);
        update.setInt("OPCODE", rec.OPCODE);
        update.setInt("LISTTYPE", rec.LISTTYPE);
        update.execute();
        scope.commit();
        return true;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, "TDataSentakuBox.KensakuJyoken", kSaveFailed);
        return false;
    }
}

} // namespace zeruba::selection
