#pragma once

// The data selection screen ("データ選択"), launched by the process name "DoVizaZezever".
// The widgets draw what TDataSentakuLogic holds and hand it their keys and clicks.

#include "selection/DataSentakuLogic.h"
#include "selection/ISyoriKidou.h"
#include "selection/TBSDI.h"

#include <QTimer>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace zeruba::selection {

class TDataSentakuBox : public TBSDI, public ISyoriKidou {
    Q_OBJECT
public:
    TDataSentakuBox();
    ~TDataSentakuBox() override;

    std::int32_t Execute(bool modal) override;
    void SetParams(const ParamList& params) override;

    // The logic behind the screen (null when its creation failed).
    TDataSentakuLogic* logic() const { return m_logic.get(); }

    // Draws the grid and the captions from the logic again.
    void redraw();

    // The Qt key of a key event as the virtual key code the search reads (a Japanese
    // keyboard's codes for the punctuation keys); 0 for keys the search does not take.
    static int virtualKeyOf(int qtKey, const QString& text, bool keypad);

    // The help page of F1.
    static constexpr const char* kHelpFile = "file01.html";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void build();
    void prepare();
    void drawRows();
    void fitColumns();
    void updateCaptions();
    void onKey(int key);
    void select();
    void cancel();
    void finish(int result);
    void refreshAll();
    void showDetails();
    void searchKey(int virtualKey);
    void searchTimeout();
    void showHelp();
    void currentRowChanged();
    void placeActivated(int index);
    void placeSettings();
    void fillPlaces();

    std::unique_ptr<TDataPlaceSource> m_placeSource;
    std::unique_ptr<TDataSentakuLogic> m_logic;
    QWidget* m_placePanel = nullptr;
    QComboBox* m_placeCombo = nullptr;
    QPushButton* m_placeButton = nullptr;
    QCheckBox* m_autoCheck = nullptr;
    QPushButton* m_cloudButton = nullptr;
    QPushButton* m_storeButton = nullptr;
    QPushButton* m_takeButton = nullptr;
    QPushButton* m_searchOffButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_infoButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_bottomPanel = nullptr;
    std::array<QPushButton*, keybtn::kCount> m_keys{};
    QTimer m_searchTimer;
    bool m_drawing = false;
    bool m_closing = false;
};

} // namespace zeruba::selection
