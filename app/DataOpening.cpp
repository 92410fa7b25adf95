#include "app/DataOpening.h"

#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/DataValidation.h"
#include "db/OpeningChecks.h"
#include "db/TDM.h"
#include "db/TDataInfomation.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"

#include <stdexcept>

namespace zeruba::app {

namespace {

// The data selection screen runs modally.
constexpr int kModal = 1;

db::TDM& module() {
    if (db::DM == nullptr) {
        throw std::logic_error("the data is opened before the database module exists");
    }
    return *db::DM;
}

// Hides the progress dialog when the opening under it ends, however it ends.
class ProgressShown {
public:
    ProgressShown(const TDataOpening& opening, const TProgressText& text) : m_hide(opening.HideProgress) {
        if (opening.ShowProgress) {
            opening.ShowProgress(text);
        }
    }
    ~ProgressShown() {
        if (m_hide) {
            m_hide();
        }
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    std::function<void()> m_hide;
};

} // namespace

TDataOpening::TDataOpening(bool& dataOpen) : m_dataOpen(dataOpen) {}

bool TDataOpening::OpenSelectedData(int processKind, bool launch) {
    // The parameter text names the processing type of the screen.
    (void)processKind;
    db::TDM& dm = module();
    bool opened = false;
    bool result = false;
    bool leave = false;
    bool firstChoice = true;
    do {
        // The data of the previous cycle (or of the previous call) goes back first.
        if (DataOpenedOnce && !opened) {
            if (dm.IBDatabaseDAT.isAttached()) {
                dm.AccDatDisconnect(config::SystemDef.DataPath, true, false);
            }
            m_dataOpen = false;
            storeBack();
        }
        if (choose(launch, result, firstChoice) == Choice::Leave) {
            break;
        }
        opened = openWithChecks(result, leave);
    } while (!opened && !leave);
    if (!result && DataOpenedOnce) {
        // Data still attached (its information could not be read) is released with its
        // in-use mark before the store-back detaches it.
        if (dm.IBDatabaseDAT.isAttached()) {
            releaseData();
        }
        storeBack();
    }
    return result;
}

TDataOpening::Choice TDataOpening::choose(bool launch, bool& result, bool& firstChoice) {
    db::TDM& dm = module();
    std::string& dataPath = config::SystemDef.DataPath;
    for (;;) {
        int answer = 0;
        if (launch) {
            answer = selection::SyoriKidou
                         ? selection::SyoriKidou(selection::kDataSentakuProcess, kModal, SelectionParams)
                         : -1;
        } else {
            answer = firstChoice && !dataPath.empty() ? 1 : 0;
        }
        firstChoice = false;
        if (answer == 1) {
            result = true;
        } else if (DataOpenedOnce) {
            // Cancelled: the data of the previous choice comes back.
            result = true;
            dataPath = LastDataPath;
        } else {
            result = false;
            LastDataPath.clear();
            dataPath.clear();
        }
        if (dataPath.empty()) {
            // No data to come back to (the one taken out never reached the checks).
            result = false;
            return Choice::Leave;
        }
        bool opened = false;
        // A damaged file must not reach this process's engine (the check shows why not).
        if (db::VerifyBeforeAttaching(dm, config::SystemDef.HostName, dataPath)) {
            m_dataOpen = dm.fnAccDatConnected(config::SystemDef.HostName, dataPath, true);
            if (m_dataOpen) {
                opened = db::fnGetAccInfo(dm);
            }
        }
        if (opened) {
            if (takeOut() > 0) {
                return Choice::TakenOut;
            }
            // The take-out detached the data; it is not used, so it is not in use either.
            if (config::SystemMode == 0 && platform::fileExists(db::DataInfoFilePath(dataPath))) {
                db::TDataInfomation info(dm);
                info.SetDataStatus(dataPath, db::kDataStatusFree);
            }
            dataPath = LastDataPath;
            continue;
        }
        // An attachment left by a failed information read or in-use mark goes before the
        // next choice, with its mark.
        if (dm.IBDatabaseDAT.isAttached()) {
            releaseData();
        }
        if (askChooseAgain({kConnectFailedLine})) {
            continue;
        }
        result = false;
        return Choice::Leave;
    }
}

bool TDataOpening::openWithChecks(bool& result, bool& leave) {
    db::TDM& dm = module();
    const std::string& dataPath = config::SystemDef.DataPath;
    DataOpenedOnce = true;
    ProgressShown progress(*this, {kConnectingCaption, kConnectingInfo, AnimationFile});
    const auto refused = [&](const std::vector<std::string>& lines) {
        if (!askChooseAgain(lines)) {
            result = false;
            leave = true;
        }
    };
    m_dataOpen = dm.fnAccDatConnected(config::SystemDef.HostName, dataPath, true);
    if (!m_dataOpen) {
        // Attached without its in-use mark: released before the question.
        if (dm.IBDatabaseDAT.isAttached()) {
            releaseData();
        }
        refused({kConnectFailedLine});
        return false;
    }
    if (!db::fnGetAccInfo(dm)) {
        // Stays attached until the next cycle releases it.
        refused({kConnectFailedLine});
        return false;
    }
    const db::TOpeningCheck refusal =
        db::RunOpeningChecks(dm, MinDataVersion, [&dm] { return dm.CheckDataPassword(); });
    if (refusal != db::TOpeningCheck::Passed) {
        const bool again = askChooseAgain(db::OpeningCheckLines(refusal, MinDataVersion));
        // A refused data set is never left attached or marked in use, whatever the answer.
        releaseData();
        if (!again) {
            result = false;
            leave = true;
            return false;
        }
        LastDataPath = dataPath;
        return false;
    }
    LastDataPath = dataPath;
    return true;
}

void TDataOpening::ReleaseOnClose() {
    if (!m_dataOpen || config::SystemDef.DataPath.empty() || db::DM == nullptr) {
        return;
    }
    db::TDM& dm = *db::DM;
    const std::string& dataPath = config::SystemDef.DataPath;
    const int gate = CloudShareGate ? CloudShareGate(true, kAppCloseReason) : 1;
    if (!dm.IBDatabaseDAT.isAttached()) {
        dm.fnAccDatConnected(config::SystemDef.HostName, dataPath, false);
    }
    if (dm.IBDatabaseDAT.isAttached()) {
        dm.AccDatDisconnect(dataPath, true, true);
    }
    m_dataOpen = false;
    if (gate == 1) {
        storeBack();
    }
}

int TDataOpening::takeOut() {
    if (TakeOutSharedData) {
        return TakeOutSharedData();
    }
    detachData();
    return 1;
}

int TDataOpening::storeBack() {
    if (StoreBackSharedData) {
        return StoreBackSharedData();
    }
    detachData();
    return 1;
}

void TDataOpening::detachData() {
    db::TDM& dm = module();
    if (dm.IBDatabaseDAT.isAttached()) {
        dm.AccDatDisconnect(config::SystemDef.DataPath, false, false);
    }
    m_dataOpen = false;
}

void TDataOpening::releaseData() {
    module().AccDatDisconnect(config::SystemDef.DataPath, true, false);
    m_dataOpen = false;
}

bool TDataOpening::askChooseAgain(const std::vector<std::string>& lines) {
    platform::TMessage2InfoRec rec;
    platform::InitMessageInfo(platform::kMessage2Confirmation, rec);
    std::size_t i = 0;
    for (const std::string& line : lines) {
        if (i + 1 < rec.lines.size()) {
            rec.lines[i++].text = line;
        }
    }
    rec.lines[i].text = kChooseAgainQuestion;
    return platform::ShowMessageBox2(rec) == platform::kMrOk;
}

} // namespace zeruba::app
