/*
 * Runs the shared data steps around the use of the chosen data. TakeOutSharedData takes the data
 * of SystemDef.DataPath out of its shared folder (AutoTakeOut), and only when that succeeded
 * receives its cloud share copy (CloudShareGate). StoreBackSharedData sends the cloud copy first
 * and stores the data back only when the send succeeded. Both detach the data database before the
 * steps when the data-open flag (the host's or the object's own) is set, and again afterwards on
 * every path. The list control and the data communication screen are created when first needed and
 * kept, and the progress dialogs here are closed before this file shows a message.
 */
#include "selection/SharedDataSteps.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/LocalFiles.h"
#include "db/TDM.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "selection/DataSentakuListCtl.h"
#include "selection/StatusBox.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <exception>
#include <utility>
#include <vector>

namespace zeruba::selection {

namespace {

constexpr const char* kTakeOutConvFailed = "共有データパスの変換に失敗しました。データ選択画面を開きます。";
constexpr const char* kNotTakenOut = "このデータは共有取得が行われていません。データ選択画面を開きます。";
constexpr const char* kSharedUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                           "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kSharedPathLabel = "共有データパス: ";
constexpr const char* kMaybeDamaged = "このデータは破損している可能性があり、基本情報が取得できませんでした。";
constexpr const char* kStoreBackConvFailed =
    "共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。";
constexpr const char* kCombinedDamaged =
    "合算・分散データに破損したデータが存在するため、共有データの自動保管を中止します。";
constexpr const char* kRestoreHint = "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";

} // namespace

// Opens the dialog at once with the program data folder's animation. The scope holds only a
// reference, so the dialog must outlive it.
TSharedProgressScope::TSharedProgressScope(controls::TxAnimeProgressDialog& dialog, QWidget* owner, const char* caption,
                                           const char* text)
    : m_dialog(dialog) {
    m_dialog.ExecuteStep(QString::fromUtf8(caption), QString::fromUtf8(text),
                         QString::fromStdString(platform::joinPath(platform::programDataDir(), "progress.avi")), owner);
}

// Closing on destruction covers every return and exception path. An earlier close() lets a message
// be shown while the scope is still alive.
TSharedProgressScope::~TSharedProgressScope() {
    close();
}

void TSharedProgressScope::close() {
    m_dialog.Close();
}

TSharedDataSteps::TSharedDataSteps(db::TDM& dm, TSharedDataHost host) : m_dm(dm), m_host(std::move(host)) {
    // Without a host check the steps call the database module directly. The lambda keeps a
    // reference to dm, so dm must outlive this object.
    if (!m_host.RunDataCheck) {
        m_host.RunDataCheck = [&dm](const std::string& h, const std::string& folder, bool forced, bool quiet) {
            return dm.RunDataCheck(h, folder, forced, quiet);
        };
    }
}

TSharedDataSteps::~TSharedDataSteps() {
    // The QPointer is null when the screen was already freed with the event loop, and deleting
    // null does nothing.
    delete m_dataTusin.data();
}

TDataSentakuListCtl& TSharedDataSteps::ListCtl() {
    // Created on first use and kept for the object's life.
    if (!m_listCtl) {
        m_listCtl = std::make_unique<TDataSentakuListCtl>(m_dm);
    }
    return *m_listCtl;
}

bool& TSharedDataSteps::dataOpen() {
    // A host flag lets the main window see the detach done here; without one the object's own flag
    // is used.
    return m_host.DataOpen ? *m_host.DataOpen : m_ownDataOpen;
}

void TSharedDataSteps::detachData() {
    if (m_dm.IBDatabaseDAT.isAttached()) {
        m_dm.AccDatDisconnect(config::SystemDef.DataPath, false, false);
    }
    dataOpen() = false;
}

void TSharedDataSteps::afterStep() {
    detachData();
    // The window that covered the copy is gone: let the screen catch up.
    QThread::msleep(100);
    // processEvents needs an application object; without one only the pause remains.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

int TSharedDataSteps::TakeOutSharedData() {
    // The flag is cleared again by afterStep whatever the outcome.
    if (dataOpen()) {
        detachData();
    }
    int result = 1;
    // The cloud receive runs only when the take-out gave a result above 0. Each failure sets its
    // own code, and afterStep runs on every path.
    if (AutoTakeOut(config::SystemDef.KyoyuDataAuto) <= 0) {
        result = kTakeOutFailed;
    } else if (CloudShareGate(false) <= 0) {
        result = kCloudReceiveFailed;
    }
    afterStep();
    return result;
}

int TSharedDataSteps::StoreBackSharedData() {
    if (dataOpen()) {
        detachData();
    }
    int result = 1;
    // This is the opposite order to take-out: the cloud copy is sent first, and a failed send
    // skips the store-back.
    if (CloudShareGate(true) <= 0) {
        result = kCloudSendFailed;
    } else if (AutoStoreBack() <= 0) {
        result = kStoreBackFailed;
    }
    afterStep();
    return result;
}

int TSharedDataSteps::AutoTakeOut(bool autoOn) {
    const std::string dataPath = config::SystemDef.DataPath;
    // Outside system mode 0, or with no data chosen, there is nothing to take out and the caller
    // may go on.
    if (config::SystemMode != 0 || dataPath.empty()) {
        return 1;
    }
    std::string sharePath;
    std::int32_t kyoyuLock = 0;
    std::int32_t netDrive = 0;
    if (!ListCtl().ConvLocalPathToSharePath(dataPath, sharePath, kyoyuLock, netDrive)) {
        platform::showInfo(kTakeOutConvFailed);
        return 0;
    }
    // Only data with netDrive 1 and kyoyuLock 0 is copied; any other pair returns 1 at once.
    if (netDrive != 1 || kyoyuLock != 0) {
        return 1;
    }
    if (!autoOn) {
        platform::showInfo(kNotTakenOut);
        return 0;
    }
    int result = 0;
    {
        // The inner block closes the dialog before the messages below. On an exception it is
        // closed by hand first so the warning is not hidden under it.
        TSharedProgressScope progress(m_progress, m_host.Owner, kReceiveCaption, kReceiveText);
        try {
            TDataSentakuRec row;
            ListCtl().GetSharedRowByPath(dataPath, row);
            result = ListCtl().KyoyuDataDown(row, true);
        } catch (const std::exception& e) {
            progress.close();
            platform::showWarning(e.what());
            return 0;
        }
    }
    // A result of 0, or a result of 1 with no data file at DataPath, means the copy did not
    // arrive. For example, result 1 with HoldsDataFile false gives 0 after the message with the
    // shared path.
    if ((result == 1 && !HoldsDataFile(dataPath)) || result == 0) {
        ShowInfoLines({kSharedUnreachable, kSharedPathLabel + sharePath});
        return 0;
    }
    // Any other result, such as -1, goes back to the caller unchanged.
    if (result != 1) {
        return result;
    }
    // The copied data must connect. It is opened only to read its account information and is then
    // detached again.
    if (!m_dm.fnAccDatConnected(config::SystemDef.HostName, dataPath, false)) {
        platform::showInfo(kMaybeDamaged);
        return 0;
    }
    db::fnGetAccInfo(m_dm);
    m_dm.AccDatDisconnect(dataPath, false, false);
    return 1;
}

int TSharedDataSteps::AutoStoreBack() {
    const std::string dataPath = config::SystemDef.DataPath;
    if (config::SystemMode != 0 || dataPath.empty()) {
        return 1;
    }
    // A damage report from the last check stops the store-back before the automation switch is
    // looked at.
    if (m_host.DataDamaged && m_host.DataDamaged() == 1) {
        return 0;
    }
    if (!config::SystemDef.KyoyuDataAuto) {
        return 1;
    }
    std::string sharePath;
    std::int32_t kyoyuLock = 0;
    std::int32_t netDrive = 0;
    if (!ListCtl().ConvLocalPathToSharePath(dataPath, sharePath, kyoyuLock, netDrive)) {
        ShowInfoLines({kStoreBackConvFailed});
        return 0;
    }
    // Only data with netDrive 1 and kyoyuLock 1 is stored back; otherwise there is nothing to do.
    if (netDrive != 1 || kyoyuLock != 1) {
        return 1;
    }
    // This scope lasts to the end of the function, so the paths that show a message close it
    // first.
    TSharedProgressScope progress(m_progress, m_host.Owner, kSendCaption, kSendText);
    try {
        TDataSentakuRec row;
        ListCtl().GetSharedRowByPath(dataPath, row);
        const std::string host = config::SystemDef.HostName;
        // These are quiet, unforced checks of the main folder and then each child folder. Once one
        // gives 0, the || skips the checks of the remaining children.
        bool damaged = m_host.RunDataCheck(host, row.WorkFolder, false, true) == 0;
        for (const TDataListRec& child : row.Children) {
            damaged = damaged || m_host.RunDataCheck(host, child.WorkFolder, false, true) == 0;
        }
        if (damaged) {
            progress.close();
            ShowInfoLines({kCombinedDamaged, kRestoreHint});
            return 0;
        }
        // The list control's result is returned as it is.
        return ListCtl().KyoyuDataUp(row, true);
    } catch (const std::exception& e) {
        progress.close();
        platform::showWarning(e.what());
        return 0;
    }
}

int TSharedDataSteps::CloudShareGate(bool send, const std::string& /*reason*/) {
    // Edition 1 and system mode 2 have no cloud share, so the call goes on without creating the
    // screen.
    if (config::EditionKind == 1 || config::SystemMode == 2) {
        return 1;
    }
    // The screen is created, with the host's exchange function, before the cloud line is checked.
    if (!m_dataTusin) {
        m_dataTusin = new TfmDataTusin();
        m_dataTusin->CloudShareExchange = m_host.CloudShareExchange;
    }
    // A cloud line of 0 or below means the data has no cloud share.
    if (db::AccInf.CLOUD_LINE <= 0) {
        return 1;
    }
    const std::string dataPath = config::SystemDef.DataPath;
    const int code =
        send ? m_dataTusin->CloudShareSend(dataPath, 0, 1) : m_dataTusin->CloudShareReceive(dataPath, 1, 0);
    // Codes inside the failure range become -1; every other code becomes 1.
    return code >= kCloudShareFirstFailure && code <= kCloudShareLastFailure ? -1 : 1;
}

} // namespace zeruba::selection
