// Conversion between UTF-8 and code page 932, checked against the byte values of the
// Windows code page (not against this module's own output).

#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zeruba::text {
namespace {

// Pairs one text in both encodings, with name labelling failures through SCOPED_TRACE. Each entry
// must convert exactly in both directions, so only characters whose pair is the one Windows writes
// belong here.
struct RoundTrip {
    const char* name;
    std::string cp932;
    std::string utf8;
};

// Characters whose byte pairs differ between the Windows code page and the JIS mapping,
// the extension rows only Windows has, and the single-byte range.
const std::vector<RoundTrip> kRoundTrips = {
    {"fullwidth tilde (the wave dash of Windows)", "\x81\x60", "～"},
    {"fullwidth reverse solidus", "\x81\x5F", "＼"},
    {"fullwidth hyphen-minus", "\x81\x7C", "－"},
    {"horizontal bar", "\x81\x5C", "―"},
    {"parallel to", "\x81\x61", "∥"},
    {"fullwidth not sign", "\x81\xCA", "￢"},
    {"fullwidth cent and pound signs", "\x81\x91\x81\x92", "￠￡"},
    {"ideographic space", "\x81\x40", "　"},
    {"circled digits (NEC row 13)", "\x87\x40\x87\x53", "①⑳"},
    {"roman numeral one (NEC row 13)", "\x87\x54", "Ⅰ"},
    {"numero sign and parenthesised kabushiki", "\x87\x82\x87\x8A", "№㈱"},
    {"small roman numeral one (IBM extension)", "\xFA\x40", "ⅰ"},
    {"kanji of the IBM extension", "\xFA\x5C\xFB\xFC\xFC\x4B", "纊髙黑"},
    {"fullwidth broken bar and quotes (IBM extension)", "\xFA\x55\xFA\x56\xFA\x57", "￤＇＂"},
    {"kanji of JIS level 1", "\x88\x9F\x8A\xBF\x8E\x9A", "亜漢字"},
    {"hiragana and katakana", "\x82\xA0\x83\x41\x83\x94", "あアヴ"},
    {"half-width katakana and marks", "\xA1\xB1\xB6\xDE\xDF", "｡ｱｶﾞﾟ"},
    {"backslash and tilde stay ASCII",
     "C:\x5C"
     "dir\x7E",
     "C:\\dir~"},
    {"control codes stay ASCII", "\x1A\x1C\x7F\r\n", "\x1A\x1C\x7F\r\n"},
    {"user-defined area", "\xF0\x40\xF9\xFC", "\uE000\uE757"},
    {"mixed text",
     "A\x88\x9F"
     "1\xB1 ",
     "A亜1ｱ "},
    {"empty text", "", ""},
};

// Each entry must decode and encode to the table's other column, and toCp932Lossy must agree with
// toCp932 on representable text. cp932Width of the UTF-8 must equal the CP932 byte count: "亜漢字" is
// six bytes, so its width is 6.
TEST(Cp932Conversion, WindowsCharactersRoundTrip) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromCp932(c.cp932), c.utf8);
        EXPECT_EQ(toCp932(c.utf8), c.cp932);
        EXPECT_EQ(toCp932Lossy(c.utf8), c.cp932);
        EXPECT_TRUE(isCp932Representable(c.utf8));
        EXPECT_EQ(cp932Width(c.utf8), static_cast<int>(c.cp932.size()));
    }
}

// cp932 is a second pair for a character, and written is a different pair. Only decoding is
// checked against cp932, and only encoding against written.
struct Duplicate {
    const char* name;
    std::string cp932;
    std::string utf8;
    std::string written; // the pair Windows writes for the character
};

// Characters with two byte pairs: both decode, encoding picks the one Windows picks.
const std::vector<Duplicate> kDuplicates = {
    {"NEC-selected copy of an IBM kanji", "\xED\x40", "纊", "\xFA\x5C"},
    {"NEC-selected copy of a small roman numeral", "\xEE\xEF", "ⅰ", "\xFA\x40"},
    {"IBM copy of a NEC roman numeral", "\xFA\x4A", "Ⅰ", "\x87\x54"},
    {"IBM copy of the not sign", "\xFA\x54", "￢", "\x81\xCA"},
    {"NEC copy of approximately equal", "\x87\x90", "≒", "\x81\xE0"},
    {"IBM copy of because", "\xFA\x5B", "∵", "\x81\xE6"},
};

// Both pairs decode to one character, so encoding has to choose one. For example, "\xED\x40"
// decodes to 纊, but 纊 encodes to "\xFA\x5C", so a round trip changes the bytes of such a copy.
TEST(Cp932Conversion, DuplicatePairsDecodeAndEncodeAsWindowsDoes) {
    for (const Duplicate& c : kDuplicates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromCp932(c.cp932), c.utf8);
        EXPECT_EQ(toCp932(c.utf8), c.written);
    }
}

// utf8 is the expected decoding, with a blank in place of each byte that forms no character.
struct InvalidBytes {
    const char* name;
    std::string cp932;
    std::string utf8;
};

// As these cases show, a lead byte followed by a byte outside the trail range becomes one blank,
// and the next byte is read again on its own. "\x81" then "1" gives " 1", and "\x81\xFD" gives two
// blanks because 0xFD is itself undefined. A pair that is well formed but unassigned becomes two
// blanks.
const std::vector<InvalidBytes> kInvalidBytes = {
    {"lone lead byte at the end", "AB\x81", "AB "},
    {"lone lead byte as the whole text", "\x9F", " "},
    {"lead byte before a blank", "\x81 X", "  X"},
    {"lead byte before a digit keeps the digit",
     "\x81"
     "1",
     " 1"},
    {"lead byte before a byte above the trail range", "\x81\xFD", "  "},
    {"unassigned pair",
     "\x85\x40"
     "A",
     "  A"},
    {"unassigned pair after the IBM extension", "\xFC\xFC", "  "},
    {"undefined single bytes", "\x80\xA0\xFD\xFE\xFF", "     "},
    {"valid characters around an undefined byte", "\x88\x9F\xA0\x88\x9F", "亜 亜"},
};

// Besides the exact text, the CP932 width of the decoded text must equal the input's byte count.
// Each bad byte is therefore replaced by one one-byte blank, and lengths are kept.
TEST(Cp932Conversion, InvalidBytesDecodeToOneBlankPerByte) {
    for (const InvalidBytes& c : kInvalidBytes) {
        SCOPED_TRACE(c.name);
        const std::string decoded = fromCp932(c.cp932);
        EXPECT_EQ(decoded, c.utf8);
        EXPECT_EQ(cp932Width(decoded), static_cast<int>(c.cp932.size()));
    }
}

// codePoint is the U+ notation that the error message must contain. lossy is toCp932Lossy's
// output, with one '?' per character CP932 lacks.
struct Unrepresentable {
    const char* name;
    std::string utf8;
    const char* codePoint;
    std::string lossy;
};

// The wave dash U+301C is here even though it looks like 0x8160: fromCp932 never yields it,
// because kRoundTrips decodes that pair to the fullwidth tilde.
const std::vector<Unrepresentable> kUnrepresentable = {
    {"e with acute accent", "café", "U+00E9", "caf?"},
    {"emoji outside the BMP", "a😀b", "U+1F600", "a?b"},
    {"wave dash (the JIS mapping of 0x8160)", "1〜2", "U+301C", "1?2"},
    {"minus sign", "−5", "U+2212", "?5"},
    {"yen sign", "¥100", "U+00A5", "?100"},
    {"zero width space", "a\u200Bb", "U+200B", "a?b"},
    {"soft hyphen", "x\u00ADy", "U+00AD", "x?y"},
};

// toCp932 must throw EncodingError naming the code point; returning normally is reported through
// ADD_FAILURE. cp932Width counts an unrepresentable character as one byte, the width of its '?'.
// So "¥100" has width 4, and an emoji outside the BMP also counts one.
TEST(Cp932Conversion, UnrepresentableCharacterIsAnErrorNamingIt) {
    for (const Unrepresentable& c : kUnrepresentable) {
        SCOPED_TRACE(c.name);
        try {
            toCp932(c.utf8);
            ADD_FAILURE() << "no EncodingError";
        } catch (const EncodingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.codePoint), std::string::npos) << e.what();
        }
        EXPECT_FALSE(isCp932Representable(c.utf8));
        EXPECT_EQ(toCp932Lossy(c.utf8), c.lossy);
        EXPECT_EQ(cp932Width(c.utf8), static_cast<int>(c.lossy.size()));
    }
}

TEST(Cp932Conversion, MalformedUtf8IsAnError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A\xFF", "A?"}, {"\xC3", "?"}, {"\x88\x9F", "??"}, // CP932 bytes handed in by mistake
    };
    for (const auto& [utf8, lossy] : cases) {
        SCOPED_TRACE(lossy);
        EXPECT_THROW(toCp932(utf8), EncodingError);
        EXPECT_FALSE(isCp932Representable(utf8));
        EXPECT_EQ(toCp932Lossy(utf8), lossy);
    }
}

// The cases sit at the edges of two lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC. The bytes between
// them (0xA0 and half-width katakana up to 0xDF) are not lead bytes, and neither are 0x80 or 0xFD
// to 0xFF.
TEST(Cp932Conversion, LeadBytes) {
    const std::vector<std::pair<unsigned char, bool>> cases = {
        {0x00, false}, {0x40, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x88, true},  {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},
        {0xED, true},  {0xFA, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const auto& [byte, lead] : cases) {
        EXPECT_EQ(isLeadByte(byte), lead) << "byte 0x" << std::hex << int(byte);
    }
}

// Four threads each convert 2000 times in both directions. The appended "\x81" also runs the
// lone-lead-byte path, which must add exactly one blank. Mismatches go into an atomic counter and
// are checked once after every thread joins.
TEST(Cp932Conversion, ThreadsConvertIndependently) {
    const std::string utf8 = "ｶﾞ亜～①纊 ABC";
    const std::string cp932 = "\xB6\xDE\x88\x9F\x81\x60\x87\x40\xFA\x5C ABC";
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (toCp932(utf8) != cp932 || fromCp932(cp932 + "\x81") != utf8 + " ") {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// Every character of the code page, met once and then again: the encoded form is looked up
// after the first meeting, and must still be the pair of the same character, of two bytes.
TEST(Cp932Conversion, EveryCharacterEncodesTheSameWhenMetAgain) {
    // Counts every pair that decodes to a real character, checked against a lower bound after the
    // loops.
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Lead values between the two ranges are single-byte characters, not pairs, so they are
        // skipped.
        if (!isLeadByte(static_cast<unsigned char>(lead))) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = fromCp932(pair);
            // An unassigned pair decodes to two blanks; pairs with trail byte 0x7F are skipped as
            // well.
            if (utf8 == "  " || trail == 0x7F) {
                continue; // no character
            }
            ++characters;
            for (int meeting = 1; meeting <= 2; ++meeting) {
                const std::string written = toCp932(utf8);
                // The encoded result is compared by decoding rather than with pair, because a
                // duplicate pair encodes to the Windows choice, which is also two bytes.
                ASSERT_EQ(written.size(), 2u) << std::hex << lead << trail << " meeting " << meeting;
                ASSERT_EQ(fromCp932(written), utf8) << std::hex << lead << trail << " meeting " << meeting;
                // The character's two bytes plus one byte of half-width katakana make 3. Cutting
                // two copies to 3 bytes keeps only the first, because the second would end at byte
                // 4.
                ASSERT_EQ(cp932Width(utf8 + "ｱ"), 3) << std::hex << lead << trail;
                ASSERT_EQ(cutToBytes(utf8 + utf8, 3), utf8) << std::hex << lead << trail;
            }
        }
    }
    // JIS X 0208 with the NEC and IBM extension rows as Windows has them.
    EXPECT_GT(characters, 7700);
    // Each half-width katakana byte decodes to one character. Doubled, that character must encode
    // back to two copies of the same single byte.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        const std::string katakana = fromCp932(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(toCp932(katakana + katakana), std::string(2, static_cast<char>(b)));
        EXPECT_EQ(cp932Width(katakana), 1);
    }
}

} // namespace
} // namespace zeruba::text
