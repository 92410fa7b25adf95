/*
 * Computes every rectangle of the detail message dialog from a record and font metrics. The layout
 * is a top panel with the icon and text lines, an optional agreement band, and a button band with
 * up to three buttons. Design sizes are scaled and rounded, while the measured text widths are
 * used as they are.
 */
#include "controls/MessageBox2Layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zeruba::controls {

using platform::MsgButton;
using platform::TMessage2InfoRec;

MessageBox2Geometry MessageBox2Layout::compute(const TMessage2InfoRec& rec, const MessageBox2Metrics& m) {
    // At scale 1.25, sc(24) gives 30 and sc(75) gives 94 (93.75 rounded).
    auto sc = [&](int v) { return static_cast<int>(std::lround(v * m.scale)); };
    MessageBox2Geometry g;

    g.icon = {sc(kIconLeft), sc(kIconTop), sc(kIconSize), sc(kIconSize)};
    int widestRight = 0;
    for (int i = 0; i < platform::kMessage2Lines; ++i) {
        const std::string& text = rec.lines[i].text;
        const int width = text.empty() ? 0 : m.textWidth(text);
        g.lines[i] = {sc(kLineLeft), sc(kLineStep * (i + 1)), width, m.lineHeight};
        widestRight = std::max(widestRight, g.lines[i].right());
        if (!text.empty()) {
            ++g.linesWithText;
        }
    }
    // widestRight already includes the left offset. At scale 1 a 600-pixel line gives right 680
    // and a client width of 710, while short lines give 30 + 500 = 530.
    g.clientWidth = sc(kRightMargin) + std::max(sc(kMinTextWidth), widestRight);

    // Rows: two at least; one empty row below the last line; all of the panel for nine
    // or ten lines.
    const int c = g.linesWithText;
    int rows;
    if (c < 2) {
        rows = g.lines[2].y;
    } else if (c <= 8) {
        rows = g.lines[c + 1].y;
    } else {
        rows = sc(kPanelHeight);
    }
    g.panel = {0, 0, g.clientWidth, rows};

    g.agreementVisible = rec.agreementMode != 0 && !platform::isBlankText(rec.agreementCaption);
    int bandTop = rows;
    if (g.agreementVisible) {
        g.agreementBand = {0, rows, g.clientWidth, sc(kAgreementBandHeight)};
        // The box is the caption width plus sc(24), at least sc(17) high, and centred in the band.
        // At scale 1 with line height 13 it is 17 high and starts 7 below the band top.
        const int boxWidth = m.textWidth(rec.agreementCaption) + sc(24);
        const int boxHeight = std::max(m.lineHeight, sc(17));
        g.agreementBox = {sc(kLineLeft), rows + (g.agreementBand.height - boxHeight) / 2, boxWidth, boxHeight};
        bandTop += g.agreementBand.height;
    }
    g.buttonBand = {0, bandTop, g.clientWidth, sc(kButtonBandHeight)};
    g.clientHeight = g.buttonBand.bottom();

    // The kinds of the set, in the table's order, take the three buttons.
    std::vector<MessageBox2ButtonSlot*> used;
    // Kinds beyond the third get no button.
    for (MsgButton kind : platform::buttonsOf(rec.buttons)) {
        if (used.size() == g.buttons.size()) {
            break;
        }
        MessageBox2ButtonSlot& slot = g.buttons[used.size()];
        slot.visible = true;
        slot.kind = kind;
        slot.caption = platform::message2ButtonCaption(kind);
        slot.result = platform::message2ButtonResult(kind);
        slot.rect.width = sc(kButtonWidth);
        slot.rect.height = sc(kButtonHeight);
        // A caption of the record's own at the same index replaces the stock one. It widens the
        // button to 1.3 times its text when that is wider, so 80 pixels of text give 104.
        const std::string& own = rec.buttonCaptions[used.size()];
        if (!own.empty()) {
            slot.caption = own;
            const int wanted = static_cast<int>(std::lround(1.3 * m.textWidth(own)));
            slot.rect.width = std::max(slot.rect.width, wanted);
        }
        used.push_back(&slot);
    }
    const int top = bandTop + (sc(kButtonBandHeight) - sc(kButtonHeight)) / 2;
    const int centre = g.clientWidth / 2;
    const int gap = sc(kButtonGap);
    for (MessageBox2ButtonSlot* slot : used) {
        slot->rect.y = top;
    }
    switch (used.size()) {
    case 1:
        used[0]->rect.x = (g.clientWidth - used[0]->rect.width) / 2;
        break;
    case 2:
        // Two buttons sit one gap either side of the centre, so 2 × gap apart.
        used[0]->rect.x = centre - gap - used[0]->rect.width;
        used[1]->rect.x = centre + gap;
        break;
    case 3:
        used[1]->rect.x = (g.clientWidth - used[1]->rect.width) / 2;
        used[0]->rect.x = used[1]->rect.x - gap - used[0]->rect.width;
        used[2]->rect.x = used[1]->rect.right() + gap;
        break;
    default:
        break;
    }
    return g;
}

bool MessageBox2Layout::firstButtonEnabled(const TMessage2InfoRec& rec, const MessageBox2Geometry& g, bool ticked) {
    // Only a shown agreement box in mode 1 ties the first button to the tick. Every other case
    // leaves it enabled.
    return !(g.agreementVisible && rec.agreementMode == 1) || ticked;
}

int MessageBox2Layout::focusButton(const TMessage2InfoRec& rec, const MessageBox2Geometry& g) {
    if (g.agreementVisible && rec.agreementMode == 1) {
        return -1;
    }
    const int i = rec.defaultButton;
    // A default index outside 0..2, or one on a hidden slot, leaves no button focused.
    if (i < 0 || i >= static_cast<int>(g.buttons.size()) || !g.buttons[i].visible) {
        return -1;
    }
    return i;
}

std::string MessageBox2Layout::clipboardText(const TMessage2InfoRec& rec) {
    const std::string dashes(27, '-');
    std::string out = dashes + "\r\n" + rec.title + "\r\n" + dashes + "\r\n";
    // Every line of the record adds CR LF, empty lines included.
    for (const platform::TMessage2Line& line : rec.lines) {
        out += line.text + "\r\n";
    }
    return out;
}

} // namespace zeruba::controls
