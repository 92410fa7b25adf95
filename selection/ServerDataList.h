#pragma once

// The shared data list: what this computer knows about the data sets of shared server
// folders, kept in its own system database (SERVERDATALIST, CHILD_SERVERDATALIST; rows
// keyed by the group, the drive letter of the shared folder and their own number).
// Rows of this computer's data list that stand for shared data (NETDRIVE 1) are passed
// on here whenever they are written; the shared data selection dialog lists a shared
// folder's data sets from it.
//
// Folders are the shared folders as the data list keeps them (PASNAME); the drive
// letter is the first character of the folder text. Every value is a bound parameter;
// the only texts spliced into statements are the optional columns (CLOUD from system
// version 11.0.1, READ_ONLY from 12.0.0).

#include "fb/Query.h"
#include "fb/Statement.h"
#include "selection/DataList.h"

#include <cstdint>
#include <string>

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TServerDataList {
public:
    explicit TServerDataList(db::TDM& dm);
    TServerDataList(const TServerDataList&) = delete;
    TServerDataList& operator=(const TServerDataList&) = delete;

    // How the period texts of the entries it reads are written.
    TPeriodStyle PeriodStyle;

    // Looks the row's shared folder up by PASNAME: several entries are deleted; when the
    // shared folder exists, its one entry is updated with the row's values, or a new one
    // is inserted with the next number; then the data lock of this computer's data list
    // rows of that folder is set from the row. A database failure is reported
    // ("共有データリストの更新に失敗しました。") and gives false.
    bool UpdateServerDataListRecord(const TDataListRec& row);
    // The same for a child row (CHILD_SERVERDATALIST): its entry is numbered with the
    // entry of its parent folder and the row's ROWNO; without a parent entry nothing is
    // written. Failure text "共有(子)データリストの更新に失敗しました。".
    bool UpdateServerDataListChildRecord(const TDataListRec& row);

    // The entries of the data sets inside a shared folder (top-level entries, each with
    // its child entries), in folder order; REC is the entry's number, NETDRIVE 1.
    // Failures are reported; the list is then empty.
    TDataSentakuRecArray LoadFolder(const std::string& sharedFolder);
    // Replaces the entries inside a shared folder by the given rows (and their
    // children). Failures are reported and give false.
    bool ReplaceFolder(const std::string& sharedFolder, const TDataSentakuRecArray& rows);

private:
    bool updateEntry(const TDataListRec& row, bool child);
    void insertEntry(const std::string& driveLetter, std::int32_t rec, bool child, const TDataListRec& row);
    void bindValues(fb::Command& command, const TDataListRec& row) const;
    std::string setList() const;
    std::string insertColumns() const;
    std::string insertValues() const;

    db::TDM& m_dm;
    bool m_hasCloud = false;
    bool m_hasReadOnly = false;
    fb::Query m_query;
    fb::Statement m_sql;
};

} // namespace zeruba::selection
