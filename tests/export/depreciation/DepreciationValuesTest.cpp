// The value rules every schedule column is written with. Expected values are worked
// out by hand from the rules (noted next to each case), never taken from the code.

#include "export/depreciation/DepreciationValues.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zeruba::exporting::depreciation {
namespace {

fb::Currency amount(const char* text) {
    return fb::Currency::fromText(text);
}

fb::Date ymd(int y, int m, int d) {
    return fb::Date::fromYmd(y, m, d);
}

struct AmountCase {
    const char* value;
    const char* hash; // amount "#"
    const char* zero; // amount "0"
};

TEST(DepreciationValues, AmountsRoundHalvesToEvenAndWriteZeroByRule) {
    const std::vector<AmountCase> cases{
        {"1234.5", "1234", "1234"}, // halfway, 1234 is even
        {"1235.5", "1236", "1236"}, // halfway, 1236 is even
        {"2.5", "2", "2"},
        {"3.5", "4", "4"},
        {"0.5", "", "0"},     // halfway to 0: rounds to zero
        {"0.5001", "1", "1"}, // just above half
        {"1234.4999", "1234", "1234"},
        {"0", "", "0"},
        {"-0.4", "", "0"},    // rounds to zero: never "-0"
        {"-0.5", "", "0"},    // halfway to 0 (even)
        {"-1.5", "-2", "-2"}, // halfway, -2 is even
        {"-2.5", "-2", "-2"},
        {"-1234.5001", "-1235", "-1235"},
        {"1000000", "1000000", "1000000"},
        {"99999999999999.5", "100000000000000", "100000000000000"}, // 99999999999999 is odd
    };
    for (const AmountCase& c : cases) {
        EXPECT_EQ(amountText(amount(c.value)), c.hash) << c.value;
        EXPECT_EQ(amountTextOrZero(amount(c.value)), c.zero) << c.value;
    }
}

struct RateCase {
    std::int64_t value;
    int valueDecimals;
    int textDecimals;
    const char* text;
};

TEST(DepreciationValues, RatesRoundHalvesAwayFromZero) {
    const std::vector<RateCase> cases{
        {1235, 4, 3, "0.124"},                            // 0.1235: half, away from zero
        {1225, 4, 3, "0.123"},                            // 0.1225: half, away (halves to even would give 0.122)
        {5, 4, 3, "0.001"},                               // 0.0005
        {4, 4, 3, "0.000"},                               // 0.0004
        {-5, 4, 3, "-0.001"},                             // -0.0005: away from zero
        {-4, 4, 3, "0.000"},                              // -0.0004 rounds to zero, written without sign
        {9995, 4, 3, "1.000"},                            // 0.9995 carries into the whole digit
        {10000, 4, 3, "1.000"}, {123456, 4, 3, "12.346"}, // 12.3456
        {1110, 4, 3, "0.111"},  {4448, 5, 5, "0.04448"},  // a guarantee rate as stored
        {0, 5, 5, "0.00000"},   {334, 3, 3, "0.334"},     // a revised rate as stored
        {1000, 3, 3, "1.000"},  {25, 3, 5, "0.02500"},    // more decimals than stored: zeros appended
    };
    for (const RateCase& c : cases) {
        EXPECT_EQ(rateText(c.value, c.valueDecimals, c.textDecimals), c.text)
            << c.value << " with " << c.valueDecimals << " decimals";
    }
}

TEST(DepreciationValues, ProductsRoundToFourDecimalsHalvesToEven) {
    // 12345.6789 × 0.1234 = 1523.45677626 -> 1523.4568
    EXPECT_EQ(productRounded(amount("12345.6789"), 1234, 4), amount("1523.4568"));
    // 0.0001 × 0.5 = 0.00005: half, 0.0000 is even
    EXPECT_EQ(productRounded(amount("0.0001"), 5, 1), amount("0"));
    // 0.0003 × 0.5 = 0.00015: half, 0.0002 is even
    EXPECT_EQ(productRounded(amount("0.0003"), 5, 1), amount("0.0002"));
    // 0.0005 × 0.5 = 0.00025: half, 0.0002 is even
    EXPECT_EQ(productRounded(amount("0.0005"), 5, 1), amount("0.0002"));
    // -0.0003 × 0.5 = -0.00015 -> -0.0002
    EXPECT_EQ(productRounded(amount("-0.0003"), 5, 1), amount("-0.0002"));
    // 1000000 × 0.06552 = 65520 exactly
    EXPECT_EQ(productRounded(amount("1000000"), 6552, 5), amount("65520"));
    // 800000.5 × 0.06552 = 52416.03276 -> 52416.0328
    EXPECT_EQ(productRounded(amount("800000.5"), 6552, 5), amount("52416.0328"));
}

TEST(DepreciationValues, TruncationCutsTowardZero) {
    // 999 × 0.1 = 99.9 -> 99; 999 × 0.05 = 49.95 -> 49 (residual value and five percent)
    EXPECT_EQ(truncatedAmount(productRounded(amount("999"), 1, 1)), amount("99"));
    EXPECT_EQ(truncatedAmount(productRounded(amount("999"), 5, 2)), amount("49"));
    EXPECT_EQ(truncatedAmount(amount("-99.9")), amount("-99"));
    EXPECT_EQ(truncatedAmount(amount("52416.9999")), amount("52416"));
}

TEST(DepreciationValues, ProductOutsideTheAmountRangeIsAnError) {
    // The largest amount times 2.00000 does not fit.
    EXPECT_THROW(productRounded(fb::Currency::fromUnits(INT64_MAX), 200000, 5), std::overflow_error);
}

struct SettingCase {
    const char* value;
    int setting;
    const char* whole;
};

TEST(DepreciationValues, LumpSumRoundingSetting) {
    const std::vector<SettingCase> cases{
        {"33333.3333", 0, "33333"},                            // cut
        {"33333.3333", 1, "33333"},                            // nearest
        {"33333.3333", 2, "33334"},                            // any fraction goes up
        {"33333.5", 0, "33333"},      {"33333.5", 1, "33334"}, // half away from zero
        {"33333.5", 2, "33334"},      {"33333.4999", 1, "33333"},
        {"33333", 2, "33333"},   // no fraction, nothing to round
        {"33333.5", 7, "33334"}, // every other setting is "nearest"
        {"33333.5", -1, "33334"},     {"-33333.3333", 0, "-33333"},
        {"-33333.3333", 2, "-33334"}, {"-33333.5", 1, "-33334"},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(roundBySetting(amount(c.value), c.setting), amount(c.whole)) << c.value << " setting " << c.setting;
    }
}

TEST(DepreciationValues, ThirdIsRoundedToFourDecimals) {
    EXPECT_EQ(thirdOf(amount("100000")), amount("33333.3333")); // 33333.33333...
    EXPECT_EQ(thirdOf(amount("200000")), amount("66666.6667")); // 66666.66666...
    EXPECT_EQ(thirdOf(amount("300000")), amount("100000"));
    EXPECT_EQ(thirdOf(amount("100000.5")), amount("33333.5")); // exact
    EXPECT_EQ(thirdOf(amount("0.0002")), amount("0.0001"));    // 0.0000666...
    EXPECT_EQ(thirdOf(amount("0.0001")), amount("0"));         // 0.0000333...
    EXPECT_EQ(thirdOf(amount("-200000")), amount("-66666.6667"));
}

struct NameCase {
    const char* name;
    const char* fitted;
};

TEST(DepreciationValues, Name16FitsToSixteenBytes) {
    const std::vector<NameCase> cases{
        {"", "                "},
        {"ABC", "ABC             "},
        {"器具備品", "器具備品        "},          // 8 bytes + 8 blanks
        {"建物附属設備器具", "建物附属設備器具"},  // 8 kanji: exactly 16 bytes
        {"A建物附属設備器", "A建物附属設備器 "},   // 15 bytes + 1 blank
        {"A建物附属設備器具", "A建物附属設備器 "}, // 17 bytes: byte 16 is a lead byte
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"}, // 17 single bytes: cut
        {"AB建物附属設備器C", "AB建物附属設備器"}, // 17 bytes: byte 16 ends a kanji
        {"ｱｲｳ", "ｱｲｳ             "},               // half-width katakana: one byte each
        {"車両運搬具ﾄﾗｯｸ1号", "車両運搬具ﾄﾗｯｸ1 "}, // 10 + 4 + 1 = 15; "号" would be bytes 16-17
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(name16(c.name), c.fitted) << c.name;
    }
}

struct EraCase {
    fb::Date date;
    TEraDate era;
};

TEST(DepreciationValues, EraDatesByTheBuiltInTable) {
    const std::vector<EraCase> cases{
        {ymd(2019, 4, 30), {"平成", 31, 4, 30}}, // 2019 − 1989 + 1
        {ymd(2019, 5, 1), {"令和", 1, 5, 1}},
        {ymd(2030, 1, 1), {"令和", 12, 1, 1}},
        {ymd(2007, 3, 31), {"平成", 19, 3, 31}},
        {ymd(1989, 1, 7), {"昭和", 64, 1, 7}},
        {ymd(1989, 1, 8), {"平成", 1, 1, 8}},
        {ymd(1926, 12, 24), {"大正", 15, 12, 24}},
        {ymd(1926, 12, 25), {"昭和", 1, 12, 25}},
        {ymd(1912, 7, 29), {"明治", 45, 7, 29}},
        {ymd(1912, 7, 30), {"大正", 1, 7, 30}},
        {ymd(1868, 9, 8), {"明治", 1, 9, 8}},
        // Before the oldest era: its name stays, the year by its base year.
        {ymd(1868, 9, 7), {"明治", 1, 9, 7}},
        {ymd(1867, 12, 31), {"明治", 0, 12, 31}},
        {ymd(1850, 6, 1), {"明治", -17, 6, 1}}, // 1850 − 1868 + 1
    };
    for (const EraCase& c : cases) {
        EXPECT_EQ(eraDate(c.date, {}), c.era) << c.date.toText();
    }
}

TEST(DepreciationValues, EraDatesByALoadedTable) {
    // A table with a newer era than the built-in one.
    const db::TGengoArray withNewEra{
        {"新元", "N", ymd(2031, 4, 1), 2031},
        {"令和", "R", ymd(2019, 5, 1), 2019},
        {"平成", "H", ymd(1989, 1, 8), 1989},
    };
    EXPECT_EQ(eraDate(ymd(2031, 4, 1), withNewEra), (TEraDate{"新元", 1, 4, 1}));
    EXPECT_EQ(eraDate(ymd(2031, 3, 31), withNewEra), (TEraDate{"令和", 13, 3, 31}));

    // The walk stops at an era without a name: the last named era is kept.
    const db::TGengoArray withGap{
        {"令和", "R", ymd(2019, 5, 1), 2019},
        {"", "", ymd(1989, 1, 8), 1989},
        {"昭和", "S", ymd(1926, 12, 25), 1926},
    };
    EXPECT_EQ(eraDate(ymd(2000, 1, 1), withGap), (TEraDate{"令和", -18, 1, 1})); // 2000 − 2019 + 1
}

} // namespace
} // namespace zeruba::exporting::depreciation
