/*
 * Shows the data places in a grid, with keys to create, rename, delete and reorder them, backed by
 * a DataPlaces model. PreparePlaces loads the places, fills the grid and moves to the remembered
 * place; showPlaces then runs the box modally. The entered row is painted in the strong colour and
 * tracked in m_enteredRow, and each row change or action refreshes the key captions from the
 * model. Each hint is split into a tooltip and a long part, which the hint area shows while the
 * mouse is over that control. Closing only hides the box.
 */
#include "selection/TDataPlaceBox.h"

#include "config/SystemDef.h"
#include "controls/QtInteraction.h"
#include "controls/ScreenTexts.h"
#include "db/ErrorReport.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace zeruba::selection {

namespace {

// The key column holds the place's REC number and is hidden in the constructor.
enum Column { kColumnNo = 0, kColumnName = 1, kColumnPath = 2, kColumnKey = 3 };

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QColor colorOf(const config::TRgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// A bare key label: the button does nothing.
bool isBareKey(const QPushButton* button) {
    return button->text().endsWith(QLatin1Char(':'));
}

} // namespace

TDataPlaceBox::TDataPlaceBox(db::TDM& dm, QWidget* owner) : TBSDI(owner), m_places(dm) {
    setObjectName("TDataPlaceBox");
    setWindowTitle(kDataPlaceBoxCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Owned by the data selection screen: closing hides it.
    setManualFree(true);
    // The bottom band's positions below are counted from this fixed height.
    setFixedSize(691, 437);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName("StringGrid1");
    m_grid->setGeometry(24, 24, 522, 289);
    m_grid->setHorizontalHeaderLabels({"No", "名称", "フォルダパス", "KEY"});
    m_grid->setColumnWidth(kColumnNo, 40);
    m_grid->setColumnWidth(kColumnName, 230);
    m_grid->setColumnWidth(kColumnPath, 230);
    m_grid->setColumnHidden(kColumnKey, true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every change of current cell paints the new row and refreshes the captions, unless the
    // grid's signals are blocked.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { enterRow(row); });

    const auto makeButton = [this](const char* name, const char* caption, int y) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(562, y, 105, 27);
        // With no focus of its own, a clicked button leaves the focus in the grid.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_btnF2 = makeButton("btnF2", "F2:新規作成", 24);
    m_btnF3 = makeButton("btnF3", "F3:名称変更", 56);
    m_btnF5 = makeButton("btnF5", "F5:削除", 88);
    m_btnUp = makeButton("btnUp", "上へ", 220);
    m_btnDown = makeButton("btnDown", "下へ", 252);
    m_btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(m_btnF2, &QPushButton::clicked, this, [this] { pressKey(m_btnF2, &DataPlaces::NewPlace); });
    connect(m_btnF3, &QPushButton::clicked, this, [this] { pressKey(m_btnF3, &DataPlaces::RenamePlace); });
    connect(m_btnF5, &QPushButton::clicked, this, [this] { pressKey(m_btnF5, &DataPlaces::RemovePlace); });
    connect(m_btnUp, &QPushButton::clicked, this, [this] { moveRow(true); });
    connect(m_btnDown, &QPushButton::clicked, this, [this] { moveRow(false); });

    // The bottom band: the hint area and 閉じる.
    m_hintArea = new QLabel(this);
    m_hintArea->setObjectName("HintArea");
    // The band is the lowest 120 pixels: the hint area starts at y 325 and the close button at
    // 357.
    m_hintArea->setGeometry(24, 437 - 120 + 8, 522, 104);
    m_hintArea->setWordWrap(true);
    m_hintArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_btnClose = new QPushButton("閉じる", this);
    m_btnClose->setObjectName("btnClose");
    m_btnClose->setGeometry(562, 437 - 120 + 40, 105, 27);
    // Closing accepts, and because of setManualFree the box is only hidden.
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TDataPlaceBox::setHint(QWidget* widget, const std::string& hint) {
    const QString text = q(hint);
    // For example, "Short|Long" gives the tooltip Short and the long hint Long; without a bar both
    // are the whole text.
    const int bar = text.indexOf(QLatin1Char('|'));
    widget->setToolTip(bar < 0 ? text : text.left(bar));
    widget->setProperty("longHint", bar < 0 ? text : text.mid(bar + 1));
    // The filter lets eventFilter see the mouse entering the control.
    widget->installEventFilter(this);
}

void TDataPlaceBox::PreparePlaces(std::int32_t rememberedPlace) {
    setHint(m_grid, DataPlaces::gridHint(config::EditionKind, config::AppInfo.ZaimuServerDir));
    setHint(m_btnClose, kPlaceCloseHint);
    // Until the mouse moves over a control, the hint area shows the grid's long hint with carriage
    // returns removed.
    m_hintArea->setText(controls::WrappedText(m_grid->property("longHint").toString().remove(QLatin1Char('\r'))));
    m_places.LoadPlaces(false);
    fillGrid();
    // An unknown remembered place (index below 0) selects the first row.
    const int row = m_places.IndexOfPlace(rememberedPlace);
    // Reset so that an old row index is not repainted in the refilled grid.
    m_enteredRow = -1;
    // currentCellChanged fires only when the cell changes; the setKeyCaptions call below covers
    // the case where it does not.
    m_grid->setCurrentCell(row < 0 ? 0 : row, kColumnName);
    setKeyCaptions();
}

void TDataPlaceBox::fillGrid() {
    const TDataPlaceList& list = m_places.places();
    // Blocked so that resizing and refilling do not call enterRow for half-filled rows.
    const QSignalBlocker blocker(m_grid);
    m_grid->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const TDataPlaceRec& place = list[static_cast<std::size_t>(row)];
        m_grid->setItem(row, kColumnNo, new QTableWidgetItem(QString::number(row + 1)));
        m_grid->setItem(row, kColumnName, new QTableWidgetItem(q(place.NAME)));
        m_grid->setItem(row, kColumnPath, new QTableWidgetItem(q(place.PATH)));
        m_grid->setItem(row, kColumnKey, new QTableWidgetItem(QString::number(place.REC)));
    }
    // The layout's widths, widened where a name or a folder needs more (the grid then
    // scrolls sideways): a folder is shown whole.
    controls::FitColumns(*m_grid, {40, 230, 230, 0}, -1, m_grid->viewport()->width());
    // New items have no background, so no row counts as entered until enterRow runs.
    m_enteredRow = -1;
}

int TDataPlaceBox::currentRow() const {
    return m_grid->currentRow();
}

void TDataPlaceBox::enterRow(int row) {
    // Rows out of range, such as -1 for none, are skipped. The font is reset to the grid's own
    // font, not bold.
    const auto paint = [this](int r, bool entered) {
        if (r < 0 || r >= m_grid->rowCount()) {
            return;
        }
        for (int column = 0; column < m_grid->columnCount(); ++column) {
            if (QTableWidgetItem* item = m_grid->item(r, column)) {
                item->setBackground(entered ? QBrush(colorOf(config::ColorSet.strong)) : QBrush());
                QFont font = m_grid->font();
                font.setBold(false);
                item->setFont(font);
            }
        }
    };
    // The previous row is cleared only when it differs, so re-entering the same row keeps it
    // painted.
    if (m_enteredRow != row) {
        paint(m_enteredRow, false);
    }
    paint(row, true);
    m_enteredRow = row;
    setKeyCaptions();
}

void TDataPlaceBox::setKeyCaptions() {
    const TPlaceKeyCaptions captions = m_places.keyCaptions(currentRow());
    m_btnF2->setText(q(captions.f2));
    m_btnF3->setText(q(captions.f3));
    m_btnF5->setText(q(captions.f5));
    m_btnUp->setEnabled(captions.upEnabled);
    m_btnDown->setEnabled(captions.downEnabled);
}

int TDataPlaceBox::showPlaces() {
    // A box whose creation failed only shows the error and stays hidden. Rejected is returned
    // without a run.
    if (!initialized()) {
        platform::showError(withCaption(kScreenInitFailedMessage, kDataPlaceBoxCaption));
        hide();
        return QDialog::Rejected;
    }
    // Centred on its owner.
    if (const QWidget* owner = parentWidget()) {
        // Moves the box so that its centre lies on the centre of the owner's frame.
        move(owner->frameGeometry().center() - rect().center());
    } else {
        controls::centreOnScreen(this);
    }
    return exec();
}

bool TDataPlaceBox::eventFilter(QObject* watched, QEvent* event) {
    // The long part of a control's hint goes to the hint area while the mouse is on it.
    if (event->type() == QEvent::Enter) {
        // Only controls given a hint through setHint carry this property.
        if (const QVariant hint = watched->property("longHint"); hint.isValid()) {
            m_hintArea->setText(controls::WrappedText(hint.toString().remove(QLatin1Char('\r'))));
        }
    }
    // The event is always passed on and never consumed here.
    return TBSDI::eventFilter(watched, event);
}

void TDataPlaceBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    m_grid->setFocus();
    // The current row is painted on each show, even when the grid has not changed since the last
    // one.
    enterRow(currentRow());
    // Undoes one level of the application's override cursor once the box is on screen.
    QApplication::restoreOverrideCursor();
}

void TDataPlaceBox::runAction(const std::function<void()>& action) {
    // A failing action is reported, not passed on. The focus and key captions are restored on
    // every path.
    try {
        action();
    } catch (const std::exception& e) {
        // A failed save: the grid shows the change, its marks stay set.
        db::reportCurrentException("TDataPlaceBox.SavePlaces", e.what());
    }
    m_grid->setFocus();
    setKeyCaptions();
}

void TDataPlaceBox::pressKey(const QPushButton* button, bool (DataPlaces::*action)(int)) {
    // Captions come from the model, so a caption ending in a colon has no action for this row.
    if (isBareKey(button)) {
        return;
    }
    // The row is taken before the action, and its name cell is rewritten from the model
    // afterwards.
    const int row = currentRow();
    runAction([this, row, action] { (m_places.*action)(row); });
    // The row shows the place as the action left it, also when its save failed.
    if (row >= 0 && row < m_grid->rowCount()) {
        m_grid->item(row, kColumnName)->setText(q(m_places.places()[static_cast<std::size_t>(row)].NAME));
    }
}

void TDataPlaceBox::moveRow(bool up) {
    const int row = currentRow();
    runAction([this, row, up] {
        // The move returns the row the place ended up in. The grid is refilled from the model and
        // that row becomes current.
        const int moved = up ? m_places.MoveUp(row) : m_places.MoveDown(row);
        fillGrid();
        m_grid->setCurrentCell(moved, kColumnName);
        // Called directly because fillGrid cleared m_enteredRow, and setCurrentCell fires nothing
        // when the cell did not change.
        enterRow(moved);
    });
}

void TDataPlaceBox::keyPressEvent(QKeyEvent* event) {
    // Enter in the grid does nothing; ESC is handled on release.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Accepting the press keeps QDialog's own Enter and Escape handling from running.
        event->accept();
        return;
    }
    TBSDI::keyPressEvent(event);
}

void TDataPlaceBox::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F2:
        // Function keys act on release through the buttons, so pressKey's bare-key check applies
        // to them too.
        m_btnF2->click();
        break;
    case Qt::Key_F3:
        m_btnF3->click();
        break;
    case Qt::Key_F5:
        m_btnF5->click();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        TBSDI::keyReleaseEvent(event);
        return;
    }
    // Only the keys handled above are accepted; all others go to the base class.
    event->accept();
}

} // namespace zeruba::selection
