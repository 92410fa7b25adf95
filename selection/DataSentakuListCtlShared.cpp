// The data list control's shared data operations: finding the row of a working copy,
// taking a shared data set out into its working folder and storing it back.

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/LocalFiles.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "fb/Date.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "selection/DataSentakuListCtl.h"
#include "selection/ServerDataList.h"
#include "selection/ServerSentaku.h"
#include "selection/StatusBox.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zeruba::selection {

namespace {

// Besides the free area name, this marks a row that holds no data yet, whose shared record need
// not be readable for the take-out to go on.
constexpr const char* kNewAreaName = "新しい領域";
// Shown when a named row's shared record cannot be read, either because reading failed or because
// the reader raised a file or database error.
constexpr const char* kSharedUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                           "共有サーバー上のデータ領域が削除された可能性があります。";
// Used both for damage found before the take-out (in the parent or any child) and for damage found
// when TakeFromShare refuses.
constexpr const char* kSharedDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
// Shown when TakeFromShare refuses and the copy is not damaged; the box lines name the operator
// recorded as holding the share.
constexpr const char* kSharedInUse = "共有データは現在使用されています。";
// Store-back refusals: the shared copy is not the one this operator took out.
constexpr const char* kTakenOutByOther = "共有サーバー上のデータは他のオペレータが共有取得しているため、"
                                         "共有保管を中止します。\r"
                                         "このコンピュータのデータはそのまま残っています。";
// Chosen by storeBackAllowed only in its strict check, when the shared folder holds data that is
// not marked as taken out.
constexpr const char* kNotTakenOut = "共有サーバー上のデータは共有取得の状態ではないため、共有保管を中止します。\r"
                                     "このコンピュータのデータはそのまま残っています。";

// Both combined kinds keep child data sets in sub-folders, which are taken out and stored together
// with the parent.
bool isCombined(std::uint8_t kind) {
    return kind == gassan::kCombined || kind == gassan::kCombinedBranch;
}

// The folder number of a working copy: the element after the first "DATA" or
// "CB_DATA"; 0 when there is none.
std::int32_t folderNumberOf(const std::string& path) {
    const std::vector<std::string> elements = FolderElements(path);
    // Only the first DATA or CB_DATA element decides, compared in upper case. "…\data\12\…" gives
    // 12, while "…\DATA\12a" or "…\DATA\0" give 0, and the search does not go on to later
    // elements.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        const std::string upper = platform::asciiUpper(elements[i]);
        if (upper == "DATA" || upper == "CB_DATA") {
            const std::string& number = elements[i + 1];
            std::int32_t value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            // The number must fill the whole element and be above 0; anything else counts as no
            // folder number.
            return error == std::errc() && end == number.data() + number.size() && value > 0 ? value : 0;
        }
    }
    return 0;
}

// The working copy of a child: its shared folder with the parent's shared folder
// replaced by the parent's working folder. Empty when the child's folder does not lie
// inside the parent's (such a folder text must not lead anywhere else).
std::string childWorkFolder(const TDataListRec& parent, const TDataListRec& child) {
    const std::string prefix = WithoutTrailingDelimiter(parent.PASNAME);
    // A child folder equal to the parent's, or only one character longer, has no rest and is
    // skipped by callers.
    if (!platform::startsWithIgnoringCase(child.PASNAME, prefix) || child.PASNAME.size() <= prefix.size() + 1) {
        return {};
    }
    const std::string rest = child.PASNAME.substr(prefix.size() + 1);
    // Any "." or ".." element is refused, so the joined path stays under the parent's working
    // folder.
    for (const std::string& element : FolderElements(rest)) {
        if (element == "." || element == "..") {
            return {};
        }
    }
    return db::JoinDbPath(parent.WorkFolder, rest);
}

// Reads a record, counting a file that cannot be read as unreadable.
bool readRecord(db::TDataInfomation& info, const std::string& folder, db::TDataInfomationRec& rec) {
    // Both a false result and a file or database error give false. Callers then decide for
    // themselves whether to go on with whatever rec holds.
    try {
        return info.ReadDataInfo(folder, rec);
    } catch (const platform::ProfileError&) {
        return false;
    } catch (const fb::DbError&) {
        return false;
    }
}

// Only ProfileError is swallowed; any other exception still reaches the caller.
template <typename Mark> void ignoringFileErrors(Mark&& mark) {
    try {
        mark();
    } catch (const platform::ProfileError&) {
        // The shared folder may be gone; the mark is restored by the next take-out.
    }
}

} // namespace

// Dates that do not parse become a default fb::Date, and the period text is built from the parsed
// dates. The list name, combined kind, locks and share marks are left for the caller to set.
void FillRowFromDataInfo(TDataListRec& row, const db::TDataInfomationRec& rec, const TPeriodStyle& style) {
    row.SHOUGOU = rec.SHOUGOU;
    row.DATACODE = rec.CODE;
    row.DATATYPE = rec.DATAKBN;
    row.CODETYPE = rec.CODEKBN;
    row.NENDO = rec.NENDO;
    row.KISHU = fb::Date::parse(rec.KISHU).value_or(fb::Date());
    row.KIMATU = fb::Date::parse(rec.KIMATU).value_or(fb::Date());
    row.PeriodText = DataListPeriodText(row.KISHU, row.KIMATU, style);
    row.TANTOU = rec.TANTO;
    row.VER_MAJOR = rec.VERSION1[0];
    row.VER_MINOR1 = rec.VERSION1[1];
    row.VER_MINOR2 = rec.VERSION1[2];
    row.VER_TEXT = rec.VERSION2;
    row.CLOUD = rec.CLOUD_SHARE;
}

// A plain existence test of the data database file inside the folder.
bool HoldsDataFile(const std::string& folder) {
    return db::localfiles::fileExists(db::JoinDbPath(folder, db::DataDbFileName()));
}

// A folder that cannot be opened gives an empty list. An error while iterating ends the loop and
// keeps the names already found. Entries whose type cannot be read, and symbolic links, are
// skipped.
std::vector<std::string> DataSubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(platform::toLocalPath(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    // Names are sorted by their bytes, and KyoyuDataDown numbers child rows in this order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> folders;
    folders.reserve(names.size());
    for (const std::string& name : names) {
        folders.push_back(db::JoinDbPath(folder, name));
    }
    return folders;
}

// Defined here, where TServerDataList and TDataInfomation are complete, as the unique_ptr members
// require.
TDataSentakuListCtl::~TDataSentakuListCtl() = default;

// The callbacks capture this, so they must not be called after the control is destroyed.
// Installing replaces any callbacks set before.
void TDataSentakuListCtl::installServerDataList() {
    m_serverList = std::make_unique<TServerDataList>(m_dm);
    UpdateServerDataListRecord = [this](const TDataListRec& row) { m_serverList->UpdateServerDataListRecord(row); };
    UpdateServerDataListChildRecord = [this](const TDataListRec& row) {
        m_serverList->UpdateServerDataListChildRecord(row);
    };
}

// Created on first call; PlaceMode is fixed from the control's SystemMode at that moment.
db::TDataInfomation& TDataSentakuListCtl::DataInfo() {
    if (!m_info) {
        m_info = std::make_unique<db::TDataInfomation>(m_dm);
        m_info->PlaceMode = m_systemMode;
    }
    return *m_info;
}

int TDataSentakuListCtl::GetSharedRowByPath(const std::string& workFolder, TDataSentakuRec& row) {
    row = TDataSentakuRec{};
    row.WorkFolder = workFolder;
    std::string sharePath;
    std::int32_t kyoyuLock = 0;
    std::int32_t netDrive = 0;
    // The return value is not looked at; an empty share path skips the database lookup below.
    ConvLocalPathToSharePath(workFolder, sharePath, kyoyuLock, netDrive);
    row.PASNAME = sharePath;
    row.KYOYULOCK = kyoyuLock;
    row.NETDRIVE = netDrive;

    std::int32_t rec = 0;
    // In stand-alone mode the folder number in the working folder's path is the row's REC, and the
    // database is searched only when none is found.
    if (m_systemMode == 0) {
        rec = folderNumberOf(workFolder);
    }
    // A detached control never reads the list. The read runs in its own transaction, which ends
    // without commit when a DbError is reported.
    if (rec == 0 && !m_detached && !row.PASNAME.empty()) {
        try {
            fb::TransactionScope scope(m_dm.IBTransactionDEF);
            const std::vector<TRowKey> keys = keysOfFolder(TFolderSource::List, row.PASNAME);
            scope.commit();
            // When several rows hold the same folder, the first key found is used.
            if (!keys.empty()) {
                rec = keys.front().rec;
            }
        } catch (const fb::DbError& e) {
            db::ReportDbError(e, "TDataSentakuListCtl.GetSharedRowByPath", "データリストの取得に失敗しました。");
        }
    }
    // On every not-found path the whole row is reset, including WorkFolder and the share marks set
    // above.
    if (rec <= 0) {
        row = TDataSentakuRec{};
        return 0;
    }
    TDataSentakuRec read;
    read.REC = rec;
    // With report true a missing row comes back emptied, so REC 0 means the row is gone.
    GetDataListRecord(0, read, true);
    if (read.REC == 0) {
        row = TDataSentakuRec{};
        return 0;
    }
    // Children are read into the local copy first, so row changes only when the whole read has
    // succeeded.
    GetDataListChildRecord(read, true);
    row = std::move(read);
    return 1;
}

int TDataSentakuListCtl::KyoyuDataDown(TDataSentakuRec& row, bool quiet) {
    if (row.PASNAME.empty() || row.WorkFolder.empty()) {
        return 0;
    }
    db::TDataInfomation& info = DataInfo();
    const std::string shared = row.PASNAME;
    db::TDataInfomationRec rec;
    // Tested before ENTTEXT is overwritten below, so it reflects the row as it was passed in.
    const bool freeRow = row.ENTTEXT == kFreeAreaName || row.ENTTEXT == kNewAreaName;
    // An unreadable record stops only a named row; a free row goes on with the default record.
    if (!readRecord(info, shared, rec) && !freeRow) {
        if (!quiet) {
            ShowDataStatusBox(kDataStatusTitle, kSharedUnreachable, {"【共有データパス】", shared});
        }
        return 0;
    }

    // The row as the shared copy describes it, not taken out yet.
    row.ENTTEXT = !rec.DATALISTNAME.empty() ? rec.DATALISTNAME : (!row.ENTTEXT.empty() ? row.ENTTEXT : kFreeAreaName);
    row.DispName = row.ENTTEXT;
    row.UPDATE_LOCK = rec.UPDATE_LOCK;
    row.READ_ONLY = rec.READ_ONLY;
    row.GASSAN = rec.GASSANKBN;
    FillRowFromDataInfo(row, rec, PeriodStyle);
    // The row is written as not taken out and its child rows are deleted before anything is
    // copied. A failure from here on leaves the list showing the shared state with no stale
    // children.
    row.KYOYULOCK = 0;
    UpdateDataListRecord(row, true);
    DeleteDataListChildRecord(row, true);
    row.Children.clear();
    row.ChildCount = 0;

    // Damage of the shared copy or, for a combined data set, of any child.
    bool damaged = rec.STATUS == db::kDataStatusDamaged;
    db::TDataInfomationRec damageRec = rec;
    if (isCombined(row.GASSAN) && !damaged) {
        // Child numbers follow the sorted sub-folders, counting those without data too: with
        // sub-folders A (no data) and B, B gets ROWNO 2.
        const std::vector<std::string> folders = DataSubFolders(shared);
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (!HoldsDataFile(folders[i])) {
                continue;
            }
            db::TDataInfomationRec childRec;
            // The result is not looked at, so a child whose record cannot be read is still written
            // with the record's default values.
            readRecord(info, folders[i], childRec);
            TDataListRec child;
            child.REC = row.REC;
            child.ROWNO = static_cast<std::int32_t>(i + 1);
            child.GROUPID = row.GROUPID;
            child.NETDRIVE = row.NETDRIVE;
            child.UPDATE_LOCK = row.UPDATE_LOCK;
            child.READ_ONLY = row.READ_ONLY;
            child.GASSAN = gassan::kChild;
            child.PASNAME = folders[i];
            child.ENTTEXT = !childRec.DATALISTNAME.empty() ? childRec.DATALISTNAME : childRec.SHOUGOU;
            child.DispName = child.ENTTEXT;
            FillRowFromDataInfo(child, childRec, PeriodStyle);
            child.KYOYULOCK = 0;
            SetWorkFolder(child, config::SystemDef.DataDir);
            // Each child is written before the damage decision, so its rows are in the list even
            // when the take-out is refused.
            UpdateDataListChildRecord(child, true);
            row.Children.push_back(child);
            // The loop goes on after damage is found, so every child is written, and the box names
            // the first damaged child's operator.
            if (childRec.STATUS == db::kDataStatusDamaged && !damaged) {
                damaged = true;
                damageRec = childRec;
            }
        }
        row.ChildCount = static_cast<std::int32_t>(row.Children.size());
    }
    // Returns -1 without copying anything; the box is shown even when quiet.
    if (damaged) {
        ShowDataStatusBox(kDataStatusTitle, kSharedDamaged,
                          DataStatusLines(shared, damageRec.OPCODE, damageRec.OPERATOR));
        return -1;
    }

    const int result = info.TakeFromShare(shared, row.WorkFolder, quiet);
    if (result == 0) {
        // The shared copy is set back to the shared state; if its folder cannot be written, the
        // next take-out restores the mark.
        ignoringFileErrors([&] { info.SetShareStatus(shared, db::kShareStatusShared); });
        return 0;
    }
    // The row is still written and its children still taken out, with KYOYULOCK 0 after a refusal
    // or 1 after a take-out.
    if (result == -1) {
        // Taken out elsewhere (or damaged meanwhile): this computer keeps a copy to look
        // at, not taken out. The box names who holds the data.
        db::TDataInfomationRec now;
        readRecord(info, shared, now);
        const bool nowDamaged = now.STATUS == db::kDataStatusDamaged;
        ShowDataStatusBox(kDataStatusTitle, nowDamaged ? kSharedDamaged : kSharedInUse,
                          nowDamaged ? DataStatusLines(shared, now.OPCODE, now.OPERATOR)
                                     : DataStatusLines(shared, now.SHARE_OPCODE, now.SHARE_OPERATOR));
        row.KYOYULOCK = 0;
    } else {
        row.KYOYULOCK = 1;
    }
    UpdateDataListRecord(row, true);
    if (isCombined(row.GASSAN)) {
        takeOutChildren(row);
    }
    return result;
}

// Copies each combined child from the share into its working folder and marks its row with the
// parent's share mark.
void TDataSentakuListCtl::takeOutChildren(TDataSentakuRec& row) {
    db::TDataInfomation& info = DataInfo();
    // Old working copies of children go first: the children come anew from the share.
    for (const std::string& folder : DataSubFolders(row.WorkFolder)) {
        if (HoldsDataFile(folder)) {
            db::localfiles::shellDelete(folder, false);
        }
    }
    for (TDataListRec& child : row.Children) {
        // Children whose shared folder has no data file, or whose working path cannot be derived,
        // are skipped and keep KYOYULOCK 0.
        if (!HoldsDataFile(child.PASNAME)) {
            continue;
        }
        const std::string work = childWorkFolder(row, child);
        if (work.empty()) {
            continue;
        }
        // The first child that fails stops the loop: later children keep KYOYULOCK 0 from the
        // earlier write, and KyoyuDataDown still returns its own result.
        if (info.TakeFromShare(child.PASNAME, work, true) == 0) {
            break;
        }
        child.KYOYULOCK = row.KYOYULOCK;
        UpdateDataListChildRecord(child, true);
    }
}

bool TDataSentakuListCtl::storeBackAllowed(const std::string& sharedFolder, bool strict) {
    // Nothing in the shared folder: no one's work can be overwritten (a shared area that
    // was deleted is made again by the store-back).
    if (!HoldsDataFile(sharedFolder)) {
        return true;
    }
    db::TDataInfomationRec rec;
    try {
        // The information file is read directly. A file that cannot be read leaves a cleared
        // record, which is judged below like any other record.
        db::ReadDataInfoFile(db::DataInfoFilePath(sharedFolder), rec);
    } catch (const platform::ProfileError&) {
        db::TDataInfomation::ClearRec(rec);
    }
    const bool takenOut = rec.SHARE_STATUS == db::kShareStatusTakenOut;
    // Strict: only a copy taken out by this operator passes. Not strict: that copy or any copy not
    // taken out passes. A copy taken out by another operator is always refused.
    const bool byMe = takenOut && rec.SHARE_OPCODE == config::SystemDef.OperatorCode;
    if (byMe || (!strict && !takenOut)) {
        return true;
    }
    ShowDataStatusBox(kDataStatusTitle, takenOut ? kTakenOutByOther : kNotTakenOut,
                      DataStatusLines(sharedFolder, rec.SHARE_OPCODE, rec.SHARE_OPERATOR));
    return false;
}

void TDataSentakuListCtl::UpdateSharedCopyInfo(const TDataListRec& row) {
    // Only rows taken out here (NETDRIVE 1, KYOYULOCK 1) whose shared folder still holds data are
    // passed on.
    if (row.NETDRIVE != 1 || row.KYOYULOCK != 1 || row.PASNAME.empty() || !HoldsDataFile(row.PASNAME)) {
        return;
    }
    if (UpdateServerDataListRecord) {
        UpdateServerDataListRecord(row);
    }
    db::TDataInfomation& info = DataInfo();
    // A file error ends the remaining writes, so a failed list name write also leaves the update
    // lock and read-only values unwritten.
    ignoringFileErrors([&] {
        info.WriteIniValue(row.PASNAME, db::kDataInfoSection, false, row.ENTTEXT, "DATALISTNAME");
        info.WriteIniValue(row.PASNAME, db::kDataStsSection, false, std::to_string(row.UPDATE_LOCK), "UPDATE_LOCK");
        info.WriteIniValue(row.PASNAME, db::kDataStsSection, false, std::to_string(row.READ_ONLY), "READ_ONLY");
    });
}

int TDataSentakuListCtl::KyoyuDataUp(TDataSentakuRec& row, bool quiet) {
    if (row.PASNAME.empty() || row.WorkFolder.empty()) {
        return 0;
    }
    db::TDataInfomation& info = DataInfo();
    // The children of a combined data set whose working copies exist.
    std::vector<std::pair<TDataListRec*, std::string>> children;
    if (isCombined(row.GASSAN)) {
        for (TDataListRec& child : row.Children) {
            const std::string work = childWorkFolder(row, child);
            // Children without a working copy are neither checked nor stored, but they still get
            // KYOYULOCK 0 once the parent is stored.
            if (!work.empty() && HoldsDataFile(work)) {
                children.emplace_back(&child, work);
            }
        }
    }
    // The parent is checked strictly and its children leniently. Every check runs before any copy,
    // so a single refusal leaves the whole share untouched.
    if (!storeBackAllowed(row.PASNAME, true)) {
        return 0;
    }
    for (const auto& entry : children) {
        if (!storeBackAllowed(entry.first->PASNAME, false)) {
            return 0;
        }
    }
    // The children first and the parent last: until the parent is stored, the whole set
    // stays taken out here, so that a failure leaves nothing that a later take-out could
    // overwrite, and the next store-back tries again.
    for (const auto& [child, work] : children) {
        // A child that fails ends the store-back; the children stored before it stay stored, and
        // every share mark stays as it was.
        if (info.StoreToShare(child->PASNAME, work, quiet) == 0) {
            return 0;
        }
    }
    if (info.StoreToShare(row.PASNAME, row.WorkFolder, quiet) == 0) {
        return 0;
    }
    // The marks are cleared only after the parent has been stored, so the list shows the data as
    // taken out until the last copy succeeds.
    row.KYOYULOCK = 0;
    UpdateDataListRecord(row, true);
    for (TDataListRec& child : row.Children) {
        child.KYOYULOCK = 0;
        UpdateDataListChildRecord(child, true);
    }
    return 1;
}

} // namespace zeruba::selection
