#pragma once

// The shared data selection dialog "共有データの選択": the shared folder, its data sets and
// areas in a grid, "更新" (rebuild the list from the folder), "領域追加" (a new area),
// F12 or Enter to choose a row, Esc to cancel. Its logic is TServerSentakuLogic.

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QTableWidget;

namespace zeruba::db {
class TDM;
}

namespace zeruba::selection {

class TServerSentakuLogic;
struct TServerSelection;

class TServerSentakuBox : public QDialog {
    Q_OBJECT
public:
    TServerSentakuBox(db::TDM& dm, QWidget* parent = nullptr);
    ~TServerSentakuBox() override;

    // Lists a shared folder (the one used last, when the dialog opens).
    void SetServerFolder(const std::string& folder);
    TServerSentakuLogic& Logic() { return *m_logic; }
    // The choice once the dialog was accepted, else null.
    const TServerSelection* Selection() const { return m_selection.get(); }

    // Shows the dialog modally at a shared folder: the chosen data set, or nothing.
    static std::optional<TServerSelection> Execute(QWidget* owner, db::TDM& dm, const std::string& lastFolder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drawGrid();
    void selectCurrent();

    std::unique_ptr<TServerSentakuLogic> m_logic;
    QLineEdit* m_folder = nullptr;
    QTableWidget* m_grid = nullptr;
    std::unique_ptr<TServerSelection> m_selection;
};

} // namespace zeruba::selection
