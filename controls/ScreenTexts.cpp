/*
 * Sets up how the screens draw text and sizes grid columns. UseProgramFonts maps the Windows font
 * names to IPA Gothic and sets the application font. WrappedText passes a text through
 * text::WithJapaneseLineBreaks. FitColumns widens each shown column to its contents, then shrinks
 * one stretch column toward the grid's room.
 */
#include "controls/ScreenTexts.h"

#include "text/LineBreaks.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace zeruba::controls {

void UseProgramFonts() {
    QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
    QFont::insertSubstitution("ＭＳ ゴシック", "IPAGothic");
    QFont::insertSubstitution("MS PGothic", "IPAPGothic");
    QFont::insertSubstitution("MS Gothic", "IPAGothic");
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(13);
    QApplication::setFont(font);
}

// The text round-trips through a UTF-8 std::string, the form the line-breaking rules work on.
QString WrappedText(const QString& text) {
    return QString::fromStdString(text::WithJapaneseLineBreaks(text.toStdString()));
}

void FitColumns(QTableView& grid, const std::vector<int>& widths, int stretchColumn, int room) {
    const QAbstractItemModel* model = grid.model();
    // A grid without a model gets no columns sized, and entries in widths beyond the model's
    // column count are ignored.
    const int columns = std::min(static_cast<int>(widths.size()), model != nullptr ? model->columnCount() : 0);
    // A cell of a grid with its lines drawn loses one pixel to the line.
    const int line = grid.showGrid() ? 1 : 0;
    std::vector<int> needs(static_cast<std::size_t>(columns), 0);
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        const int layoutWidth = widths[static_cast<std::size_t>(c)];
        if (layoutWidth == 0 || grid.isColumnHidden(c)) {
            continue;
        }
        int need = grid.horizontalHeader()->isHidden() ? 0 : grid.horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < model->rowCount(grid.rootIndex()); ++r) {
            const QModelIndex index = model->index(r, c, grid.rootIndex());
            if (!index.data(Qt::DisplayRole).toString().isEmpty() || index.data(Qt::DecorationRole).isValid()) {
                need = std::max(need, grid.sizeHintForIndex(index).width() + line);
            }
        }
        needs[static_cast<std::size_t>(c)] = need;
        const int width = std::max(layoutWidth, need);
        grid.setColumnWidth(c, width);
        total += width;
    }
    // Example: columns totalling 500 in a room of 450 shrink a stretch column 200 wide that needs
    // 120 to 150. If it needs 180, it stays at 180 and the scroll bar covers the rest.
    if (stretchColumn >= 0 && stretchColumn < columns && total > room) {
        const int width = grid.columnWidth(stretchColumn);
        grid.setColumnWidth(stretchColumn,
                            std::max(needs[static_cast<std::size_t>(stretchColumn)], width - (total - room)));
    }
}

} // namespace zeruba::controls
