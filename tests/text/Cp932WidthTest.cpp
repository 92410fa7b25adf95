// The byte-width rules: names fitted or cut to a number of CP932 bytes, where a kanji
// takes two bytes and a half-width katakana one, and a kanji never ends up cut in half.

#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::text {
namespace {

// These are CP932 bytes for fitCp932 and cutCp932, which work on CP932 input. fitToBytes and
// cutToBytes take UTF-8 instead.
const std::string kKanji = "\x88\x9F"; // 亜 in CP932
const std::string kKana = "\xB1";      // ｱ in CP932

// Joins count copies of piece; a count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// Width counts the CP932 bytes of UTF-8 text. ASCII and half-width katakana count one each ("ｱﾞ"
// is 2), and double-byte characters count two. Characters CP932 lacks, or invalid bytes such as
// "\xFF", count one each.
TEST(Cp932Width, CountsBytesOfTheCp932Form) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},     {"ABC", 3}, {"亜", 2}, {"ｱﾞ", 2},   {"①～", 4},
        {"A亜ｱ", 4}, {"é", 1},   {"😀", 1},  {"\xFF", 1}, {"減価償却資産", 12},
    };
    for (const auto& [utf8, width] : cases) {
        EXPECT_EQ(cp932Width(utf8), width) << utf8;
    }
}

// n is the byte budget, and expected is in the same encoding as input.
struct ByteCase {
    const char* name;
    std::string input;
    int n;
    std::string expected;
};

// fitCp932 returns exactly n bytes. A double-byte character that would straddle byte n is dropped
// and its first byte becomes a blank, and short text is padded with blanks. For example, "A" plus
// eight kanji is 17 bytes; the eighth kanji would take bytes 16 and 17, so the result is "A",
// seven kanji and one blank. Bad bytes become blanks first, as in "A\x81" then "1", which gives "A
// 1 ".
const std::vector<ByteCase> kFitCases = {
    {"16 bytes of kanji fill 16", repeat(kKanji, 8), 16, repeat(kKanji, 8)},
    {"17 bytes with a lead byte as byte 16", "A" + repeat(kKanji, 8), 16, "A" + repeat(kKanji, 7) + " "},
    {"17 bytes with a kanji ending at byte 16", repeat(kKanji, 8) + "B", 16, repeat(kKanji, 8)},
    {"15 bytes ending in a kanji", "A" + repeat(kKanji, 7), 16, "A" + repeat(kKanji, 7) + " "},
    {"15 bytes ending in half-width katakana", repeat(kKanji, 7) + kKana, 16, repeat(kKanji, 7) + kKana + " "},
    {"half-width katakana take one byte each", repeat(kKana, 17), 16, repeat(kKana, 16)},
    {"41 bytes with a lead byte as byte 40", "X" + repeat(kKanji, 20), 40, "X" + repeat(kKanji, 19) + " "},
    {"empty text", "", 16, repeat(" ", 16)},
    {"zero bytes", kKanji, 0, ""},
    {"unassigned pair",
     "\x85\x40"
     "AB",
     4, "  AB"},
    {"lone lead byte at the end", "AB\x81", 4, "AB  "},
    {"lead byte before a digit",
     "A\x81"
     "1",
     4, "A 1 "},
    {"undefined byte",
     "\xA0"
     "A",
     2, " A"},
};

TEST(Cp932Width, FitCutsOrPadsToExactlyNBytes) {
    for (const ByteCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        const std::string fitted = fitCp932(c.input, c.n);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_EQ(fitted.size(), static_cast<std::size_t>(c.n));
    }
}

// cutCp932 stops after the last whole character within n bytes and never pads. In "AB\x81\x88"
// with n 3, the pair would cross byte 3, so only "AB" remains.
const std::vector<ByteCase> kCutCases = {
    {"17 bytes with a lead byte as byte 16", "A" + repeat(kKanji, 8), 16, "A" + repeat(kKanji, 7)},
    {"17 bytes with a kanji ending at byte 16", repeat(kKanji, 8) + "B", 16, repeat(kKanji, 8)},
    {"15 bytes are not padded", "A" + repeat(kKanji, 7), 16, "A" + repeat(kKanji, 7)},
    {"a kanji does not fit one byte", kKanji, 1, ""},
    {"half-width katakana", repeat(kKana, 5), 3, repeat(kKana, 3)},
    {"a pair split at the cut is dropped", "AB\x81\x88", 3, "AB"},
    {"empty text", "", 5, ""},
};

TEST(Cp932Width, CutNeverSplitsADoubleByteCharacter) {
    for (const ByteCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutCp932(c.input, c.n), c.expected);
    }
}

// fitToBytes applies the fit rule to UTF-8, measured in CP932 bytes. A character CP932 lacks is
// kept and counts one, so "é" with n 3 gets two blanks.
const std::vector<ByteCase> kFitToBytesCases = {
    {"eight kanji fill 16", repeat("亜", 8), 16, repeat("亜", 8)},
    {"a kanji cut in half becomes a blank", "A" + repeat("亜", 8), 16, "A" + repeat("亜", 7) + " "},
    {"short text is padded", repeat("亜", 7) + "ｱ", 16, repeat("亜", 7) + "ｱ "},
    {"half-width katakana count one", "ｱｲｳ", 2, "ｱｲ"},
    {"a character CP932 lacks is kept and counts one", "é", 3, "é  "},
    {"empty text", "", 3, "   "},
};

// The result's width must equal n. For representable input, it must also match converting to CP932
// and fitting there, which ties the UTF-8 and byte versions together.
TEST(Cp932Width, FitToBytesWorksOnUtf8) {
    for (const ByteCase& c : kFitToBytesCases) {
        SCOPED_TRACE(c.name);
        const std::string fitted = fitToBytes(c.input, c.n);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_EQ(cp932Width(fitted), c.n);
        if (isCp932Representable(c.input)) {
            EXPECT_EQ(toCp932(fitted), fitCp932(toCp932(c.input), c.n));
        }
    }
}

// In "亜亜" with n 3, the second kanji would need bytes 3 and 4, so only one kanji is kept.
const std::vector<ByteCase> kCutToBytesCases = {
    {"a kanji does not fit the last byte", "A亜", 2, "A"},
    {"a second kanji does not fit three bytes", "亜亜", 3, "亜"},
    {"short text is not padded", "ABC", 5, "ABC"},
    {"a character CP932 lacks counts one", "😀A", 1, "😀"},
};

TEST(Cp932Width, CutToBytesWorksOnUtf8) {
    for (const ByteCase& c : kCutToBytesCases) {
        SCOPED_TRACE(c.name);
        const std::string cut = cutToBytes(c.input, c.n);
        EXPECT_EQ(cut, c.expected);
        if (isCp932Representable(c.input)) {
            EXPECT_EQ(toCp932(cut), cutCp932(toCp932(c.input), c.n));
        }
    }
}

// Each of the four functions rejects a negative count with std::invalid_argument; kFitCases shows
// that zero is accepted.
TEST(Cp932Width, NegativeByteCountIsRefused) {
    EXPECT_THROW(fitCp932("A", -1), std::invalid_argument);
    EXPECT_THROW(cutCp932("A", -1), std::invalid_argument);
    EXPECT_THROW(fitToBytes("A", -1), std::invalid_argument);
    EXPECT_THROW(cutToBytes("A", -1), std::invalid_argument);
}

// padToColumns counts a kanji as two columns and pads with blanks up to n, but never cuts. "科目" is
// 4 columns, so ten blanks make 14, while a wider label comes back unchanged.
TEST(Cp932Width, PadToColumnsCountsAKanjiAsTwo) {
    const std::vector<ByteCase> cases = {
        {"kanji label", "科目", 14, "科目" + repeat(" ", 10)},
        {"label longer than the columns", "減価償却資産の名称", 14, "減価償却資産の名称"},
        {"ASCII", "ABC", 5, "ABC  "},
        {"half-width katakana", "ｱｲ", 4, "ｱｲ  "},
        {"exact width", "亜ABC", 5, "亜ABC"},
        {"empty text", "", 3, "   "},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(padToColumns(c.input, c.n), c.expected);
    }
}

} // namespace
} // namespace zeruba::text
