// Operations of the database module that reach the database server's machine: file
// operations there (through procedures of the system database) or on this computer,
// the list of attached databases, dropping a data database, backup and restore.

#include "config/SystemDef.h"
#include "db/BackupTool.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/LocalFiles.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/ServiceManager.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace zeruba::db {

namespace {

// Carries out the database module's work either on this computer or on the server's machine,
// chosen by a place number: 0 is this computer, 1 and 2 are the server, and any other value fails.
// Server file and directory operations become a SELECT on a procedure of the system database,
// which SystemDbForOperation attaches for the call when needed and detaches afterwards. Backup and
// restore run through the engine's service manager or through the external backup tool with a log
// file. A backup that is not written directly goes under a temporary name beside the database and
// is then moved over the target, and a restore of the data database is followed by an attach to
// it.
constexpr std::array<std::string_view, 3> kFileModes = {"FEXIST", "FCOPY", "FDEL"};
constexpr std::array<std::string_view, 3> kDirModes = {"DEXIST", "MKDIR", "RMDIR"};
constexpr const char* kTemporaryBackupExtension = ".fb_";
constexpr const char* kToolLogName = "gbak.log";
constexpr const char* kEmbeddedAdministrator = "SYSDBA";
constexpr const char* kRestoreFailed = "データベースのリストアに失敗しました。";

using util::isBlank;

// Each *At method handles place 0 itself, and every value other than 0, 1 or 2 makes it return
// false without asking the server.
bool isServerPlace(int where) {
    return where == 1 || where == 2;
}

// The name of the fixed backup file with the temporary extension: "vnacc.fb_".
std::string temporaryBackupName() {
    // rfind finds the last dot, so only the final extension is replaced: a name "a.b.fdb" would
    // give "a.b.fb_". With no dot at all, npos makes substr keep the whole name and the extension
    // is appended.
    const std::string name = kBackupFileName;
    return name.substr(0, name.rfind('.')) + kTemporaryBackupExtension;
}

// A path handed to the tool as an argument must not read as one of its switches.
std::string asToolArgument(const std::string& path) {
    // A path such as "-x.fbk" becomes "./-x.fbk". An empty path is returned unchanged.
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

std::string toolLogPath() {
    // The log lives in the configured temporary folder, which is created if missing. Without a
    // configured folder the tool cannot be run and the caller gets this exception.
    const std::string& folder = config::SystemDef.TempDir;
    if (folder.empty()) {
        throw std::runtime_error("no work folder for " + std::string(kToolLogName));
    }
    platform::makeDirs(folder);
    return platform::joinPath(folder, kToolLogName);
}

// Runs the tool and raises the failure texts: the start failure, or any log that
// reports an error (or a tool that ended with a failure code) with the log's text.
void runToolChecked(const std::vector<std::string>& args, const std::string& logPath, const char* startFailed,
                    const char* runFailed, const std::function<void()>& whileWaiting) {
    // The tool is looked up in ExeDir when one is configured, otherwise in the program's own
    // folder.
    const std::string tool =
        findBackupTool(config::SystemDef.ExeDir.empty() ? platform::programDir() : config::SystemDef.ExeDir);
    int exitCode = 0;
    try {
        // The password goes to runBackupTool on its own rather than into the argument list, and
        // whileWaiting is passed on for the time the tool runs.
        exitCode = runBackupTool(tool, args, config::SystemDef.Password, whileWaiting);
    } catch (const ToolStartError&) {
        throw std::runtime_error(startFailed);
    }
    // The log is read only after the tool ends. Callers delete the old log first so that an
    // earlier run's ERROR text cannot fail this run.
    const std::optional<std::string> log = platform::readFileIfExists(logPath);
    if ((log && log->find("ERROR") != std::string::npos) || exitCode != 0) {
        std::string text = std::string(runFailed) + (log ? *log : std::string());
        // The exit code is added only when the log shows no error. Exit 3 with no log gives
        // runFailed followed by "(exit 3)", while a log that holds ERROR is reported by its text
        // alone.
        if (exitCode != 0 && (!log || log->find("ERROR") == std::string::npos)) {
            text += "(exit " + std::to_string(exitCode) + ")";
        }
        throw std::runtime_error(text);
    }
}

// The system database for one server operation: attached for it when it is not, and
// detached again afterwards (a failed detach is reported under the operation's name).
class SystemDbForOperation {
public:
    // The initializer of m_ready reads m_attachedHere, so m_ready must stay declared after it.
    // When the database is already attached, no attach is tried and m_ready is true.
    SystemDbForOperation(TDM& dm, const char* operation)
        : m_dm(dm), m_operation(operation), m_attachedHere(!dm.IBDatabaseDEF.isAttached()),
          m_ready(!m_attachedHere || dm.fnAccDefConnected("", true)) {}
    ~SystemDbForOperation() {
        // Only a connection made by this object is closed; an attachment the caller already had is
        // left open.
        if (!m_attachedHere || !m_ready) {
            return;
        }
        try {
            m_dm.IBDatabaseDEF.detach();
        } catch (const fb::DbError& e) {
            ReportDbError(e, m_operation, "");
        }
    }
    SystemDbForOperation(const SystemDbForOperation&) = delete;
    SystemDbForOperation& operator=(const SystemDbForOperation&) = delete;

    // False when it had to be attached and could not be (reported already).
    bool ready() const { return m_ready; }

private:
    TDM& m_dm;
    const char* m_operation;
    bool m_attachedHere;
    bool m_ready;
};

} // namespace

// Lists the server's attachments through a service-manager session and compares each name,
// normalised and lower-cased like the target, with the chosen database's file in folder. Unless
// keepOwn is set, this process's own attachment is dropped for the listing and restored
// afterwards. Failures are reported and give false.
bool TDM::AccDatInConnection(TDatabaseWhich which, const std::string& host, bool keepOwn, const std::string& folder) {
    const std::string h = util::hostOrDefault(host);
    if (isBlank(folder)) {
        return false;
    }
    fb::Database& own = which == TDatabaseWhich::System ? IBDatabaseDEF : IBDatabaseDAT;
    bool result = false;
    bool ownWasOpen = false;
    try {
        const std::string file = which == TDatabaseWhich::System ? SystemDbFileName() : DataDbFileName();
        // Normalised before the letter case is dropped: the canonical form of a local
        // path needs the file's real name.
        const std::string target =
            platform::asciiLower(NormalizeDbPath(JoinDbPath(folder, platform::asciiLower(file)), config::SystemMode));
        // An empty normalised path (an unknown SystemMode or a failed server lookup) ends the
        // check before the own connection is touched, so nothing needs restoring.
        if (target.empty()) {
            return false;
        }
        fb::ServiceManager service;
        // SystemMode 0, an empty host or kLocalHost use the engine on this computer, which is
        // reached with an empty host name.
        const bool local = config::SystemMode == 0 || h.empty() || h == kLocalHost;
        service.setHost(local ? std::string() : h);
        if (local) {
            // The embedded engine trusts this process and lists its attachments only to
            // the administrator's name; no password is involved.
            service.setLogin(kEmbeddedAdministrator, "");
        } else {
            service.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        }
        // Recorded before the detach so the step after the listing knows whether to reattach.
        ownWasOpen = own.isAttached();
        if (!keepOwn && ownWasOpen) {
            own.detach();
        }
        service.attach();
        for (const std::string& name : service.attachedDatabases()) {
            // In the server modes each listed name is normalised by its own query on the system
            // database.
            if (platform::asciiLower(NormalizeDbPath(name, config::SystemMode)) == target) {
                result = true;
                break;
            }
        }
        service.detach();
    } catch (const std::exception&) {
        reportCurrentException("TDM.AccDatInConnection", "データベースの使用情報の取得に失敗しました。");
    }
    // Runs after success and after failure alike, so a detached own connection is reattached even
    // when the listing failed.
    if (!keepOwn && ownWasOpen && !own.isAttached()) {
        try {
            own.attach();
        } catch (const std::exception&) {
            reportCurrentException("TDM.AccDatInConnection", "データベースの使用情報の取得に失敗しました。");
        }
    }
    return result;
}

// Attaches to the data database in folder on h with the configured user and drops it. Returns true
// only when the drop completes without an exception.
bool TDM::AccDatDropDatabase(const std::string& host, const std::string& folder) {
    const std::string h = util::hostOrDefault(host);
    if (isBlank(folder)) {
        return false;
    }
    try {
        fb::Database database;
        database.setName(AttachmentName(h, folder, DataDbFileName(), true));
        database.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        database.attach();
        database.drop();
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.AccDatDropDatabase",
                               "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。");
        return false;
    }
}

bool TDM::ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2) {
    // The mode is matched without regard to case, so the "DExist" the callers pass becomes
    // "DEXIST".
    const std::string m = platform::asciiUpper(mode);
    const bool fileMode = std::find(kFileModes.begin(), kFileModes.end(), m) != kFileModes.end();
    const bool dirMode = std::find(kDirModes.begin(), kDirModes.end(), m) != kDirModes.end();
    // These requests are rejected before any attach: an unknown mode, a blank first path, or FCOPY
    // without a destination.
    if ((!fileMode && !dirMode) || isBlank(path1) || (m == "FCOPY" && isBlank(path2))) {
        return false;
    }
    const SystemDbForOperation systemDb(*this, "TDM.ServerFileOperation");
    if (!systemDb.ready()) {
        return false;
    }
    bool result = false;
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        IBSQLDEF.clear();
        if (fileMode) {
            // File modes go to FILEOPERATION with both paths, and path2 is bound even for FEXIST
            // and FDEL. Directory modes go to DIRECTORYTEST with one path.
            IBSQLDEF.add("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
            IBSQLDEF.setString("FILEPATH2", path2);
        } else {
            IBSQLDEF.add("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        }
        IBSQLDEF.setString("MODE", m);
        IBSQLDEF.setString("FILEPATH1", path1);
        IBSQLDEF.open();
        // True only when the procedure returns a row whose WBOOL is 1; no row at all counts as
        // failure.
        result = !IBSQLDEF.atEnd() && IBSQLDEF.field("WBOOL").asInt() == 1;
        IBSQLDEF.close();
        scope.commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.ServerFileOperation", "サーバーへのファイル操作(" + m + ")に失敗しました。");
        result = false;
    }
    return result;
}

// Asks the LONGTOSHORTFILENAME procedure for the server's form of path. An empty path, an
// unavailable system database, no row or an error all give an empty string.
std::string TDM::ServerLongToShortFileName(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const SystemDbForOperation systemDb(*this, "TDM.ServerLongToShortFileName");
    if (!systemDb.ready()) {
        return {};
    }
    std::string result;
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        IBSQLDEF.clear();
        IBSQLDEF.add("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        IBSQLDEF.setString("LONGNAME", path);
        IBSQLDEF.open();
        if (!IBSQLDEF.atEnd()) {
            result = IBSQLDEF.field("SHORTNAME").asText();
        }
        IBSQLDEF.close();
        scope.commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.ServerLongToShortFileName",
                               "サーバーからのファイル名の変換(LongToShort)に失敗しました。");
        result.clear();
    }
    return result;
}

bool TDM::DirExistsAt(const std::string& path, int where) {
    if (where == 0) {
        return localfiles::dirExists(path);
    }
    return isServerPlace(where) && ServerFileOperation("DExist", path, "");
}

bool TDM::MakeDirAt(const std::string& path, int where) {
    if (where == 0) {
        return localfiles::makeDir(path);
    }
    return isServerPlace(where) && ServerFileOperation("MkDir", path, "");
}

bool TDM::RemoveDirAt(const std::string& path, bool undo, int where) {
    if (where == 0) {
        // Local directories are removed by the same shell delete as files. undo is passed on here
        // and has no effect on the server.
        return localfiles::shellDelete(path, undo);
    }
    return isServerPlace(where) && ServerFileOperation("RmDir", path, "");
}

bool TDM::FileExistsAt(const std::string& path, int where) {
    if (where == 0) {
        return localfiles::fileExists(path);
    }
    return isServerPlace(where) && ServerFileOperation("FExist", path, "");
}

bool TDM::DeleteFileAt(const std::string& path, bool undo, int where) {
    if (where == 0) {
        return localfiles::shellDelete(path, undo);
    }
    return isServerPlace(where) && ServerFileOperation("FDel", path, "");
}

bool TDM::MoveFileAt(const std::string& from, const std::string& to, int where) {
    if (where == 0) {
        return localfiles::moveFile(from, to);
    }
    // The source is deleted only after the copy succeeds. If that delete then fails, the result is
    // false while the copy at to remains.
    return isServerPlace(where) && ServerFileOperation("FCopy", from, to) && ServerFileOperation("FDel", from, "");
}

bool TDM::CopyFileAt(const std::string& from, const std::string& to, int where) {
    if (where == 0) {
        return localfiles::shellCopy(from, to);
    }
    return isServerPlace(where) && ServerFileOperation("FCopy", from, to);
}

// Gives the canonical local path on this computer and the procedure's short name on the server,
// and an empty string for any other place. Paths should be compared only in the form of the same
// place.
std::string TDM::NormalizeDbPath(const std::string& path, int where) {
    if (where == 0) {
        return platform::canonicalPath(platform::toLocalPath(path));
    }
    if (isServerPlace(where)) {
        return ServerLongToShortFileName(path);
    }
    return {};
}

// A direct backup is written straight to target. Otherwise it goes into the database file's folder
// under temporaryBackupName, and moveBackupIntoPlace then moves it over target.
std::string TDM::backupTarget(bool direct, const std::string& target, const std::string& databaseFile) const {
    return direct ? target : JoinDbPath(DbPathFolder(databaseFile), temporaryBackupName());
}

void TDM::moveBackupIntoPlace(const std::string& written, const std::string& target) {
    if (platform::asciiLower(written) == platform::asciiLower(target)) {
        return;
    }
    // Any existing target is deleted first and that result is ignored. A failed move throws, so
    // the backup methods report or pass on the failure.
    const int where = config::SystemMode;
    if (FileExistsAt(target, where)) {
        DeleteFileAt(target, false, where);
    }
    if (!MoveFileAt(written, target, where)) {
        throw std::runtime_error("データベースバックアップファイルのMoveに失敗しました。");
    }
}

void TDM::runBackupService(TProtocol protocol, const std::string& host, const std::string& database,
                           const std::string& backupFile) {
    fb::ServiceManager service;
    // Only the TCP protocol sends the host; any other protocol leaves the host empty and uses the
    // local engine.
    service.setHost(protocol == TProtocol::Tcp ? host : std::string());
    service.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
    service.attach();
    fb::BackupOptions options;
    options.ignoreLimbo = true;
    options.noGarbageCollect = true;
    options.nonTransportable = true;
    // The progress text is ignored. Each line only pumps ProcessMessages, when one is set, while
    // the backup runs.
    service.backup(database, backupFile, options, [this](const std::string&) {
        if (ProcessMessages) {
            ProcessMessages();
        }
    });
    service.detach();
}

bool TDM::BackupFDB(TProtocol protocol, const std::string& host, bool direct, const std::string& target,
                    const std::string& databaseFile) {
    try {
        const std::string written = backupTarget(direct, target, databaseFile);
        runBackupService(protocol, host, databaseFile, written);
        if (!direct) {
            moveBackupIntoPlace(written, target);
        }
        return true;
    } catch (const std::exception&) {
        reportCurrentException("TDM.BackupFDB", "データベースのバックアップに失敗しました。");
        return false;
    }
}

void TDM::attachRestoredData(TProtocol protocol, const std::string& host, const std::string& databaseFile,
                             bool& result) {
    // The attach happens only when the restored file's name contains the data database's file
    // name, compared without case. For any other file, result stays as the caller set it.
    if (platform::asciiLower(databaseFile).find(platform::asciiLower(DataDbFileName())) == std::string::npos) {
        return;
    }
    std::string h = host;
    // In the server modes, a local restore with no host attaches through kLocalHost.
    if (isServerPlace(config::SystemMode) && protocol == TProtocol::Local && host.empty()) {
        h = kLocalHost;
    }
    // The data database is attached from the restored file's folder, and result becomes the
    // outcome of that attach, so a restore that succeeded can still return false.
    result = fnAccDatConnected(h, DbPathFolder(databaseFile), false);
    if (result) {
        ClearOpInf();
    }
}

bool TDM::RestoreFDB(TProtocol protocol, const std::string& host, bool keepIndexes, const std::string& backupFile,
                     const std::string& databaseFile) {
    bool result = false;
    try {
        fb::ServiceManager service;
        service.setHost(protocol == TProtocol::Tcp ? host : std::string());
        service.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        service.attach();
        fb::RestoreOptions options;
        // The tool path of RestoreFDBByTool passes the same page buffers and page size as -bu and
        // -p.
        options.pageBuffers = 4096;
        options.pageSize = 16384;
        options.replace = true;
        options.create = true;
        options.deactivateIndexes = !keepIndexes;
        service.restore(backupFile, databaseFile, options, [this](const std::string&) {
            if (ProcessMessages) {
                ProcessMessages();
            }
        });
        service.detach();
        // Set before attachRestoredData, which overwrites it only for the data database.
        result = true;
        attachRestoredData(protocol, host, databaseFile, result);
    } catch (const std::exception&) {
        reportCurrentException("TDM.RestoreFDB", kRestoreFailed);
        result = false;
    }
    // Runs on both success and failure, after any attach made by attachRestoredData.
    AccDatDisconnect(DbPathFolder(databaseFile), false, false);
    return result;
}

// On the tool path, failures from the log folder, the tool or the move are thrown to the caller
// rather than reported. The kLocalHost path reports through BackupFDB.
bool TDM::BackupFDBByTool(const std::string& host, bool direct, const std::string& target,
                          const std::string& databaseFile) {
    // kLocalHost takes the service-manager path, with the Local protocol and no host, instead of
    // the tool.
    if (host == kLocalHost) {
        return BackupFDB(TProtocol::Local, "", direct, target, databaseFile);
    }
    const std::string written = backupTarget(direct, target, databaseFile);
    const std::string log = toolLogPath();
    std::filesystem::remove(log);
    // The tool receives the database as a connection name built from host and file.
    const std::string database = fb::Database::makeName(host, databaseFile);
    // -g skips garbage collection as the service backup does, and -y names the log that
    // runToolChecked reads afterwards.
    runToolChecked(
        {"-b", "-g", "-user", config::SystemDef.UserName, "-y", log, asToolArgument(database), asToolArgument(written)},
        log, "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
        "バックアップ中にエラーが発生しました。\r", ProcessMessages);
    if (!direct) {
        moveBackupIntoPlace(written, target);
    }
    return true;
}

bool TDM::RestoreFDBByTool(const std::string& host, bool keepIndexes, const std::string& backupFile,
                           const std::string& databaseFile) {
    if (host == kLocalHost) {
        return RestoreFDB(TProtocol::Local, "", keepIndexes, backupFile, databaseFile);
    }
    // The backup file is checked on this computer, so the tool path needs it to be there. A
    // missing file returns false without a report.
    if (!platform::fileExists(backupFile)) {
        return false;
    }
    try {
        const std::string log = toolLogPath();
        std::filesystem::remove(log);
        const std::string database = fb::Database::makeName(host, databaseFile);
        runToolChecked({"-r", "-bu", "4096", "-p", "16384", "-user", config::SystemDef.UserName, "-y", log,
                        asToolArgument(backupFile), asToolArgument(database)},
                       log, "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                       "リストア中にエラーが発生しました。\r", ProcessMessages);
        // Unlike the restore service, the tool is not told to deactivate indexes: it
        // restores them as the backup holds them.
        (void)keepIndexes;
        bool result = true;
        // An empty host counts as a local restore for the attach, and any other host as TCP.
        attachRestoredData(host.empty() ? TProtocol::Local : TProtocol::Tcp, host, databaseFile, result);
        return result;
    } catch (const std::exception&) {
        reportCurrentException("TDM.RestoreFDB", kRestoreFailed);
        return false;
    }
}

} // namespace zeruba::db
