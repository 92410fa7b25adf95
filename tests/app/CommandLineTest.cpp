/*
 * Checks three helpers of the command-line parsing with case tables. argumentField picks a 1-based
 * field of the caller's argument, parseInt32 accepts only plain decimal 32-bit integers, and
 * notAnIntegerText builds the error text that quotes a bad field.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace zeruba::app;

// A field past the end is empty. A CR or LF ends a field as a comma does, blanks stay inside a
// field, and field 4 stops at the next comma.
TEST(CommandLine, FieldsSplitAtCommasAndLineEnds) {
    struct Case {
        const char* argument;
        int index;
        const char* expected;
    } cases[] = {
        {"123,1234,5,C:\\tmp\\a.xml", 1, "123"},
        {"123,1234,5,C:\\tmp\\a.xml", 4, "C:\\tmp\\a.xml"},
        {"123,1234", 3, ""},
        {"123,1234", 4, ""},
        {"1,2,3,/path with blanks/a b.xml", 4, "/path with blanks/a b.xml"},
        {"1,2,3,a.xml,extra", 4, "a.xml"},
        {"1,2\r3,4", 3, "3"},
        {"1,2\n3,4", 2, "2"},
        {"", 1, ""},
        {",,,", 4, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(argumentField(c.argument, c.index), c.expected) << c.argument << " field " << c.index;
    }
}

// Only an optional sign and ASCII digits pass, within INT32_MIN to INT32_MAX, so 2147483648 fails.
// Leading spaces, hex prefixes and full-width digits fail too.
TEST(CommandLine, IntegersAreDecimal32Bit) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"-5", -5},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"0x1A", std::nullopt},
        {"$1A", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInt32(c.text), c.expected) << c.text;
    }
}

TEST(CommandLine, ConversionErrorNamesTheField) {
    EXPECT_EQ(notAnIntegerText(""), "'' は整数ではありません");
    EXPECT_EQ(notAnIntegerText("abc"), "'abc' は整数ではありません");
    // A 1 MiB field must come out quoted in well under 200 bytes.
    const std::string huge(1 << 20, '7');
    const std::string shown = notAnIntegerText(huge + "x");
    EXPECT_LT(shown.size(), 200u) << "a megabyte field is shortened in the message";
    // The shortened quote ends after the 63 ASCII letters and never cuts into the bytes of the
    // first kana.
    const std::string kana = notAnIntegerText(std::string(63, 'a') + "あいう");
    EXPECT_EQ(kana, "'" + std::string(63, 'a') + "...' は整数ではありません") << "no half character";
}
