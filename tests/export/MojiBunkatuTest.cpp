#include "export/MojiBunkatu.h"

#include "text/Cp932.h"

#include <gtest/gtest.h>

using zeruba::exporting::TMojiBunkatu;
using zeruba::text::toCp932;

namespace {

std::vector<std::string> items(const TMojiBunkatu& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) {
        out.push_back(s.Item(i));
    }
    return out;
}

using Pieces = std::vector<std::string>;

TEST(MojiBunkatu, SplitFollowsTheDelimitedListRules) {
    struct Case {
        std::string text;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"", {""}},
        {"   ", {""}},
        {"a, b ,c", {"a", "b", "c"}}, // blanks around a delimiter are skipped
        {"a b", {"a", "b"}},          // a blank cuts too
        {"\t a\r\n,b", {"a", "b"}},   // so does any control character
        {"a,,b", {"a", "", "b"}},
        {"a , , b", {"a", "", "b"}},
        {"a,", {"a", ""}}, // a delimiter at the very end adds an empty piece
        {"a, ", {"a"}},    // ... but not when blanks follow it
        {",", {"", ""}},
        {",a", {"", "a"}},
        {"\"x, y\",z", {"x, y", "z"}}, // quotes keep delimiters and blanks
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"\"open, end", {"open, end"}}, // an unclosed quote runs to the end
        {"\"a\"b", {"a", "b"}},
        {"ab\"c", {"ab\"c"}}, // a quote inside a piece is an ordinary character
        {"日本,語 ﾃｽﾄ", {"日本", "語", "ﾃｽﾄ"}},
        {std::string("a\0,b", 4), {"a"}}, // a zero byte ends the text
    };
    TMojiBunkatu s;
    for (const Case& c : cases) {
        s.Split(c.text);
        EXPECT_EQ(items(s), c.pieces) << "[" << c.text << "]";
    }
}

TEST(MojiBunkatu, AnotherDelimiterLeavesCommasInThePieces) {
    TMojiBunkatu s;
    s.Delimiter(';');
    s.Split("a;b,c; \"d;e\"");
    EXPECT_EQ(items(s), (Pieces{"a", "b,c", "d;e"}));
    EXPECT_THROW(s.Delimiter('\0'), std::invalid_argument);
    EXPECT_THROW(s.Delimiter('\x81'), std::invalid_argument);
}

TEST(MojiBunkatu, ItemOutsideTheRangeIsEmptyAndClearRemovesEverything) {
    TMojiBunkatu s;
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Item(0), "");
    s.Split("x,y");
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Item(1), "y");
    EXPECT_EQ(s.Item(2), "");
    EXPECT_EQ(s.Item(-1), "");
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Item(0), "");
}

// Piece lengths are bytes of the code page 932 form.
TEST(MojiBunkatu, SplitByBytesNeverCutsADoubleByteCharacter) {
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<std::size_t> byteLengths;
    };
    const Case cases[] = {
        {"ten double-byte characters, 20 bytes", "建物附属設備電気設備", 16, {16, 4}},
        {"lead byte at byte 16: that piece is 15 bytes", "A建物附属設備電気設備", 16, {15, 6}},
        // 亜 is 88 9F: the 16th byte is 9F, a trail byte that looks like a lead byte.
        {"trail byte in the lead range at byte 16", "亜亜亜亜亜亜亜亜亜", 16, {16, 2}},
        {"12 bytes fit", "ABCDEFGHIJKL", 16, {12}},
        {"exactly 16 bytes", "0123456789ABCDEF", 16, {16}},
        {"33 single bytes", std::string(33, 'x'), 16, {16, 16, 1}},
        {"half-width katakana count one byte", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ", 16, {16, 4}},
        {"mixed", "ab亜c亜亜亜亜亜亜亜d", 16, {15, 5}},
        {"width 2 with a lead byte at the cut", "a亜b", 2, {1, 2, 1}},
    };
    TMojiBunkatu s;
    for (const Case& c : cases) {
        s.SplitByBytes(c.text, c.width);
        std::vector<std::size_t> lengths;
        std::string joined;
        for (const std::string& piece : items(s)) {
            lengths.push_back(toCp932(piece).size());
            joined += piece;
        }
        EXPECT_EQ(lengths, c.byteLengths) << c.what;
        EXPECT_EQ(joined, c.text) << c.what;
    }
}

TEST(MojiBunkatu, SplitByBytesOfAnEmptyTextGivesOneEmptyPiece) {
    TMojiBunkatu s;
    s.SplitByBytes("", 16);
    EXPECT_EQ(items(s), Pieces{""});
    EXPECT_THROW(s.SplitByBytes("abc", 1), std::invalid_argument);
    EXPECT_THROW(s.SplitByBytes("abc", 0), std::invalid_argument);
}

} // namespace
