#pragma once

// The data list control: loads the data list of the system database (this computer's
// list, or in client/server mode the list of one data place), reads single rows back,
// and writes rows, child rows and the shared data marks. Created by the data selection
// screen, the shared data selection dialog, the combined data control and the wizard.
//
// Every operation runs in the system database's transaction by the module's rule: it
// starts the transaction when none is active and then ends it itself (reads commit,
// writes roll back on failure); inside a caller's transaction it leaves that open.
// An operation with a `report` argument reports a database failure itself when it is
// true (the error report with the operation's name and message) and returns false or
// leaves the row unchanged; when it is false the failure is raised to the caller.
//
// Every value reaches SQL as a bound parameter. The only texts spliced into statements
// are the list's table (DATALIST or DATALIST_EX), the optional columns and the order
// clauses, all taken from fixed lists here.

#include "fb/Query.h"
#include "fb/Statement.h"
#include "selection/DataList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::db {
class TDM;
class TDataInfomation;
struct TDataInfomationRec;
} // namespace zeruba::db

namespace zeruba::selection {

class TServerDataList;

// Which rows Execute loads.
enum class TDataListKind : int {
    All = 0,   // every row (the default)
    Named = 1, // rows with a data list name only
    Free = 2,  // free rows only
};

// The orders of Execute (ascending; each has a descending form).
namespace sortkind {
inline constexpr int kCaller = 0; // the order clause the caller passes
inline constexpr int kRec = 1;
inline constexpr int kName = 2;
inline constexpr int kNendo = 3;
inline constexpr int kKishu = 4;
inline constexpr int kFolder = 5;
inline constexpr int kVersion = 6;
inline constexpr int kCode = 7;
} // namespace sortkind

// The order clause of a sort kind 1 to 7; "" for others.
// The columns the data lists have only from a system database version on: CLOUD from
// 11.0.1, READ_ONLY from 12.0.0 (the version of the attached system database).
struct TOptionalListColumns {
    bool cloud = false;
    bool readOnly = false;
};
TOptionalListColumns OptionalListColumns();

std::string OrderClauseOf(int sortKind, bool descending);

// Reads the current row of an open result with data list columns (any of them may be
// missing: it then reads 0 or "") into row, with the rules of loading a row; the period
// is written in the given style.
void ReadDataListRow(const fb::Command& result, TDataListRec& row, const std::string& dataDir,
                     const TPeriodStyle& style);
// The values of a data list row taken from a data set's information record (company,
// code, kinds, fiscal term and period, person in charge, version, cloud share).
void FillRowFromDataInfo(TDataListRec& row, const db::TDataInfomationRec& rec, const TPeriodStyle& style);
// Whether a folder holds the accounting data file.
bool HoldsDataFile(const std::string& folder);
// The sub-folders of a folder in name order (the order the Windows file systems list
// them in), joined with the folder's own separator; none when it cannot be read.
std::vector<std::string> DataSubFolders(const std::string& folder);

// Binds a row's values to the parameters of the same names: CLOUD and READ_ONLY when
// the columns are written, NETDRIVE and KYOYULOCK with shareMarks (the shared data
// list has neither).
void BindDataListColumns(fb::Command& command, const TDataListRec& row, bool cloud, bool readOnly, bool shareMarks);

class TDataSentakuListCtl {
public:
    // Records SystemMode and decides from the system database version (SystemDbVersion,
    // filled by TDM::GetSystemDbVersion) whether CLOUD (11.0.1 on) and READ_ONLY (12.0.0
    // on) are read and written.
    explicit TDataSentakuListCtl(db::TDM& dm);
    ~TDataSentakuListCtl();
    TDataSentakuListCtl(const TDataSentakuListCtl&) = delete;
    TDataSentakuListCtl& operator=(const TDataSentakuListCtl&) = delete;

    // The loaded list: the top-level rows (each with its child rows) and every child row.
    TDataSentakuRecArray DataList;
    TDataListArray ChildList;

    // How the period texts of the rows it reads are written (the operator's era setting,
    // set by the screen that shows them; the calendar form by default).
    TPeriodStyle PeriodStyle;

    // Filters of Execute besides the data place.
    TDataListKind ListKind = TDataListKind::All;
    std::int32_t NendoFilter = 0; // 0: any fiscal year
    std::string ShougouFilter;    // "": any company name

    // The list of the shared data selection dialog, which must not touch this
    // computer's list: every operation but Execute and GetDataStatusName does nothing.
    void SetDetached(bool detached) { m_detached = detached; }
    bool Detached() const { return m_detached; }

    bool HasCloudColumn() const { return m_hasCloud; }
    bool HasReadOnlyColumn() const { return m_hasReadOnly; }

    // Stand-alone mode: always place 0. Client/server: the place's list (DATALIST_EX)
    // for a place above 0.
    void SetDataPlace(std::int32_t place);
    std::int32_t DataPlace() const { return m_place; }

    // Loads the list. Sort kind 0 takes orderClause, which must be one of the clauses
    // of OrderClauseOf (or empty); any other text is refused with std::invalid_argument.
    // A database failure is reported; what was read stays in the arrays.
    void Execute(bool hideTakenOut, int sortKind, const std::string& orderClause, bool descending);

    // keyKind 0: by REC (and ROWNO for a child row, GASSAN 10); keyKind 1: by the folder
    // in row.PASNAME. Any other key kind empties the row.
    void GetDataListRecord(int keyKind, TDataListRec& row, bool report);
    void GetDataListChildRecord(TDataSentakuRec& row, bool report);
    bool InsertDataListRecord(TDataListRec& row, bool report);
    bool UpdateDataListRecord(const TDataListRec& row, bool report);
    bool DeleteDataListRecord(const TDataListRec& row, bool report);
    bool UpdateDataListChildRecord(const TDataListRec& row, bool report);
    bool DeleteDataListChildRecord(const TDataListRec& row, bool report);
    // Client/server: renumbers the rows above DataListCnt from DataListCnt + 1 on.
    // Database failures are raised.
    bool CompactExtraRows();
    // The largest REC of the list plus offset (0 after a reported failure).
    std::int32_t GetDataFolderName(std::int32_t offset);
    bool IsDataPathToroku(const std::string& path);
    bool ConvLocalPathToSharePath(const std::string& path, std::string& sharePath, std::int32_t& kyoyuLock,
                                  std::int32_t& netDrive);
    bool GetLocalPathToData(const std::string& path, TDataListRec& row);
    std::string GetDataStatusName(int state) const;

    // Where rows of shared data (NETDRIVE 1) are passed on to the shared data list of
    // their server folder after they were written here: the control installs the
    // shared data list's own updates (SERVERDATALIST, CHILD_SERVERDATALIST; see
    // ServerDataList.h). Unset: nothing more is written.
    std::function<void(const TDataListRec&)> UpdateServerDataListRecord;
    std::function<void(const TDataListRec&)> UpdateServerDataListChildRecord;

    // --- Shared data (stand-alone mode: a data set kept in a shared server folder) ---

    // The data list row a working folder belongs to, with its child rows: 1 found, 0
    // not (row then holds only the working folder and its share path and marks).
    int GetSharedRowByPath(const std::string& workFolder, TDataSentakuRec& row);
    // Takes a shared row out into its working folder: 1 taken out, 0 not possible, -1
    // refused (damaged, or in use elsewhere; the status box has been shown). The row and
    // its children are written with their new marks. Raises db::EDataInfoError when not
    // quiet and the shared copy refuses with a message of its own.
    int KyoyuDataDown(TDataSentakuRec& row, bool quiet);
    // Stores a taken-out row back: 1 stored, 0 failed or refused. A shared copy that is
    // not marked as taken out by the logged-in operator is never overwritten.
    int KyoyuDataUp(TDataSentakuRec& row, bool quiet);
    // After a taken-out shared row was refreshed: the shared data list entry, and the
    // row's list name, update lock and read-only flag in the shared copy's information
    // file. Failures are left for the next refresh.
    void UpdateSharedCopyInfo(const TDataListRec& row);
    // The information reader of the shared data operations (created on first use, for
    // the control's SystemMode).
    db::TDataInfomation& DataInfo();

private:
    std::string table() const;
    std::string placeCondition() const;
    std::string optionalColumns() const;
    void bindPlace(fb::Command& command) const;
    std::int32_t maxRec();
    struct TRowKey {
        std::int32_t rec = 0;
        std::int32_t rowNo = 0;
    };
    enum class TFolderSource { List, TopRows, ChildRows };
    // Keys of the group's rows (of the list, of DATALIST, of CHILD_DATALIST) whose folder
    // equals folder, letters compared without case.
    std::vector<TRowKey> keysOfFolder(TFolderSource source, const std::string& folder);
    // Reads one row by key into row (emptied when there is none).
    bool readByKey(bool child, const TRowKey& key, TDataListRec& row);
    bool localPathToData(const std::string& path, TDataListRec& row);
    void writeColumns(fb::Command& command, const TDataListRec& row) const;
    // Shared data helpers (DataSentakuListCtlShared.cpp).
    void installServerDataList();
    // Whether a store-back may overwrite the shared copy (shows the refusal when not):
    // strict, only a copy marked as taken out by the logged-in operator; otherwise any
    // copy not marked as taken out by someone else. A folder without data is free.
    bool storeBackAllowed(const std::string& sharedFolder, bool strict);
    void takeOutChildren(TDataSentakuRec& row);

    db::TDM& m_dm;
    std::uint8_t m_systemMode = 0;
    std::int32_t m_place = 0;
    bool m_detached = false;
    bool m_hasCloud = false;
    bool m_hasReadOnly = false;
    // The control's own statements on the system database.
    fb::Query m_query;
    fb::Statement m_sql;
    std::unique_ptr<db::TDataInfomation> m_info;
    std::unique_ptr<TServerDataList> m_serverList;
};

} // namespace zeruba::selection
