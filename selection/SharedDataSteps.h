#pragma once

// The main window's shared data steps: before the chosen data is used, shared data is
// taken out of its shared folder and its cloud share copy received; after it was used,
// the cloud share copy is sent and the shared data stored back. Automatic take-out and
// store-back run only when the operator switched the automation on (KyoyuDataAuto).
// The main window owns one object; it owns the wizard's list control and the data
// communication screen, both created on first use.
//
// Results: TakeOutSharedData 1 (the data may be used), -912 (take-out failed), -922
// (cloud receive failed); StoreBackSharedData 1, -921 (cloud send failed), -911
// (store-back failed).

#include "controls/TxAnimeProgressDialog.h"
#include "selection/DataList.h"
#include "selection/OutsideScreens.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TDataSentakuListCtl;

// The data check: host, folder, forced, quiet; 1 passed (or not checked), 0 damaged.
using TRunDataCheck = std::function<int(const std::string& host, const std::string& folder, bool forced, bool quiet)>;

// What the steps take from the main window.
struct TSharedDataHost {
    // The data check (unset: the database module's RunDataCheck).
    TRunDataCheck RunDataCheck;
    // 1 when the last data check found damage (unset: 0).
    std::function<int()> DataDamaged;
    // The main window's data-open flag (the data database is attached to the chosen
    // data by the window); null: the steps keep their own.
    bool* DataOpen = nullptr;
    // The window the progress dialog covers (may be null).
    QWidget* Owner = nullptr;
    // Given to the data communication screen when it is created.
    TCloudShareExchange CloudShareExchange;
};

constexpr int kTakeOutFailed = -912;
constexpr int kCloudReceiveFailed = -922;
constexpr int kStoreBackFailed = -911;
constexpr int kCloudSendFailed = -921;

// The progress dialog of a shared data copy over a window: shown on construction
// (animation "progress.avi" of the program folder, no cancel button), closed on
// destruction or by close().
class TSharedProgressScope {
public:
    TSharedProgressScope(controls::TxAnimeProgressDialog& dialog, QWidget* owner, const char* caption,
                         const char* text);
    ~TSharedProgressScope();
    TSharedProgressScope(const TSharedProgressScope&) = delete;
    TSharedProgressScope& operator=(const TSharedProgressScope&) = delete;
    void close();

private:
    controls::TxAnimeProgressDialog& m_dialog;
};

constexpr const char* kReceiveCaption = "共有データ受信中";
constexpr const char* kReceiveText = "共有データから受信中…";
constexpr const char* kSendCaption = "共有データ送信中";
constexpr const char* kSendText = "共有データへ送信中…";

class TSharedDataSteps {
public:
    TSharedDataSteps(db::TDM& dm, TSharedDataHost host);
    ~TSharedDataSteps();
    TSharedDataSteps(const TSharedDataSteps&) = delete;
    TSharedDataSteps& operator=(const TSharedDataSteps&) = delete;

    int TakeOutSharedData();
    int StoreBackSharedData();
    // Takes the shared data of DataPath out when it is not taken out yet: 1 usable, 0
    // not (after a message), -1 refused (after the status box).
    int AutoTakeOut(bool autoOn);
    // Stores the shared data of DataPath back when automation is on: 1 done or nothing
    // to do, 0 not stored.
    int AutoStoreBack();
    // The cloud share exchange of the opened data (its cloud line above 0): 1 go on, -1
    // failed. reason ("APP_CLOSE" from the close path) is not used.
    int CloudShareGate(bool send, const std::string& reason = {});

    TDataSentakuListCtl& ListCtl();
    // The data communication screen once the gate created it, else null.
    TfmDataTusin* DataTusin() const { return m_dataTusin.data(); }
    controls::TxAnimeProgressDialog& Progress() { return m_progress; }

private:
    bool& dataOpen();
    // Detaches the data database when it is attached; clears the data-open flag.
    void detachData();
    void afterStep();

    db::TDM& m_dm;
    TSharedDataHost m_host;
    bool m_ownDataOpen = false;
    std::unique_ptr<TDataSentakuListCtl> m_listCtl;
    // Like every framework screen the data communication screen also ends with the
    // application's event loop; the pointer tells whether it is still there.
    QPointer<TfmDataTusin> m_dataTusin;
    controls::TxAnimeProgressDialog m_progress;
};

} // namespace zeruba::selection
