/*
 * Keeps the shared data list tables in step with this computer's rows for shared folders. Each
 * public method opens a scope on the data module's default transaction and reaches commit only
 * after every statement has run. An exception is reported with the method's name and text, and
 * then becomes false or an empty list. The member query and statement are shared by all methods
 * and cleared before each use, so one command must finish before the next is built. Column lists
 * come from insertColumns, which adds CLOUD and READ_ONLY when the constructor found those
 * columns.
 */
#include "selection/ServerDataList.h"

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/LocalFiles.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "selection/DataSentakuListCtl.h"

#include <algorithm>
#include <vector>

namespace zeruba::selection {

namespace {

// Prefix of the method name that goes into each error report, e.g.
// "TDataSentakuListCtl.UpdateServerDataListRecord".
constexpr const char* kLogPrefix = "TDataSentakuListCtl.";
constexpr const char* kUpdateFailed = "共有データリストの更新に失敗しました。";
constexpr const char* kUpdateChildFailed = "共有(子)データリストの更新に失敗しました。";
constexpr const char* kLoadFailed = "共有データリストの取得に失敗しました。";

// The value columns of both tables. The insert, the update's SET list and the load all read them
// in this order, and the optional columns are appended after them.
constexpr const char* kValueColumns = "ENTTEXT,SHOUGOU,PASNAME,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,TANTOU,"
                                      "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,"
                                      "DATA_STATUS,YOBI1,YOBI2,YOBI3";

// Each column of a list as ":COLUMN".
std::string asParams(const std::string& columns) {
    // The first column gets its colon here and each later column gets one after its comma: "A,B"
    // becomes ":A,:B".
    std::string params = ":";
    for (const char c : columns) {
        params += c;
        if (c == ',') {
            params += ':';
        }
    }
    return params;
}

// Whether a shared data list entry lies directly inside a shared folder.
bool isDirectlyInside(const std::string& entryFolder, const std::string& sharedFolder) {
    // The shared folder loses its trailing delimiter so that it can match the entry's parent
    // folder; case is ignored. Only entries whose parent folder is the shared folder itself match.
    return platform::equalsIgnoringCase(db::DbPathFolder(entryFolder), WithoutTrailingDelimiter(sharedFolder));
}

} // namespace

TServerDataList::TServerDataList(db::TDM& dm)
    : m_dm(dm), m_query(dm.IBDatabaseDEF, dm.IBTransactionDEF), m_sql(dm.IBDatabaseDEF, dm.IBTransactionDEF) {
    // The optional columns are probed once, so every statement this object builds uses the same
    // column set.
    const TOptionalListColumns columns = OptionalListColumns();
    m_hasCloud = columns.cloud;
    m_hasReadOnly = columns.readOnly;
}

std::string TServerDataList::insertColumns() const {
    // With both optional columns present, the list ends "...,YOBI3,CLOUD,READ_ONLY". bindValues
    // passes the same two flags, so column names and bound parameters match.
    return std::string(kValueColumns) + (m_hasCloud ? ",CLOUD" : "") + (m_hasReadOnly ? ",READ_ONLY" : "");
}

std::string TServerDataList::insertValues() const {
    return asParams(insertColumns());
}

std::string TServerDataList::setList() const {
    std::string list;
    const std::string columns = insertColumns();
    std::size_t start = 0;
    // The loop runs while start <= size so that the last column, which has no comma after it, is
    // taken too. find gives npos, which is clamped to size, and start becomes size+1, which ends
    // the loop. For "A,B" the result is "A=:A,B=:B".
    while (start <= columns.size()) {
        const std::size_t comma = std::min(columns.find(',', start), columns.size());
        const std::string column = columns.substr(start, comma - start);
        list += (list.empty() ? "" : ",") + column + "=:" + column;
        start = comma + 1;
    }
    return list;
}

void TServerDataList::bindValues(fb::Command& c, const TDataListRec& row) const {
    BindDataListColumns(c, row, m_hasCloud, m_hasReadOnly, false);
}

void TServerDataList::insertEntry(const std::string& driveLetter, std::int32_t rec, bool child,
                                  const TDataListRec& row) {
    // The key columns GROUPID, DRIVELETTER and REC (plus ROWNO for a child) come before the value
    // columns. The caller supplies REC and holds the transaction.
    fb::Statement& s = m_sql;
    s.clear();
    s.add(std::string("INSERT INTO ") + (child ? "CHILD_SERVERDATALIST" : "SERVERDATALIST") +
          "(GROUPID,DRIVELETTER,REC," + (child ? "ROWNO," : "") + insertColumns() + ")");
    s.add(std::string("VALUES(:GROUPID,:DRIVELETTER,:REC,") + (child ? ":ROWNO," : "") + insertValues() + ")");
    s.setInt("GROUPID", config::SystemDef.GroupId);
    s.setString("DRIVELETTER", driveLetter);
    s.setInt("REC", rec);
    if (child) {
        s.setInt("ROWNO", row.ROWNO);
    }
    bindValues(s, row);
    s.execute();
}

bool TServerDataList::UpdateServerDataListRecord(const TDataListRec& row) {
    return updateEntry(row, false);
}

bool TServerDataList::UpdateServerDataListChildRecord(const TDataListRec& row) {
    return updateEntry(row, true);
}

bool TServerDataList::updateEntry(const TDataListRec& row, bool child) {
    const char* table = child ? "CHILD_SERVERDATALIST" : "SERVERDATALIST";
    const std::int32_t groupId = config::SystemDef.GroupId;
    // The drive letter key is the first character of the row's folder text. LoadFolder and
    // ReplaceFolder key by the shared folder's first character in the same way.
    const std::string driveLetter = FirstCharacter(row.PASNAME);
    try {
        // commit is reached only when every statement below has succeeded; an exception leaves
        // this scope without it.
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Query& q = m_query;
        fb::Statement& s = m_sql;
        const auto bindKey = [&](fb::Command& c) {
            c.setInt("GROUPID", groupId);
            c.setString("DRIVELETTER", driveLetter);
        };

        struct Key {
            std::int32_t rec = 0;
            std::int32_t rowNo = 0;
        };
        std::vector<Key> entries;
        q.clear();
        // The parent table has no ROWNO, so a constant 0 gives both tables the same two result
        // columns.
        q.add(std::string("SELECT REC,") + (child ? "ROWNO" : "0 AS ROWNO") + " FROM " + table);
        q.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
        bindKey(q);
        q.setString("PASNAME", row.PASNAME);
        q.open();
        for (; !q.atEnd(); q.next()) {
            entries.push_back({q.field("REC").asInt(), q.field("ROWNO").asInt()});
        }
        q.close();

        // Several entries for one folder are all deleted. The row is then handled below as unknown
        // and gets a new entry.
        if (entries.size() > 1) {
            s.clear();
            s.add(std::string("DELETE FROM ") + table);
            s.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
            bindKey(s);
            s.setString("PASNAME", row.PASNAME);
            s.execute();
            entries.clear();
        }

        // Only a folder that still exists is written back. For a missing folder nothing is stored
        // (any duplicates are already gone), but the DATALIST lock update below still runs.
        if (db::localfiles::dirExists(row.PASNAME)) {
            if (entries.size() == 1) {
                s.clear();
                // The single entry keeps its REC (and ROWNO); only its value columns are
                // rewritten.
                s.add(std::string("UPDATE ") + table + " SET " + setList());
                s.add(child
                          ? "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND (ROWNO=:ROWNO)"
                          : "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)");
                bindKey(s);
                s.setInt("REC", entries.front().rec);
                if (child) {
                    s.setInt("ROWNO", entries.front().rowNo);
                }
                bindValues(s, row);
                s.execute();
            } else {
                std::int32_t rec = 0;
                if (child) {
                    // A child entry is numbered with its parent folder's entry.
                    q.clear();
                    q.add("SELECT REC FROM SERVERDATALIST");
                    q.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
                    bindKey(q);
                    q.setString("PASNAME", db::DbPathFolder(row.PASNAME));
                    q.open();
                    // When no parent entry exists, rec stays 0 and nothing is inserted below.
                    rec = q.atEnd() ? 0 : q.field("REC").asInt();
                    q.close();
                } else {
                    q.clear();
                    q.add("SELECT MAX(REC) AS RECMAX FROM SERVERDATALIST");
                    q.open();
                    // The maximum is taken over the whole table, across all groups and drive
                    // letters, plus one. With no result row the numbering starts at 1.
                    rec = (q.atEnd() ? 0 : q.field("RECMAX").asInt()) + 1;
                    q.close();
                }
                // rec is 0 only for a child whose parent folder has no entry.
                if (rec > 0) {
                    if (child) {
                        // A stale entry of another folder may hold the number.
                        s.clear();
                        s.add("DELETE FROM CHILD_SERVERDATALIST");
                        s.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND "
                              "(ROWNO=:ROWNO)");
                        bindKey(s);
                        s.setInt("REC", rec);
                        s.setInt("ROWNO", row.ROWNO);
                        s.execute();
                    }
                    insertEntry(driveLetter, rec, child, row);
                }
            }
        }

        // Only a top-level row passes its lock on to DATALIST. That update matches every row of
        // the group with this folder text; the drive letter is not part of its key.
        if (!child) {
            s.clear();
            s.add("UPDATE DATALIST SET DATALOCK=:DATALOCK");
            s.add("WHERE (GROUPID=:GROUPID) AND (PASNAME=:PASNAME)");
            s.setInt("DATALOCK", row.DATALOCK);
            s.setInt("GROUPID", groupId);
            s.setString("PASNAME", row.PASNAME);
            s.execute();
        }
        scope.commit();
        return true;
    } catch (const std::exception&) {
        // A database failure, or a folder text that the database's character set cannot hold.
        db::reportCurrentException(std::string(kLogPrefix) +
                                       (child ? "UpdateServerDataListChildRecord" : "UpdateServerDataListRecord"),
                                   child ? kUpdateChildFailed : kUpdateFailed);
        return false;
    }
}

TDataSentakuRecArray TServerDataList::LoadFolder(const std::string& sharedFolder) {
    TDataSentakuRecArray rows;
    // Missing optional columns are selected as constant 0, so ReadDataListRow always finds CLOUD
    // and READ_ONLY.
    const std::string optional =
        std::string(m_hasCloud ? ",CLOUD" : ",0 AS CLOUD") + (m_hasReadOnly ? ",READ_ONLY" : ",0 AS READ_ONLY");
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Query& q = m_query;
        // Reads the entries of one table of the drive letter, each shared data.
        const auto readEntries = [&](bool child, const auto& take) {
            q.clear();
            q.add(std::string(child ? "SELECT REC,ROWNO," : "SELECT REC,0 AS ROWNO,") + kValueColumns + optional +
                  (child ? " FROM CHILD_SERVERDATALIST" : " FROM SERVERDATALIST"));
            q.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
            // Top-level entries come in folder order. Children come by REC and then ROWNO, so each
            // parent's children are appended in ascending ROWNO.
            q.add(child ? "ORDER BY REC,ROWNO" : "ORDER BY PASNAME,REC");
            q.setInt("GROUPID", config::SystemDef.GroupId);
            q.setString("DRIVELETTER", FirstCharacter(sharedFolder));
            q.open();
            for (; !q.atEnd(); q.next()) {
                TDataSentakuRec row;
                ReadDataListRow(q, row, config::SystemDef.DataDir, PeriodStyle);
                // Every loaded entry is marked as shared data, whatever was stored.
                row.NETDRIVE = 1;
                take(std::move(row));
            }
            q.close();
        };
        // The query keys only by group and drive letter, so entries of other folders on the same
        // drive are filtered out here.
        readEntries(false, [&](TDataSentakuRec&& row) {
            if (isDirectlyInside(row.PASNAME, sharedFolder)) {
                rows.push_back(std::move(row));
            }
        });
        // Each child is forced to the child kind and attached to the first kept parent with the
        // same REC. A child whose parent was filtered out is dropped. ChildCount follows the
        // vector size after each push.
        readEntries(true, [&](TDataSentakuRec&& child) {
            child.GASSAN = gassan::kChild;
            const auto parent =
                std::find_if(rows.begin(), rows.end(), [&](const TDataSentakuRec& r) { return r.REC == child.REC; });
            if (parent != rows.end()) {
                parent->Children.push_back(child);
                parent->ChildCount = static_cast<std::int32_t>(parent->Children.size());
            }
        });
        scope.commit();
    } catch (const std::exception&) {
        db::reportCurrentException(std::string(kLogPrefix) + "LoadServerDataList", kLoadFailed);
        // Rows read before the failure are discarded, so the caller sees an empty list.
        // SetServerFolder then rescans the disk.
        rows.clear();
    }
    return rows;
}

bool TServerDataList::ReplaceFolder(const std::string& sharedFolder, const TDataSentakuRecArray& rows) {
    const std::int32_t groupId = config::SystemDef.GroupId;
    const std::string driveLetter = FirstCharacter(sharedFolder);
    try {
        fb::TransactionScope scope(m_dm.IBTransactionDEF);
        fb::Query& q = m_query;
        fb::Statement& s = m_sql;
        const auto bindKey = [&](fb::Command& c) {
            c.setInt("GROUPID", groupId);
            c.setString("DRIVELETTER", driveLetter);
        };
        // The entries of the folder go with their children.
        q.clear();
        q.add("SELECT REC,PASNAME FROM SERVERDATALIST");
        q.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
        bindKey(q);
        q.open();
        // The RECs of entries directly inside the folder are collected first; the deletes follow
        // after the query is closed.
        std::vector<std::int32_t> old;
        std::int32_t maxRec = 0;
        for (; !q.atEnd(); q.next()) {
            if (isDirectlyInside(q.field("PASNAME").asText(), sharedFolder)) {
                old.push_back(q.field("REC").asInt());
            }
        }
        q.close();
        // For each old number the children are deleted before the parent. A child goes by its REC
        // alone, whatever its own folder text says.
        for (const std::int32_t rec : old) {
            for (const char* table : {"CHILD_SERVERDATALIST", "SERVERDATALIST"}) {
                s.clear();
                s.add(std::string("DELETE FROM ") + table);
                s.add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)");
                bindKey(s);
                s.setInt("REC", rec);
                s.execute();
            }
        }
        q.clear();
        q.add("SELECT MAX(REC) AS RECMAX FROM SERVERDATALIST");
        q.open();
        // New numbers start after the maximum left once the deletes are done, so they never take a
        // number still held by another folder's entry. With a remaining maximum of 7, two rows get
        // 8 and 9.
        maxRec = q.atEnd() ? 0 : q.field("RECMAX").asInt();
        q.close();
        for (const TDataSentakuRec& row : rows) {
            const std::int32_t rec = ++maxRec;
            insertEntry(driveLetter, rec, false, row);
            // Children share their parent's new REC and keep the ROWNO they carry.
            for (const TDataListRec& child : row.Children) {
                insertEntry(driveLetter, rec, true, child);
            }
        }
        scope.commit();
        return true;
    } catch (const std::exception&) {
        db::reportCurrentException(std::string(kLogPrefix) + "ReplaceServerDataList", kUpdateFailed);
        return false;
    }
}

} // namespace zeruba::selection
