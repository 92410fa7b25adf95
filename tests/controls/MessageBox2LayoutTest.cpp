// Geometry of the message dialog with details, checked without a screen: window size
// by the number of lines, width by the widest line, button choice, widths and places,
// the agreement band and its rules, and the Ctrl+C text.

#include "controls/MessageBox2Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zeruba::controls::MessageBox2Geometry;
using zeruba::controls::MessageBox2Layout;
using zeruba::controls::MessageBox2Metrics;
using zeruba::platform::MsgButton;
using zeruba::platform::TMessage2InfoRec;

// 12 pixels per character (code point), so that widths are easy to work out by hand.
int fakeWidth(const std::string& s) {
    int chars = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) {
            ++chars;
        }
    }
    return chars * 12;
}

MessageBox2Metrics metrics(double scale = 1.0) {
    MessageBox2Metrics m;
    m.textWidth = fakeWidth;
    m.lineHeight = 13;
    m.scale = scale;
    return m;
}

struct ExpectedButton {
    MsgButton kind;
    int x;
    int y;
    int width;
};

struct LayoutCase {
    const char* name;
    int lines;            // how many lines (from the first) get a short text
    std::string longLine; // put into line 1 when not empty
    MsgButton buttons;
    std::string caption1; // own caption for the second shown button
    int agreementMode;
    std::string agreementCaption;
    double scale;
    int width;
    int height;
    std::vector<ExpectedButton> shown;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// The dialog result each shown button closes with.
const std::map<MsgButton, int> kCloseResults = {
    {MsgButton::Ok, 1}, {MsgButton::Cancel, 2}, {MsgButton::Yes, 6}, {MsgButton::No, 7}};

class MessageBox2LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageBox2LayoutTable, SizeAndButtons) {
    const LayoutCase& c = GetParam();
    TMessage2InfoRec rec;
    zeruba::platform::InitMessageInfo(3, rec);
    rec.buttons = c.buttons;
    for (int i = 0; i < c.lines; ++i) {
        rec.lines[i].text = "行" + std::to_string(i + 1);
    }
    if (!c.longLine.empty()) {
        rec.lines[0].text = c.longLine;
    }
    rec.buttonCaptions[1] = c.caption1;
    rec.agreementMode = c.agreementMode;
    rec.agreementCaption = c.agreementCaption;

    const MessageBox2Geometry g = MessageBox2Layout::compute(rec, metrics(c.scale));
    EXPECT_EQ(g.clientWidth, c.width);
    EXPECT_EQ(g.clientHeight, c.height);
    std::size_t visible = 0;
    for (const auto& slot : g.buttons) {
        if (!slot.visible) {
            continue;
        }
        ASSERT_LT(visible, c.shown.size());
        const ExpectedButton& e = c.shown[visible];
        EXPECT_EQ(slot.kind, e.kind) << "button " << visible;
        EXPECT_EQ(slot.rect.x, e.x) << "button " << visible;
        EXPECT_EQ(slot.rect.y, e.y) << "button " << visible;
        EXPECT_EQ(slot.rect.width, e.width) << "button " << visible;
        EXPECT_EQ(slot.result, kCloseResults.at(e.kind)) << "button " << visible;
        ++visible;
    }
    EXPECT_EQ(visible, c.shown.size());
}

const std::string kLongLine(150, 'x'); // 1800 pixels

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBox2LayoutTable,
    ::testing::Values(
        // No line and one line keep room for two rows (top of the third label, 72).
        LayoutCase{"NoLine", 0, "", MsgButton::Ok, "", 0, "", 1.0, 530, 72 + 38, {{MsgButton::Ok, 227, 78, 75}}},
        LayoutCase{"OneLine", 1, "", MsgButton::Ok, "", 0, "", 1.0, 530, 110, {{MsgButton::Ok, 227, 78, 75}}},
        // Two buttons: the first ends 10 left of the centre line, the second starts 10 right of it.
        LayoutCase{"TwoLinesOkCancel",
                   2,
                   "",
                   MsgButton::Ok | MsgButton::Cancel,
                   "",
                   0,
                   "",
                   1.0,
                   530,
                   96 + 38,
                   {{MsgButton::Ok, 180, 102, 75}, {MsgButton::Cancel, 275, 102, 75}}},
        // Three lines end one empty row below the third line (top of the fifth label).
        LayoutCase{"ThreeLines", 3, "", MsgButton::Ok, "", 0, "", 1.0, 530, 120 + 38, {{MsgButton::Ok, 227, 126, 75}}},
        LayoutCase{"EightLines", 8, "", MsgButton::Ok, "", 0, "", 1.0, 530, 240 + 38, {{MsgButton::Ok, 227, 246, 75}}},
        // Nine or ten lines: the whole panel.
        LayoutCase{"NineLines", 9, "", MsgButton::Ok, "", 0, "", 1.0, 530, 264 + 38, {{MsgButton::Ok, 227, 270, 75}}},
        LayoutCase{"TenLines", 10, "", MsgButton::Ok, "", 0, "", 1.0, 530, 302, {{MsgButton::Ok, 227, 270, 75}}},
        // A long line widens the window to 30 beyond its right edge (80 + 1800).
        LayoutCase{"LongLine", 1, kLongLine, MsgButton::Ok, "", 0, "", 1.0, 1910, 110, {{MsgButton::Ok, 917, 78, 75}}},
        // Three buttons: the middle one centred, the others 10 beside it.
        LayoutCase{"YesNoCancel",
                   2,
                   "",
                   MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                   "",
                   0,
                   "",
                   1.0,
                   530,
                   134,
                   {{MsgButton::Yes, 142, 102, 75}, {MsgButton::No, 227, 102, 75}, {MsgButton::Cancel, 312, 102, 75}}},
        // More than three kinds: the first three in the table's order (Yes, No, OK).
        LayoutCase{"OnlyThreeOfFive",
                   2,
                   "",
                   MsgButton::Help | MsgButton::Cancel | MsgButton::Ok | MsgButton::No | MsgButton::Yes,
                   "",
                   0,
                   "",
                   1.0,
                   530,
                   134,
                   {{MsgButton::Yes, 142, 102, 75}, {MsgButton::No, 227, 102, 75}, {MsgButton::Ok, 312, 102, 75}}},
        // An own caption widens its button to 1.3 times its text width (13 chars: 156 -> 203).
        LayoutCase{"OwnCaptionWidens",
                   2,
                   "",
                   MsgButton::Ok | MsgButton::Cancel,
                   "とても長いボタンの名前です",
                   0,
                   "",
                   1.0,
                   530,
                   134,
                   {{MsgButton::Ok, 180, 102, 75}, {MsgButton::Cancel, 275, 102, 203}}},
        // A short own caption keeps the standard width.
        LayoutCase{"OwnCaptionShort",
                   2,
                   "",
                   MsgButton::Ok | MsgButton::Cancel,
                   "戻る",
                   0,
                   "",
                   1.0,
                   530,
                   134,
                   {{MsgButton::Ok, 180, 102, 75}, {MsgButton::Cancel, 275, 102, 75}}},
        // The agreement band adds 32 between the lines and the buttons.
        LayoutCase{"AgreementMode1",
                   2,
                   "",
                   MsgButton::Ok | MsgButton::Cancel,
                   "",
                   1,
                   "内容を確認しました",
                   1.0,
                   530,
                   166,
                   {{MsgButton::Ok, 180, 134, 75}, {MsgButton::Cancel, 275, 134, 75}}},
        LayoutCase{
            "AgreementOtherMode", 2, "", MsgButton::Ok, "", 7, "確認", 1.0, 530, 166, {{MsgButton::Ok, 227, 134, 75}}},
        // A blank caption (a full-width blank) or mode 0 shows no band.
        LayoutCase{"AgreementBlankCaption",
                   2,
                   "",
                   MsgButton::Ok,
                   "",
                   1,
                   "\xE3\x80\x80 ",
                   1.0,
                   530,
                   134,
                   {{MsgButton::Ok, 227, 102, 75}}},
        LayoutCase{
            "AgreementMode0", 2, "", MsgButton::Ok, "", 0, "確認", 1.0, 530, 134, {{MsgButton::Ok, 227, 102, 75}}},
        // 120 dpi: every design size scaled by 1.25 (500 -> 625, 30 -> 38, row 72 -> 90, band 38 -> 48,
        // buttons 75 x 25 -> 94 x 31).
        LayoutCase{"Scaled125", 1, "", MsgButton::Ok, "", 0, "", 1.25, 663, 138, {{MsgButton::Ok, 284, 98, 94}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(MessageBox2Layout, LinesSitAtFixedRowsAndCountOnlyNonEmptyOnes) {
    TMessage2InfoRec rec;
    zeruba::platform::InitMessageInfo(2, rec);
    rec.lines[0].text = "一";
    rec.lines[5].text = "六";
    const MessageBox2Geometry g = MessageBox2Layout::compute(rec, metrics());
    EXPECT_EQ(g.linesWithText, 2);
    for (int i = 0; i < zeruba::platform::kMessage2Lines; ++i) {
        EXPECT_EQ(g.lines[i].x, 80);
        EXPECT_EQ(g.lines[i].y, 24 * (i + 1));
    }
    EXPECT_EQ(g.icon.x, 24);
    EXPECT_EQ(g.icon.y, 16);
    EXPECT_EQ(g.icon.width, 41);
    // Two lines with text: the window ends at the top of the fourth label, whatever rows they use.
    EXPECT_EQ(g.clientHeight, 96 + 38);
}

TEST(MessageBox2Layout, AgreementMode1GatesTheFirstButtonAndTakesTheFocus) {
    TMessage2InfoRec rec;
    zeruba::platform::InitMessageInfo(3, rec);
    rec.agreementCaption = "同意する";
    rec.defaultButton = 1;

    rec.agreementMode = 1;
    MessageBox2Geometry g = MessageBox2Layout::compute(rec, metrics());
    EXPECT_FALSE(MessageBox2Layout::firstButtonEnabled(rec, g, false));
    EXPECT_TRUE(MessageBox2Layout::firstButtonEnabled(rec, g, true));
    EXPECT_EQ(MessageBox2Layout::focusButton(rec, g), -1); // the check box has it

    rec.agreementMode = 2;
    g = MessageBox2Layout::compute(rec, metrics());
    EXPECT_TRUE(MessageBox2Layout::firstButtonEnabled(rec, g, false));
    EXPECT_EQ(MessageBox2Layout::focusButton(rec, g), 1);

    // A default button that is not shown gets no focus.
    rec.agreementMode = 0;
    rec.defaultButton = 2;
    g = MessageBox2Layout::compute(rec, metrics());
    EXPECT_EQ(MessageBox2Layout::focusButton(rec, g), -1);
}

TEST(MessageBox2Layout, ClipboardTextFramesTheTitleAndKeepsEmptyLines) {
    TMessage2InfoRec rec;
    zeruba::platform::InitMessageInfo(3, rec);
    rec.lines[0].text = "データの接続に失敗しました。";
    rec.lines[1].text = "データ選択画面を開き、別のデータを選択しますか？";
    const std::string dashes(27, '-');
    std::string expected = dashes + "\r\n確認\r\n" + dashes + "\r\n" +
                           "データの接続に失敗しました。\r\nデータ選択画面を開き、別のデータを選択しますか？\r\n";
    for (int i = 2; i < 10; ++i) {
        expected += "\r\n";
    }
    const std::string text = MessageBox2Layout::clipboardText(rec);
    EXPECT_EQ(text, expected);
    // The frame above and below the title is 27 dashes wide.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "---------------------------");
}

} // namespace
