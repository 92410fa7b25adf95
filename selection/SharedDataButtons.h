#pragma once

// The data selection screen's shared data buttons "共有取得" and "共有保管" as plain
// logic: when each is enabled, and what a click on the current row does. The screen
// calls these and redraws; the shared data selection dialog, the screen's row refresh
// and its hiding come in as functions.

#include "controls/TxAnimeProgressDialog.h"
#include "selection/DataList.h"
#include "selection/ServerSentaku.h"
#include "selection/SharedDataSteps.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TDataSentakuListCtl;

struct TShareButtonState {
    bool TakeOut = false;   // 共有取得
    bool StoreBack = false; // 共有保管
    bool operator==(const TShareButtonState&) const = default;
};

// The buttons for the current row (null: none) under the automation switch.
TShareButtonState ShareButtonStates(const TDataListRec* row, bool kyoyuDataAuto);

struct TShareButtonsHost {
    // The data check (unset: the database module's RunDataCheck).
    TRunDataCheck RunDataCheck;
    // The screen's refresh of one row (DataListRefresh); unset: nothing.
    std::function<void(TDataSentakuRec& row)> DataListRefresh;
    // Opens the shared data selection dialog at a shared folder (the one used last).
    std::function<std::optional<TServerSelection>(const std::string& lastServerFolder)> SelectServerData;
    // Hides (false) and shows (true) the screen around that dialog; unset: nothing.
    std::function<void(bool visible)> ShowScreen;
    // The window under the progress dialog.
    QWidget* Owner = nullptr;
    // The screen's processing type.
    int SyoriType = 3;
};

constexpr const char* kAskTakeOut = "共有データの取得を行います。よろしいですか？";
constexpr const char* kAskStoreBack = "共有データの保管を行います。よろしいですか？";
constexpr const char* kAlreadyRegistered = "選択したフォルダには既にデータが登録されています。\r";
constexpr const char* kInUseByMyself = "このデータは自分で使用中の為、共有保管は行えません。";

class TShareButtons {
public:
    TShareButtons(db::TDM& dm, TDataSentakuListCtl& listCtl, TShareButtonsHost host);

    // 共有取得 on the current row. True when the row was taken out.
    bool ShareTakeOutClick(TDataSentakuRec& row);
    // 共有保管 on the current row (a taken-out shared row). Quiet (automatic use): no
    // question and no messages of the copy; damage stops it all the same. True when
    // the row was stored back.
    bool ShareStoreBackClick(TDataSentakuRec& row, bool quiet = false);

    controls::TxAnimeProgressDialog& Progress() { return m_progress; }

private:
    int takeOut(TDataSentakuRec& row);
    void refresh(TDataSentakuRec& row);
    void showScreen(bool visible);
    bool takeOutFromServer(TDataSentakuRec& row);

    db::TDM& m_dm;
    TDataSentakuListCtl& m_listCtl;
    TShareButtonsHost m_host;
    controls::TxAnimeProgressDialog m_progress;
};

} // namespace zeruba::selection
