#pragma once

// The data places dialog "データの場所の設定": the grid of the 100 places with their
// names and folders, the buttons F2 (name a place), F3 (rename), F5 (remove), 上へ and
// 下へ, a hint area and 閉じる. The object is also the place list of the data selection
// screen, which creates it with itself and shows it from its "設定" button; closing
// only hides it. The work is DataPlaces'; this class draws it.

#include "selection/DataPlaces.h"
#include "selection/TBSDI.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zeruba::selection {

class TDataPlaceBox : public TBSDI, public IDataPlaceSource {
    Q_OBJECT
public:
    TDataPlaceBox(db::TDM& dm, QWidget* owner = nullptr);

    bool LoadPlaces(bool inUseOnly) { return m_places.LoadPlaces(inUseOnly); }
    void SavePlaces() { m_places.SavePlaces(); }
    bool PlaceHasData(std::int32_t place) { return m_places.PlaceHasData(place); }
    std::string GetPlaceNames() override { return m_places.GetPlaceNames(); }
    std::int32_t PlaceRecAt(int index) const override { return m_places.PlaceRecAt(index); }
    std::string PlacePathAt(int index) const override { return m_places.PlacePathAt(index); }
    int IndexOfPlace(std::int32_t place) const override { return m_places.IndexOfPlace(place); }
    std::string PlacePathOf(std::int32_t place) const override { return m_places.PlacePathOf(place); }

    // Hints, all 100 places into the grid, the row of the remembered place current
    // (the first row when it is not listed), the key captions.
    void PreparePlaces(std::int32_t rememberedPlace);
    // Shows the dialog modally; QDialog::Accepted for 閉じる, Rejected for ESC.
    int showPlaces();

    DataPlaces& places() { return m_places; }
    QTableWidget* grid() const { return m_grid; }
    int currentRow() const;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    void enterRow(int row);
    void setKeyCaptions();
    void setHint(QWidget* widget, const std::string& hint);
    // Runs one action; an error passed on by the save is shown with its text.
    void runAction(const std::function<void()>& action);
    // F2, F3 and F5: the action on the current row, unless the button shows a bare key.
    void pressKey(const QPushButton* button, bool (DataPlaces::*action)(int));
    void moveRow(bool up);

    DataPlaces m_places;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_btnF2 = nullptr;
    QPushButton* m_btnF3 = nullptr;
    QPushButton* m_btnF5 = nullptr;
    QPushButton* m_btnUp = nullptr;
    QPushButton* m_btnDown = nullptr;
    QPushButton* m_btnClose = nullptr;
    QLabel* m_hintArea = nullptr;
    int m_enteredRow = -1;
};

constexpr const char* kDataPlaceBoxCaption = "データの場所の設定";

} // namespace zeruba::selection
