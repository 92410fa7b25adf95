/*
 * Measures the texts of the visible widgets under a root widget against the room their style
 * leaves, and judges where word-wrapped texts break. ClippedTexts and BadLineBreaks both walk the
 * list from shownWidgets, dispatch on widget type to a check, and append one message line per
 * fault. The checks rebuild the style options a widget draws with and ask its style for the text
 * rectangle. wrappedLines lays out plain text with QTextLayout, so the label height check and the
 * break check see the same lines. SaveScreenshot writes a PNG only when an environment variable
 * names a folder.
 */
#include "tests/support/ScreenCheck.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zeruba::test {

namespace {

// U+2060, a zero-width word joiner. It is removed from texts quoted in messages and stepped over
// when judging a break.
constexpr QChar kWordJoiner(0x2060);

// The protected members that tell how a view draws a cell and how wide a header
// section's contents are, reached through pointers to members (formed in a derived
// class, called on any view).
struct ViewAccess : QAbstractItemView {
    static auto itemOption() { return &ViewAccess::initViewItemOption; }
};
struct HeaderAccess : QHeaderView {
    static auto sectionContents() { return &HeaderAccess::sectionSizeFromContents; }
};

// Taken by value, so removing the joiners leaves the caller's string untouched.
QString shown(QString text) {
    return text.remove(kWordJoiner);
}

std::string name(const QWidget& w) {
    return std::string(w.metaObject()->className()) + " " + w.objectName().toStdString();
}

// Message form: class name and object name, then what was measured, the text, the pixels needed
// and the pixels available.
std::string fault(const QWidget& w, const std::string& what, const QString& text, int need, int have) {
    return name(w) + ": " + what + " \"" + shown(text).toStdString() + "\" needs " + std::to_string(need) +
           " px, has " + std::to_string(have);
}

// A caption as drawn: "&&" is "&", a single "&" marks the mnemonic and is not drawn.
QString withoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Trace: "&&Save" gives "&Save", and "&Save" gives "Save". A lone trailing "&" has no
        // following character, so it is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool isRichText(const QLabel& label) {
    // AutoText counts as rich when Qt::mightBeRichText guesses so from the text.
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// The room a label leaves for its text: its contents less its margin and indent.
QRect labelRoom(const QLabel& label) {
    QRect room = label.contentsRect();
    const int m = label.margin();
    room.adjust(m, m, -m, -m);
    int indent = label.indent();
    // A negative indent on a framed label becomes half the advance of 'x'.
    if (indent < 0 && label.frameWidth() > 0) {
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    }
    // The indent narrows only the sides the alignment names. For example, AlignLeft|AlignVCenter
    // with indent 4 moves only the left edge, by 4.
    if (indent > 0) {
        const Qt::Alignment a = label.alignment();
        if (a & Qt::AlignLeft) {
            room.setLeft(room.left() + indent);
        }
        if (a & Qt::AlignRight) {
            room.setRight(room.right() - indent);
        }
        if (a & Qt::AlignTop) {
            room.setTop(room.top() + indent);
        }
        if (a & Qt::AlignBottom) {
            room.setBottom(room.bottom() - indent);
        }
    }
    return room;
}

struct WrappedLine {
    int start = 0;
    double width = 0;
};

// The lines of a plain wrapped text at a width, as Qt's layout breaks it, with the
// height they take.
std::vector<std::vector<WrappedLine>> wrappedLines(const QString& text, const QFont& font, int width, double& height) {
    // Each '\n' starts a paragraph that is laid out on its own. The outer index therefore matches
    // text.split('\n') in BadLineBreaks, and height adds up over all paragraphs.
    std::vector<std::vector<WrappedLine>> paragraphs;
    height = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        std::vector<WrappedLine> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Every line gets the full width. In WordWrap mode a single word longer than the width
            // is not broken, so its natural width exceeds the width, and that is what checkLabel
            // reports as a wrapped line.
            line.setLineWidth(width);
            height += line.height();
            lines.push_back({line.textStart(), line.naturalTextWidth()});
        }
        layout.endLayout();
        paragraphs.push_back(std::move(lines));
    }
    return paragraphs;
}

void checkLabel(const QLabel& label, std::vector<std::string>& out) {
    // Empty labels and labels showing a pixmap have no text to measure.
    if (label.text().isEmpty() || !label.pixmap().isNull()) {
        return;
    }
    const QRect room = labelRoom(label);
    const QFontMetrics fm(label.font());
    if (isRichText(label)) {
        QTextDocument doc;
        doc.setDefaultFont(label.font());
        doc.setDocumentMargin(0);
        doc.setHtml(label.text());
        if (label.wordWrap()) {
            // Without word wrap no text width is set, so idealWidth is the unbroken width of the
            // widest line.
            doc.setTextWidth(room.width());
        }
        const int needWidth = static_cast<int>(std::ceil(doc.idealWidth()));
        const int needHeight = static_cast<int>(std::ceil(doc.size().height()));
        // Width is tested first. A height fault is reported only when the width fits, so each
        // label gives at most one fault here, and height gets 1 px of slack.
        if (needWidth > room.width()) {
            out.push_back(fault(label, "text", doc.toPlainText(), needWidth, room.width()));
        } else if (needHeight > room.height() + 1) {
            out.push_back(fault(label, "text height", doc.toPlainText(), needHeight, room.height()));
        }
        return;
    }
    // The '&' is treated as a mnemonic marker only when the label has a buddy. Otherwise it is
    // measured as a drawn character.
    const QString text = label.buddy() != nullptr ? withoutMnemonic(label.text()) : label.text();
    if (label.wordWrap()) {
        double height = 0;
        for (const auto& lines : wrappedLines(text, label.font(), room.width(), height)) {
            for (const WrappedLine& line : lines) {
                // Half a pixel of slack, since natural widths are fractional.
                if (line.width > room.width() + 0.5) {
                    out.push_back(
                        fault(label, "wrapped line", text, static_cast<int>(std::ceil(line.width)), room.width()));
                }
            }
        }
        if (height > room.height() + 1) {
            out.push_back(
                fault(label, "wrapped text height", text, static_cast<int>(std::ceil(height)), room.height()));
        }
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int needWidth = 0;
    for (const QString& line : lines) {
        needWidth = std::max(needWidth, fm.horizontalAdvance(line));
    }
    // The first line takes the full font height and each further line one line spacing. For
    // example, 3 lines with height 17 and spacing 19 need 17 + 2×19 = 55 px.
    const int needHeight = fm.height() + fm.lineSpacing() * (static_cast<int>(lines.size()) - 1);
    if (needWidth > room.width()) {
        out.push_back(fault(label, "text", text, needWidth, room.width()));
    } else if (needHeight > room.height() + 1) {
        out.push_back(fault(label, "text height", text, needHeight, room.height()));
    }
}

void checkButton(const QAbstractButton& button, std::vector<std::string>& out) {
    const QString text = withoutMnemonic(button.text());
    if (text.isEmpty()) {
        return;
    }
    // A push button's need is computed from the font and style metrics: text advance, plus the
    // icon width and 4 px when there is an icon, plus the button margin and two frame widths. For
    // example, text 60, no icon, margin 6 and frame 2 give 70.
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        // The frame and margin the style draws around a push button's label.
        const int frame = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push) +
                          2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, push);
        const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        const int need = push->fontMetrics().horizontalAdvance(text) + icon + frame;
        if (need > push->width()) {
            out.push_back(fault(button, "caption", text, need, push->width()));
        }
        return;
    }
    // Check boxes, radio buttons, tool buttons: their size hint is their contents.
    const int need = button.sizeHint().width();
    if (need > button.width()) {
        out.push_back(fault(button, "caption", text, need, button.width()));
    }
}

void checkGroupBox(const QGroupBox& box, std::vector<std::string>& out) {
    if (box.title().isEmpty()) {
        return;
    }
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    // The option is filled by hand so that subControlRect places the label where drawing would. A
    // checkable box adds the check box, which shifts the label right.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) {
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    }
    if (box.isFlat()) {
        option.features |= QStyleOptionFrame::Flat;
    }
    const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The need is measured from the widget's left edge: label offset plus title advance. For
    // example, a label at x 8 with a 100 px title needs 108 px of box width.
    const int need = label.left() + box.fontMetrics().horizontalAdvance(withoutMnemonic(box.title()));
    if (need > box.width()) {
        out.push_back(fault(box, "title", box.title(), need, box.width()));
    }
}

void checkComboBox(const QComboBox& combo, std::vector<std::string>& out) {
    const QString text = combo.currentText();
    if (text.isEmpty()) {
        return;
    }
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.currentText = text;
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    // 2 px are kept beside the text inside the edit field.
    const int need = combo.fontMetrics().horizontalAdvance(text) + 2;
    if (need > field.width()) {
        out.push_back(fault(combo, "current text", text, need, field.width()));
    }
}

void checkReadOnlyEdit(const QLineEdit& edit, std::vector<std::string>& out) {
    // Editable line edits are skipped: only read-only ones are checked.
    if (!edit.isReadOnly() || edit.displayText().isEmpty()) {
        return;
    }
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels on each side of its text.
    const int have = contents.width() - margins.left() - margins.right() - 4;
    const int need = edit.fontMetrics().horizontalAdvance(edit.displayText());
    if (need > have) {
        out.push_back(fault(edit, "text", edit.displayText(), need, have));
    }
}

void checkHeader(const QHeaderView& header, std::vector<std::string>& out) {
    const QAbstractItemModel* model = header.model();
    if (model == nullptr) {
        return;
    }
    const auto contents = HeaderAccess::sectionContents();
    for (int logical = 0; logical < header.count(); ++logical) {
        // Hidden and zero-size sections are not shown. A horizontal header's room is the section's
        // size; a vertical header's room is the header's width.
        if (header.isSectionHidden(logical) || header.sectionSize(logical) == 0) {
            continue;
        }
        // sectionSizeFromContents is protected and is called through the member pointer taken in
        // HeaderAccess.
        const QSize need = (header.*contents)(logical);
        const int have = header.orientation() == Qt::Horizontal ? header.sectionSize(logical) : header.width();
        const int needed = header.orientation() == Qt::Horizontal ? need.width() : need.width();
        if (needed > have) {
            const QString text = model->headerData(logical, header.orientation(), Qt::DisplayRole).toString();
            out.push_back(fault(header, "section " + std::to_string(logical), text, needed, have));
        }
    }
}

void checkCells(const QAbstractItemView& view, std::vector<std::string>& out) {
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) {
        return;
    }
    const auto* table = qobject_cast<const QTableView*>(&view);
    const auto itemOption = ViewAccess::itemOption();
    const QModelIndex root = view.rootIndex();
    // Every row and column of the model under the root index is checked, including rows scrolled
    // out of view. In a table, hidden rows, hidden columns and zero-width columns are skipped.
    for (int row = 0; row < model->rowCount(root); ++row) {
        if (table != nullptr && table->isRowHidden(row)) {
            continue;
        }
        for (int column = 0; column < model->columnCount(root); ++column) {
            if (table != nullptr && (table->isColumnHidden(column) || table->columnWidth(column) == 0)) {
                continue;
            }
            const QModelIndex index = model->index(row, column, root);
            const QString text = index.data(Qt::DisplayRole).toString();
            // A cell with neither display text nor a decoration has nothing to clip.
            if (text.isEmpty() && !index.data(Qt::DecorationRole).isValid()) {
                continue;
            }
            QStyleOptionViewItem option;
            (view.*itemOption)(&option);
            // A cell of a table with its grid drawn loses the grid's line.
            const int have = table != nullptr ? table->columnWidth(column) - (table->showGrid() ? 1 : 0)
                                              : view.visualRect(index).width();
            option.rect = QRect(0, 0, have, table != nullptr ? table->rowHeight(row) : view.visualRect(index).height());
            const int need = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (need > have) {
                out.push_back(
                    fault(view, "cell " + std::to_string(row) + "," + std::to_string(column), text, need, have));
            }
        }
    }
}

// The document of a read-only memo (a page text); null for other widgets.
const QTextDocument* memoDocument(const QWidget& w) {
    // Only read-only QPlainTextEdit and QTextEdit widgets count. Editable ones return null and
    // fall through to the later checks in ClippedTexts.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&w); plain != nullptr && plain->isReadOnly()) {
        return plain->document();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(&w); rich != nullptr && rich->isReadOnly()) {
        return rich->document();
    }
    return nullptr;
}

// A read-only memo whose text is taller than its viewport, or wider where it does not
// wrap, is cut off for the reader. The height is the laid-out lines' below the
// document's top margin (the bottom margin may go).
void checkMemo(const QAbstractScrollArea& memo, const QTextDocument& doc, std::vector<std::string>& out) {
    // Starts below the top margin and adds the bounding height of each visible block.
    double height = doc.documentMargin();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.isVisible()) {
            height += doc.documentLayout()->blockBoundingRect(block).height();
        }
    }
    const int have = memo.viewport()->height();
    if (height > have + 0.5) {
        out.push_back(fault(memo, "text height", doc.toPlainText(), static_cast<int>(std::ceil(height)), have));
    }
    // A horizontal scroll bar with a range above 0 means the text is wider than the viewport. No
    // pixel counts are given for this case.
    if (memo.horizontalScrollBar()->maximum() > 0) {
        out.push_back(name(memo) + ": text \"" + shown(doc.toPlainText()).toStdString() + "\" is wider than its memo");
    }
}

bool shownIn(const QWidget& widget, const QWidget& root) {
    // The root counts if it is visible. A descendant counts if it is visible relative to the root
    // and the root itself is visible, so a hidden root yields nothing.
    return &widget == &root ? widget.isVisible() : widget.isVisibleTo(&root) && root.isVisible();
}

std::vector<const QWidget*> shownWidgets(const QWidget& root) {
    std::vector<const QWidget*> widgets;
    if (shownIn(root, root)) {
        widgets.push_back(&root);
    }
    // findChildren searches recursively, so every descendant widget is considered.
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (shownIn(*w, root)) {
            widgets.push_back(w);
        }
    }
    return widgets;
}

bool isClosing(QChar c) {
    static const QString kClosing =
        QStringLiteral("。、．，！？：；ー…‥・ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ");
    // Closing means Unicode closing punctuation, a final quote, or one of the characters in
    // kClosing.
    return c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote ||
           kClosing.contains(c);
}

bool isOpening(QChar c) {
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

} // namespace

bool OnRealDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::vector<std::string> ClippedTexts(const QWidget& root) {
    std::vector<std::string> out;
    // The first matching type wins. QHeaderView derives from QAbstractItemView, so headers must be
    // tested before the generic item view branch.
    for (const QWidget* w : shownWidgets(root)) {
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            checkLabel(*label, out);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            checkButton(*button, out);
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
            checkGroupBox(*box, out);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            checkComboBox(*combo, out);
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            checkReadOnlyEdit(*edit, out);
        } else if (const QTextDocument* doc = memoDocument(*w)) {
            // The cast holds because memoDocument is non-null only for QPlainTextEdit and
            // QTextEdit, both of which are scroll areas.
            checkMemo(*static_cast<const QAbstractScrollArea*>(w), *doc, out);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            checkHeader(*header, out);
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            checkCells(*view, out);
        }
    }
    return out;
}

namespace {

// The faults of one line break: at is where the next line starts in the paragraph.
void judgeBreak(const std::string& widget, const QString& paragraph, int at, std::vector<std::string>& out) {
    const int start = at;
    // Steps back over joiners and spaces to the last visible character before the break, stopping
    // at index 0. For example, with "10 kg" and at 3: index 2 is a space, so the last character is
    // '0' and the first is 'k', which reports a split number.
    int before = at - 1;
    while (before > 0 && (paragraph[before] == kWordJoiner || paragraph[before].isSpace())) {
        --before;
    }
    // Steps forward over joiners, stopping at the last index. `at` therefore goes out of range
    // only if it started there, which the check below returns on.
    while (at < paragraph.size() - 1 && paragraph[at] == kWordJoiner) {
        ++at;
    }
    if (before < 0 || at >= paragraph.size()) {
        return;
    }
    const QChar last = paragraph[before];
    const QChar first = paragraph[at];
    const std::string where = widget + ": \"" + shown(paragraph.left(start)).toStdString() + "\" / \"" +
                              shown(paragraph.mid(start)).toStdString() + "\"";
    // The tests run in this order, so each break gets at most one message.
    if (last.isDigit() && first.isLetter()) {
        out.push_back(where + " splits a number from its counter");
    } else if (isClosing(first)) {
        out.push_back(where + " starts a line with " + QString(first).toStdString());
    } else if (isOpening(last)) {
        out.push_back(where + " ends a line with " + QString(last).toStdString());
    }
}

} // namespace

std::vector<std::string> BadLineBreaks(const QWidget& root) {
    std::vector<std::string> out;
    for (const QWidget* w : shownWidgets(root)) {
        if (const QTextDocument* doc = memoDocument(*w)) {
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                // In a memo each layout line after the first starts where a break falls. A block
                // with no layout is skipped.
                for (int i = 1; layout != nullptr && i < layout->lineCount(); ++i) {
                    judgeBreak(name(*w), block.text(), layout->lineAt(i).textStart(), out);
                }
            }
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(w);
        // Only plain, word-wrapped, non-empty labels are judged. Rich text labels are skipped.
        if (label == nullptr || !label->wordWrap() || label->text().isEmpty() || isRichText(*label)) {
            continue;
        }
        const QString text = label->text();
        double height = 0;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        // Laid out at the same room width as checkLabel uses, so both see the same breaks.
        const auto laidOut = wrappedLines(text, label->font(), labelRoom(*label).width(), height);
        for (std::size_t p = 0; p < laidOut.size(); ++p) {
            const QString& paragraph = paragraphs[static_cast<qsizetype>(p)];
            for (std::size_t i = 1; i < laidOut[p].size(); ++i) {
                judgeBreak(name(*label), paragraph, laidOut[p][i].start, out);
            }
        }
    }
    return out;
}

void SaveScreenshot(QWidget& window, const std::string& name) {
    const char* dir = std::getenv("ZERUBA_SCREENSHOT_DIR");
    // With the variable unset or empty, nothing is saved.
    if (dir == nullptr || *dir == '\0') {
        return;
    }
    // mkpath creates the folder and any missing parents first.
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromStdString(name) + ".png"), "PNG");
}

} // namespace zeruba::test
