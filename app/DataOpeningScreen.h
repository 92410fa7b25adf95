#pragma once

// What the data opening uses of the main window: its progress dialog and its shared data
// steps (selection::TSharedDataSteps, made on first use with the database module).

class QWidget;

namespace zeruba::controls {
class TxAnimeProgressDialog;
}

namespace zeruba::app {

class TDataOpening;

// Shows the opening's progress through the window's progress dialog (the one the
// generation run uses too) over mainWindow, which it disables while it is shown, and gives
// the opening the shared data take-out, store-back and cloud share gate of the window.
// dataOpen: the window's data-open flag, which the shared data steps clear as they detach
// the data.
void connectDataOpeningScreens(TDataOpening& opening, QWidget* mainWindow, controls::TxAnimeProgressDialog* progress,
                               bool& dataOpen);

} // namespace zeruba::app
