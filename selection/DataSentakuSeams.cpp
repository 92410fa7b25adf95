#include "selection/DataSentakuSeams.h"

#include "selection/DataSentakuLogic.h"
#include "selection/SharedDataButtons.h"
#include "selection/TServerSentakuBox.h"

#include <QPointer>
#include <QWidget>

namespace zeruba::selection {

std::unique_ptr<TDataPlaceSource> MakeDataPlaceSource(db::TDM& /*dm*/) {
    // TODO: the data places of DATAPLACEMAN and the dialog TDataPlaceBox.
    return std::make_unique<TDataFolderOnlySource>();
}

namespace {

// Runs one click of the shared data buttons on the current row. The screen stays shown
// under the shared data selection dialog: hiding a modal screen would end its run.
void withShareButtons(TDataSentakuLogic& logic, QWidget* screen,
                      const std::function<void(TShareButtons&, TDataSentakuRec&)>& click) {
    TDataSentakuRec* row = logic.CurrentTopRec();
    if (row == nullptr) {
        return;
    }
    TShareButtonsHost host;
    host.DataListRefresh = [&logic](TDataSentakuRec& refreshed) { logic.RefreshRec(refreshed); };
    QPointer<QWidget> owner(screen);
    host.SelectServerData = [owner, &logic](const std::string& lastFolder) {
        return TServerSentakuBox::Execute(owner.data(), logic.Module(), lastFolder);
    };
    host.Owner = screen;
    host.SyoriType = logic.SyoriType();
    TShareButtons buttons(logic.Module(), logic.ListControl(), std::move(host));
    click(buttons, *row);
}

} // namespace

void InstallKyoyuSteps(TDataSentakuLogic& logic, QWidget* screen) {
    logic.OnKyoyuTakeOut = [screen](TDataSentakuLogic& l) {
        withShareButtons(l, screen, [](TShareButtons& b, TDataSentakuRec& row) { b.ShareTakeOutClick(row); });
    };
    logic.OnKyoyuStoreBack = [screen](TDataSentakuLogic& l) {
        withShareButtons(l, screen, [](TShareButtons& b, TDataSentakuRec& row) { b.ShareStoreBackClick(row); });
    };
}

} // namespace zeruba::selection
