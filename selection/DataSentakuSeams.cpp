#include "selection/DataSentakuSeams.h"

#include "config/SystemDef.h"
#include "db/SysDefRec.h"
#include "selection/DataSentakuLogic.h"
#include "selection/SharedDataButtons.h"
#include "selection/TDataPlaceBox.h"
#include "selection/TServerSentakuBox.h"

#include <QPointer>
#include <QWidget>

namespace zeruba::selection {

namespace {

// The data places of client/server mode: the places table through the places dialog,
// which seeds the table on first use and is shown by the screen's "設定" button.
class TPlaceBoxSource final : public TDataPlaceSource {
public:
    explicit TPlaceBoxSource(db::TDM& dm) : m_box(new TDataPlaceBox(dm)) {}
    ~TPlaceBoxSource() override { delete m_box.data(); }
    TPlaceBoxSource(const TPlaceBoxSource&) = delete;
    TPlaceBoxSource& operator=(const TPlaceBoxSource&) = delete;

    std::vector<TDataPlaceItem> PlacesInUse() override {
        std::vector<TDataPlaceItem> items;
        if (!m_box || !m_box->LoadPlaces(true)) {
            return items;
        }
        for (const TDataPlaceRec& place : m_box->places().places()) {
            items.push_back(TDataPlaceItem{place.REC, place.NAME, place.PATH});
        }
        return items;
    }

    void ShowPlaceSettings() override {
        if (m_box) {
            m_box->PreparePlaces(db::SysDefRec.ServerDataPlace);
            m_box->showPlaces();
        }
    }

private:
    // A framework screen also ends with the application's event loop.
    QPointer<TDataPlaceBox> m_box;
};

} // namespace

std::unique_ptr<TDataPlaceSource> MakeDataPlaceSource(db::TDM& dm) {
    if (config::SystemMode == 0) {
        return std::make_unique<TDataFolderOnlySource>();
    }
    return std::make_unique<TPlaceBoxSource>(dm);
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
