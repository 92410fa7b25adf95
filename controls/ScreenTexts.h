#pragma once

// How the program's screens show their texts: the fonts they are drawn with, and the
// line breaking of texts that wrap.

#include <QString>

#include <vector>

class QTableView;

namespace zeruba::controls {

// The Windows font names of the screens resolve to the IPA Gothic fonts ("ＭＳ Ｐゴシック"
// to IPAPGothic, "ＭＳ ゴシック" to IPAGothic), and the application font is
// "ＭＳ Ｐゴシック" at 13 pixels. Called once after the application object exists; the
// tests that measure screens call it too.
void UseProgramFonts();

// A text for a word-wrapped label: Qt's layout then breaks it only where Japanese rules
// allow (text::WithJapaneseLineBreaks), never between "3" and "回" or before "。".
QString WrappedText(const QString& text);

// Sizes a grid's columns so that every header and every cell (of all rows, shown or
// scrolled away) is drawn whole: each column gets its layout width (widths, by logical
// column; 0 keeps a column hidden) or what its texts need by the grid's own fonts,
// whichever is more. When the columns then need more than room (the width the grid
// gives its cells), the stretch column (-1 for none) gives up what it has beyond its own
// need; anything still missing is reached with the grid's horizontal scroll bar.
void FitColumns(QTableView& grid, const std::vector<int>& widths, int stretchColumn, int room);

} // namespace zeruba::controls
