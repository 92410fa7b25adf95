/*
 * Wires a TDataOpening to the main window. Its progress calls drive the window's progress dialog.
 * Its three shared-data calls all reach one TSharedDataSteps, held in a shared holder and built on
 * the first call once db::DM exists, then reused.
 */
#include "app/DataOpeningScreen.h"

#include "app/DataOpening.h"
#include "controls/TxAnimeProgressDialog.h"
#include "db/DataCheckHook.h"
#include "db/TDM.h"
#include "selection/SharedDataSteps.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

namespace zeruba::app {

void connectDataOpeningScreens(TDataOpening& opening, QWidget* mainWindow, controls::TxAnimeProgressDialog* progress,
                               bool& dataOpen) {
    opening.ShowProgress = [progress, mainWindow](const TProgressText& text) {
        progress->ExecuteStep(QString::fromStdString(text.caption), QString::fromStdString(text.info),
                              QString::fromStdString(text.animationFile), mainWindow);
    };
    opening.HideProgress = [progress] { progress->Close(); };

    // The steps need the database module, which the window makes after its creation;
    // they live as long as the opening that holds these calls.
    auto steps = std::make_shared<std::unique_ptr<selection::TSharedDataSteps>>();
    // Every call returns the same steps object. When the database module is missing, the call
    // throws and leaves the holder empty, so a later call builds the steps.
    const auto shared = [steps, mainWindow, &dataOpen]() -> selection::TSharedDataSteps& {
        if (!*steps) {
            if (db::DM == nullptr) {
                throw std::logic_error("shared data steps before the database module exists");
            }
            selection::TSharedDataHost host;
            host.DataDamaged = [] { return db::DataDamaged; };
            // The host keeps the flag's address, so dataOpen must outlive the steps and the
            // opening that holds these calls.
            host.DataOpen = &dataOpen;
            host.Owner = mainWindow;
            *steps = std::make_unique<selection::TSharedDataSteps>(*db::DM, std::move(host));
        }
        return **steps;
    };
    opening.TakeOutSharedData = [shared] { return shared().TakeOutSharedData(); };
    opening.StoreBackSharedData = [shared] { return shared().StoreBackSharedData(); };
    opening.CloudShareGate = [shared](bool send, const std::string& reason) {
        return shared().CloudShareGate(send, reason);
    };
}

} // namespace zeruba::app
