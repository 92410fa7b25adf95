// Full-width and half-width mapping, as used when names are compared regardless of
// their width.

#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeruba::text {
namespace {

// Both input and expected are UTF-8.
struct Mapping {
    const char* name;
    std::string input;
    std::string expected;
};

// A half-width katakana followed by a voiced or semi-voiced mark becomes one combined letter where
// such a letter exists ("ｶﾞ" gives "ガ"). Otherwise the letter and a spacing mark stay as two
// characters ("ﾜﾞ" gives "ワ゛"). The ASCII blank maps to the ideographic space.
TEST(WidthMapping, ToFullWidth) {
    const std::vector<Mapping> cases = {
        {"voiced mark combines", "ｶﾞ", "ガ"},
        {"semi-voiced mark combines", "ﾊﾟ", "パ"},
        {"voiced u combines", "ｳﾞ", "ヴ"},
        {"voiced mark with no combined letter", "ｱﾞ", "ア゛"},
        {"voiced wa, which CP932 lacks combined", "ﾜﾞ", "ワ゛"},
        {"lone marks", "ﾞﾟ", "゛゜"},
        {"letters, digits and the blank", "Az 09", "Ａｚ　０９"},
        {"tilde, backslash and hyphen", "~\\-", "～＼－"},
        {"quotes", "'\"", "＇＂"},
        {"katakana punctuation and long vowel mark", "｡｢｣､･ｰ", "。「」、・ー"},
        {"small katakana", "ｧｯ", "ァッ"},
        {"full-width text and kanji stay", "亜あＡ", "亜あＡ"},
        {"empty text", "", ""},
    };
    for (const Mapping& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toFullWidth(c.input), c.expected);
    }
}

// Voiced letters split into a letter plus a mark. Characters with no single-byte CP932 form, such
// as hiragana, kanji, ￥ and ￣, are returned unchanged.
TEST(WidthMapping, ToHalfWidth) {
    const std::vector<Mapping> cases = {
        {"voiced letters split", "ガパヴ", "ｶﾞﾊﾟｳﾞ"},
        {"letters, digits and the ideographic space", "Ａｚ　０９", "Az 09"},
        {"tilde, backslash and hyphen", "～＼－", "~\\-"},
        {"spacing marks", "゛゜", "ﾞﾟ"},
        {"katakana punctuation and long vowel mark", "。「」、・ー", "｡｢｣､･ｰ"},
        {"hiragana and kanji stay", "あ亜", "あ亜"},
        {"yen sign stays, CP932 has no half-width one", "￥", "￥"},
        {"arrow and square stay", "→■", "→■"},
        {"fullwidth macron stays", "￣", "￣"},
    };
    for (const Mapping& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toHalfWidth(c.input), c.expected);
    }
}

// Every single-byte character of CP932 that has a full-width form.
std::vector<std::string> singleByteCharacters() {
    std::vector<std::string> out;
    // Printable ASCII only: the blank and control codes are left out.
    for (int b = 0x21; b <= 0x7E; ++b) {
        out.emplace_back(1, static_cast<char>(b));
    }
    // These bytes are not valid UTF-8, so each is decoded to its half-width katakana character
    // first.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        out.push_back(fromCp932(std::string(1, static_cast<char>(b))));
    }
    return out;
}

// Each full-width form must exist in CP932 and take two bytes there.
TEST(WidthMapping, FullWidthFormsAreDoubleByteCp932) {
    for (const std::string& c : singleByteCharacters()) {
        const std::string full = toFullWidth(c);
        EXPECT_TRUE(isCp932Representable(full)) << c << " -> " << full;
        EXPECT_EQ(cp932Width(full), 2) << c << " -> " << full;
    }
}

// Every single character must come back unchanged. Voiced combinations are outside this check
// because each input is one character.
TEST(WidthMapping, HalfWidthUndoesFullWidth) {
    for (const std::string& c : singleByteCharacters()) {
        EXPECT_EQ(toHalfWidth(toFullWidth(c)), c);
    }
}

} // namespace
} // namespace zeruba::text
