/*
 * Holds the data module's connection logic. It names and attaches the system database, the user
 * data database and the optional file-store database from config::SystemDef. It records a data set
 * as in use or free in the information file and in the data list row. It also hands out queries
 * bound to the instance that the constructor registers as DM. JoinDbPath, DbPathFolder and
 * AttachmentName turn folder, file and host into the names handed to the engine.
 */
#include "db/TDM.h"

#include "platform/AsciiText.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DataCheckHook.h"
#include "db/DataValidation.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/FormCloseTimer.h"
#include "db/SysDefRec.h"
#include "db/TDataInfomation.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

namespace zeruba::db {

namespace {

constexpr const char* kDefConnectFailed = "システムデータベースの接続処理に失敗しました。";
constexpr const char* kDatConnectFailed =
    "ユーザーデータベースの接続処理に失敗しました。\r"
    "DBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。";
// The in-use mark could not be kept in the information file beside the data (a folder,
// pipe, link, binary or oversized file in its place, or no right to replace it): the
// database itself is not the problem. The detail names the reason and the file.
constexpr const char* kInfoFileFailed = "データの情報ファイル（%s）を読み書きできないため、データを使用できません。\r"
                                        "データフォルダの情報ファイルを確認して下さい。";
// The settings key whose value GetXstrValue reads as a colour, with a default in place of a zero.
constexpr const char* kXstrColor = "COLOR";
constexpr int kDefaultBranchColor = 16756608;

} // namespace

// The configured file name wins; an empty setting falls back to the built-in name.
std::string SystemDbFileName() {
    const std::string& name = config::AppInfo.ZaimuDataDefFile;
    return name.empty() ? kSystemDbFileName : name;
}

std::string DataDbFileName() {
    const std::string& name = config::AppInfo.ZaimuDataFile;
    return name.empty() ? kDataDbFileName : name;
}

// The separator follows the folder's own style: a backslash only when the folder contains
// backslashes and no slash. So "C:\Data" gives "C:\Data\a.fdb", "/srv/data/" gives
// "/srv/data/a.fdb", and an empty folder gives the bare file.
std::string JoinDbPath(const std::string& folder, const std::string& file) {
    if (folder.empty()) {
        return file;
    }
    const bool backslash = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const char separator = backslash ? '\\' : '/';
    if (folder.back() == '\\' || folder.back() == '/') {
        return folder + file;
    }
    return folder + separator + file;
}

std::string DbPathFolder(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        return {};
    }
    // "/a/b.fdb" gives "/a", and "/b.fdb" gives "/" rather than an empty folder. A name without a
    // separator gives "".
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::string AttachmentName(const std::string& host, const std::string& folder, const std::string& file,
                           bool alwaysNetwork) {
    const std::string h = util::hostOrDefault(host);
    // Without a host name there is no server to reach: the file is opened locally.
    if (config::SystemMode != 0 && !h.empty() && (alwaysNetwork || h != kLocalHost)) {
        return fb::Database::makeName(h, JoinDbPath(folder, file));
    }
    return JoinDbPath(platform::toLocalPath(folder), file);
}

TDM::TDM() {
    // The last constructed instance becomes DM. The destructor clears DM only while it still
    // points here, so a newer instance stays registered.
    DM = this;
}

TDM::~TDM() {
    if (DM == this) {
        DM = nullptr;
    }
}

FormCloseTimer& TDM::TimerFormClose() {
    // The timer is created on first use.
    if (!m_timerFormClose) {
        m_timerFormClose = std::make_unique<FormCloseTimer>();
    }
    return *m_timerFormClose;
}

bool TDM::fnAccDefConnected(const std::string& host, bool report) {
    const std::string h = util::hostOrDefault(host);
    // An existing attachment is reused without re-reading the name or login.
    if (IBDatabaseDEF.isAttached()) {
        return true;
    }
    try {
        IBDatabaseDEF.clearParams();
        IBDatabaseDEF.setName(AttachmentName(h, config::SystemDef.DataDir, SystemDbFileName()));
        IBDatabaseDEF.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        IBDatabaseDEF.attach();
        return IBDatabaseDEF.isAttached();
    } catch (const std::exception&) {
        // With report false the caller gets the exception itself instead of a message and false.
        if (!report) {
            throw;
        }
        reportCurrentException("TDM.fnAccDefConnected", kDefConnectFailed);
        return false;
    }
}

void TDM::attachData(const std::string& host, const std::string& folder) {
    // Switching data first drops the previous attachment. clearParams keeps settings of the old
    // name from carrying over.
    IBDatabaseDAT.detach();
    IBDatabaseDAT.clearParams();
    IBDatabaseDAT.setName(AttachmentName(host, folder, DataDbFileName()));
    IBDatabaseDAT.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
    IBDatabaseDAT.attach();
}

bool TDM::fnAccDatConnected(const std::string& host, const std::string& folder, bool markInUse) {
    const std::string h = util::hostOrDefault(host);
    // An empty folder means the last data folder, DataPath. The information file is written only
    // in SystemMode 0.
    const std::string f = folder.empty() ? config::SystemDef.DataPath : folder;
    try {
        attachData(h, f);
        if (markInUse && !UpdateDataInfoMark(f, 2, config::SystemMode == 0, false)) {
            return false;
        }
        return IBDatabaseDAT.isAttached();
    } catch (const fb::DbError& e) {
        // A file the engine may not open for writing is a matter of access rights.
        if (e.statusCode() == fb::status::kNoPrivilege && !IBDatabaseDAT.isAttached()) {
            ReportDbError(e, "TDM.fnAccDatConnected",
                          std::string(kDataAccessDeniedMessage) + "\r" + AttachmentName(h, f, DataDbFileName()));
            return false;
        }
        ReportDbError(e, "TDM.fnAccDatConnected", kDatConnectFailed);
        // A missing file is not damage; anything else may be, and the data check marks
        // a damaged data set in the data list.
        if (e.statusCode() != fb::status::kIoError) {
            RunDataCheck(h, f, false, true);
        }
        return false;
    } catch (const platform::ProfileError& e) {
        const std::string file = DataInfoFilePath(f);
        std::string text = kInfoFileFailed;
        // The %s placeholder becomes the information file's name after its last "/".
        text.replace(text.find("%s"), 2, file.substr(file.find_last_of('/') + 1));
        ShowErrorDetail(text, e.what());
        return false;
    } catch (const std::exception& e) {
        ShowErrorDetail(kDatConnectFailed, e.what());
        return false;
    }
}

// Always returns true. Mark failures are reported, detach failures are logged, and neither stops
// the disconnect.
bool TDM::AccDatDisconnect(const std::string& folder, bool markFree, bool refreshList) {
    const std::string f = folder.empty() ? config::SystemDef.DataPath : folder;
    if (markFree || refreshList) {
        try {
            UpdateDataInfoMark(f, 1, markFree && config::SystemMode == 0, refreshList);
        } catch (const std::exception&) {
            reportCurrentException("TDM.AccDatDisconnect", "");
        }
    }
    try {
        IBDatabaseDAT.detach();
    } catch (const fb::DbError& e) {
        // The attachment is released either way; the failure is logged only.
        ReportDbError(e, "TDM.AccDatDisconnect", "");
    }
    // An empty parameter list tells that no data is open.
    IBDatabaseDAT.clearParams();
    return true;
}

// Returns false without an attachment or when no record could be read. A DbError is rethrown after
// the free mark. A data set marked in use also gets the operator's code and name stamped into the
// record.
bool TDM::UpdateDataInfoMark(const std::string& folder, int status, bool writeInfoFile, bool refreshList) {
    if (!IBDatabaseDAT.isAttached()) {
        return false;
    }
    TDataInfomation info(*this);
    info.PlaceMode = config::SystemMode;
    const bool freeMark = status == kDataStatusFree && writeInfoFile;
    // A description that cannot be read must not replace the one in the file; a free
    // mark still clears the in-use state, so that the data does not stay marked in use.
    const auto markStateOnly = [&] {
        if (freeMark && platform::fileExists(DataInfoFilePath(folder))) {
            info.SetDataStatus(folder, kDataStatusFree);
        }
    };
    TDataInfomationRec rec;
    bool filled = false;
    try {
        filled = info.GetDataInfoRec(rec);
    } catch (const fb::DbError&) {
        markStateOnly();
        throw;
    }
    if (!filled) {
        markStateOnly();
        return false;
    }
    // The status is narrowed to one byte.
    rec.STATUS = static_cast<std::uint8_t>(status);
    if (status == kDataStatusInUse) {
        rec.OPCODE = config::SystemDef.OperatorCode;
        rec.OPERATOR = config::SystemDef.OperatorName;
    }
    if (writeInfoFile) {
        info.WriteIniFile(folder, "", rec);
    }
    if (refreshList) {
        refreshDataListRow(folder, rec);
    }
    return true;
}

void TDM::refreshDataListRow(const std::string& folder, const TDataInfomationRec& rec) {
    if (!IBDatabaseDEF.isAttached()) {
        return;
    }
    // The data list of this computer, or of the operator's data place on a server.
    const int place = config::SystemMode != 0 ? SysDefRec.ServerDataPlace : 0;
    const std::string table = place > 0 ? "DATALIST_EX" : "DATALIST";
    const std::string placeFilter = place > 0 ? " AND (DATAPLACEREC=:DATAPLACEREC)" : "";
    // A date that does not parse is stored as serial 0.
    const auto dateOf = [](const std::string& text) { return fb::Date::parse(text).value_or(fb::Date::fromSerial(0)); };
    // The version is packed as major*65536+minor*256+revision, so 11.0.1 gives 720897. The CLOUD
    // column is written only from that version on.
    const bool cloudColumn = SystemDbVersion.Major * 65536 + SystemDbVersion.Minor * 256 + SystemDbVersion.Revision >=
                             11 * 65536 + 0 * 256 + 1;
    fb::TransactionScope scope(IBTransactionDEF);
    fb::Statement& s = IBSQLDEF;
    try {
        // The row whose folder is this one (the separators and letter case as stored do
        // not count); in stand-alone mode a shared data set's local copy
        // "<DataDir>/<REC as 4 digits>" names its row by number.
        int row = 0;
        s.clear();
        s.add("SELECT REC FROM " + table);
        // The stored path is upper-cased with backslashes turned into slashes, and the parameter
        // is the upper-cased local path, so only case and separators may differ.
        s.add("WHERE (GROUPID=:GROUPID) AND (UPPER(REPLACE(PASNAME,'\\','/'))=:PASNAME)" + placeFilter);
        s.add("ORDER BY REC");
        s.setInt("GROUPID", config::SystemDef.GroupId);
        s.setString("PASNAME", platform::asciiUpper(platform::toLocalPath(folder)));
        if (place > 0) {
            s.setInt("DATAPLACEREC", place);
        }
        // Rows come in ascending REC order and the first non-zero REC is taken.
        for (s.open(); !s.atEnd() && row == 0; s.next()) {
            row = s.field("REC").asInt();
        }
        s.close();
        const std::string local = platform::withoutTrailingSeparator(platform::toLocalPath(folder));
        const std::string name = local.substr(local.find_last_of('/') + 1);
        // With DataDir "/home/u/data", the folder "/home/u/data/0012" falls back to row 12.
        if (row == 0 && config::SystemMode == 0 && name.size() == 4 &&
            name.find_first_not_of("0123456789") == std::string::npos &&
            platform::parentDir(local) == platform::withoutTrailingSeparator(config::SystemDef.DataDir)) {
            row = std::stoi(name);
        }
        // Without a row nothing is updated, and the read transaction is committed.
        if (row == 0) {
            scope.commit();
            return;
        }
        s.clear();
        s.add("UPDATE " + table + " SET GROUPID=:GROUPID,DATACODE=:DATACODE,SHOUGOU=:SHOUGOU,NENDO=:NENDO,");
        s.add("KISHU=:KISHU,KIMATU=:KIMATU,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,TANTOU=:TANTOU,");
        s.add(std::string("VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,") +
              "GASSAN=:GASSAN" + (cloudColumn ? ",CLOUD=:CLOUD" : ""));
        s.add("WHERE (REC=:REC) AND (GROUPID=:GROUPID)" + placeFilter);
        s.setInt("REC", row);
        s.setInt("GROUPID", config::SystemDef.GroupId);
        s.setString("DATACODE", rec.CODE);
        s.setString("SHOUGOU", rec.SHOUGOU);
        s.setInt("NENDO", rec.NENDO);
        s.setDate("KISHU", dateOf(rec.KISHU));
        s.setDate("KIMATU", dateOf(rec.KIMATU));
        s.setInt("DATATYPE", rec.DATAKBN);
        s.setInt("CODETYPE", rec.CODEKBN);
        s.setInt("TANTOU", rec.TANTO);
        s.setInt("VER_MAJOR", rec.VERSION1[0]);
        s.setInt("VER_MINOR1", rec.VERSION1[1]);
        s.setInt("VER_MINOR2", rec.VERSION1[2]);
        s.setString("VER_TEXT", rec.VERSION2);
        s.setInt("GASSAN", rec.GASSANKBN);
        if (cloudColumn) {
            s.setInt("CLOUD", rec.CLOUD_SHARE);
        }
        if (place > 0) {
            s.setInt("DATAPLACEREC", place);
        }
        s.execute();
        scope.commit();
    } catch (const std::exception&) {
        s.close();
        reportCurrentException("TDM.AccDatDisconnect", "データリストの更新に失敗しました。");
    }
}

bool TDM::FileManConnect(const std::string& host) {
    const std::string file = JoinDbPath(config::SystemDef.DataDir, kFileManDbFileName);
    // Existence is checked on every call, before the attachment test. A missing file gives false
    // even while the database is attached.
    if (!FileExistsAt(file, config::SystemMode)) {
        return false;
    }
    if (IBFileMan.isAttached()) {
        return true;
    }
    try {
        IBFileMan.clearParams();
        IBFileMan.setName(AttachmentName(util::hostOrDefault(host), config::SystemDef.DataDir, kFileManDbFileName));
        IBFileMan.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        IBFileMan.attach();
        return IBFileMan.isAttached();
    } catch (const fb::DbError&) {
        // The file store is optional: its users test the result and say nothing.
        return false;
    }
}

int TDM::RunDataCheck(const std::string& host, const std::string& folder, bool forced, bool quiet) {
    // A disabled check or a missing hook counts as result 1. Otherwise the hook sets the result.
    if (!forced && !config::SystemDef.DataCheckEnabled) {
        return 1;
    }
    if (!DataCheckHook) {
        return 1;
    }
    int result = 1;
    DataCheckHook(host, folder, quiet, result);
    return result;
}

bool TDM::CloudShareEnabled(bool strict) const {
    // The strict form asks the same in this program.
    (void)strict;
    return config::EditionKind == 0 && config::SystemMode != 2;
}

bool TDM::IsReadOnlyData() const {
    return AccInf.READ_ONLY == 1;
}

bool TDM::IsUnrestrictedOperator() const {
    const config::TSystemDef& sys = config::SystemDef;
    return sys.UnrestrictedRights || sys.OfficeStaff || sys.JobLevel == 9;
}

std::unique_ptr<fb::Query> CreateQueryFor(const std::string& databaseName, bool snapshot) {
    if (DM == nullptr) {
        return nullptr;
    }
    // "ACCDEF" selects the system database; any other name selects the data database, where
    // snapshot picks IBTransactionDATSS. The caller owns the object.
    if (databaseName == "ACCDEF") {
        return std::make_unique<fb::Query>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    }
    return std::make_unique<fb::Query>(DM->IBDatabaseDAT, snapshot ? DM->IBTransactionDATSS : DM->IBTransactionDAT);
}

std::unique_ptr<fb::Statement> CreateSqlFor(const std::string& databaseName, bool snapshot) {
    if (DM == nullptr) {
        return nullptr;
    }
    if (databaseName == "ACCDEF") {
        return std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    }
    return std::make_unique<fb::Statement>(DM->IBDatabaseDAT, snapshot ? DM->IBTransactionDATSS : DM->IBTransactionDAT);
}

// Looks up "KEY=value" lines split at CR or LF. Keys compare ASCII case-insensitively, the first
// match wins, and the value is everything after the first "=". With "Color=255" and key "color"
// the result is 255; for COLOR an empty, unparseable or zero value gives the default colour.
TRegValue GetXstrValue(const std::string& text, const std::string& key) {
    const std::string wanted = platform::asciiUpper(key);
    std::string value;
    std::size_t pos = 0;
    // "<=" also reads a last line without a line break. CRLF only adds empty lines in between,
    // which never match.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && platform::asciiUpper(line.substr(0, equals)) == wanted) {
            value = line.substr(equals + 1);
            break;
        }
        pos = end + 1;
    }
    if (wanted != kXstrColor) {
        return value;
    }
    const std::int32_t color = parseRegInteger(value).value_or(0);
    return color == 0 ? kDefaultBranchColor : color;
}

} // namespace zeruba::db
