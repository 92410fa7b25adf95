/*
 * Table-driven checks of the version comparison and the command-line helpers, where each case
 * table feeds one function and the loop prints the inputs when a case fails. Versions are compared
 * through versionNumber, which packs each dotted part into two decimal digits. Command-line fields
 * are split at commas and line ends. Integers are parsed as strict 32-bit decimals, and a bad
 * field is quoted, shortened, in the error text.
 */
#include "app/CommandLine.h"
#include "config/Version.h"

#include <gtest/gtest.h>

using namespace zeruba::app;
using namespace zeruba::config;

TEST(IsVersionAtLeast, ComparesTwoDigitParts) {
    struct Case {
        const char* installed;
        const char* required;
        bool expected;
    } cases[] = {
        {"15.0.0", "15.0.0", true},
        {"15.0.1", "15.0.0", true},
        {"14.9.9", "15.0.0", false},
        {"", "15.0.0", false},
        {"15.0.0.1", "15.0.0", false}, // four parts count as 0.0.0
        {"15", "15.0.0", true},
        {"15.1", "15.0.9", true},
        {"15.10.3", "15.9.99", true},  // 151003 against 150999
        {"16.0.0", "15.99.99", true},
        {"15.x.1", "15.0.1", true},    // a part that is not a number is 0
        {"abc", "0", false},           // 0 never passes
        {"0.0.1", "0.0.0", true},
        {"15.100.0", "16.0.0", true},  // a three-digit part widens its field: 1510000
        {"15.-1.0", "1.0.0", false},   // a negative part makes the text unreadable
        {"15..0", "15.0.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsVersionAtLeast(c.installed, c.required), c.expected) << c.installed << " vs " << c.required;
    }
    // Each part fills a two-digit field, so 15.0.1 packs as 15, 00, 01 and 15.10.3 as 15, 10, 03.
    EXPECT_EQ(versionNumber("15.0.1"), 150001);
    EXPECT_EQ(versionNumber("15.10.3"), 151003);
}

// Fields are counted from 1, and a carriage return or line feed ends a field just as a comma does,
// so "1,2\r3,4" gives "3" as field 3; an index past the last field or an empty field gives an
// empty text, and text after field 4 is never joined to it.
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

// Only an optional sign followed by ASCII digits is read; blanks, hex prefixes, trailing letters
// and full-width digits give nullopt, as does any value outside INT32_MIN..INT32_MAX, such as
// 2147483648, one past the maximum.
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
    // A megabyte of digits plus a letter checks that the field is shortened; in the kana case the
    // cut lands inside the first three-byte UTF-8 character, which is left out whole before the
    // ellipsis.
    const std::string huge(1 << 20, '7');
    const std::string shown = notAnIntegerText(huge + "x");
    EXPECT_LT(shown.size(), 200u) << "a megabyte field is shortened in the message";
    const std::string kana = notAnIntegerText(std::string(63, 'a') + "あいう");
    EXPECT_EQ(kana, "'" + std::string(63, 'a') + "...' は整数ではありません") << "no half character";
}
