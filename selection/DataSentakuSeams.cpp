#include "selection/DataSentakuSeams.h"

#include "selection/DataSentakuLogic.h"

namespace zeruba::selection {

std::unique_ptr<TDataPlaceSource> MakeDataPlaceSource(db::TDM& /*dm*/) {
    // TODO: the data places of DATAPLACEMAN and the dialog TDataPlaceBox.
    return std::make_unique<TDataFolderOnlySource>();
}

void InstallKyoyuSteps(TDataSentakuLogic& /*logic*/, QWidget* /*screen*/) {
    // TODO: the take-out (KyoyuDataDown, TServerSentakuBox for a free row) and the
    // store-back (KyoyuDataUp) of the shared data list control. Until they are installed
    // the two buttons do nothing.
}

} // namespace zeruba::selection
