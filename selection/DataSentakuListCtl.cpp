/*
 * Reads and writes the data list rows of the system database for the data selection screen.
 * Execute fills DataList with top-level rows, from DATALIST or, for a data place above 0, from
 * DATALIST_EX, and ChildList with the rows of CHILD_DATALIST, hanging each child under the first
 * top-level row with its REC. The other methods read single rows back by number or folder, insert,
 * update and delete rows and their children, renumber the rows above the fixed count, and map a
 * local working copy back to the shared folder it stands for. They build their statements on the
 * shared m_query and m_sql, clearing them first, inside scopes on the TDM's IBTransactionDEF.
 * SetDataPlace decides which table and place condition later statements use; system mode 0 never
 * has a place, and m_detached makes most methods return at once.
 */
#include "selection/DataSentakuListCtl.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/Statement.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "selection/ServerDataList.h"
#include "text/Cp932.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace zeruba::selection {

namespace {

// Put before each operation's name in error reports.
constexpr const char* kLogPrefix = "TDataSentakuListCtl.";
constexpr const char* kGetFailed = "データリストの取得に失敗しました。";
constexpr const char* kGetChildFailed = "(子)データリストの取得に失敗しました。";
constexpr const char* kInsertFailed = "データリストの追加に失敗しました。";
constexpr const char* kUpdateFailed = "データリストの更新に失敗しました。";
constexpr const char* kDeleteFailed = "データリストの削除に失敗しました。";
constexpr const char* kUpdateChildFailed = "(子)データリストの更新に失敗しました。";
constexpr const char* kDeleteChildFailed = "(子)データリストの削除に失敗しました。";
constexpr const char* kMaxRecFailed = "最大のレコー番号の取得に失敗しました。";
constexpr const char* kTorokuFailed = "データリストの登録チェックに失敗しました。";

// The column lists differ only in order and in ROWNO: readColumns finds columns by name, so their
// order does not matter.
constexpr const char* kTopColumns = "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                    "DATALOCK,KYOYULOCK,TANTOU,";
constexpr const char* kFreeColumns = "SELECT REC,SHOUGOU,ENTTEXT,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                     "DATALOCK,KYOYULOCK,TANTOU,";
constexpr const char* kChildColumns = "SELECT REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,"
                                      "KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
// ROWNO is selected as 0 so a top-level row read by key gets ROWNO 0.
constexpr const char* kKeyColumns = "SELECT REC,0 AS ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,"
                                    "KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
// No trailing comma: optionalColumns begins with its own.
constexpr const char* kSecondLine = "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,"
                                    "YOBI1,YOBI2,YOBI3";

// The order clauses of sort kinds 1 to 7: ascending, descending.
constexpr std::array<std::pair<const char*, const char*>, 7> kOrderClauses{{
    {"ORDER BY REC", "ORDER BY REC DESC"},
    {"ORDER BY ENTTEXT,NENDO DESC,REC", "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC"},
    {"ORDER BY NENDO,REC", "ORDER BY NENDO DESC,REC DESC"},
    {"ORDER BY KISHU,REC", "ORDER BY KISHU DESC,REC DESC"},
    {"ORDER BY UPPER(PASNAME),REC", "ORDER BY UPPER(PASNAME) DESC,REC DESC"},
    {"ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC",
     "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"},
    {"ORDER BY DATACODE,NENDO DESC,REC", "ORDER BY DATACODE DESC,NENDO DESC,REC DESC"},
}};

// A caller's order clause is spliced into the statement only when it is one of ours.
bool isKnownOrderClause(const std::string& clause) {
    // Exact text comparison: a clause with other spacing or letter case is rejected.
    for (const auto& [ascending, descending] : kOrderClauses) {
        if (clause == ascending || clause == descending) {
            return true;
        }
    }
    return false;
}

constexpr int versionNumber(int major, int minor1, int minor2) {
    return major * 65536 + minor1 * 256 + minor2;
}

bool isBlank(const std::string& text) {
    for (const char c : text) {
        // Every byte up to and including the ASCII space counts as blank, and an empty text is
        // blank; bytes of multibyte UTF-8 characters lie above it, so a full-width blank is not
        // blank here.
        if (static_cast<unsigned char>(c) > ' ') {
            return false;
        }
    }
    return true;
}

std::string upper(const std::string& text) {
    return platform::asciiUpper(text);
}

bool isDataElement(const std::string& element) {
    const std::string u = upper(element);
    // Compared after ASCII upper-casing, so "data" and "Cb_Data" match too.
    return u == "DATA" || u == "CB_DATA";
}

// A folder number element: decimal digits only.
std::optional<std::int32_t> folderNumber(const std::string& element) {
    std::int32_t value = 0;
    // A sign other than minus, trailing characters or a value beyond the 32-bit range all fail:
    // "0012" gives 12, while "12a" and "99999999999" give nothing.
    const auto [end, error] = std::from_chars(element.data(), element.data() + element.size(), value);
    if (element.empty() || error != std::errc() || end != element.data() + element.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool isDotElement(const std::string& element) {
    return element == "." || element == "..";
}

// The prefix of the child folders of a shared folder: the folder and its separator.
std::string childFolderPrefix(const std::string& folder) {
    // Prefix matching includes the separator, so a sibling whose name merely begins with the same
    // letters is not taken for a child.
    return db::JoinDbPath(folder, "");
}

// The ascending and descending clauses of the order by folder.
bool isFolderOrder(const std::string& clause) {
    // Compared with the texts of OrderClauseOf, so a caller's own folder clause is recognised too.
    return clause == kOrderClauses[sortkind::kFolder - 1].first ||
           clause == kOrderClauses[sortkind::kFolder - 1].second;
}

// Folders are compared and ordered without regard to the case of their letters here,
// not with UPPER() in SQL: the server cannot upper-case characters outside JIS X 0208
// ("①", "髙"), and a single folder holding one would make every such statement fail.
// Ordering follows the code page 932 bytes, as the server orders the texts.
std::string folderSortKey(const std::string& folder) {
    const std::string upperFolder = upper(folder);
    try {
        // A folder with no code page 932 form keeps its upper-cased UTF-8 bytes as key instead of
        // failing the load.
        return text::toCp932(upperFolder);
    } catch (const text::EncodingError&) {
        return upperFolder;
    }
}

void sortByFolder(TDataSentakuRecArray& rows, std::size_t from, bool descending) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    // Only the rows from `from` on are sorted; earlier rows stay in place. Each key is paired with
    // its row's position.
    keys.reserve(rows.size() - from);
    for (std::size_t i = from; i < rows.size(); ++i) {
        keys.emplace_back(folderSortKey(rows[i].PASNAME), i);
    }
    // The rows arrive in number order (descending for a descending list), so a stable
    // sort keeps the number as the second key.
    std::stable_sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
        // Only the key decides; rows with equal keys keep the order they arrived in.
        return descending ? b.first < a.first : a.first < b.first;
    });
    TDataSentakuRecArray sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(rows[key.second]));
    }
    // The moved rows are written back over the same range, in the new order.
    std::move(sorted.begin(), sorted.end(), rows.begin() + static_cast<std::ptrdiff_t>(from));
}

// Column positions of an open result, found once for all its rows.
struct ColumnIndexes {
    // A negative position makes intAt, textAt and the date reads give 0, empty text or a default
    // date instead of reading the column.
    explicit ColumnIndexes(const fb::Command& c)
        : rec(c.fieldIndex("REC")), rowNo(c.fieldIndex("ROWNO")), entText(c.fieldIndex("ENTTEXT")),
          shougou(c.fieldIndex("SHOUGOU")), pasName(c.fieldIndex("PASNAME")), netDrive(c.fieldIndex("NETDRIVE")),
          dataType(c.fieldIndex("DATATYPE")), codeType(c.fieldIndex("CODETYPE")), nendo(c.fieldIndex("NENDO")),
          kishu(c.fieldIndex("KISHU")), kimatu(c.fieldIndex("KIMATU")), dataLock(c.fieldIndex("DATALOCK")),
          kyoyuLock(c.fieldIndex("KYOYULOCK")), tantou(c.fieldIndex("TANTOU")), verMajor(c.fieldIndex("VER_MAJOR")),
          verMinor1(c.fieldIndex("VER_MINOR1")), verMinor2(c.fieldIndex("VER_MINOR2")),
          verText(c.fieldIndex("VER_TEXT")), updateLock(c.fieldIndex("UPDATE_LOCK")), gassan(c.fieldIndex("GASSAN")),
          dataCode(c.fieldIndex("DATACODE")), dataStatus(c.fieldIndex("DATA_STATUS")), yobi1(c.fieldIndex("YOBI1")),
          yobi2(c.fieldIndex("YOBI2")), yobi3(c.fieldIndex("YOBI3")), cloud(c.fieldIndex("CLOUD")),
          readOnly(c.fieldIndex("READ_ONLY")) {}
    int rec, rowNo, entText, shougou, pasName, netDrive, dataType, codeType, nendo, kishu, kimatu, dataLock, kyoyuLock,
        tantou, verMajor, verMinor1, verMinor2, verText, updateLock, gassan, dataCode, dataStatus, yobi1, yobi2, yobi3,
        cloud, readOnly;
};

std::int32_t intAt(const fb::Command& c, int index) {
    return index < 0 ? 0 : c.field(index).asInt();
}

std::string textAt(const fb::Command& c, int index) {
    return index < 0 ? std::string() : c.field(index).asText();
}

void readColumns(const fb::Command& c, const ColumnIndexes& i, TDataListRec& row, const std::string& dataDir,
                 const TPeriodStyle& style) {
    row.REC = intAt(c, i.rec);
    row.ROWNO = intAt(c, i.rowNo);
    // GROUPID is not selected; every row gets the group of the system settings.
    row.GROUPID = config::SystemDef.GroupId;
    row.DATACODE = textAt(c, i.dataCode);
    row.ENTTEXT = textAt(c, i.entText);
    row.SHOUGOU = textAt(c, i.shougou);
    row.NENDO = intAt(c, i.nendo);
    row.KISHU = i.kishu < 0 ? fb::Date() : c.field(i.kishu).asDate();
    row.KIMATU = i.kimatu < 0 ? fb::Date() : c.field(i.kimatu).asDate();
    // Derived here, after both days are read, so the text matches KISHU and KIMATU as loaded.
    row.PeriodText = DataListPeriodText(row.KISHU, row.KIMATU, style);
    row.NETDRIVE = intAt(c, i.netDrive);
    // Folder texts are kept as they were stored: local folders of this build use "/",
    // folders of a server the separator the server wrote.
    row.PASNAME = textAt(c, i.pasName);
    row.DATATYPE = intAt(c, i.dataType);
    row.CODETYPE = intAt(c, i.codeType);
    row.DATALOCK = intAt(c, i.dataLock);
    row.KYOYULOCK = intAt(c, i.kyoyuLock);
    row.TANTOU = intAt(c, i.tantou);
    row.VER_MAJOR = intAt(c, i.verMajor);
    row.VER_MINOR1 = intAt(c, i.verMinor1);
    row.VER_MINOR2 = intAt(c, i.verMinor2);
    row.VER_TEXT = textAt(c, i.verText);
    row.UPDATE_LOCK = intAt(c, i.updateLock);
    row.GASSAN = static_cast<std::uint8_t>(intAt(c, i.gassan));
    row.DispName = row.ENTTEXT;
    row.DATA_STATUS = static_cast<std::uint8_t>(intAt(c, i.dataStatus));
    row.YOBI1 = textAt(c, i.yobi1);
    row.YOBI2 = textAt(c, i.yobi2);
    row.YOBI3 = textAt(c, i.yobi3);
    // The shared-list fields are reset so a reused row keeps nothing from an earlier read.
    row.ServerRec = 0;
    row.ServerPath.clear();
    row.CLOUD = static_cast<std::uint8_t>(intAt(c, i.cloud));
    row.READ_ONLY = intAt(c, i.readOnly);
    // Must come last: the working folder depends on REC, ROWNO, NETDRIVE and PASNAME, and
    // SetWorkFolder may clear NETDRIVE.
    SetWorkFolder(row, dataDir);
}

// Runs an operation's body; a database failure is reported under the operation's name
// when report is set (the result is then false), otherwise raised.
template <typename Body> bool guarded(bool report, const char* operation, const char* message, Body&& body) {
    try {
        return body();
    } catch (const fb::DbError& e) {
        if (!report) {
            throw;
        }
        db::ReportDbError(e, std::string(kLogPrefix) + operation, message);
        return false;
    }
}

} // namespace

void ReadDataListRow(const fb::Command& result, TDataListRec& row, const std::string& dataDir,
                     const TPeriodStyle& style) {
    // Column positions are looked up on each call, unlike Execute's loops, which look them up once
    // per result.
    readColumns(result, ColumnIndexes(result), row, dataDir, style);
}

std::string OrderClauseOf(int sortKind, bool descending) {
    // Kinds outside 1 to 7 give an empty clause; kind 3 descending gives "ORDER BY NENDO DESC,REC
    // DESC".
    if (sortKind < 1 || sortKind > static_cast<int>(kOrderClauses.size())) {
        return {};
    }
    const auto& [ascending, descendingClause] = kOrderClauses[static_cast<std::size_t>(sortKind - 1)];
    return descending ? descendingClause : ascending;
}

TOptionalListColumns OptionalListColumns() {
    const db::TSystemDbVersion& v = db::SystemDbVersion;
    const int version = versionNumber(v.Major, v.Minor, v.Revision);
    // A system database at 11.0.1 has CLOUD but not READ_ONLY: 720897 reaches the first bound and
    // stays below 786432.
    return {version >= versionNumber(11, 0, 1), version >= versionNumber(12, 0, 0)};
}

TDataSentakuListCtl::TDataSentakuListCtl(db::TDM& dm)
    : m_dm(dm), m_systemMode(config::SystemMode), m_query(dm.IBDatabaseDEF, dm.IBTransactionDEF),
      m_sql(dm.IBDatabaseDEF, dm.IBTransactionDEF) {
    // The mode and the column set are fixed when the object is built; later changes to the
    // settings or the database version are not seen.
    const TOptionalListColumns columns = OptionalListColumns();
    m_hasCloud = columns.cloud;
    m_hasReadOnly = columns.readOnly;
    installServerDataList();
}

void TDataSentakuListCtl::SetDataPlace(std::int32_t place) {
    // System mode 0 always works on place 0, whatever is passed.
    m_place = m_systemMode == 0 ? 0 : place;
}

std::string TDataSentakuListCtl::table() const {
    return m_place > 0 ? "DATALIST_EX" : "DATALIST";
}

// The parameter appears only for places above 0 and bindPlace sets it in exactly that case, so a
// statement built with placeCondition is bound with bindPlace and the other way round.
std::string TDataSentakuListCtl::placeCondition() const {
    return m_place > 0 ? " AND (DATAPLACEREC=:DATAPLACEREC)" : "";
}

void TDataSentakuListCtl::bindPlace(fb::Command& command) const {
    if (m_place > 0) {
        command.setInt("DATAPLACEREC", m_place);
    }
}

std::string TDataSentakuListCtl::optionalColumns() const {
    // Missing columns are selected as literal 0 under their own names, so readColumns finds CLOUD
    // and READ_ONLY in either case.
    return std::string(m_hasCloud ? ",CLOUD" : ",0 AS CLOUD") + (m_hasReadOnly ? ",READ_ONLY" : ",0 AS READ_ONLY");
}

std::string TDataSentakuListCtl::GetDataStatusName(int state) const {
    return selection::GetDataStatusName(state);
}

// ---------------------------------------------------------------------------------------
// Loading the list
// ---------------------------------------------------------------------------------------

void TDataSentakuListCtl::Execute(bool hideTakenOut, int sortKind, const std::string& orderClause, bool descending) {
    // Both checks throw before the lists are cleared, so a rejected call leaves DataList and
    // ChildList as they were.
    if (sortKind < sortkind::kCaller || sortKind > sortkind::kCode) {
        throw std::invalid_argument("unknown sort kind " + std::to_string(sortKind));
    }
    // An empty caller clause is allowed and adds no ORDER BY; any other must equal one of
    // kOrderClauses, since it is spliced into the statement text.
    if (sortKind == sortkind::kCaller && !orderClause.empty() && !isKnownOrderClause(orderClause)) {
        throw std::invalid_argument("order clause not among the list's orders: " + orderClause);
    }
    DataList.clear();
    ChildList.clear();
    // Rows with KYOYULOCK 1 are hidden only when asked and only in system mode 0.
    const bool hide = hideTakenOut && m_systemMode == 0;
    // Kinds from kName on list the named rows first and the free rows after them, in two passes.
    const bool namedOrder = sortKind >= sortkind::kName;
    const std::int32_t groupId = config::SystemDef.GroupId;

    std::string filters;
    if (hide) {
        filters += " AND (KYOYULOCK<>1)";
    }
    // A NendoFilter of 0 or less and an empty ShougouFilter add no condition.
    if (NendoFilter > 0) {
        filters += " AND (NENDO=:NENDO)";
    }
    if (!ShougouFilter.empty()) {
        filters += " AND (SHOUGOU=:SHOUGOU)";
    }
    filters += placeCondition();
    // Binds exactly the parameters that filters names, plus the group and the place; every
    // statement below that appends filters is bound with it.
    const auto bindFilters = [&](fb::Command& command) {
        command.setInt("GROUPID", groupId);
        if (NendoFilter > 0) {
            command.setInt("NENDO", NendoFilter);
        }
        if (!ShougouFilter.empty()) {
            command.setString("SHOUGOU", ShougouFilter);
        }
        bindPlace(command);
    };
    const std::string rest = std::string(kSecondLine) + optionalColumns();
    const std::string dataDir = config::SystemDef.DataDir;

    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        // The rows are read from the cursor as they come: nothing is held twice.
        fb::Command& q = m_sql;

        q.clear();
        // The count only reserves room; its condition follows ListKind, and the rows read below
        // may differ in number.
        q.add("SELECT COUNT(REC) AS RECCNT FROM " + table());
        switch (ListKind) {
        case TDataListKind::Named:
            q.add("WHERE (GROUPID=:GROUPID) AND (ENTTEXT<>'')" + filters);
            break;
        case TDataListKind::Free:
            q.add("WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')" + filters);
            break;
        case TDataListKind::All:
            q.add("WHERE (GROUPID=:GROUPID)" + filters);
            break;
        }
        bindFilters(q);
        q.open();
        DataList.reserve(static_cast<std::size_t>(q.atEnd() ? 0 : q.field("RECCNT").asInt()));
        q.close();

        // Runs the statement already built in q with the filters bound and appends each row to
        // DataList.
        const auto readTop = [&] {
            bindFilters(q);
            q.open();
            const ColumnIndexes columns(q);
            for (; !q.atEnd(); q.next()) {
                TDataSentakuRec& row = DataList.emplace_back();
                readColumns(q, columns, row, dataDir, PeriodStyle);
            }
            q.close();
        };

        // The named rows in the chosen order (every row for the orders by REC or the
        // caller's clause); a list of free rows only reads them in that order too.
        const bool firstPass = ListKind != TDataListKind::Free || !namedOrder;
        // Which passes run: Named reads only named rows here; Free with a named order runs only
        // the second pass; Free otherwise reads its rows here; All with a named order reads named
        // rows here and free rows below; All otherwise reads every row here in one order.
        if (firstPass) {
            q.clear();
            q.add(kTopColumns);
            q.add(rest);
            q.add("FROM " + table());
            std::string where = "WHERE (GROUPID=:GROUPID)";
            if (ListKind == TDataListKind::Named || (ListKind == TDataListKind::All && namedOrder)) {
                where += " AND (ENTTEXT<>'')";
            } else if (ListKind == TDataListKind::Free) {
                where += " AND (ENTTEXT='')";
            }
            q.add(where + filters);
            const std::string order = sortKind == sortkind::kCaller ? orderClause : OrderClauseOf(sortKind, descending);
            const bool byFolder = isFolderOrder(order);
            const bool folderDescending = order == OrderClauseOf(sortkind::kFolder, true);
            // The folder order is read by REC in the same direction and then re-sorted in memory,
            // so REC stays the second key after the folder.
            if (byFolder) {
                q.add(folderDescending ? "ORDER BY REC DESC" : "ORDER BY REC");
            } else if (!order.empty()) {
                q.add(order);
            }
            // Recorded so sortByFolder reorders only the rows this pass adds.
            const std::size_t first = DataList.size();
            readTop();
            if (byFolder) {
                sortByFolder(DataList, first, folderDescending);
            }
        }

        // The free rows after the named ones, by folder or by number.
        if (ListKind != TDataListKind::Named && namedOrder) {
            q.clear();
            q.add(kFreeColumns);
            q.add(rest);
            q.add("FROM " + table());
            q.add("WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')" + filters);
            // The free rows are ordered by PASNAME as the server compares it, not by the case-free
            // key used for named rows.
            if (sortKind == sortkind::kFolder) {
                q.add(descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC");
            } else {
                q.add(descending ? "ORDER BY REC DESC" : "ORDER BY REC");
            }
            readTop();
        }

        // Child rows: all of them in the flat list, each also under the first top-level
        // row with its REC.
        q.clear();
        // Children are counted and read for the whole group, without the place or the filters.
        q.add("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
        q.add("WHERE (GROUPID=:GROUPID)");
        q.setInt("GROUPID", groupId);
        q.open();
        ChildList.reserve(static_cast<std::size_t>(q.atEnd() ? 0 : q.field("RECCNT").asInt()));
        q.close();

        // try_emplace keeps the first index: if REC 5 appears at positions 2 and 7, its children
        // go under position 2 only.
        std::unordered_map<std::int32_t, std::size_t> firstOfRec;
        firstOfRec.reserve(DataList.size());
        for (std::size_t i = 0; i < DataList.size(); ++i) {
            firstOfRec.try_emplace(DataList[i].REC, i);
        }
        q.clear();
        q.add(kChildColumns);
        q.add(rest);
        q.add("FROM CHILD_DATALIST");
        q.add("WHERE (GROUPID=:GROUPID)");
        // Within one parent the children come in folder order.
        q.add("ORDER BY REC,PASNAME");
        q.setInt("GROUPID", groupId);
        q.open();
        const ColumnIndexes columns(q);
        for (; !q.atEnd(); q.next()) {
            TDataListRec& child = ChildList.emplace_back();
            readColumns(q, columns, child, dataDir, PeriodStyle);
            const auto parent = firstOfRec.find(child.REC);
            // A child whose REC was not loaded, for example because a filter hid its parent, stays
            // in ChildList alone.
            if (parent != firstOfRec.end()) {
                TDataSentakuRec& top = DataList[parent->second];
                // The top-level row gets a copy; ChildList keeps its own.
                top.Children.push_back(child);
                top.ChildCount = static_cast<std::int32_t>(top.Children.size());
            }
        }
        q.close();
        scope.commit();
    } catch (const fb::DbError& e) {
        // On a database error the lists keep the rows read so far and the transaction is not
        // committed.
        db::ReportDbError(e, std::string(kLogPrefix) + "Execute", kGetFailed);
    }
}

// ---------------------------------------------------------------------------------------
// Reading rows back
// ---------------------------------------------------------------------------------------

std::vector<TDataSentakuListCtl::TRowKey> TDataSentakuListCtl::keysOfFolder(TFolderSource source,
                                                                            const std::string& folder) {
    // Every row of the group is read and compared here after ASCII upper-casing of both sides
    // rather than in SQL; the match is otherwise exact, so a trailing separator on one side means
    // no match. TopRows always reads DATALIST, whatever the place; List reads the current table.
    fb::Query& q = m_query;
    q.clear();
    switch (source) {
    case TFolderSource::List:
        q.add("SELECT REC,0 AS ROWNO,PASNAME FROM " + table());
        q.add("WHERE (GROUPID=:GROUPID)" + placeCondition());
        bindPlace(q);
        break;
    case TFolderSource::TopRows:
        q.add("SELECT REC,0 AS ROWNO,PASNAME FROM DATALIST");
        q.add("WHERE (GROUPID=:GROUPID)");
        break;
    case TFolderSource::ChildRows:
        q.add("SELECT REC,ROWNO,PASNAME FROM CHILD_DATALIST");
        q.add("WHERE (GROUPID=:GROUPID)");
        break;
    }
    q.setInt("GROUPID", config::SystemDef.GroupId);
    q.open();
    const std::string wanted = upper(folder);
    const int rec = q.fieldIndex("REC");
    const int rowNo = q.fieldIndex("ROWNO");
    const int pasName = q.fieldIndex("PASNAME");
    std::vector<TRowKey> keys;
    for (; !q.atEnd(); q.next()) {
        if (upper(q.field(pasName).asText()) == wanted) {
            keys.push_back({q.field(rec).asInt(), q.field(rowNo).asInt()});
        }
    }
    q.close();
    return keys;
}

// row is reset first, so a key that is not found leaves a default row and false.
bool TDataSentakuListCtl::readByKey(bool child, const TRowKey& key, TDataListRec& row) {
    fb::Query& q = m_query;
    q.clear();
    if (child) {
        q.add(kChildColumns);
        q.add(std::string(kSecondLine) + optionalColumns());
        q.add("FROM CHILD_DATALIST");
        q.add("WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
        q.setInt("ROWNO", key.rowNo);
    } else {
        q.add(kKeyColumns);
        q.add(std::string(kSecondLine) + optionalColumns());
        q.add("FROM " + table());
        q.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID)" + placeCondition());
        bindPlace(q);
    }
    q.setInt("REC", key.rec);
    q.setInt("GROUPID", config::SystemDef.GroupId);
    q.open();
    const bool found = !q.atEnd();
    row = TDataListRec{};
    if (found) {
        readColumns(q, ColumnIndexes(q), row, config::SystemDef.DataDir, PeriodStyle);
        if (child) {
            // Rows of CHILD_DATALIST are marked as children so that a later update or delete of
            // the row goes to the child methods.
            row.GASSAN = gassan::kChild;
        }
    }
    q.close();
    return found;
}

// keyKind 0 reads by REC and ROWNO, 1 by folder; any other kind clears the row. With report false
// a database error reaches the caller and the row is left as it was.
void TDataSentakuListCtl::GetDataListRecord(int keyKind, TDataListRec& row, bool report) {
    if (m_detached) {
        return;
    }
    if (keyKind != 0 && keyKind != 1) {
        row = TDataListRec{};
        return;
    }
    // Whether the row is a child is taken from the row passed in, not read from the database.
    const bool child = row.GASSAN == gassan::kChild;
    if (keyKind == 0) {
        guarded(report, "GetDataListRecord", kGetFailed, [&] {
            fb::TransactionScope scope(m_dm.IBTransactionDEF);
            TDataListRec read;
            readByKey(child, {row.REC, row.ROWNO}, read);
            scope.commit();
            // A row that is not found becomes a default row with REC 0.
            row = std::move(read);
            return true;
        });
        return;
    }

    // By folder: the registered folder first, then the row whose working folder it is
    // (the last one read when none is).
    const std::string folder = row.PASNAME;
    // localPathToData works on a copy: it turns a working copy into its registered folder in
    // lookup.PASNAME, while candidates are compared with the folder as given; its false, after a
    // database error, clears the row.
    TDataListRec lookup = row;
    if (!localPathToData(folder, lookup)) {
        row = TDataListRec{};
        return;
    }
    guarded(report, "GetDataListRecord", kGetFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        // Example: for "D:/W/0012/" the wanted text is "D:/W/0012", compared with each candidate's
        // working folder without letter case.
        const std::string wanted = WithoutTrailingDelimiter(folder);
        TDataListRec found;
        for (const TRowKey& key :
             keysOfFolder(child ? TFolderSource::ChildRows : TFolderSource::List, lookup.PASNAME)) {
            // The first candidate whose working folder is the given folder ends the search.
            if (readByKey(child, key, found) && platform::equalsIgnoringCase(found.WorkFolder, wanted)) {
                break;
            }
        }
        scope.commit();
        row = std::move(found);
        return true;
    });
}

void TDataSentakuListCtl::GetDataListChildRecord(TDataSentakuRec& row, bool report) {
    // Children are kept only in system mode 0.
    if (m_detached || m_systemMode != 0) {
        return;
    }
    // A row that is not combined loses any children it had.
    if (row.GASSAN != gassan::kCombined && row.GASSAN != gassan::kCombinedBranch) {
        row.Children.clear();
        row.ChildCount = 0;
        return;
    }
    const std::string dataDir = config::SystemDef.DataDir;
    guarded(report, "GetDataListChildRecord", kGetChildFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Query& q = m_query;
        q.clear();
        q.add(kChildColumns);
        q.add(std::string(kSecondLine) + optionalColumns());
        q.add("FROM CHILD_DATALIST");
        q.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
        q.add("ORDER BY PASNAME");
        q.setInt("REC", row.REC);
        q.setInt("GROUPID", config::SystemDef.GroupId);
        q.open();
        const ColumnIndexes columns(q);
        TDataListArray children;
        for (; !q.atEnd(); q.next()) {
            readColumns(q, columns, children.emplace_back(), dataDir, PeriodStyle);
        }
        q.close();
        scope.commit();
        // The children are replaced only after the commit; on an error the row keeps its old ones.
        row.Children = std::move(children);
        row.ChildCount = static_cast<std::int32_t>(row.Children.size());
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Writing rows
// ---------------------------------------------------------------------------------------

void BindDataListColumns(fb::Command& c, const TDataListRec& row, bool cloud, bool readOnly, bool shareMarks) {
    // Binds by name. The flags must match the statement text: writeColumns passes the same
    // m_hasCloud and m_hasReadOnly that setList and insertOptional receive, and shareMarks false
    // leaves NETDRIVE and KYOYULOCK unbound for a statement that does not name them.
    c.setString("PASNAME", row.PASNAME);
    c.setString("ENTTEXT", row.ENTTEXT);
    c.setString("SHOUGOU", row.SHOUGOU);
    if (shareMarks) {
        c.setInt("NETDRIVE", row.NETDRIVE);
        c.setInt("KYOYULOCK", row.KYOYULOCK);
    }
    c.setInt("DATATYPE", row.DATATYPE);
    c.setInt("CODETYPE", row.CODETYPE);
    c.setInt("NENDO", row.NENDO);
    c.setDate("KISHU", row.KISHU);
    c.setDate("KIMATU", row.KIMATU);
    c.setInt("DATALOCK", row.DATALOCK);
    c.setInt("TANTOU", row.TANTOU);
    c.setInt("VER_MAJOR", row.VER_MAJOR);
    c.setInt("VER_MINOR1", row.VER_MINOR1);
    c.setInt("VER_MINOR2", row.VER_MINOR2);
    c.setString("VER_TEXT", row.VER_TEXT);
    c.setInt("GASSAN", row.GASSAN);
    c.setString("DATACODE", row.DATACODE);
    c.setInt("DATA_STATUS", row.DATA_STATUS);
    c.setString("YOBI1", row.YOBI1);
    c.setString("YOBI2", row.YOBI2);
    c.setString("YOBI3", row.YOBI3);
    c.setInt("UPDATE_LOCK", row.UPDATE_LOCK);
    if (cloud) {
        c.setInt("CLOUD", row.CLOUD);
    }
    if (readOnly) {
        c.setInt("READ_ONLY", row.READ_ONLY);
    }
}

void TDataSentakuListCtl::writeColumns(fb::Command& c, const TDataListRec& row) const {
    // Share marks are always bound, because setList and kInsertColumns both name NETDRIVE and
    // KYOYULOCK.
    BindDataListColumns(c, row, m_hasCloud, m_hasReadOnly, true);
}

namespace {

// "A=:A,B=:B" for the columns a row writes besides its key.
std::string setList(bool cloud, bool readOnly) {
    // The keys REC, ROWNO, GROUPID and DATAPLACEREC are not in the list; each statement adds and
    // binds them itself.
    std::string s = "PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,DATATYPE=:DATATYPE,"
                    "CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,DATALOCK=:DATALOCK,"
                    "KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,"
                    "VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,GASSAN=:GASSAN,DATACODE=:DATACODE,"
                    "DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,YOBI3=:YOBI3,UPDATE_LOCK=:UPDATE_LOCK";
    if (cloud) {
        s += ",CLOUD=:CLOUD";
    }
    if (readOnly) {
        s += ",READ_ONLY=:READ_ONLY";
    }
    return s;
}

// The column and value lists must keep the same order, since INSERT pairs them by position;
// insertOptional appends to both with the same flags.
constexpr const char* kInsertColumns = "PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                       "DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,"
                                       "DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3,UPDATE_LOCK";
constexpr const char* kInsertValues = ":PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,"
                                      ":KIMATU,:DATALOCK,:KYOYULOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,"
                                      ":VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3,:UPDATE_LOCK";

std::string insertOptional(bool cloud, bool readOnly, bool values) {
    std::string s;
    if (cloud) {
        s += values ? ",:CLOUD" : ",CLOUD";
    }
    if (readOnly) {
        s += values ? ",:READ_ONLY" : ",READ_ONLY";
    }
    return s;
}

} // namespace

std::int32_t TDataSentakuListCtl::maxRec() {
    // The highest REC of the group in the current list, read in the caller's transaction.
    fb::Query& q = m_query;
    q.clear();
    q.add("SELECT MAX(REC) AS RECMAX FROM " + table());
    q.add("WHERE (GROUPID=:GROUPID)" + placeCondition());
    q.setInt("GROUPID", config::SystemDef.GroupId);
    bindPlace(q);
    q.open();
    const std::int32_t result = q.atEnd() ? 0 : q.field("RECMAX").asInt();
    q.close();
    return result;
}

bool TDataSentakuListCtl::InsertDataListRecord(TDataListRec& row, bool report) {
    // In system mode 0 nothing is written and true is returned; a blank folder gives false.
    if (m_detached || m_systemMode == 0) {
        return true;
    }
    if (isBlank(row.PASNAME)) {
        return false;
    }
    TDataListRec written = row;
    const bool done = guarded(report, "InsertDataListRecord", kInsertFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        // The number is the highest plus one, taken in the same transaction as the insert: with a
        // highest REC of 57 the new row gets 58.
        written.REC = maxRec() + 1;
        written.GROUPID = config::SystemDef.GroupId;
        fb::Statement& s = m_sql;
        s.clear();
        // Rows of DATALIST_EX also carry their place number.
        if (m_place > 0) {
            s.add("INSERT INTO " + table() + "(DATAPLACEREC,REC,GROUPID," + kInsertColumns +
                  insertOptional(m_hasCloud, m_hasReadOnly, false) + ")");
            s.add(std::string("VALUES(:DATAPLACEREC,:REC,:GROUPID,") + kInsertValues +
                  insertOptional(m_hasCloud, m_hasReadOnly, true) + ")");
        } else {
            s.add(std::string("INSERT INTO DATALIST(REC,GROUPID,") + kInsertColumns +
                  insertOptional(m_hasCloud, m_hasReadOnly, false) + ")");
            s.add(std::string("VALUES(:REC,:GROUPID,") + kInsertValues +
                  insertOptional(m_hasCloud, m_hasReadOnly, true) + ")");
        }
        bindPlace(s);
        s.setInt("REC", written.REC);
        s.setInt("GROUPID", written.GROUPID);
        writeColumns(s, written);
        s.execute();
        scope.commit();
        return true;
    });
    // The caller's row gets its new REC and GROUPID only when the insert succeeded.
    if (done) {
        row.REC = written.REC;
        row.GROUPID = written.GROUPID;
    }
    return done;
}

bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& row, bool report) {
    if (m_detached) {
        return true;
    }
    // A row without a number or folder is refused; child rows go to UpdateDataListChildRecord.
    if (row.REC == 0 || isBlank(row.PASNAME)) {
        return false;
    }
    if (row.GASSAN == gassan::kChild) {
        return UpdateDataListChildRecord(row, report);
    }
    bool written = false;
    const bool done = guarded(report, "UpdateDataListRecord", kUpdateFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        if (m_systemMode != 0) {
            // Another computer may have given this number to another folder meanwhile.
            fb::Query& q = m_query;
            q.clear();
            q.add("SELECT PASNAME FROM " + table());
            q.add("WHERE (REC=:REC)" + placeCondition());
            q.setInt("REC", row.REC);
            bindPlace(q);
            q.open();
            // The number still belongs to the row only when the stored folder equals the row's
            // without regard to ASCII case; otherwise nothing is written and true is returned with
            // written left false.
            const bool same = !q.atEnd() && upper(q.field("PASNAME").asText()) == upper(row.PASNAME);
            q.close();
            if (!same) {
                scope.commit();
                return true;
            }
        }
        fb::Statement& s = m_sql;
        s.clear();
        s.add("UPDATE " + table() + " SET " + setList(m_hasCloud, m_hasReadOnly));
        s.add("WHERE (REC=:REC)" + placeCondition());
        s.setInt("REC", row.REC);
        bindPlace(s);
        writeColumns(s, row);
        s.execute();
        // A row with a blank SHOUGOU and neither day set also loses its children, in the same
        // transaction.
        if (isBlank(row.SHOUGOU) && row.KISHU.isNull() && row.KIMATU.isNull()) {
            s.clear();
            s.add("DELETE FROM CHILD_DATALIST");
            s.add("WHERE REC=:REC AND GROUPID=:GROUPID");
            s.setInt("REC", row.REC);
            s.setInt("GROUPID", config::SystemDef.GroupId);
            s.execute();
        }
        scope.commit();
        written = true;
        return true;
    });
    // The server list is updated only after a write, only for a row with NETDRIVE 1 and only when
    // the callback is set.
    if (done && written && row.NETDRIVE == 1 && UpdateServerDataListRecord) {
        UpdateServerDataListRecord(row);
    }
    return done;
}

bool TDataSentakuListCtl::DeleteDataListRecord(const TDataListRec& row, bool report) {
    if (m_detached) {
        return true;
    }
    if (isBlank(row.PASNAME)) {
        return false;
    }
    // In system mode 0 a child row is deleted by DeleteDataListChildRecord alone.
    if (m_systemMode == 0 && row.GASSAN == gassan::kChild) {
        return DeleteDataListChildRecord(row, report);
    }
    const bool done = guarded(report, "DeleteDataListRecord", kDeleteFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Statement& s = m_sql;
        s.clear();
        s.add("DELETE FROM " + table());
        // Rows are deleted by folder, not by number, and only those numbered above
        // ZaimuDataListCnt: with a count of 10, a folder registered at REC 4 and REC 12 keeps row
        // 4.
        s.add("WHERE (PASNAME=:PASNAME) AND (REC>:REC)" + placeCondition());
        s.setString("PASNAME", row.PASNAME);
        s.setInt("REC", config::AppInfo.ZaimuDataListCnt);
        bindPlace(s);
        s.execute();
        scope.commit();
        return true;
    });
    // The children are deleted afterwards in their own transaction; outside system mode 0 that
    // call writes nothing and returns true.
    return done && DeleteDataListChildRecord(row, report);
}

bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& row, bool report) {
    // Only system mode 0 keeps child rows.
    if (m_detached || m_systemMode != 0) {
        return true;
    }
    if (isBlank(row.PASNAME)) {
        return false;
    }
    const bool done = guarded(report, "UpdateDataListChildRecord", kUpdateChildFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        const std::int32_t groupId = config::SystemDef.GroupId;
        fb::Query& q = m_query;
        q.clear();
        q.add("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
        q.add("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
        q.setInt("REC", row.REC);
        q.setInt("ROWNO", row.ROWNO);
        q.setInt("GROUPID", groupId);
        q.open();
        // The row is updated when its key exists and inserted otherwise, so it is written in
        // either case.
        const bool exists = !q.atEnd() && q.field("RECCNT").asInt() > 0;
        q.close();
        fb::Statement& s = m_sql;
        s.clear();
        if (exists) {
            s.add("UPDATE CHILD_DATALIST SET " + setList(m_hasCloud, m_hasReadOnly));
            s.add("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
        } else {
            s.add(std::string("INSERT INTO CHILD_DATALIST(REC,ROWNO,GROUPID,") + kInsertColumns +
                  insertOptional(m_hasCloud, m_hasReadOnly, false) + ")");
            s.add(std::string("VALUES(:REC,:ROWNO,:GROUPID,") + kInsertValues +
                  insertOptional(m_hasCloud, m_hasReadOnly, true) + ")");
        }
        s.setInt("REC", row.REC);
        s.setInt("ROWNO", row.ROWNO);
        s.setInt("GROUPID", groupId);
        writeColumns(s, row);
        s.execute();
        scope.commit();
        return true;
    });
    if (done && row.NETDRIVE == 1 && UpdateServerDataListChildRecord) {
        UpdateServerDataListChildRecord(row);
    }
    return done;
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& row, bool report) {
    if (m_detached || m_systemMode != 0) {
        return true;
    }
    if (isBlank(row.PASNAME)) {
        return false;
    }
    // A child row deletes itself; any other row deletes all children under its REC.
    const bool child = row.GASSAN == gassan::kChild;
    return guarded(report, "DeleteDataListChildRecord", kDeleteChildFailed, [&] {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        const std::int32_t groupId = config::SystemDef.GroupId;
        fb::Statement& s = m_sql;
        s.clear();
        s.add("DELETE FROM CHILD_DATALIST");
        if (child) {
            s.add("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
            s.setInt("ROWNO", row.ROWNO);
        } else {
            s.add("WHERE REC=:REC AND GROUPID=:GROUPID");
        }
        s.setInt("REC", row.REC);
        s.setInt("GROUPID", groupId);
        s.execute();
        // For NETDRIVE 1 the shared list's children go too, matched by group, by DRIVELETTER, the
        // first character of PASNAME ("S" for "S:/share/A"), and by the folder itself or, for a
        // top-level row, by the folder prefix.
        if (row.NETDRIVE == 1) {
            s.clear();
            s.add("DELETE FROM CHILD_SERVERDATALIST");
            if (child) {
                s.add("WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND PASNAME=:PASNAME");
                s.setString("PASNAME", row.PASNAME);
            } else {
                // The children of a shared folder are the folders inside it. The folder
                // text is a value, never a pattern: "%", "_" or a quote in it match only
                // themselves.
                s.add("WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND PASNAME STARTING WITH :PREFIX");
                s.setString("PREFIX", childFolderPrefix(row.PASNAME));
            }
            s.setInt("GROUPID", groupId);
            s.setString("DRIVELETTER", FirstCharacter(row.PASNAME));
            s.execute();
        }
        scope.commit();
        return true;
    });
}

bool TDataSentakuListCtl::CompactExtraRows() {
    // In system mode 0 nothing is renumbered.
    if (m_detached || m_systemMode == 0) {
        return true;
    }
    // Renumbers the rows above the fixed count upward so they follow it without gaps. Example:
    // with 10 fixed rows and numbers 11, 14 and 15, row 11 stays, 14 becomes 12 and 15 becomes 13.
    // Database errors are not caught here.
    const std::int32_t fixedRows = config::AppInfo.ZaimuDataListCnt;
    fb::TransactionScope scope(m_dm.IBTransactionDEF);
    fb::Query& q = m_query;
    q.clear();
    q.add("SELECT REC FROM " + table());
    q.add("WHERE (REC>:REC)" + placeCondition());
    q.add("ORDER BY REC");
    q.setInt("REC", fixedRows);
    bindPlace(q);
    q.open();
    std::vector<std::int32_t> numbers;
    for (; !q.atEnd(); q.next()) {
        numbers.push_back(q.field("REC").asInt());
    }
    q.close();
    fb::Statement& s = m_sql;
    s.clear();
    s.add("UPDATE " + table() + " SET REC=:NEWREC");
    s.add("WHERE (REC=:OLDREC)" + placeCondition());
    std::int32_t next = fixedRows + 1;
    for (const std::int32_t old : numbers) {
        // Rows already at their position are not written.
        if (old != next) {
            s.setInt("NEWREC", next);
            s.setInt("OLDREC", old);
            bindPlace(s);
            s.execute();
        }
        ++next;
    }
    scope.commit();
    return true;
}

// The highest REC of the current list plus offset: 58 and offset 1 give 59; 0 when detached or
// after a reported database error.
std::int32_t TDataSentakuListCtl::GetDataFolderName(std::int32_t offset) {
    if (m_detached) {
        return 0;
    }
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        const std::int32_t result = maxRec() + offset;
        scope.commit();
        return result;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, std::string(kLogPrefix) + "GetDataFolderName", kMaxRecFailed);
        return 0;
    }
}

// Whether the folder is registered in the current list, compared without ASCII case; false after a
// reported database error, true when detached.
bool TDataSentakuListCtl::IsDataPathToroku(const std::string& path) {
    if (m_detached) {
        return true;
    }
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        const bool found = !keysOfFolder(TFolderSource::List, path).empty();
        scope.commit();
        return found;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, std::string(kLogPrefix) + "IsDataPathToroku", kTorokuFailed);
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Local working copies and the folders they stand for
// ---------------------------------------------------------------------------------------

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& path, std::string& sharePath,
                                                   std::int32_t& kyoyuLock, std::int32_t& netDrive) {
    if (m_detached) {
        return true;
    }
    // The outputs are reset first: a folder that is no working copy comes back unchanged with both
    // marks 0.
    sharePath = path;
    kyoyuLock = 0;
    netDrive = 0;
    if (isBlank(path)) {
        return false;
    }
    // Outside system mode 0 the folder is returned as given.
    if (m_systemMode != 0) {
        return true;
    }
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Query& q = m_query;
        q.clear();
        const bool registered = !keysOfFolder(TFolderSource::TopRows, path).empty() ||
                                !keysOfFolder(TFolderSource::ChildRows, path).empty();
        // A folder registered as a top-level or child row, or lying on a network drive, is taken
        // as it stands.
        if (!registered && !platform::isOnNetworkDrive(platform::toLocalPath(path))) {
            // A working copy: <...>/DATA/<number>[/<child folder>].
            const std::vector<std::string> elements = FolderElements(path);
            std::size_t at = 0;
            // The first DATA or CB_DATA element from the left counts, compared without ASCII case;
            // without it or a number after it nothing is looked up. Example: ".../DATA/0012/B"
            // gives REC 12 and child folder B, so the share path is REC 12's PASNAME joined with
            // B.
            while (at < elements.size() && !isDataElement(elements[at])) {
                ++at;
            }
            const std::optional<std::int32_t> number =
                at + 1 < elements.size() ? folderNumber(elements[at + 1]) : std::nullopt;
            const std::string childFolder = at + 2 < elements.size() ? elements[at + 2] : std::string();
            // "." or ".." would lead out of the shared folder: such a text is no working copy.
            if (number && !isDotElement(childFolder)) {
                q.clear();
                q.add("SELECT REC,PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST");
                q.add("WHERE REC=:REC");
                q.setInt("REC", *number);
                q.open();
                // When the REC is not found the share path stays the folder given.
                if (!q.atEnd()) {
                    const std::string shared = q.field("PASNAME").asText();
                    sharePath = childFolder.empty() ? shared : db::JoinDbPath(shared, childFolder);
                    netDrive = q.field("NETDRIVE").asInt();
                    kyoyuLock = q.field("KYOYULOCK").asInt();
                }
                q.close();
            }
        }
        scope.commit();
        return true;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, std::string(kLogPrefix) + "ConvLocalPathToSharePath", kGetFailed);
        return false;
    }
}

bool TDataSentakuListCtl::GetLocalPathToData(const std::string& path, TDataListRec& row) {
    if (m_detached) {
        return true;
    }
    return localPathToData(path, row);
}

bool TDataSentakuListCtl::localPathToData(const std::string& path, TDataListRec& row) {
    // The row's folder is set first, so when nothing matches the result is the folder itself.
    row.PASNAME = path;
    if (m_systemMode != 0) {
        return true;
    }
    const bool child = row.GASSAN == gassan::kChild;
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        const std::int32_t groupId = config::SystemDef.GroupId;
        const bool registered = !keysOfFolder(child ? TFolderSource::ChildRows : TFolderSource::TopRows, path).empty();
        fb::Query& q = m_query;
        if (!registered && !platform::isOnNetworkDrive(platform::toLocalPath(path))) {
            const std::vector<std::string> elements = FolderElements(path);
            // A top-level working copy ends in its number, a child one in its number and then the
            // child's folder name. Example: ".../0012" gives REC 12 from DATALIST, ".../0012/B"
            // the child of REC 12 whose folder ends in B.
            const std::size_t numberAt = child ? 2 : 1;
            const std::optional<std::int32_t> number =
                elements.size() >= numberAt ? folderNumber(elements[elements.size() - numberAt]) : std::nullopt;
            if (number) {
                q.clear();
                if (child) {
                    q.add("SELECT PASNAME FROM CHILD_DATALIST");
                    q.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
                    q.add("ORDER BY ROWNO");
                    q.setInt("GROUPID", groupId);
                } else {
                    q.add("SELECT PASNAME FROM DATALIST");
                    q.add("WHERE (REC=:REC)");
                }
                q.setInt("REC", *number);
                q.open();
                for (; !q.atEnd(); q.next()) {
                    const std::string registeredPath = q.field("PASNAME").asText();
                    const std::vector<std::string> parts = FolderElements(registeredPath);
                    // A child row is the one whose folder has the working copy's name.
                    if (!child || (!parts.empty() && parts.back() == elements.back())) {
                        row.REC = *number;
                        row.PASNAME = registeredPath;
                        // The working folder is recomputed from the registered folder and the new
                        // REC.
                        SetWorkFolder(row, config::SystemDef.DataDir);
                        break;
                    }
                }
                q.close();
            }
        }
        scope.commit();
        return true;
    } catch (const fb::DbError& e) {
        db::ReportDbError(e, std::string(kLogPrefix) + "GetLocalPathToData", kGetFailed);
        return false;
    }
}

} // namespace zeruba::selection
