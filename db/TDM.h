#pragma once

// The database module: the one place through which the program talks to the accounting
// product's Firebird databases. One instance lives for the whole run (created by the
// main window's start-up, reached through DM); it owns the attachments to the system
// database, the selected data database and the file store database, their
// transactions and the shared statement objects, and offers the operations several
// screens need: attaching and releasing data, the operator's settings, versions,
// existence checks, counts, server file operations, backup and restore.
//
// Transactions never start or commit by themselves. Every operation follows one rule
// (fb::TransactionScope): it starts the transaction only when none is active and then
// ends it itself; inside a caller's transaction it leaves that transaction active.
//
// Failures are reported through ReportDbError (database errors) or ShowErrorDetail
// (others) with the operation's log name and message, then the operation returns its
// failure value, unless its comment says that it raises.
//
// Paths: local folders use "/"; folders that belong to a database server are joined to
// file names with the separator they already use.

#include "db/RegValue.h"
#include "fb/Database.h"
#include "fb/Query.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include "platform/SharedHold.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeruba::platform {
class TerminationSignals;
}

namespace zeruba::db {

// A row of SYSTEMINI.
struct TSysIniRec {
    int REC = 0;
    int RESERVE1 = 0, RESERVE2 = 0, RESERVE3 = 0, RESERVE4 = 0, RESERVE5 = 0;
    std::string SSTR;
};

// Version of the system database (VERSION table).
struct TSystemDbVersion {
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
};
inline TSystemDbVersion SystemDbVersion;

// How a service reaches its server: the embedded engine of this process, or a server.
enum class TProtocol { Local, Tcp };

// Which database AccDatInConnection asks about.
enum class TDatabaseWhich { System = 0, Data = 1 };

// Default file names of the databases (the profile's DataDefFile and DataFile win).
constexpr const char* kSystemDbFileName = "vnaccdef.fdb";
constexpr const char* kDataDbFileName = "vnacc.fdb";
constexpr const char* kFileManDbFileName = "vnfileman.fdb";
constexpr const char* kBackupFileName = "vnacc.fbk";
constexpr const char* kLocalHost = "127.0.0.1";

// The file names in use: the profile's values, else the defaults.
std::string SystemDbFileName();
std::string DataDbFileName();

// Joins a folder and a file name: a server folder with the separator it already uses
// ("\" when it holds a "\" and no "/"), a local folder with "/". A separator at the
// end of the folder is not doubled.
std::string JoinDbPath(const std::string& folder, const std::string& file);
// The folder part of a database path written with either separator ("" for a bare name).
std::string DbPathFolder(const std::string& path);

// The attachment string for host, folder and file name under the current SystemMode:
// in client/server mode (SystemMode not 0) with a host other than "127.0.0.1",
// "host:folder/file"; otherwise the local "folder/file". An empty host means HostName,
// an empty folder must be resolved by the caller. `alwaysNetwork` (dropping a
// database) keeps the network form for "127.0.0.1" too.
std::string AttachmentName(const std::string& host, const std::string& folder, const std::string& file,
                           bool alwaysNetwork = false);

class FormCloseTimer;
struct TDataInfomationRec;
struct TDataValidation;

class TDM {
public:
    // Attaches nothing. Registers itself as DM.
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Attachments (declared first: they outlive their transactions and statements).
    fb::Database IBDatabaseDEF; // system database
    fb::Database IBDatabaseDAT; // the selected data database
    fb::Database IBFileMan;     // file store database
    fb::Transaction IBTransactionDEF{IBDatabaseDEF};
    fb::Transaction IBTransactionDAT{IBDatabaseDAT};
    fb::Transaction IBTransactionDATSS{IBDatabaseDAT, fb::TransactionKind::Concurrency};
    fb::Transaction IBTransFileMan{IBFileMan};
    // Shared statements: one user at a time, the SQL text replaced for each use.
    fb::Query IBQACC1{IBDatabaseDAT, IBTransactionDAT};
    fb::Query IBQACC2{IBDatabaseDAT, IBTransactionDAT};
    fb::Query QueryDef{IBDatabaseDEF, IBTransactionDEF};
    fb::Query IBQSysDefGet{IBDatabaseDEF, IBTransactionDEF};
    fb::Query IBQSysDefPut{IBDatabaseDEF, IBTransactionDEF};
    fb::Statement IBSQLDEF{IBDatabaseDEF, IBTransactionDEF};
    fb::Query IBQueryFileMan{IBFileMan, IBTransFileMan};
    fb::Statement IBSQLFileMan{IBFileMan, IBTransFileMan};

    // Closes a window shortly after the current event (see FormCloseTimer).
    FormCloseTimer& TimerFormClose();

    // Called between output lines of services and while waiting for the backup tool,
    // so that the screen stays responsive (the program installs its event processing).
    std::function<void()> ProcessMessages;

    // --- Attachments ---
    // Attaches the system database unless attached. Report false: errors propagate.
    bool fnAccDefConnected(const std::string& host, bool report);
    // Detaches the data database and attaches it to folder (empty: DataPath); with
    // markInUse the data is marked as in use (UpdateDataInfoMark). A failed attachment
    // other than a missing file starts the data check (RunDataCheck, quiet).
    bool fnAccDatConnected(const std::string& host, const std::string& folder, bool markInUse);
    // Optionally marks the data free and refreshes its data list row, then detaches the
    // data database and clears its parameter lines. Always true.
    bool AccDatDisconnect(const std::string& folder, bool markFree, bool refreshList);
    // Attaches the file store database when its file exists. No message on failure.
    bool FileManConnect(const std::string& host);

    // The in-use (status 2, with the logged-in operator) and free (status 1) marks of
    // the attached data: its description is read from the data database
    // (TDataInfomation::GetDataInfoRec); with writeInfoFile both sections of its
    // information file are written, with refreshList its data list row is updated.
    // False when the data is not attached or its description could not be read (a
    // free mark then still sets the state keys of an existing information file).
    bool UpdateDataInfoMark(const std::string& folder, int status, bool writeInfoFile, bool refreshList);

    // --- Operator, settings and system database ---
    // Loads the logged-in operator's settings (SysDefRec, DataPath, option bits,
    // UnrestrictedRights, DataCheckEnabled, keys, system version). False after a report.
    bool fnGetSysDef();
    // Writes the preferences back (DataDir from DataPath), then the operator's keys.
    bool fnPutSysDef();
    // Deletes the logged-in operator's logon record, unless another run of that operator
    // on this computer still holds it (see HoldLogon): the record then stays for it.
    void DeleteLogonInfo();
    // LOGONUSERTEST lets one computer log an operator on again while the record is there,
    // so several runs of one operator on this computer share one logon record. Each run
    // holds it (platform::SharedHold, named after the server, the system data folder and
    // the operator code) from before its login until its DeleteLogonInfo, and only the
    // last one to let go deletes it. A run that dies lets go with its process; the one
    // that cleans up after it (DeleteLogonInfo without a hold of its own) deletes the
    // record only when no run holds it. Called by the login before the procedure.
    void HoldLogon(int operatorCode);
    // Lets go of the hold without deleting anything (a login that did not succeed).
    void DropLogonHold();
    // The end of a login: the system database attached again when it is not, the
    // logon record deleted, the system database detached. False when the database
    // could not be attached (that failure has been reported).
    bool ReleaseLogon();
    // Fills GengoArray; the built-in table when the database gives none.
    void LoadEraTable();
    // Fills SystemDbVersion (0.0.0 on any failure).
    void GetSystemDbVersion();
    // The SYSTEMINI row rec.REC; outputs zero/empty unless exactly one row exists.
    // Inside a caller's transaction a failure is raised instead of reported.
    bool GetSysIni(TSysIniRec& rec);
    bool SetSysIni(const TSysIniRec& rec);
    // Operator settings keys (SYSREG); a missing key is created with the default.
    // Failures are reported; a failed read returns no value.
    TRegValue funcGetSysReg(const std::string& key, const std::string& typeName, const std::string& def,
                            std::int32_t opCode);
    TRegValue funcGetSysReg(const std::string& key, const std::string& typeName, const std::string& def);
    void funcPutSysReg(const std::string& key, const std::string& typeName, const TRegValue& value,
                       std::int32_t opCode);
    void funcPutSysReg(const std::string& key, const std::string& typeName, const TRegValue& value);

    // --- The opened data ---
    // "major.minor.revision" of ACCVERSION row 1; "0.0.0" when none or on failure.
    void fnGetDataBaseVer(std::string& text);
    bool fnExistence_Table(const std::string& table);
    bool fnExistence_Field(const std::string& table, const std::string& field);
    // The column (an SQL identifier: letters, digits, "_", "$", beginning with a
    // letter, at most 31 characters; anything else is refused with the failure
    // message) of the last ACCTOTALNAME row of the group.
    std::string fnGetAccTotalName(const std::string& group, const std::string& column);
    // Account code and user code of a system account name. Raises after reporting.
    void SetSystemCode(const std::string& accountName, std::string& accountCode, std::string& userCode);
    std::string GetUserCode(const std::string& accountCode);
    // The operator's usual branch of the opened data (CurrentBranch*).
    void GetOpeDefSisetu(std::string& branchName);
    // Journal counts for a branch (blank: all). Raise after reporting.
    int GetYukouSiwakeCount(const std::string& branch);
    int GetUpDelSiwakeCount(const std::string& branch);
    int GetSiwakeCount(const std::string& branch, int* valid = nullptr, int* updatedOrDeleted = nullptr);
    // Menu control of the operator's job level (JOBCONTROL2).
    bool SetJobControl(const std::string& procId, const std::string& option);
    // Empties OPINF. Raises.
    void ClearOpInf();
    bool CloudShareEnabled(bool strict = false) const;
    bool IsReadOnlyData() const;
    // Job level 9, office staff, or rights that are not restricted.
    bool IsUnrestrictedOperator() const;
    // Whether the operator has a right on the opened data: true at once for an
    // unrestricted operator, otherwise when the operator has a usual branch with a
    // licence. False after a report.
    bool fnGetExistsOpeDefSisetu();
    // Whether the operator is licensed for every branch of the opened data (true when
    // the data uses no branches). Branch rows with a blank code do not count. A failure
    // is reported and then raised.
    bool HasAllBranchRights(std::int32_t operatorCode);
    // Asks for the opened data's password (none set: true without asking) through the
    // interaction's password input, up to three tries; true when a try matched exactly
    // after trimming half- and full-width blanks at both ends.
    bool CheckDataPassword();
    // Full validation of a database file by the services (checksums ignored), in the
    // validating process of ValidateDatabaseFile (DataValidation.h). True when the
    // service reports nothing, and when the file cannot be attached for wrong parameters
    // or cannot be read (a missing file is not damaged); false for an output line, any
    // other failure and a validating process that crashed or hung. The data database is
    // detached for the validation and attached again afterwards when it was attached and
    // the service ran. detail, when given, receives the whole answer.
    bool ValidateDatabase(TProtocol protocol, const std::string& host, const std::string& file,
                          TDataValidation* detail = nullptr);
    // How long the validating process may go without an output line before it counts as hung.
    std::chrono::milliseconds ValidationStallLimit{std::chrono::minutes(5)};
    // Termination requests of the program, passed on to a validating process (null: the
    // validation runs to its end).
    platform::TerminationSignals* TerminationRequests = nullptr;
    // The data list row of a data folder: stand-alone, from the folder's parts after
    // "DATA" or "CB_DATA"; otherwise from DATALIST (the row stays 0). Both 0 when none.
    void GetDataListKey(const std::string& folder, int& rec, int& rowNo);
    // The data check through DataCheckHook: 1 passed (or not checked), 0 damaged.
    int RunDataCheck(const std::string& host, const std::string& folder, bool forced, bool quiet);

    // The operator's usual branch, set by GetOpeDefSisetu.
    std::string CurrentBranchCode;
    int CurrentBranchKind = 0;
    int CurrentBranchColor = 0;

    // --- Server file operations, backup and restore ---
    // Whether the server lists the database file of folder among its attachments
    // (this program's own attachment is detached for the question unless keepOwn).
    bool AccDatInConnection(TDatabaseWhich which, const std::string& host, bool keepOwn, const std::string& folder);
    // Attaches the data database of folder privately and drops it (the file is deleted).
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);
    // FEXIST, FCOPY, FDEL (FILEOPERATION) and DEXIST, MKDIR, RMDIR (DIRECTORYTEST) run by
    // procedures of the system database on the server's machine.
    bool ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2);
    std::string ServerLongToShortFileName(const std::string& path);
    // where: the SystemMode value; 0 the local file system, 1 or 2 the database server.
    bool DirExistsAt(const std::string& path, int where);
    bool MakeDirAt(const std::string& path, int where);
    bool RemoveDirAt(const std::string& path, bool undo, int where);
    bool FileExistsAt(const std::string& path, int where);
    bool DeleteFileAt(const std::string& path, bool undo, int where);
    bool MoveFileAt(const std::string& from, const std::string& to, int where);
    bool CopyFileAt(const std::string& from, const std::string& to, int where);
    // The comparable form of a database path (local: the canonical path).
    std::string NormalizeDbPath(const std::string& path, int where);
    bool BackupFDB(TProtocol protocol, const std::string& host, bool direct, const std::string& target,
                   const std::string& databaseFile);
    bool RestoreFDB(TProtocol protocol, const std::string& host, bool keepIndexes, const std::string& backupFile,
                    const std::string& databaseFile);
    // With the backup tool (gbak beside the program, else on PATH), or the services for
    // host "127.0.0.1". The backup raises its errors; the restore reports them.
    bool BackupFDBByTool(const std::string& host, bool direct, const std::string& target,
                         const std::string& databaseFile);
    bool RestoreFDBByTool(const std::string& host, bool keepIndexes, const std::string& backupFile,
                          const std::string& databaseFile);

private:
    friend class TDataInfomation;
    void refreshDataListRow(const std::string& folder, const TDataInfomationRec& rec);
    void attachData(const std::string& host, const std::string& folder);
    void runBackupService(TProtocol protocol, const std::string& host, const std::string& database,
                          const std::string& backupFile);
    std::string backupTarget(bool direct, const std::string& target, const std::string& databaseFile) const;
    void moveBackupIntoPlace(const std::string& written, const std::string& target);
    void attachRestoredData(TProtocol protocol, const std::string& host, const std::string& databaseFile, bool& result);
    void loadSysDefRow(fb::Query& query);
    void loadOperatorKeys();

    std::string logonHoldName(int operatorCode) const;

    std::unique_ptr<FormCloseTimer> m_timerFormClose;
    std::unique_ptr<platform::SharedHold> m_logonHold;
    // The data version statement, prepared on first use and kept.
    std::unique_ptr<fb::Query> m_dataVersionQuery;
};

// The one database module of the process (null before it is created and after).
inline TDM* DM = nullptr;

// A new query or statement on the system database ("ACCDEF") or the data database (any
// other name, "ACCDAT" by convention), in the database's own transaction, or with
// snapshot and the data database in IBTransactionDATSS. Null when it cannot be made.
std::unique_ptr<fb::Query> CreateQueryFor(const std::string& databaseName, bool snapshot);
std::unique_ptr<fb::Statement> CreateSqlFor(const std::string& databaseName, bool snapshot);

// The value of key in a text of "NAME=value" lines (the key upper-cased). For COLOR an
// integer: 0 for a blank or non-number, and 0 becomes 16756608; other keys: the text.
TRegValue GetXstrValue(const std::string& text, const std::string& key);

} // namespace zeruba::db
