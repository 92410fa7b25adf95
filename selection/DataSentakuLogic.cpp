#include "selection/DataSentakuLogic.h"

#include "config/SystemDef.h"
#include "db/DataCheckHook.h"
#include "db/ErrorReport.h"
#include "db/SysDefRec.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "selection/SharedDataButtons.h"
#include "selection/TBSDI.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zeruba::selection {

using platform::MsgButton;

namespace {

// A byte sequence that trimFolder strips like a blank and that ShowStatusBox uses to indent each
// value line.
constexpr const char* kFullWidthBlank = "\xE3\x80\x80";

// The folder without half-width and full-width blanks at either end.
std::string trimFolder(std::string_view text) {
    // Each pass strips at most one blank from the front and one from the back, and the loop
    // repeats until a pass changes nothing; a leading "  X" with a trailing full-width blank ends
    // as "X".
    const std::string_view fw(kFullWidthBlank);
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        if (text.front() == ' ' || text.front() == '\t') {
            text.remove_prefix(1);
            changed = true;
        } else if (text.substr(0, fw.size()) == fw) {
            text.remove_prefix(fw.size());
            changed = true;
        }
        // Stops when stripping the front emptied the text, so back() is never read on an empty
        // view.
        if (text.empty()) {
            break;
        }
        if (text.back() == ' ' || text.back() == '\t') {
            text.remove_suffix(1);
            changed = true;
        } else if (text.size() >= fw.size() && text.substr(text.size() - fw.size()) == fw) {
            text.remove_suffix(fw.size());
            changed = true;
        }
    }
    return std::string(text);
}

// A row counts as free by its list name alone; every other field is ignored here.
bool isFreeRow(const TDataListRec& rec) {
    return rec.ENTTEXT.empty();
}

// snprintf cuts the result to 127 characters, so the buffer cannot overflow.
std::string formatInt(const char* pattern, int value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Stand-alone mode looks at the local file system. Client/server mode asks TDM whether the file
// exists at the path on the server of the current SystemMode.
bool dataFileIn(db::TDM& dm, const std::string& folder) {
    if (config::SystemMode == 0) {
        return platform::fileExists(platform::joinPath(platform::toLocalPath(folder), db::DataDbFileName()));
    }
    return dm.FileExistsAt(db::JoinDbPath(folder, db::DataDbFileName()), config::SystemMode);
}

// A row emptied to a free row: only its number, place and folder remain.
void makeFree(TDataListRec& rec) {
    TDataListRec free;
    free.REC = rec.REC;
    free.ROWNO = rec.ROWNO;
    free.GROUPID = rec.GROUPID;
    free.PASNAME = rec.PASNAME;
    free.WorkFolder = rec.WorkFolder;
    free.NETDRIVE = rec.NETDRIVE;
    free.KYOYULOCK = rec.KYOYULOCK;
    rec = free;
}

} // namespace

// The fallback place list has a single place, REC 0, whose path is the system data folder.
std::vector<TDataPlaceItem> TDataFolderOnlySource::PlacesInUse() {
    return {TDataPlaceItem{0, "標準", config::SystemDef.DataDir}};
}

// A width of 0 hides a column: CLOUD shows only when cloud sharing is on, the lock column only in
// client/server mode and the shared column only in stand-alone mode.
std::array<TGridColumn, gridcol::kCount> GridColumns(std::uint8_t systemMode, bool cloudEnabled) {
    std::array<TGridColumn, gridcol::kCount> c;
    c[gridcol::kNo] = {"No", 40};
    c[gridcol::kCode] = {"コード", 70};
    c[gridcol::kCloud] = {"ｸﾗｳﾄﾞ", cloudEnabled ? 40 : 0};
    c[gridcol::kNendo] = {"会計年度", 80};
    c[gridcol::kPeriod] = {"会計期間", 180};
    c[gridcol::kFolder] = {"データフォルダ", 200};
    c[gridcol::kVersion] = {"バージョン", 90};
    c[gridcol::kLock] = {"鍵", systemMode != 0 ? 32 : 0};
    c[gridcol::kShared] = {"共有", systemMode == 0 ? 32 : 0};
    // The name column takes the width the hidden columns give up. Stand-alone with cloud gives 280
    // - 40 - 32 = 208, and client/server without cloud gives 280 - 0 - 32 = 248.
    const int stateWidth = systemMode != 0 ? c[gridcol::kLock].width : c[gridcol::kShared].width;
    c[gridcol::kName] = {"データ名  ", 280 - c[gridcol::kCloud].width - stateWidth};
    return c;
}

std::string SortHeader(const std::string& header, bool descending) {
    return header + (descending ? "▼" : "▲");
}

// Progress text comes only for row numbers divisible by 5 (0, 5, 10 and so on), which keeps
// redraws down during RefreshAll.
std::optional<std::string> RefreshProgressText(int row) {
    if (row % 5 != 0) {
        return std::nullopt;
    }
    return formatInt(kRefreshRowText, row);
}

// A caption that ends right after its colon, such as "F3:", has no function; Select and
// FunctionKey test this before acting.
bool IsBlankKeyCaption(const std::string& caption) {
    return !caption.empty() && caption.back() == ':';
}

// Letters and digits come back unchanged and the other ranges are shifted: 96 to 105 become 48 to
// 57 ('0' to '9'), 106 to 111 become 42 to 47, 186 and 187 become 58 and 59, 192 to 224 become 64
// to 96, 225 and 226 become 91 and 92, and 188 to 191 become 44 to 47. Any other key gives
// nothing.
std::optional<char> SearchCharOfKey(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return static_cast<char>(vk);
    }
    if (vk >= 96 && vk <= 105) {
        return static_cast<char>(vk - 48);
    }
    if (vk >= 106 && vk <= 111) {
        return static_cast<char>(vk - 64);
    }
    if ((vk >= 186 && vk <= 187) || (vk >= 192 && vk <= 224)) {
        return static_cast<char>(vk - 128);
    }
    if (vk >= 225 && vk <= 226) {
        return static_cast<char>(vk - 134);
    }
    if (vk >= 188 && vk <= 191) {
        return static_cast<char>(vk - 144);
    }
    return std::nullopt;
}

// The screen keeps its own information reader apart from the list control's. Both the cloud column
// and the cloud button follow TDM's cloud share setting.
TDataSentakuLogic::TDataSentakuLogic(db::TDM& dm)
    : m_dm(dm), m_list(std::make_unique<TDataSentakuListCtl>(dm)), m_info(std::make_unique<db::TDataInfomation>(dm)) {
    m_info->PlaceMode = config::SystemMode;
    m_columns = GridColumns(config::SystemMode, m_dm.CloudShareEnabled());
    m_cloudButtonShown = m_dm.CloudShareEnabled();
    // The newest data version the installed products know: older data needs an update.
    for (const db::TDataVersionRec& v : m_info->VersionList().Items()) {
        m_newestVersion = std::max(m_newestVersion, std::array<int, 3>{v.Major, v.Minor, 0});
    }
}

TDataSentakuLogic::~TDataSentakuLogic() = default;

void TDataSentakuLogic::SetParams(const ParamList& params) {
    applyDataSentakuParams(params, m_params);
}

// Passing null goes back to the built-in source that lists only the system data folder.
void TDataSentakuLogic::SetPlaceSource(TDataPlaceSource* source) {
    m_placeSource = source != nullptr ? source : &m_defaultPlaces;
}

// Recolours the rows at once, because the Prohibited colour depends on this version.
void TDataSentakuLogic::SetNewestDataVersion(int major, int minor, int revision) {
    m_newestVersion = {major, minor, revision};
    colourRows();
}

// Type 2 also turns off stand-alone share automation; the earlier value is kept in
// m_kyoyuAutoBefore and put back by Closing.
void TDataSentakuLogic::Prepare() {
    config::TSystemDef& sys = config::SystemDef;
    const std::uint8_t type = m_params.syoriType;
    if (type == 2) {
        m_pathResult.clear();
        m_cloudButtonShown = false;
        if (config::SystemMode == 0) {
            m_kyoyuAutoBefore = sys.KyoyuDataAuto;
            sys.KyoyuDataAuto = false;
        }
    } else if (type == 3 || type == 4) {
        m_cloudButtonShown = false;
    } else if (type == 5) {
        m_pathResult.clear();
    }
    if (config::SystemMode != 0) {
        loadPlaces();
        // The remembered place is used only while it is still among the loaded places; otherwise
        // place 0 is used. If no loaded place has REC 0, m_placeFolder keeps its earlier value.
        const std::int32_t remembered = db::SysDefRec.ServerDataPlace;
        const bool known =
            std::any_of(m_places.begin(), m_places.end(), [&](const TDataPlaceItem& p) { return p.REC == remembered; });
        m_place = known ? remembered : 0;
        for (const TDataPlaceItem& p : m_places) {
            if (p.REC == m_place) {
                m_placeFolder = p.PATH;
            }
        }
    }
    TDataKensakuRec saved;
    LoadKensakuJyoken(m_dm, sys.OperatorCode, 0, saved);
    saved.OPCODE = sys.OperatorCode;
    // The saved conditions are tagged with the logged-in operator, then merged with the screen's
    // parameters by EffectiveConditions.
    m_conditions = EffectiveConditions(saved, m_params);
    loadList();
    // With an empty list there is no grid and no current row, and m_previousPath is left unset, so
    // Cancel later restores nothing.
    if (m_list->DataList.empty()) {
        m_rows.clear();
        m_current = -1;
        return;
    }
    drawGrid();
    // In stand-alone normal selection, when no row has both a list name and a company name, every
    // row is read again from its folder. The bound is checked against m_rows each time, because a
    // refresh can remove child rows and redraw the grid.
    if (config::SystemMode == 0 && type == 0) {
        const bool anyNamed =
            std::any_of(m_list->DataList.begin(), m_list->DataList.end(),
                        [](const TDataSentakuRec& r) { return !r.ENTTEXT.empty() && !r.SHOUGOU.empty(); });
        if (!anyNamed) {
            const int count = static_cast<int>(m_rows.size());
            for (int row = 0; row < count && row < static_cast<int>(m_rows.size()); ++row) {
                DataListRefresh(row);
            }
        }
    }
    // Cancel uses this to fall back to the data that was in use before the screen opened.
    m_previousPath = sys.DataPath;
    SetCurrentRow(RowOfDataPath() >= 0 ? RowOfDataPath() : 0);
}

void TDataSentakuLogic::StopConditions() {
    TDataKensakuRec none;
    none.OPCODE = m_conditions.OPCODE;
    none.LISTTYPE = m_conditions.LISTTYPE;
    none.SortCol = m_conditions.SortCol;
    none.SortType = m_conditions.SortType;
    m_conditions = none;
    Reload();
}

// An empty result from the place source falls back to the single default place.
void TDataSentakuLogic::loadPlaces() {
    m_places = m_placeSource->PlacesInUse();
    if (m_places.empty()) {
        m_places = m_defaultPlaces.PlacesInUse();
    }
}

// Sort kind 0 is never passed with a clause, since the column gives the kind. m_disp then holds
// the indexes of the top rows in DataList that pass the conditions.
void TDataSentakuLogic::loadList() {
    m_list->SetDataPlace(m_place);
    m_list->Execute(false, SortKindOfColumn(m_conditions.SortCol), "", m_conditions.SortType == 1);
    m_disp = FilterDataList(m_list->DataList, m_conditions);
}

// Free rows and rows with major version 0 never need an update. For example {11,2,5} < {12,0,0},
// so that row needs one.
bool TDataSentakuLogic::needsUpdate(const TDataListRec& rec) const {
    if (isFreeRow(rec) || rec.VER_MAJOR == 0) {
        return false;
    }
    return std::array<int, 3>{rec.VER_MAJOR, rec.VER_MINOR1, rec.VER_MINOR2} < m_newestVersion;
}

TGridRow TDataSentakuLogic::gridRowOf(const TDataListRec& rec, int top, int child) const {
    TGridRow row;
    row.text[gridcol::kNo] = std::to_string(rec.REC);
    row.text[gridcol::kCode] = rec.DATACODE;
    row.text[gridcol::kName] = rec.DispName;
    const bool free = isFreeRow(rec);
    // A free row shows an empty year and only the "～" separator as its period.
    row.text[gridcol::kNendo] = free ? std::string() : formatInt("%d 期", rec.NENDO);
    row.text[gridcol::kPeriod] = free ? std::string("～") : rec.PeriodText;
    // The folder as it is, never abbreviated: a user pastes it into a file dialog.
    row.text[gridcol::kFolder] = rec.PASNAME;
    row.text[gridcol::kVersion] = rec.VER_TEXT;
    row.text[gridcol::kLock] = rec.DATALOCK != 0 ? "鍵" : "";
    row.DATALOCK = rec.DATALOCK;
    // Only KYOYULOCK exactly 1 counts as taken out; the shared icon is set only for rows with
    // NETDRIVE 1.
    row.takenOut = rec.KYOYULOCK == 1 ? 1 : 0;
    row.version =
        std::to_string(rec.VER_MAJOR) + "." + std::to_string(rec.VER_MINOR1) + "." + std::to_string(rec.VER_MINOR2);
    row.updateNeeded = rec.UPDATE_LOCK;
    row.GASSAN = rec.GASSAN;
    row.top = top;
    row.child = child;
    row.DATA_STATUS = rec.DATA_STATUS;
    row.CLOUD = rec.CLOUD;
    row.READ_ONLY = rec.READ_ONLY;
    if (rec.NETDRIVE == 1) {
        row.shared = rec.KYOYULOCK == 1 ? TSharedIcon::TakenOut : TSharedIcon::Shared;
    }
    return row;
}

// Each shown top row is followed by its children. A child's display name gets a two-digit number,
// so the third child becomes "03 " followed by its name. Rebuilding m_rows makes any earlier row
// index stale.
void TDataSentakuLogic::drawGrid() {
    m_rows.clear();
    for (int top : m_disp) {
        TDataSentakuRec& rec = m_list->DataList[static_cast<std::size_t>(top)];
        rec.DispName = rec.ENTTEXT;
        m_rows.push_back(gridRowOf(rec, top, -1));
        for (std::size_t c = 0; c < rec.Children.size(); ++c) {
            TDataListRec& child = rec.Children[c];
            char number[16];
            std::snprintf(number, sizeof number, "%.2d ", static_cast<int>(c + 1));
            child.DispName = number + child.ENTTEXT;
            m_rows.push_back(gridRowOf(child, top, static_cast<int>(c)));
        }
    }
    colourRows();
    // The current row is clamped to the last row, or -1 when the grid is empty. An index still in
    // range is kept even if it now points at a different record.
    if (m_current >= static_cast<int>(m_rows.size())) {
        m_current = m_rows.empty() ? -1 : static_cast<int>(m_rows.size()) - 1;
    }
}

// Priority goes damaged first, then prohibited (UPDATE_LOCK 1 and an older version), then
// alternating colours by grid position.
void TDataSentakuLogic::colourRows() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        TGridRow& row = m_rows[i];
        if (row.DATA_STATUS != 0) {
            row.colour = TRowColour::Damaged;
        } else if (row.updateNeeded == 1 && needsUpdate(RecOf(row))) {
            row.colour = TRowColour::Prohibited;
        } else {
            row.colour = i % 2 == 0 ? TRowColour::Normal : TRowColour::Alternate;
        }
    }
}

// at() throws std::out_of_range for a column outside the column array.
std::string TDataSentakuLogic::HeaderText(int column) const {
    const std::string& header = m_columns.at(static_cast<std::size_t>(column)).header;
    if (column == m_conditions.SortCol) {
        return SortHeader(header, m_conditions.SortType == 1);
    }
    return header;
}

// Any row outside the grid leaves no row selected rather than being clamped.
void TDataSentakuLogic::SetCurrentRow(int row) {
    m_current = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
}

// Returns the first row whose working folder matches the current data path without regard to case,
// or -1 when the path is empty or no row matches.
int TDataSentakuLogic::RowOfDataPath() const {
    const std::string& path = config::SystemDef.DataPath;
    if (path.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (platform::equalsIgnoringCase(RecOf(m_rows[i]).WorkFolder, path)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Resolves a grid row to its record in the list control. The reference is only good until the next
// loadList replaces DataList, and at() throws on stale indexes.
const TDataListRec& TDataSentakuLogic::RecOf(const TGridRow& row) const {
    const TDataSentakuRec& top = m_list->DataList.at(static_cast<std::size_t>(row.top));
    if (row.child < 0) {
        return top;
    }
    return top.Children.at(static_cast<std::size_t>(row.child));
}

const TDataListRec& TDataSentakuLogic::RecOf(int row) const {
    return RecOf(m_rows.at(static_cast<std::size_t>(row)));
}

// A writable reference to the same element in m_list->DataList, for the operations that change a
// row in place.
TDataListRec& TDataSentakuLogic::mutableRecOf(int row) {
    return const_cast<TDataListRec&>(RecOf(row));
}

bool TDataSentakuLogic::AutoBoxVisible() const {
    return config::SystemMode == 0;
}

void TDataSentakuLogic::SetKyoyuDataAuto(bool on) {
    config::SystemDef.KyoyuDataAuto = on;
}

// Every F1 to F8 key starts blank as "Fn:", which IsBlankKeyCaption treats as no function. Types 3
// and 5 keep them all blank. F3 depends on the row: create for a free row, take out in
// client/server mode, add branch for a stand-alone combined row, and blank otherwise.
TKeyCaptions TDataSentakuLogic::KeyCaptions() const {
    TKeyCaptions k;
    k[keybtn::kEsc] = "ESC:ｷｬﾝｾﾙ";
    for (int f = 1; f <= 8; ++f) {
        k[static_cast<std::size_t>(keybtn::kF1 + f - 1)] = "F" + std::to_string(f) + ":";
    }
    k[keybtn::kF12] = "F12:選択";
    const std::uint8_t type = m_params.syoriType;
    const bool hasRow = m_current >= 0;
    const TDataListRec* rec = hasRow ? &RecOf(m_current) : nullptr;
    if (type != 3 && type != 5) {
        k[1] = "F1:ヘルプ";
        k[2] = m_copyPending ? "F2:貼り付け" : "F2:コピー";
        if (type != 2 && type != 4 && rec != nullptr) {
            if (isFreeRow(*rec)) {
                k[3] = "F3:新規作成";
            } else if (config::SystemMode != 0) {
                k[3] = "F3:持ち出し";
            } else if (rec->GASSAN == gassan::kCombined || rec->GASSAN == gassan::kCombinedBranch) {
                k[3] = "F3:分散追加";
            }
        }
        if (config::SystemMode != 0) {
            k[4] = "F4:領域追加";
        } else if (rec != nullptr && rec->NETDRIVE == 1) {
            k[4] = "F4:割当解除";
        }
        if (rec != nullptr && !isFreeRow(*rec)) {
            k[5] = "F5:ﾃﾞｰﾀ削除";
            k[6] = "F6:保存";
        }
        k[7] = "F7:復元";
        k[8] = "F8:印刷";
    }
    // F12 is blanked, so Select does nothing, while the screen is busy or its buttons are off, for
    // a damaged row, and for a stand-alone shared row that is not taken out while automation is
    // off.
    bool blocked = !m_responsive || !m_bottomEnabled;
    if (rec != nullptr) {
        blocked = blocked || rec->DATA_STATUS != 0;
        blocked = blocked || (config::SystemMode == 0 && rec->NETDRIVE == 1 && rec->KYOYULOCK == 0 &&
                              AutoBoxVisible() && !config::SystemDef.KyoyuDataAuto);
    }
    if (blocked) {
        k[keybtn::kF12] = "F12:";
    }
    return k;
}

TSharedButtons TDataSentakuLogic::SharedButtonState() const {
    const TShareButtonState state =
        ShareButtonStates(m_current >= 0 ? &RecOf(m_current) : nullptr, config::SystemDef.KyoyuDataAuto);
    return TSharedButtons{state.TakeOut, state.StoreBack};
}

// Gives null when there is no row or the current row is a child row.
TDataSentakuRec* TDataSentakuLogic::CurrentTopRec() {
    if (m_current < 0 || m_rows[static_cast<std::size_t>(m_current)].child >= 0) {
        return nullptr;
    }
    return &m_list->DataList[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(m_current)].top)];
}

// Finds the row by the address of its record, so rec must be a reference obtained through RecOf.
void TDataSentakuLogic::RefreshRec(const TDataListRec& rec) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (&RecOf(m_rows[i]) == &rec) {
            DataListRefresh(static_cast<int>(i));
            return;
        }
    }
}

// Only rows with a version (not free) that are not damaged can be changed for cloud use.
bool TDataSentakuLogic::CloudButtonEnabled() const {
    if (m_current < 0) {
        return false;
    }
    const TDataListRec& rec = RecOf(m_current);
    return rec.VER_MAJOR != 0 && rec.DATA_STATUS == 0;
}

// At most two red lines are shown, followed by eight fixed lines of captions and indented values.
// When GroupId is above 0 the code is shown modulo GroupId * 10000, so GroupId 3 with code 30007
// shows 7. A code of 0 or below shows nothing.
void TDataSentakuLogic::ShowStatusBox(const std::vector<std::string>& redLines, const std::string& folderCaption,
                                      const std::string& folder, std::int32_t opCode, const std::string& opName,
                                      const std::string& title) {
    platform::TMessage2InfoRec box;
    platform::InitMessageInfo(platform::kMessage2Warning, box);
    box.title = title;
    std::size_t line = 0;
    for (const std::string& red : redLines) {
        if (line < 2) {
            box.lines[line++] = {red, platform::kColorRed, {}};
        }
    }
    const std::string blank = kFullWidthBlank;
    const std::int32_t modulus = config::SystemDef.GroupId * 10000;
    const std::string op = opCode > 0 ? std::to_string(modulus > 0 ? opCode % modulus : opCode) : std::string();
    for (const std::string& text : {folderCaption, blank + folder, std::string(), std::string("【オペレータ】"),
                                    blank + op, std::string(), std::string("【オペレータ名】"), blank + opName}) {
        box.lines[line++].text = text;
    }
    platform::ShowMessageBox2(box);
}

// Unreachable and damaged states are refused without a box, since callers handle them. A free
// state always passes, and in-use passes only in client/server mode. Any other state is refused
// with the state box, and in-use adds the recovery line.
bool TDataSentakuLogic::StateAllowed(const db::TDataInfomationRec& rec, const std::string& folder) {
    const int state = rec.STATUS;
    if (state == db::kDataStatusUnreachable || state == db::kDataStatusDamaged) {
        return false;
    }
    if (state == db::kDataStatusFree) {
        return true;
    }
    if (state == db::kDataStatusInUse && config::SystemMode != 0) {
        return true;
    }
    std::vector<std::string> red{withCaption(kStatusRefusedText, GetDataStatusName(state))};
    if (state == db::kDataStatusInUse) {
        red.push_back(kInUseRecoveryText);
    }
    ShowStatusBox(red, "【データフォルダ】", folder, rec.OPCODE, rec.OPERATOR);
    return false;
}

// An empty folder throws EDataFolderError unless the screen is a linked select. In client/server
// mode an unread record does not stop the check; its state is judged as read. A folder that passes
// the state check is tested again for the data file.
TFolderOutcome TDataSentakuLogic::CheckFolder(const std::string& folderText) {
    const std::string folder = trimFolder(folderText);
    if (folder.empty()) {
        if (m_params.syoriType != kSyoriTypeLinkedSelect) {
            throw EDataFolderError(kBadFolderMessage);
        }
        return TFolderOutcome::Empty;
    }
    if (!dataFileIn(m_dm, folder)) {
        platform::showWarning(kNoDataInFolderMessage);
        return TFolderOutcome::NotUsable;
    }
    m_info->PlaceMode = config::SystemMode;
    db::TDataInfomationRec rec;
    const bool read = m_info->ReadDataInfo(folder, rec);
    if (!read && config::SystemMode == 0) {
        return TFolderOutcome::NotUsable;
    }
    if (StateAllowed(rec, folder)) {
        return dataFileIn(m_dm, folder) ? TFolderOutcome::Usable : TFolderOutcome::NotUsable;
    }
    // Data whose own record says it is damaged is marked as such in the list too.
    if (rec.STATUS == db::kDataStatusDamaged || db::DataDamaged == 1) {
        return TFolderOutcome::Damaged;
    }
    return TFolderOutcome::NotUsable;
}

// Folder errors go on to the caller. Any other failure is settled by the data check, where 1 gives
// NotUsable and never Usable, so Select does not go on with that folder.
TFolderOutcome TDataSentakuLogic::checkFolderOrVerify(const std::string& folder) {
    try {
        return CheckFolder(folder);
    } catch (const EDataFolderError&) {
        throw;
    } catch (const std::exception&) {
        // The folder could not be looked at: the data check decides (only when data
        // verification is switched on; it shows its own message on damage).
        const int passed = m_dm.RunDataCheck(config::SystemDef.HostName, trimFolder(folder), false, false);
        return passed == 1 ? TFolderOutcome::NotUsable : TFolderOutcome::Damaged;
    }
}

TScreenAction TDataSentakuLogic::Select() {
    if (m_current < 0 || IsBlankKeyCaption(KeyCaptions()[keybtn::kF12])) {
        return TScreenAction::Stay;
    }
    // Cleared so that a damage flag set by an earlier check cannot mark this row.
    db::DataDamaged = 0;
    const int row = m_current;
    // A copy, because refreshing or marking the row below may rebuild the grid and the list.
    const TDataListRec rec = RecOf(row);
    m_pendingFolder = rec.WorkFolder;
    m_pendingPasName = rec.PASNAME;
    config::TSystemDef& sys = config::SystemDef;
    if (rec.NETDRIVE == 1 && rec.KYOYULOCK == 0 && !sys.KyoyuDataAuto) {
        platform::showInfo(kNotTakenOutMessage);
        return TScreenAction::Stay;
    }
    const std::uint8_t type = m_params.syoriType;
    // Data with too old a version is refused only when the screen opens data (types 0 and 1);
    // destination choices may still use its row.
    if ((type == 0 || type == 1) && m_rows[static_cast<std::size_t>(row)].colour == TRowColour::Prohibited) {
        platform::TMessage2InfoRec box;
        box.messageNo = kUpdateProhibitedMessageNo;
        platform::ShowMessageBox2(box);
        return TScreenAction::Stay;
    }
    const bool restoring = type == kSyoriTypeRestore && m_params.restore;
    // Types 2 and 4, and a restore with the restore flag, look for a free place to put data rather
    // than data to open.
    if (type == 2 || type == 4 || restoring) {
        // A destination: a folder that holds no data and is not the data in use.
        if (!sys.DataPath.empty() && platform::equalsIgnoringCase(rec.WorkFolder, sys.DataPath)) {
            platform::showInfo(kCurrentDataMessage);
            return TScreenAction::Stay;
        }
        // Both the list and the disk must agree that the place is empty: a named row is refused,
        // and so is a free row whose folder already holds a data file.
        if (!isFreeRow(rec) || (!rec.WorkFolder.empty() && dataFileIn(m_dm, rec.WorkFolder))) {
            platform::showInfo(kHasDataMessage);
            return TScreenAction::Stay;
        }
        if (restoring && !restoreInto(row)) {
            return TScreenAction::Stay;
        }
        // For example, working folder W and share path S give "PATH1=W\rPATH2=S"; the caller reads
        // the chosen place from this text.
        m_pathResult = "PATH1=" + rec.WorkFolder + "\rPATH2=" + rec.PASNAME;
        m_result = 1;
        return TScreenAction::Close;
    }
    TFolderOutcome outcome = TFolderOutcome::NotUsable;
    try {
        // Shared data not taken out has no local copy yet: with automation on it is taken
        // out after the choice, so its shared copy is what must be usable now.
        const bool takenOutLater = rec.NETDRIVE == 1 && rec.KYOYULOCK == 0;
        outcome = checkFolderOrVerify(takenOutLater ? rec.PASNAME : m_pendingFolder);
    } catch (const EDataFolderError& e) {
        platform::showError(e.what());
        return TScreenAction::Stay;
    }
    // Both pending folders are cleared, so a failed choice leaves no half-set selection. The grid
    // is rebuilt by marking or refreshing, so the cursor is put back on the same folder by name
    // rather than by index.
    if (outcome != TFolderOutcome::Usable) {
        const std::string folder = m_pendingFolder;
        m_pendingFolder.clear();
        m_pendingPasName.clear();
        if (outcome == TFolderOutcome::Damaged) {
            // Marked first: a damaged row is not read again (its attachment failed once
            // and was reported).
            markDamaged(row);
        } else {
            DataListRefresh(row);
        }
        selectRowOfFolder(folder);
        return TScreenAction::Stay;
    }
    // Only a usable folder becomes the program's data path and data list path.
    sys.DataPath = m_pendingFolder;
    sys.DataListPath = m_pendingPasName;
    m_result = 1;
    return TScreenAction::Close;
}

bool TDataSentakuLogic::restoreInto(int row) {
    const TDataListRec rec = RecOf(row);
    const int where = config::SystemMode;
    std::string backup = trimFolder(m_params.backupPath);
    // In stand-alone mode a backup path that names an existing folder gets the backup file name
    // joined on. Any other text is taken as the file itself.
    if (!backup.empty() && where == 0 && platform::dirExists(platform::toLocalPath(backup))) {
        backup = platform::joinPath(platform::toLocalPath(backup), db::kBackupFileName);
    }
    if (backup.empty() || !m_dm.FileExistsAt(backup, where)) {
        platform::showError(kNoBackupMessage);
        return false;
    }
    if (platform::showConfirmation(kRestoreQuestion) != MsgButton::Yes) {
        return false;
    }
    const std::string folder = rec.WorkFolder;
    // A destination folder that is missing is created first; if that fails the restore stops
    // without a message here.
    if (!m_dm.DirExistsAt(folder, where) && !m_dm.MakeDirAt(folder, where)) {
        return false;
    }
    const std::string file = db::JoinDbPath(folder, db::DataDbFileName());
    const std::string& host = config::SystemDef.HostName;
    // The local protocol is used in stand-alone mode, with no host, or with the local host name;
    // otherwise the restore goes over TCP to the host.
    const bool local = where == 0 || host.empty() || host == db::kLocalHost;
    if (!m_dm.RestoreFDB(local ? db::TProtocol::Local : db::TProtocol::Tcp, host, true, backup, file)) {
        // The folder held no data: what a failed restore left there is no data either.
        m_dm.DeleteFileAt(file, false, where);
        return false;
    }
    DataListRefresh(row);
    return true;
}

// Only F2 to F8 are handled, and a key whose caption is blank does nothing. A program that
// installs OtherFunction takes every shown key; otherwise the user is told the function belongs to
// another program.
void TDataSentakuLogic::FunctionKey(int fkey) {
    if (fkey < 2 || fkey > 8) {
        return;
    }
    const std::string caption = KeyCaptions()[static_cast<std::size_t>(keybtn::kF1 + fkey - 1)];
    if (IsBlankKeyCaption(caption)) {
        return;
    }
    if (OtherFunction) {
        OtherFunction(*this, fkey);
        return;
    }
    platform::showInfo(withCaption(kNotInThisProgramFunction, caption));
}

// Both the record and its grid row are marked, so colouring is right without a rebuild, and
// DataListRefresh skips the row from then on.
void TDataSentakuLogic::markDamaged(int row) {
    mutableRecOf(row).DATA_STATUS = 1;
    m_rows[static_cast<std::size_t>(row)].DATA_STATUS = 1;
    colourRows();
}

// When no row holds the folder, the earlier cursor is kept if it is still in range, and otherwise
// no row is selected.
void TDataSentakuLogic::selectRowOfFolder(const std::string& folder) {
    const int keep = m_current;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (platform::equalsIgnoringCase(RecOf(m_rows[i]).WorkFolder, folder)) {
            m_current = static_cast<int>(i);
            return;
        }
    }
    SetCurrentRow(keep);
}

// With a copy pending, ESC only ends the copy. For types 1 and 3 the data path in use before the
// screen is put back when it still checks as usable, and the data list path is then cleared. A
// failed check is shown and leaves both paths unchanged.
TScreenAction TDataSentakuLogic::Cancel() {
    if (!m_bottomEnabled) {
        return TScreenAction::Stay;
    }
    if (m_copyPending) {
        m_copyPending = false;
        return TScreenAction::Stay;
    }
    const std::uint8_t type = m_params.syoriType;
    if ((type == 1 || type == 3) && !trimFolder(m_previousPath).empty()) {
        TFolderOutcome outcome = TFolderOutcome::NotUsable;
        try {
            outcome = CheckFolder(m_previousPath);
        } catch (const std::exception& e) {
            db::ShowErrorDetail("TDataSentakuBox.Cancel", e.what());
        }
        if (outcome == TFolderOutcome::Usable) {
            config::SystemDef.DataPath = m_previousPath;
            config::SystemDef.DataListPath.clear();
        }
    }
    m_result = 2;
    return TScreenAction::Close;
}

// The first screen (type 1) asks whether to end the program, and yes gives result 3. Other types
// close as Cancel does. Nothing is returned while the screen stays open.
std::optional<int> TDataSentakuLogic::CloseBox() {
    if (m_params.syoriType == 1) {
        const std::string question = config::SystemDef.AppName + kEndApplicationQuestion;
        if (platform::showConfirmation(question) != MsgButton::Yes) {
            return std::nullopt;
        }
        m_result = 3;
        return m_result;
    }
    if (Cancel() == TScreenAction::Close) {
        return m_result;
    }
    return std::nullopt;
}

// The cloud column and columns after the version cannot be sorted. Clicking the sorted column
// flips its direction, while a new column starts ascending.
bool TDataSentakuLogic::SortByColumn(int column) {
    if (column < 0 || column > gridcol::kVersion || column == gridcol::kCloud) {
        return false;
    }
    if (column == m_conditions.SortCol) {
        m_conditions.SortType = m_conditions.SortType == 1 ? 0 : 1;
    } else {
        m_conditions.SortCol = column;
        m_conditions.SortType = 0;
    }
    Reload();
    return true;
}

// The cursor goes back to the same folder after the reload, or to the first row when that folder
// is gone.
void TDataSentakuLogic::Reload() {
    const std::string folder = m_current >= 0 ? RecOf(m_current).WorkFolder : std::string();
    loadList();
    drawGrid();
    m_current = m_rows.empty() ? -1 : 0;
    if (!folder.empty()) {
        selectRowOfFolder(folder);
    }
}

// A top row (ROWNO 0) takes its combined kind from the record, while a child keeps its own. When
// the record has no version text, it is derived from the major and minor version.
void TDataSentakuLogic::rebuildFromInfo(TDataListRec& rec, const db::TDataInfomationRec& info) const {
    FillRowFromDataInfo(rec, info, m_list->PeriodStyle);
    rec.ENTTEXT = info.DATALISTNAME.empty() ? info.SHOUGOU : info.DATALISTNAME;
    rec.DispName = rec.ENTTEXT;
    if (rec.VER_TEXT.empty()) {
        rec.VER_TEXT = m_info->VersionText(rec.VER_MAJOR, rec.VER_MINOR1);
    }
    if (rec.ROWNO == 0) {
        rec.GASSAN = info.GASSANKBN;
    }
    rec.UPDATE_LOCK = info.UPDATE_LOCK;
    rec.READ_ONLY = info.READ_ONLY;
}

// Rows marked damaged are never read again.
void TDataSentakuLogic::DataListRefresh(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return;
    }
    if (RecOf(row).DATA_STATUS != 0) {
        return;
    }
    if (config::SystemMode != 0) {
        refreshClientServer(row);
    } else {
        refreshStandAlone(row);
    }
}

void TDataSentakuLogic::refreshStandAlone(int row) {
    TDataListRec& rec = mutableRecOf(row);
    const bool shared = rec.NETDRIVE == 1;
    if (shared && rec.KYOYULOCK != 1) {
        // Shared data that is not taken out has no local copy: its row stays as it is
        // (the shared copy is looked at by the take-out).
        return;
    }
    const std::string folder = rec.WorkFolder;
    if (folder.empty()) {
        return;
    }
    // The row's list name, update lock and read-only flag are written into the folder's
    // information file first, so the list's settings win over the file's. The row is then rebuilt
    // from the merged record.
    if (dataFileIn(m_dm, folder)) {
        db::TDataInfomationRec info;
        bool read = false;
        try {
            read = m_info->ReadDataInfo(folder, info);
        } catch (const std::exception& e) {
            db::ShowErrorDetail("TDataSentakuBox.DataListRefresh", e.what());
        }
        // An unreadable record marks the row damaged only when the reader set the global damage
        // flag; otherwise the row is left as it is.
        if (!read) {
            if (db::DataDamaged == 1) {
                markDamaged(row);
            }
            return;
        }
        if (!rec.ENTTEXT.empty()) {
            info.DATALISTNAME = rec.ENTTEXT;
        }
        info.UPDATE_LOCK = rec.UPDATE_LOCK;
        info.READ_ONLY = rec.READ_ONLY;
        try {
            m_info->WriteIniFile(folder, "", info);
        } catch (const std::exception& e) {
            db::ShowErrorDetail("TDataSentakuBox.DataListRefresh", e.what());
        }
        rebuildFromInfo(rec, info);
        m_list->UpdateDataListRecord(rec, true);
        if (shared) {
            // The shared data list and the shared copy's information file follow.
            m_list->UpdateSharedCopyInfo(rec);
        }
        const TGridRow& g = m_rows[static_cast<std::size_t>(row)];
        // After a top row changes, its children are read again from the database.
        if (g.child < 0) {
            m_list->GetDataListChildRecord(m_list->DataList[static_cast<std::size_t>(g.top)], true);
        }
        // This rebuilds m_rows, so grid indexes held by callers may no longer name the same
        // records.
        drawGrid();
        return;
    }
    // Only a local folder loses its information file; a shared row's folder is left alone. Removal
    // errors are ignored.
    if (!shared) {
        const std::string stray = db::DataInfoFilePath(folder);
        std::error_code ignored;
        std::filesystem::remove(stray, ignored);
    }
    // A copy, because the erase and redraw below invalidate the grid row.
    const TGridRow g = m_rows[static_cast<std::size_t>(row)];
    // A child without data is deleted from the database and from its top row's children, and
    // ChildCount is kept in step.
    if (g.child >= 0) {
        m_list->DeleteDataListChildRecord(rec, true);
        auto& children = m_list->DataList[static_cast<std::size_t>(g.top)].Children;
        children.erase(children.begin() + g.child);
        m_list->DataList[static_cast<std::size_t>(g.top)].ChildCount = static_cast<std::int32_t>(children.size());
        drawGrid();
        return;
    }
    // A named top row without data becomes a free row in the list, and its children are cleared in
    // memory.
    if (!rec.ENTTEXT.empty()) {
        makeFree(rec);
        m_list->UpdateDataListRecord(rec, true);
        TDataSentakuRec& top = m_list->DataList[static_cast<std::size_t>(g.top)];
        top.Children.clear();
        top.ChildCount = 0;
        drawGrid();
    }
}

// Client/server rows are checked on the server at the share path. An unreadable record leaves the
// row unchanged, and the grid is redrawn in every case past the empty-path test.
void TDataSentakuLogic::refreshClientServer(int row) {
    TDataListRec& rec = mutableRecOf(row);
    if (rec.PASNAME.empty()) {
        return;
    }
    if (dataFileIn(m_dm, rec.PASNAME)) {
        m_info->PlaceMode = config::SystemMode;
        db::TDataInfomationRec info;
        if (m_info->ReadDataInfo(rec.PASNAME, info)) {
            rebuildFromInfo(rec, info);
            m_list->UpdateDataListRecord(rec, true);
        }
    } else if (!rec.ENTTEXT.empty()) {
        makeFree(rec);
        m_list->UpdateDataListRecord(rec, true);
    }
    drawGrid();
}

// Client/server mode renumbers the extra rows and reloads before the loop, so grid rows match the
// database, and reloads again after it. Progress gets 1-based row numbers, and a false return
// stops the refresh early.
bool TDataSentakuLogic::RefreshAll(const TRefreshProgress& progress) {
    if (!m_responsive) {
        platform::showInfo(kNotResponsiveMessage);
        return false;
    }
    if (platform::showConfirmation(kRefreshQuestion) != MsgButton::Yes) {
        return false;
    }
    const std::string folder = m_current >= 0 ? RecOf(m_current).WorkFolder : std::string();
    if (config::SystemMode != 0) {
        try {
            m_list->CompactExtraRows();
        } catch (const fb::DbError& e) {
            db::ReportDbError(e, "TDataSentakuBox.DataListRefresh", "データリストの更新に失敗しました。");
        }
        loadList();
        drawGrid();
    }
    // The bound is read again on each pass, because refreshing a child without data removes a row.
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        if (progress && !progress(row + 1)) {
            break;
        }
        DataListRefresh(row);
    }
    if (config::SystemMode != 0) {
        loadList();
        drawGrid();
    }
    selectRowOfFolder(folder);
    return true;
}

// Returns the wait before the search runs: the first key waits kSearchFirstIntervalMs and later
// keys kSearchNextIntervalMs. Keys past kSearchMaxChars still restart the wait but add nothing,
// and a key with no character returns 0.
int TDataSentakuLogic::SearchKey(int virtualKey) {
    const std::optional<char> c = SearchCharOfKey(virtualKey);
    if (!c) {
        return 0;
    }
    const bool first = m_searchText.empty();
    if (m_searchText.size() < kSearchMaxChars) {
        m_searchText += *c;
    }
    return first ? kSearchFirstIntervalMs : kSearchNextIntervalMs;
}

void TDataSentakuLogic::SearchTimerFired() {
    const std::string text = m_searchText;
    m_searchText.clear();
    if (text.empty() || m_rows.empty()) {
        return;
    }
    const int count = static_cast<int>(m_rows.size());
    // The search starts after the current row and wraps around. With 5 rows and row 3 current, it
    // tries rows 4, 0, 1, 2 and 3, and matches the code column as a prefix without regard to case.
    const int start = m_current < 0 ? 0 : m_current + 1;
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        if (platform::startsWithIgnoringCase(m_rows[static_cast<std::size_t>(row)].text[gridcol::kCode], text)) {
            m_current = row;
            return;
        }
    }
}

void TDataSentakuLogic::ShowDetails() {
    if (!m_responsive) {
        platform::showInfo(kNotResponsiveMessage);
        return;
    }
    if (m_current < 0) {
        return;
    }
    const int row = m_current;
    {
        TDataListRec& rec = mutableRecOf(row);
        // Only rows with data (a period text) that are not yet damaged are checked, and a check
        // result of 0 marks the row damaged.
        if (!rec.PeriodText.empty() && rec.DATA_STATUS == 0 &&
            m_dm.RunDataCheck(config::SystemDef.HostName, rec.WorkFolder, false, false) == 0) {
            markDamaged(row);
            DataListRefresh(row);
        }
    }
    if (!DetailsDialog) {
        return;
    }
    TDataListRec& rec = mutableRecOf(row);
    const std::string folder = rec.WorkFolder;
    db::TDataInfomationRec info;
    try {
        m_info->PlaceMode = config::SystemMode;
        if (!folder.empty()) {
            m_info->ReadDataInfo(folder, info);
        }
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.ShowDetails", e.what());
    }
    // No result means the dialog was cancelled, and nothing is written.
    const std::optional<TDataSyosaiResult> result = DetailsDialog(rec, info);
    if (!result) {
        return;
    }
    info.DATALISTNAME = result->listName;
    info.UPDATE_LOCK = result->updateLock;
    info.READ_ONLY = result->readOnly;
    try {
        // Stand-alone mode writes the folder's information file, while client/server updates the
        // record through the server.
        if (config::SystemMode == 0) {
            m_info->WriteIniFile(folder, "", info);
        } else {
            m_info->UpdateDataInfomation(config::SystemDef.HostName, folder, info);
        }
        if (result->clearState) {
            m_info->SetDataStatus(folder, db::kDataStatusFree);
        }
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.ShowDetails", e.what());
    }
    rec.ENTTEXT = result->listName;
    rec.DispName = result->listName;
    rec.UPDATE_LOCK = result->updateLock;
    rec.READ_ONLY = result->readOnly;
    if (result->clearState) {
        rec.DATALOCK = 0;
    }
    m_list->UpdateDataListRecord(rec, true);
    // When the dialog rebuilt the data, the damage mark is cleared after the list write, and the
    // row is then read again from its folder.
    if (result->rebuiltData) {
        rec.DATA_STATUS = 0;
    }
    drawGrid();
    SetCurrentRow(row);
    if (result->rebuiltData) {
        DataListRefresh(row);
    }
}

// Runs only while the take-out button is enabled and a handler is set. The redraw keeps the cursor
// on the same grid index.
void TDataSentakuLogic::KyoyuTakeOut() {
    if (SharedButtonState().take && OnKyoyuTakeOut) {
        OnKyoyuTakeOut(*this);
        redrawKeepingRow();
    }
}

void TDataSentakuLogic::KyoyuStoreBack() {
    if (SharedButtonState().store && OnKyoyuStoreBack) {
        OnKyoyuStoreBack(*this);
        redrawKeepingRow();
    }
}

void TDataSentakuLogic::redrawKeepingRow() {
    const int row = m_current;
    drawGrid();
    SetCurrentRow(row);
}

// Data locks exist only in client/server mode and only for rows with data.
void TDataSentakuLogic::ToggleDataLock() {
    if (config::SystemMode == 0 || m_current < 0 || !m_responsive) {
        return;
    }
    TDataListRec& rec = mutableRecOf(m_current);
    if (isFreeRow(rec)) {
        return;
    }
    const std::int32_t self = config::SystemDef.OperatorCode;
    if (rec.DATALOCK != 0 && rec.DATALOCK != self) {
        std::string holder;
        try {
            // The holder's name is read in its own transaction. A failure is reported, and the box
            // is still shown with an empty name.
            fb::TransactionScope scope(m_dm.IBTransactionDEF);
            fb::Query query(m_dm.IBDatabaseDEF, m_dm.IBTransactionDEF);
            // OPERATOR keeps the login code within the group.
            const std::int32_t modulus = config::SystemDef.GroupId * 10000;
            query.add("SELECT OPNAME FROM OPERATOR WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
            query.setInt("GROUPID", config::SystemDef.GroupId);
            query.setInt("OPCODE", modulus > 0 ? rec.DATALOCK % modulus : rec.DATALOCK);
            query.open();
            if (!query.atEnd()) {
                holder = query.field("OPNAME").asText();
            }
            query.close();
            scope.commit();
        } catch (const fb::DbError& e) {
            db::ReportDbError(e, "TDataSentakuBox.DataLock", "");
        }
        ShowStatusBox({kLockedByOtherText}, "【データフォルダ】", rec.PASNAME, rec.DATALOCK, holder, kLockBoxTitle);
        return;
    }
    // Toggles between unlocked (0) and locked by the logged-in operator's code.
    rec.DATALOCK = rec.DATALOCK == 0 ? self : 0;
    m_list->UpdateDataListRecord(rec, true);
    const int row = m_current;
    drawGrid();
    SetCurrentRow(row);
}

// Keeps the screen unresponsive, with F12 blanked and refreshes refused, until EndPlaceChange
// loads the new place's list.
void TDataSentakuLogic::BeginPlaceChange() {
    m_responsive = false;
}

// A place not among the loaded places falls back to place 0 with no folder.
void TDataSentakuLogic::EndPlaceChange(std::int32_t place) {
    m_place = 0;
    m_placeFolder.clear();
    for (const TDataPlaceItem& p : m_places) {
        if (p.REC == place) {
            m_place = place;
            m_placeFolder = p.PATH;
        }
    }
    loadList();
    drawGrid();
    SetCurrentRow(m_rows.empty() ? -1 : 0);
    m_responsive = true;
}

// If the current place was removed in the settings, the screen switches to place 0.
void TDataSentakuLogic::PlaceSettings() {
    m_placeSource->ShowPlaceSettings();
    loadPlaces();
    const bool known =
        std::any_of(m_places.begin(), m_places.end(), [&](const TDataPlaceItem& p) { return p.REC == m_place; });
    if (!known) {
        EndPlaceChange(0);
    }
}

// The place is remembered (0 in stand-alone mode) except during a restore. The automation flag
// changed by Prepare for type 2 is put back. The system settings are written except for type 2 and
// restores.
void TDataSentakuLogic::Closing() {
    m_copyPending = false;
    SaveKensakuSort(m_dm, m_conditions);
    const std::uint8_t type = m_params.syoriType;
    if (type != kSyoriTypeRestore) {
        db::SysDefRec.ServerDataPlace = config::SystemMode == 0 ? 0 : m_place;
    }
    if (type == 2 && config::SystemMode == 0) {
        config::SystemDef.KyoyuDataAuto = m_kyoyuAutoBefore;
    }
    if (type != 2 && type != kSyoriTypeRestore) {
        m_dm.fnPutSysDef();
    }
}

} // namespace zeruba::selection
