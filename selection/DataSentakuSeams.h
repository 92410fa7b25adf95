#pragma once

// The pieces of the data selection screen that other parts of the framework provide:
// the data places of client/server mode, and the take-out and store-back of shared
// data behind the buttons "共有取得" and "共有保管". The screen asks for them once, when
// it is created.

#include "selection/DataPlaceSource.h"

#include <memory>

class QWidget;

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TDataSentakuLogic;

// The data places the screen's drop-down lists in client/server mode.
std::unique_ptr<TDataPlaceSource> MakeDataPlaceSource(db::TDM& dm);

// Installs the shared data steps (TShareButtons) in logic.OnKyoyuTakeOut and
// logic.OnKyoyuStoreBack; screen is the window their dialogs belong to.
void InstallKyoyuSteps(TDataSentakuLogic& logic, QWidget* screen);

} // namespace zeruba::selection
