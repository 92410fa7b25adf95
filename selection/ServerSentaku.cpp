/*
 * Drives the shared data selection dialog. SetServerFolder lists a folder from the shared data
 * list and falls back to Refresh. Refresh scans the folder's sub-folders, writes the result back
 * with ReplaceFolder and rebuilds the grid; AddArea makes an empty area and then refreshes.
 * showGrid flattens each data set and its children into m_rows, where a child always follows its
 * parent. Select works on those rows: it either shows a refusal and returns nothing, or it returns
 * the folder, the name and the shared folder.
 */
#include "selection/ServerSentaku.h"

#include "config/SystemDef.h"
#include "db/LocalFiles.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "platform/Interaction.h"
#include "platform/ProfileFile.h"
#include "selection/DataSentakuListCtl.h"
#include "selection/ServerDataList.h"
#include "selection/StatusBox.h"

#include <cstdio>

namespace zeruba::selection {

namespace {

constexpr const char* kUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                     "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kRefreshHint =
    "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。";
constexpr const char* kAreaInUse = "この領域は、現在データが作成されている可能性があるため選択できません。";
constexpr const char* kSharedDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
// The highest area number tried, the largest that fits the four digits of "sv%.4d".
constexpr int kMaxAreas = 9999;

bool isCombined(std::uint8_t kind) {
    return kind == gassan::kCombined || kind == gassan::kCombinedBranch;
}

// The state of a folder's information file (defaults when it cannot be read).
db::TDataInfomationRec fileRecord(const std::string& folder) {
    // When the profile read fails, the record is cleared, so callers get defaults rather than a
    // partly filled record.
    db::TDataInfomationRec rec;
    try {
        db::ReadDataInfoFile(db::DataInfoFilePath(folder), rec);
    } catch (const platform::ProfileError&) {
        db::TDataInfomation::ClearRec(rec);
    }
    return rec;
}

// A row of the shared folder's list for a data set's folder.
TDataListRec rowOfFolder(const std::string& folder, std::int32_t rowNo, const TPeriodStyle& style) {
    const db::TDataInfomationRec rec = fileRecord(folder);
    TDataListRec row;
    row.ROWNO = rowNo;
    row.PASNAME = folder;
    row.WorkFolder = folder;
    row.NETDRIVE = 1;
    // The data list name wins over the company name when it is not empty.
    row.ENTTEXT = !rec.DATALISTNAME.empty() ? rec.DATALISTNAME : rec.SHOUGOU;
    FillRowFromDataInfo(row, rec, style);
    // A row numbered above 0 is a child of a combined set and is marked as one, whatever its file
    // says.
    row.GASSAN = rowNo > 0 ? gassan::kChild : rec.GASSANKBN;
    row.UPDATE_LOCK = rec.UPDATE_LOCK;
    row.READ_ONLY = rec.READ_ONLY;
    // Only the damaged state gives DATA_STATUS 1; every other state counts as sound.
    row.DATA_STATUS = rec.STATUS == db::kDataStatusDamaged ? 1 : 0;
    row.DispName = row.ENTTEXT;
    return row;
}

} // namespace

TServerSentakuLogic::TServerSentakuLogic(db::TDM& dm)
    : m_dm(dm), m_list(std::make_unique<TServerDataList>(dm)), m_info(std::make_unique<db::TDataInfomation>(dm)) {
    m_info->PlaceMode = config::SystemMode;
}

TServerSentakuLogic::~TServerSentakuLogic() = default;

void TServerSentakuLogic::SetPeriodStyle(const TPeriodStyle& style) {
    m_list->PeriodStyle = style;
}

void TServerSentakuLogic::showGrid(const TDataSentakuRecArray& rows) {
    m_rows.clear();
    for (const TDataSentakuRec& row : rows) {
        // The parent's index is taken before the parent is pushed, so each child records its
        // parent's grid row.
        const int parent = static_cast<int>(m_rows.size());
        m_rows.push_back({row, false, -1});
        for (std::size_t i = 0; i < row.Children.size(); ++i) {
            TDataListRec child = row.Children[i];
            char number[8];
            // The number comes from the child's position: the third child shows as "03 " followed
            // by its name.
            std::snprintf(number, sizeof number, "%.2d ", static_cast<int>(i + 1));
            child.DispName = number + child.ENTTEXT;
            m_rows.push_back({child, true, parent});
        }
    }
}

void TServerSentakuLogic::SetServerFolder(const std::string& folder) {
    // The trailing delimiter is dropped so that the folder matches the parent folders of the
    // list's entries.
    m_folder = WithoutTrailingDelimiter(folder);
    m_rows.clear();
    if (m_folder.empty()) {
        return;
    }
    const TDataSentakuRecArray rows = m_list->LoadFolder(m_folder);
    // An empty result, whether the folder is unknown to the list or the load failed, leads to a
    // scan of the disk.
    if (rows.empty()) {
        Refresh();
        return;
    }
    showGrid(rows);
}

bool TServerSentakuLogic::Refresh() {
    m_rows.clear();
    if (m_folder.empty() || !db::localfiles::dirExists(m_folder)) {
        return false;
    }
    TDataSentakuRecArray rows;
    for (const std::string& folder : DataSubFolders(m_folder)) {
        TDataSentakuRec row;
        if (HoldsDataFile(folder)) {
            static_cast<TDataListRec&>(row) = rowOfFolder(folder, 0, m_list->PeriodStyle);
            if (isCombined(row.GASSAN)) {
                const std::vector<std::string> children = DataSubFolders(folder);
                // Children are numbered by their position among the sub-folders, starting at 1. A
                // sub-folder without data is skipped but still uses up its number, so the ROWNOs
                // can have gaps.
                for (std::size_t i = 0; i < children.size(); ++i) {
                    if (HoldsDataFile(children[i])) {
                        row.Children.push_back(
                            rowOfFolder(children[i], static_cast<std::int32_t>(i + 1), m_list->PeriodStyle));
                    }
                }
                row.ChildCount = static_cast<std::int32_t>(row.Children.size());
            }
        } else {
            row.PASNAME = folder;
            row.WorkFolder = folder;
            row.NETDRIVE = 1;
            row.ENTTEXT = kFreeAreaName;
            row.DispName = kFreeAreaName;
        }
        rows.push_back(std::move(row));
    }
    // The result of ReplaceFolder is not checked. The grid shows the disk's state even when the
    // write failed and was reported.
    m_list->ReplaceFolder(m_folder, rows);
    showGrid(rows);
    return true;
}

std::string TServerSentakuLogic::AddArea() {
    if (m_folder.empty() || !db::localfiles::dirExists(m_folder)) {
        return {};
    }
    // Tries sv0001 upward and takes the first name that is neither a folder nor a file; with
    // sv0001 and sv0002 present it makes sv0003. A failed makeDir ends the search instead of
    // trying the next name.
    for (int n = 1; n <= kMaxAreas; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "sv%.4d", n);
        const std::string folder = db::JoinDbPath(m_folder, name);
        if (db::localfiles::dirExists(folder) || db::localfiles::fileExists(folder)) {
            continue;
        }
        if (!db::localfiles::makeDir(folder)) {
            return {};
        }
        Refresh();
        return folder;
    }
    return {};
}

std::optional<TServerSelection> TServerSentakuLogic::Select(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        return std::nullopt;
    }
    const TGridRow& grid = m_rows[static_cast<std::size_t>(index)];
    // Child rows cannot be chosen; only a data set or a free area can.
    if (grid.Child) {
        return std::nullopt;
    }
    const TDataListRec& row = grid.Row;
    if (!db::localfiles::dirExists(row.PASNAME)) {
        ShowInfoLines({kUnreachable, kRefreshHint});
        return std::nullopt;
    }
    // An area without data whose information file marks it as taken out is refused.
    if (!HoldsDataFile(row.PASNAME) && fileRecord(row.PASNAME).SHARE_STATUS == db::kShareStatusTakenOut) {
        platform::showInfo(kAreaInUse);
        return std::nullopt;
    }
    if (isCombined(row.GASSAN)) {
        // Children directly follow their parent, so the scan ends at the first row that is not a
        // child. The first damaged child shows its operator details and refuses the choice.
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_rows.size() && m_rows[i].Child; ++i) {
            if (m_rows[i].Row.DATA_STATUS != 0) {
                const db::TDataInfomationRec rec = fileRecord(m_rows[i].Row.PASNAME);
                ShowDataStatusBox(kDataStatusTitle, kSharedDamaged,
                                  DataStatusLines(m_rows[i].Row.PASNAME, rec.OPCODE, rec.OPERATOR));
                return std::nullopt;
            }
        }
    }
    return TServerSelection{row.PASNAME, row.ENTTEXT, m_folder};
}

} // namespace zeruba::selection
