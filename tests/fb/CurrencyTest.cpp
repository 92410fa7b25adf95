/*
 * Checks the fixed-point money type: text parsing to a count of ten-thousandths and back to its
 * shortest text, conversion from double under each rounding mode, exact arithmetic that throws on
 * int64 overflow, and rounding to whole units. Each table-driven test runs every row under
 * SCOPED_TRACE, so a failure names its input.
 */
#include "fb/Currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace zeruba::fb {
namespace {

TEST(CurrencyTest, TextRoundTripsExactly) {
    struct Case {
        const char* text;
        std::int64_t units;
        const char* canonical;
    };
    // Units are the amount times 10000, so "1234.5678" is 12345678 and "-0.4" is -4000. Canonical
    // text drops trailing fractional zeros and a leading plus, writes "-0" as "0", and puts a zero
    // before a bare point. The last two rows sit exactly on the int64 limits.
    const Case cases[] = {
        {"1234.5678", 12345678, "1234.5678"},
        {"-0.4", -4000, "-0.4"},
        {"-0.0001", -1, "-0.0001"},
        {"1234567890123.4567", 12345678901234567, "1234567890123.4567"},
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"+12", 120000, "12"},
        {"7.", 70000, "7"},
        {".5", 5000, "0.5"},
        {"100.1000", 1001000, "100.1"},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = Currency::parse(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->units(), c.units);
        EXPECT_EQ(value->toText(), c.canonical);
    }
}

TEST(CurrencyTest, RejectsTextThatIsNotAnExactAmount) {
    // Refused: empty or sign-only text, a fifth decimal digit, surrounding spaces, group
    // separators, exponents, hex, a doubled sign, and one unit past the int64 maximum. fromText
    // throws invalid_argument on input that parse refuses.
    for (const char* text :
         {"", "-", ".", "1.23456", "12a", " 1", "1 ", "1,000", "922337203685477.5808", "1e3", "--1", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Currency::parse(text).has_value());
    }
    EXPECT_THROW(Currency::fromText("1.23456"), std::invalid_argument);
}

TEST(CurrencyTest, FromDoubleFollowsTheChosenRounding) {
    struct Case {
        double value;
        Rounding rounding;
        std::int64_t units;
    };
    // Truncating 0.28999999999999998 times 10000 would give 2899, so the expected 2900 shows that
    // the conversion starts from the double's decimal reading. Under HalfEven a tie goes to the
    // even unit: 1.00005 gives 10000 and 1.00015 gives 10002.
    const Case cases[] = {
        // 0.29 is 0.28999999999999998 in binary; the decimal meant is kept.
        {0.29, Rounding::TowardZero, 2900},
        {1.00005, Rounding::HalfAwayFromZero, 10001},
        {-1.00005, Rounding::HalfAwayFromZero, -10001},
        {1.00005, Rounding::HalfEven, 10000},
        {1.00015, Rounding::HalfEven, 10002},
        {1.00004, Rounding::HalfAwayFromZero, 10000},
        {1.00001, Rounding::AwayFromZero, 10001},
        {-1.00001, Rounding::AwayFromZero, -10001},
        {1.00009, Rounding::TowardZero, 10000},
        {-1.00009, Rounding::TowardZero, -10000},
        // A double holds about 16 digits: the nearest one to 1234567890123.4567 reads
        // back as 1234567890123.4568. Exact amounts never pass through double.
        {1234567890123.4567, Rounding::TowardZero, 12345678901234568},
        {123456789.12345, Rounding::HalfEven, 1234567891234},
        {0.0, Rounding::HalfEven, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::fromDouble(c.value, c.rounding).units(), c.units);
    }
    // A value beyond the int64 unit range throws out_of_range instead of producing units, and so
    // does NaN.
    EXPECT_THROW(Currency::fromDouble(1e300, Rounding::TowardZero), std::out_of_range);
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN(), Rounding::TowardZero),
                 std::out_of_range);
}

TEST(CurrencyTest, ArithmeticIsExactAndRefusesOverflow) {
    const Currency a = Currency::fromText("0.1");
    const Currency b = Currency::fromText("0.2");
    EXPECT_EQ(a + b, Currency::fromText("0.3"));
    EXPECT_EQ(a - b, Currency::fromText("-0.1"));
    EXPECT_EQ(b * 3, Currency::fromText("0.6"));
    EXPECT_EQ(-3 * b, Currency::fromText("-0.6"));
    EXPECT_LT(a, b);
    EXPECT_GT(Currency(), Currency::fromText("-0.0001"));
    Currency sum;
    // Ten additions of 0.1 land exactly on 1, which repeated double addition does not.
    for (int i = 0; i < 10; ++i) {
        sum += a;
    }
    EXPECT_EQ(sum, Currency::fromInteger(1));

    const Currency max = Currency::fromUnits(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(max + Currency::fromUnits(1), std::overflow_error);
    // -max is min + 1, so subtracting one unit would reach min exactly; two units is the smallest
    // step that overflows.
    EXPECT_THROW(-max - Currency::fromUnits(2), std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    // fromInteger scales by 10000: max / 1000 is 9223372036854775, and ten thousand times that is
    // about ten times the int64 maximum.
    EXPECT_THROW(Currency::fromInteger(std::numeric_limits<std::int64_t>::max() / 1000), std::overflow_error);
}

TEST(CurrencyTest, RoundsToWholeUnits) {
    struct Case {
        const char* text;
        Rounding rounding;
        const char* expected;
    };
    // HalfEven sends 2.5 to 2 and 3.5 to 4. TowardZero sends -2.9999 to -2. A value with no
    // fraction, tested here under AwayFromZero, is unchanged.
    const Case cases[] = {
        {"2.5", Rounding::HalfAwayFromZero, "3"},
        {"-2.5", Rounding::HalfAwayFromZero, "-3"},
        {"2.5", Rounding::HalfEven, "2"},
        {"3.5", Rounding::HalfEven, "4"},
        {"2.4999", Rounding::HalfAwayFromZero, "2"},
        {"2.0001", Rounding::AwayFromZero, "3"},
        {"-2.0001", Rounding::AwayFromZero, "-3"},
        {"-2.9999", Rounding::TowardZero, "-2"},
        {"7", Rounding::AwayFromZero, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Currency::fromText(c.text).roundedToWhole(c.rounding).toText(), c.expected);
    }
}

} // namespace
} // namespace zeruba::fb
