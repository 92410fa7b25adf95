#pragma once

// What the data selection screen (TDataSentakuBox) decides, without a screen: the rows
// of its grid with their texts, hidden values and colours, the sort headers, the key
// captions, the enabling of the shared data buttons, selecting a row (the folder check
// and the state rule), cancelling, refreshing rows from their data folders, the
// incremental search by code, the data details write-back, the data places and the
// closing steps. The screen draws what this class holds and passes its keys and clicks
// on; every dialog goes through platform::Interaction or one of the seams below.

#include "db/TDataInfomation.h"
#include "selection/DataKensaku.h"
#include "selection/DataList.h"
#include "selection/DataPlaceSource.h"
#include "selection/DataSentakuListCtl.h"
#include "selection/DataSentakuParams.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

// Columns of the grid.
namespace gridcol {
inline constexpr int kNo = 0;
inline constexpr int kCode = 1;
inline constexpr int kCloud = 2;
inline constexpr int kName = 3;
inline constexpr int kNendo = 4;
inline constexpr int kPeriod = 5;
inline constexpr int kFolder = 6;
inline constexpr int kVersion = 7;
inline constexpr int kLock = 8;   // client/server
inline constexpr int kShared = 9; // stand-alone
inline constexpr int kCount = 10;
} // namespace gridcol

// Header and width of a visible column (width 0: not shown).
struct TGridColumn {
    std::string header;
    int width = 0;
};
// The column layout for the mode and whether cloud sharing is offered.
std::array<TGridColumn, gridcol::kCount> GridColumns(std::uint8_t systemMode, bool cloudEnabled);
// A header with the sort mark: "▲" ascending, "▼" descending.
std::string SortHeader(const std::string& header, bool descending);

enum class TRowColour { Normal, Alternate, Damaged, Prohibited };
// The shared icon of column 9.
enum class TSharedIcon { None, Shared, TakenOut };

// One grid row: the texts of the visible columns and the values of the hidden ones.
struct TGridRow {
    std::array<std::string, gridcol::kCount> text;
    std::int32_t DATALOCK = 0;
    std::int32_t takenOut = 0;
    std::string version; // "%d.%d.%d"
    std::int32_t updateNeeded = 0;
    std::uint8_t GASSAN = 0;
    int top = -1;   // index of the top-level row in the loaded list
    int child = -1; // index of the child row, -1 for a top-level row
    std::uint8_t DATA_STATUS = 0;
    std::uint8_t CLOUD = 0;
    std::int32_t READ_ONLY = 0;
    TSharedIcon shared = TSharedIcon::None;
    TRowColour colour = TRowColour::Normal;
};

// The key buttons: ESC, F1 to F8, F12.
namespace keybtn {
inline constexpr int kEsc = 0;
inline constexpr int kF1 = 1; // F1..F8 at 1..8
inline constexpr int kF12 = 9;
inline constexpr int kCount = 10;
} // namespace keybtn
using TKeyCaptions = std::array<std::string, keybtn::kCount>;
// True when a caption is only its key name ("F3:"): the key does nothing.
bool IsBlankKeyCaption(const std::string& caption);

// What the folder check found.
enum class TFolderOutcome { Usable, NotUsable, Empty, Damaged };

// Thrown by the folder check of the processing types other than 3 for an empty folder.
class EDataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What happened to a key or click that may close the screen.
enum class TScreenAction { Stay, Close };

struct TSharedButtons {
    bool take = false;  // 共有取得
    bool store = false; // 共有保管
};

// What the details dialog gives back on OK.
struct TDataSyosaiResult {
    std::string listName;
    std::int32_t updateLock = 0;
    std::int32_t readOnly = 0;
    bool clearState = false;  // clear the data state and the data lock
    bool rebuiltData = false; // the dialog rebuilt the data: the damaged mark goes
};

// Messages of the screen.
constexpr const char* kNoDataInFolderMessage = "このフォルダには財務データがありません。\r";
constexpr const char* kBadFolderMessage = "データフォルダパスが不正です。\r処理を中止します。";
constexpr const char* kNotTakenOutMessage =
    "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。";
constexpr const char* kStatusBoxTitle = "選択データの状態";
constexpr const char* kLockBoxTitle = "ロックデータの状態";
constexpr const char* kLockedByOtherText = "このデータは違うオペレータによりロックされているため解除は行えません。";
constexpr const char* kStatusRefusedText = "このデータは%sのため処理が行えません。";
constexpr const char* kInUseRecoveryText = "前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
constexpr const char* kNotResponsiveMessage = "データリストが応答状態ではないので処理は行えません。";
constexpr const char* kRefreshQuestion = "データリストの更新を行います。\rよろしいですか？";
constexpr const char* kRefreshCaption = "更新中";
constexpr const char* kRefreshText = "データリストの更新中…";
constexpr const char* kRefreshRowText = "データリスト（%d行目）の更新中…";
constexpr const char* kHasDataMessage = "選択したパスには既にデータが存在します。\r他の場所を選んで下さい。";
constexpr const char* kCurrentDataMessage = "このデータは現在選択中のデータです。\r他の場所を選んで下さい。";
constexpr const char* kNoBackupMessage = "復元するバックアップファイルが見つかりません。";
constexpr const char* kRestoreQuestion = "選択した場所にデータを復元します。\rよろしいですか？";
constexpr const char* kEndApplicationQuestion = "を終了します。よろしいですか？";
constexpr int kUpdateProhibitedMessageNo = 4113;
// %s: the key caption of a function this program does not carry.
constexpr const char* kNotInThisProgramFunction = "「%s」の機能はこのプログラムには含まれていません。";

// Incremental search: the longest text and the timer intervals.
constexpr std::size_t kSearchMaxChars = 8;
constexpr int kSearchFirstIntervalMs = 500;
constexpr int kSearchNextIntervalMs = 1000;
// The character of a virtual key code for the incremental search: letters and digits as
// they are, the numeric pad (96-105 minus 48, 106-111 minus 64) and the punctuation
// keys (186-187 and 192-224 minus 128, 225-226 minus 134, 188-191 minus 144);
// nullopt for any other key.
std::optional<char> SearchCharOfKey(int virtualKey);

// Progress of a refresh of all rows: told the grid row about to be refreshed (counted
// from 1); false stops the refresh (the user cancelled).
using TRefreshProgress = std::function<bool(int row)>;
// The progress text for a row: every fifth row names it, other rows keep the text.
std::optional<std::string> RefreshProgressText(int row);

class TDataSentakuLogic {
public:
    // The database module must outlive the object; the system database is attached.
    explicit TDataSentakuLogic(db::TDM& dm);
    ~TDataSentakuLogic();
    TDataSentakuLogic(const TDataSentakuLogic&) = delete;
    TDataSentakuLogic& operator=(const TDataSentakuLogic&) = delete;

    // --- Launch parameters and preparing ---
    void SetParams(const ParamList& params);
    const DataSentakuParams& Params() const { return m_params; }
    std::uint8_t SyoriType() const { return m_params.syoriType; }
    // The data places in client/server mode (the default: place 0 alone). Not owned.
    void SetPlaceSource(TDataPlaceSource* source);
    // How the periods of the list are written: the operator's era setting.
    void SetPeriodStyle(const TPeriodStyle& style) { m_list->PeriodStyle = style; }
    // Prepares the screen for its processing type: the places, the effective
    // conditions, the list and the grid, the previous path.
    void Prepare();
    // Whether the "検索解除" button is enabled: the conditions are in use.
    bool ConditionsInUse() const { return m_conditions.JYOKENUSE == 1; }
    // "検索解除": the list is shown without conditions (the sort stays).
    void StopConditions();
    const TDataKensakuRec& Conditions() const { return m_conditions; }
    // Whether the cloud button is shown (cloud sharing offered and the type allows it).
    bool CloudButtonShown() const { return m_cloudButtonShown; }

    // --- The grid ---
    const std::vector<TGridRow>& Rows() const { return m_rows; }
    const std::array<TGridColumn, gridcol::kCount>& Columns() const { return m_columns; }
    // The header text of a column, with the sort mark on the sort column.
    std::string HeaderText(int column) const;
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);
    // The grid row whose working folder is DataPath (letter case ignored); -1 when none.
    int RowOfDataPath() const;
    // The loaded row behind a grid row.
    const TDataListRec& RecOf(int row) const;
    const TDataListRec& RecOf(const TGridRow& row) const;
    const TDataSentakuListCtl& ListCtl() const { return *m_list; }
    const TDataSentakuRecDispArray& DisplayOrder() const { return m_disp; }

    // --- Captions and enabling (recomputed for the current row) ---
    TKeyCaptions KeyCaptions() const;
    TSharedButtons SharedButtonState() const;
    bool CloudButtonEnabled() const;
    // The grid answers (false while a data place is being changed).
    bool Responsive() const { return m_responsive; }
    void SetResponsive(bool on) { m_responsive = on; }
    bool BottomPanelEnabled() const { return m_bottomEnabled; }
    void SetBottomPanelEnabled(bool on) { m_bottomEnabled = on; }
    // The state of the automation check box (shown in stand-alone mode).
    bool AutoBoxVisible() const;
    void SetKyoyuDataAuto(bool on);

    // --- Keys ---
    // F12 (also ENTER and a double click on a grid with a current row).
    TScreenAction Select();
    // ESC: Close when the screen closes with result 2 (the previous path re-checked).
    TScreenAction Cancel();
    // The close box: types other than 1 as ESC; type 1 asks whether to end the
    // application (result 3 when confirmed). nullopt: stay.
    std::optional<int> CloseBox();
    // The result with which the screen closes (1 selected, 2 cancelled, 3 end).
    int Result() const { return m_result; }
    // The two "PATH1="/"PATH2=" lines of types 2 and 4 after a selection.
    const std::string& PathResult() const { return m_pathResult; }

    // F2 to F8 of the processing types other than 3 and 5 (fkey 2..8): a blank caption does
    // nothing; otherwise OtherFunction runs, or, unset, a message says that this program
    // does not carry the function.
    std::function<void(TDataSentakuLogic&, int fkey)> OtherFunction;
    void FunctionKey(int fkey);

    // --- Sorting ---
    // A click on a header: the sort column (0, 1, 3 to 7) or its order changes, the list
    // is loaded and drawn again and the same data row stays current. False for another column.
    bool SortByColumn(int column);

    // --- Folder check and the state rule ---
    TFolderOutcome CheckFolder(const std::string& folder);
    // Whether a data state lets the data be used; any refused state but 0 and 10 shows
    // the status box.
    bool StateAllowed(const db::TDataInfomationRec& rec, const std::string& folder);
    // The status box: title "選択データの状態", the red text(s) and the folder and operator lines.
    static void ShowStatusBox(const std::vector<std::string>& redLines, const std::string& folderCaption,
                              const std::string& folder, std::int32_t opCode, const std::string& opName,
                              const std::string& title = kStatusBoxTitle);

    // --- The data lock (client/server, a click in the 鍵 column) ---
    // Locks the current row's data for the logged-in operator or releases the operator's
    // own lock; a lock of another operator gives the status box and stays.
    void ToggleDataLock();

    // --- Refreshing ---
    // "更新": the question, then every row with progress; false when nothing was refreshed.
    // progress is asked before each row.
    bool RefreshAll(const TRefreshProgress& progress);
    // Re-reads the data of one grid row from its folder and writes the row back.
    void DataListRefresh(int row);

    // --- Incremental search ---
    // A key on the grid; the timer interval to (re)start in ms, or 0 when the key adds
    // nothing (not a search key, or the text is full).
    int SearchKey(int virtualKey);
    // The timer fired: the row found becomes current; the text is cleared.
    void SearchTimerFired();
    const std::string& SearchText() const { return m_searchText; }

    // --- Data details (情報) ---
    // The details dialog for a row and its information record; nullopt when cancelled.
    std::function<std::optional<TDataSyosaiResult>(const TDataListRec&, const db::TDataInfomationRec&)> DetailsDialog;
    void ShowDetails();

    // --- Shared data (共有取得 / 共有保管) ---
    // Installed by the shared data steps; unset: the buttons do nothing.
    std::function<void(TDataSentakuLogic&)> OnKyoyuTakeOut;
    std::function<void(TDataSentakuLogic&)> OnKyoyuStoreBack;
    void KyoyuTakeOut();
    void KyoyuStoreBack();
    // The current row when it is a top-level row (shared data is one), else null.
    TDataSentakuRec* CurrentTopRec();
    // DataListRefresh for the grid row of a loaded row.
    void RefreshRec(const TDataListRec& rec);
    // The module and the list control the shared data steps work with.
    db::TDM& Module() { return m_dm; }
    TDataSentakuListCtl& ListControl() { return *m_list; }
    // Reloads and redraws the list keeping the current data row (after a shared step).
    void Reload();

    // --- Data places ---
    const std::vector<TDataPlaceItem>& Places() const { return m_places; }
    std::int32_t Place() const { return m_place; }
    const std::string& PlaceFolder() const { return m_placeFolder; }
    // The drop-down is being changed: the grid stops answering.
    void BeginPlaceChange();
    // The drop-down was left on a place: its list is loaded.
    void EndPlaceChange(std::int32_t place);
    // "設定": the places dialog, then the places read again (place 0 when the chosen one went).
    void PlaceSettings();

    // --- Closing ---
    // Saves the sort, remembers the place, gives KyoyuDataAuto back (type 2) and saves
    // the operator's settings (not for types 2 and 5).
    void Closing();

    // The data version above which a row's data needs a database update.
    void SetNewestDataVersion(int major, int minor, int revision);

private:
    void loadList();
    void drawGrid();
    TGridRow gridRowOf(const TDataListRec& rec, int top, int child) const;
    void colourRows();
    bool needsUpdate(const TDataListRec& rec) const;
    TDataListRec& mutableRecOf(int row);
    // DATA_STATUS 1 in memory: the row is painted red and cannot be chosen.
    void markDamaged(int row);
    // Processing type 5: restores the launch's backup into the free row; false when
    // refused, not confirmed or failed (each with its message).
    bool restoreInto(int row);
    void redrawKeepingRow();
    bool chooseRow(int row);
    TFolderOutcome checkFolderOrVerify(const std::string& folder);
    void refreshStandAlone(int row);
    void refreshClientServer(int row);
    void rebuildFromInfo(TDataListRec& rec, const db::TDataInfomationRec& info) const;
    void selectRowOfFolder(const std::string& folder);
    void loadPlaces();

    db::TDM& m_dm;
    std::unique_ptr<TDataSentakuListCtl> m_list;
    std::unique_ptr<db::TDataInfomation> m_info;
    TDataFolderOnlySource m_defaultPlaces;
    TDataPlaceSource* m_placeSource = &m_defaultPlaces;
    DataSentakuParams m_params;
    TDataKensakuRec m_conditions;
    TDataSentakuRecDispArray m_disp;
    std::array<TGridColumn, gridcol::kCount> m_columns;
    std::vector<TGridRow> m_rows;
    int m_current = -1;
    bool m_cloudButtonShown = true;
    bool m_responsive = true;
    bool m_bottomEnabled = true;
    std::string m_previousPath;
    std::string m_pendingFolder;
    std::string m_pendingPasName;
    std::vector<TDataPlaceItem> m_places;
    std::int32_t m_place = 0;
    std::string m_placeFolder;
    std::string m_searchText;
    bool m_copyPending = false;
    bool m_kyoyuAutoBefore = false;
    int m_result = 2;
    std::string m_pathResult;
    std::array<int, 3> m_newestVersion{0, 0, 0};
};

} // namespace zeruba::selection
