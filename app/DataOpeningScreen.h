#pragma once

// The screens of the data opening in the main window: its progress dialog.

class QWidget;

namespace zeruba::app {

class TDataOpening;

// Shows the opening's progress dialog (a TxAnimeProgressDialog owned by mainWindow) over
// mainWindow, which it disables while it is shown.
void connectDataOpeningScreens(TDataOpening& opening, QWidget* mainWindow);

} // namespace zeruba::app
