/*
 * Decides and carries out the shared data take-out and store-back buttons of the data list.
 * ShareButtonStates enables the buttons from a row. TShareButtons runs each click through the list
 * control's download or upload, with a progress window, confirmations and data checks. Host
 * callbacks refresh a row, hide or show the screen, choose server data and run the data check. An
 * exception from the download or upload becomes a warning with its own text.
 */
#include "selection/SharedDataButtons.h"

#include "config/SystemDef.h"
#include "db/SysDefRec.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "platform/Interaction.h"
#include "platform/ProfileFile.h"
#include "selection/DataSentakuListCtl.h"
#include "selection/StatusBox.h"

#include <exception>
#include <utility>

namespace zeruba::selection {

namespace {

constexpr const char* kCombinedDamaged =
    "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。";
constexpr const char* kRestoreHint = "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kContactHint = "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";

bool isBlank(const std::string& text) {
    return platform::isBlankText(text);
}

bool isCombined(std::uint8_t kind) {
    return kind == gassan::kCombined || kind == gassan::kCombinedBranch;
}

// Marks a copy as not taken out, when its folder can be written at all.
void markShared(db::TDataInfomation& info, const std::string& folder) {
    try {
        info.SetShareStatus(folder, db::kShareStatusShared);
    } catch (const platform::ProfileError&) {
        // The folder is gone or read-only: there is no mark to put back.
    }
}

bool confirmed(const char* question) {
    return platform::showConfirmation(question, platform::MsgButton::Yes | platform::MsgButton::No) ==
           platform::MsgButton::Yes;
}

} // namespace

TShareButtonState ShareButtonStates(const TDataListRec* row, bool kyoyuDataAuto) {
    TShareButtonState state;
    // With no row, or with kyoyuDataAuto set, both buttons stay disabled.
    if (row == nullptr || kyoyuDataAuto) {
        return state;
    }
    // A local row can take out only into an empty entry. A shared row with a name can be taken out
    // when KYOYULOCK is 0 and stored back when it is 1.
    if (row->NETDRIVE != 1) {
        state.TakeOut = isBlank(row->ENTTEXT);
    } else if (!isBlank(row->ENTTEXT)) {
        state.TakeOut = row->KYOYULOCK == 0;
        state.StoreBack = row->KYOYULOCK == 1;
    }
    // A damaged row is never stored back, whatever its lock.
    if (row->DATA_STATUS != 0) {
        state.StoreBack = false;
    }
    return state;
}

TShareButtons::TShareButtons(db::TDM& dm, TDataSentakuListCtl& listCtl, TShareButtonsHost host)
    : m_dm(dm), m_listCtl(listCtl), m_host(std::move(host)) {
    if (!m_host.RunDataCheck) {
        // Without a host check, the data module's own check is used. dm is captured by reference
        // and must outlive this object.
        m_host.RunDataCheck = [&dm](const std::string& h, const std::string& folder, bool forced, bool quiet) {
            return dm.RunDataCheck(h, folder, forced, quiet);
        };
    }
}

void TShareButtons::refresh(TDataSentakuRec& row) {
    if (m_host.DataListRefresh) {
        m_host.DataListRefresh(row);
    }
}

void TShareButtons::showScreen(bool visible) {
    if (m_host.ShowScreen) {
        m_host.ShowScreen(visible);
    }
}

int TShareButtons::takeOut(TDataSentakuRec& row) {
    // The progress window stays open for the download. When an exception arrives it is closed
    // before the warning is shown, and 0 is returned.
    TSharedProgressScope progress(m_progress, m_host.Owner, kReceiveCaption, kReceiveText);
    try {
        return m_listCtl.KyoyuDataDown(row, false);
    } catch (const std::exception& e) {
        // A refusal of the shared copy with its own text (damaged, unreachable).
        progress.close();
        platform::showWarning(e.what());
        return 0;
    }
}

bool TShareButtons::ShareTakeOutClick(TDataSentakuRec& row) {
    if (row.NETDRIVE == 1) {
        if (!confirmed(kAskTakeOut)) {
            return false;
        }
        // Only a result of 1 counts as done; otherwise the work folder's share mark is set back to
        // shared.
        if (takeOut(row) == 1) {
            refresh(row);
            return true;
        }
        markShared(m_listCtl.DataInfo(), row.WorkFolder);
        return false;
    }
    // A local row that already has a name cannot take a shared copy.
    if (!isBlank(row.ENTTEXT)) {
        platform::showInfo(kAlreadyRegistered);
        return false;
    }
    // The screen is hidden while the server selection runs and shown again afterwards.
    showScreen(false);
    const bool done = takeOutFromServer(row);
    showScreen(true);
    return done;
}

bool TShareButtons::takeOutFromServer(TDataSentakuRec& row) {
    if (!m_host.SelectServerData) {
        return false;
    }
    const std::optional<TServerSelection> chosen = m_host.SelectServerData(db::SysDefRec.ZenkaiDrive);
    if (!chosen) {
        return false;
    }
    // The chosen shared folder is saved as the next default before the download, so it is kept
    // even when the download fails.
    db::SysDefRec.ZenkaiDrive = chosen->ServerFolder;
    m_dm.fnPutSysDef();
    row.NETDRIVE = 1;
    row.PASNAME = chosen->Folder;
    row.ENTTEXT = chosen->Name;
    row.DispName = chosen->Name;
    SetWorkFolder(row, config::SystemDef.DataDir);
    const int result = takeOut(row);
    if (result == 0) {
        markShared(m_listCtl.DataInfo(), chosen->Folder);
    }
    TDataSentakuRec rebuilt;
    // When the list control finds a row for the new work folder, that row replaces the edited one,
    // so the refresh shows the stored values.
    if (m_listCtl.GetSharedRowByPath(row.WorkFolder, rebuilt) == 1) {
        row = std::move(rebuilt);
    }
    refresh(row);
    return result == 1;
}

bool TShareButtons::ShareStoreBackClick(TDataSentakuRec& row, bool quiet) {
    // With syori type 2 in system mode 0, the data set at the data list path cannot be stored
    // back.
    if (m_host.SyoriType == 2 && config::SystemMode == 0 && config::SystemDef.DataListPath == row.PASNAME) {
        if (!quiet) {
            platform::showInfo(kInUseByMyself);
        }
        return false;
    }
    const std::string host = config::SystemDef.HostName;
    // A failed check of the work folder marks the row damaged, refreshes it and stops the
    // store-back.
    if (m_host.RunDataCheck(host, row.WorkFolder, false, quiet) == 0) {
        row.DATA_STATUS = 1;
        refresh(row);
        return false;
    }
    if (isCombined(row.GASSAN)) {
        // For a combined set, the parent is checked again quietly and so is each child not yet
        // marked. A damaged child is marked, and any damage stops the upload after the row is
        // refreshed.
        bool damaged = row.DATA_STATUS != 0 || m_host.RunDataCheck(host, row.WorkFolder, false, true) == 0;
        for (TDataListRec& child : row.Children) {
            if (child.DATA_STATUS == 0 && m_host.RunDataCheck(host, child.WorkFolder, false, true) == 0) {
                child.DATA_STATUS = 1;
            }
            damaged = damaged || child.DATA_STATUS != 0;
        }
        if (damaged) {
            refresh(row);
            if (!quiet) {
                ShowInfoLines({kCombinedDamaged, kRestoreHint, kContactHint});
            }
            return false;
        }
    }
    // quiet skips the confirmation as well as the messages.
    if (!quiet && !confirmed(kAskStoreBack)) {
        return false;
    }
    int result = 0;
    {
        // The progress window is limited to the upload, so it is closed before the row refresh.
        TSharedProgressScope progress(m_progress, m_host.Owner, kSendCaption, kSendText);
        try {
            result = m_listCtl.KyoyuDataUp(row, quiet);
        } catch (const std::exception& e) {
            progress.close();
            platform::showWarning(e.what());
        }
    }
    if (result == 1) {
        refresh(row);
    }
    return result == 1;
}

} // namespace zeruba::selection
