#pragma once

// The shared data selection dialog's logic (TServerSentakuBox, "共有データの選択"): the
// data sets of one shared server folder, as this computer's shared data list keeps them
// (SERVERDATALIST, CHILD_SERVERDATALIST), rebuilt from the folder on refresh; new areas
// ("sv0001", "sv0002" ...); and the choice of a row with its refusals.

#include "selection/DataList.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::db {
class TDM;
class TDataInfomation;
} // namespace zeruba::db

namespace zeruba::selection {

class TServerDataList;

// What the dialog hands back: the chosen data set's folder and name, and the shared
// folder it was listed from.
struct TServerSelection {
    std::string Folder;
    std::string Name;
    std::string ServerFolder;
};

// The name of an area that holds no data.
constexpr const char* kFreeAreaName = "空き領域";

class TServerSentakuLogic {
public:
    explicit TServerSentakuLogic(db::TDM& dm);
    ~TServerSentakuLogic();
    TServerSentakuLogic(const TServerSentakuLogic&) = delete;
    TServerSentakuLogic& operator=(const TServerSentakuLogic&) = delete;

    // One grid row: a data set or area, or (Child) one of a combined set's children.
    struct TGridRow {
        TDataListRec Row;
        bool Child = false;
        int Parent = -1; // the grid row of a child's parent
    };

    // Lists a shared folder from the shared data list; a folder the list does not know
    // yet is read from the disk (Refresh).
    void SetServerFolder(const std::string& folder);
    const std::string& ServerFolder() const { return m_folder; }
    const std::vector<TGridRow>& Rows() const { return m_rows; }
    // How the periods of the rows are written (the operator's era setting).
    void SetPeriodStyle(const TPeriodStyle& style);

    // Rebuilds the folder's entries from its sub-folders: each one that holds the
    // accounting data is a data set (its information file gives name and values; state
    // 10 marks it damaged), with the sub-folders of a combined set as its children; a
    // sub-folder without data is a free area. False when the folder cannot be reached.
    bool Refresh();
    // Makes the next free area "sv%.4d" in the folder; its folder, or "" on failure.
    std::string AddArea();
    // F12 on a grid row: the selection, or nothing (after the refusal's message).
    std::optional<TServerSelection> Select(int index);

private:
    void showGrid(const TDataSentakuRecArray& rows);

    db::TDM& m_dm;
    std::unique_ptr<TServerDataList> m_list;
    std::unique_ptr<db::TDataInfomation> m_info;
    std::string m_folder;
    std::vector<TGridRow> m_rows;
};

} // namespace zeruba::selection
