#pragma once

// Geometry of the message dialog with details, computed without widgets: the dialog
// measures its texts and places its controls from this result, and tests check the
// sizes and button positions from a table of records.

#include "platform/Interaction.h"

#include <array>
#include <functional>
#include <string>

namespace zeruba::controls {

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const LayoutRect&) const = default;
};

struct MessageBox2ButtonSlot {
    bool visible = false;
    platform::MsgButton kind = platform::MsgButton::None;
    std::string caption;
    int result = platform::kMrNone;
    LayoutRect rect;
};

struct MessageBox2Geometry {
    int clientWidth = 0;
    int clientHeight = 0;
    LayoutRect panel; // icon and lines
    LayoutRect icon;
    std::array<LayoutRect, platform::kMessage2Lines> lines;
    int linesWithText = 0;
    bool agreementVisible = false;
    LayoutRect agreementBand;
    LayoutRect agreementBox;
    LayoutRect buttonBand;
    std::array<MessageBox2ButtonSlot, 3> buttons;
};

// Measures the width of a text in the dialog's font, in pixels.
using TextWidthFn = std::function<int(const std::string&)>;

struct MessageBox2Metrics {
    TextWidthFn textWidth;
    int lineHeight = 13; // height of one text line
    double scale = 1.0;  // screen dpi / 96
};

class MessageBox2Layout {
public:
    // Design sizes at 96 dpi.
    static constexpr int kIconLeft = 24;
    static constexpr int kIconTop = 16;
    static constexpr int kIconSize = 41;
    static constexpr int kLineLeft = 80;
    static constexpr int kLineStep = 24;     // line i has its top at 24 * (i + 1)
    static constexpr int kPanelHeight = 264; // room for ten lines and one row below them
    static constexpr int kButtonBandHeight = 38;
    static constexpr int kAgreementBandHeight = 32;
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 25;
    static constexpr int kButtonGap = 10;
    static constexpr int kMinTextWidth = 500;
    static constexpr int kRightMargin = 30;

    // The geometry of a record (its catalogue number already applied).
    static MessageBox2Geometry compute(const platform::TMessage2InfoRec& rec, const MessageBox2Metrics& metrics);

    // Whether the first button can be pressed with the box in this state.
    static bool firstButtonEnabled(const platform::TMessage2InfoRec& rec, const MessageBox2Geometry& g, bool ticked);
    // Index of the button that gets the focus at show time; -1 for the check box or none.
    static int focusButton(const platform::TMessage2InfoRec& rec, const MessageBox2Geometry& g);

    // What Ctrl+C copies: 27 dashes, the title, the dashes again and the ten lines,
    // each followed by CR LF.
    static std::string clipboardText(const platform::TMessage2InfoRec& rec);
};

} // namespace zeruba::controls
