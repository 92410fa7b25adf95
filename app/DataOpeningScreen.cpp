#include "app/DataOpeningScreen.h"

#include "app/DataOpening.h"
#include "controls/TxAnimeProgressDialog.h"

#include <QWidget>

namespace zeruba::app {

void connectDataOpeningScreens(TDataOpening& opening, QWidget* mainWindow) {
    auto* progress = new controls::TxAnimeProgressDialog(mainWindow);
    progress->setObjectName("xAnimeProgressDialog1");
    opening.ShowProgress = [progress, mainWindow](const TProgressText& text) {
        progress->setCaption(QString::fromStdString(text.caption));
        progress->setInfoLabel(QString::fromStdString(text.info));
        progress->setAviFile(QString::fromStdString(text.animationFile));
        progress->setAnimeActive(true);
        progress->setCancelBtnShow(false);
        progress->OnShow = nullptr;
        progress->Execute(mainWindow);
    };
    opening.HideProgress = [progress] { progress->Close(); };
}

} // namespace zeruba::app
