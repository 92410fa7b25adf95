// The benchmarks' command lines: numbers are whole decimal numbers in their range, and
// every other fault of the command line is a usage error naming it.

#include "bench/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using zeruba::bench::CommandLine;
using zeruba::bench::UsageError;
using zeruba::bench::wholeNumber;

// The largest 64-bit value is used as an upper bound, so its own decimal text is accepted while
// the next number up is refused rather than wrapped.
constexpr std::uint64_t kMost64 = std::numeric_limits<std::uint64_t>::max();

// Each case calls wholeNumber with the text and inclusive bounds. An empty optional means the text
// is refused, whether for its form or for its range.
TEST(BenchCommandLine, WholeNumbersOnlyInTheirRange) {
    struct Case {
        const char* text;
        std::uint64_t min, max;
        std::optional<std::uint64_t> expected;
    };
    // The bounds are inclusive ("0" and "10" pass for 0 to 10), and leading zeros are allowed
    // ("007" gives 7). Signs, spaces, hexadecimal, exponents, decimals and the empty text are
    // refused. The last row refuses one past the 32-bit maximum.
    const Case cases[] = {
        {"1000", 1, 999999999, 1000},
        {"007", 0, 10, 7},
        {"0", 0, 10, 0},
        {"10", 0, 10, 10},
        {"11", 0, 10, std::nullopt},
        {"0", 1, 10, std::nullopt},
        {"1O00", 1, 999999999, std::nullopt}, // letter O for a zero
        {"-5", 0, 10, std::nullopt},
        {"+5", 0, 10, std::nullopt},
        {" 5", 0, 10, std::nullopt},
        {"5 ", 0, 10, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"x", 0, 10, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"1e3", 0, 10000, std::nullopt},
        {"2.5", 0, 10, std::nullopt},
        {"18446744073709551615", 0, kMost64, kMost64},
        {"18446744073709551616", 0, kMost64, std::nullopt}, // beyond 64 bits
        {"4294967296", 0, std::numeric_limits<std::uint32_t>::max(), std::nullopt},
    };
    // The text is printed in quotes so that a leading or trailing space shows in a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(wholeNumber(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
    }
}

TEST(BenchCommandLine, ReadsOptionsFlagsAndDefaults) {
    // Going by the calls below, the first list names options that take a value and the second
    // names flags.
    CommandLine line({"rows", "work"}, {"keep"});
    // Both the "--name=value" form and the "--name value" form are read, and a value may contain a
    // space.
    ASSERT_TRUE(line.parse({"--rows=7", "--keep", "--work", "/tmp/a b"}));
    EXPECT_EQ(line.number("rows", 5, 1, 100), 7);
    EXPECT_TRUE(line.isSet("keep"));
    EXPECT_EQ(line.text("work"), "/tmp/a b");

    // Parsing again with no arguments drops what the earlier parse set. number then falls back to
    // its default, isSet is false and text gives an empty string.
    ASSERT_TRUE(line.parse({}));
    EXPECT_EQ(line.number("rows", 5, 1, 100), 5);
    EXPECT_FALSE(line.isSet("keep"));
    EXPECT_FALSE(line.isSet("rows"));
    EXPECT_EQ(line.text("work"), "");

    ASSERT_TRUE(line.parse({"--rows", "3", "--rows", "9"}));
    EXPECT_EQ(line.number("rows", 5, 1, 100), 9) << "the last one given counts";

    // Help is not an error: parse returns false and throws nothing.
    EXPECT_FALSE(line.parse({"--help"}));
    EXPECT_FALSE(line.parse({"-h"}));
}

TEST(BenchCommandLine, UsageErrorsNameTheFault) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--rows", "1O00"}, "--rows takes a whole number from 1 to 100, not \"1O00\""},
        {{"--rows", "-5"}, "--rows takes a whole number from 1 to 100, not \"-5\""},
        {{"--rows=0"}, "--rows takes a whole number from 1 to 100, not \"0\""},
        {{"--rows", ""}, "--rows takes a whole number from 1 to 100, not \"\""},
        {{"--rows"}, "Missing value after '--rows'."},
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"--keep=yes"}, "Unexpected value after '--keep'."},
        {{"stray"}, "unexpected argument: stray"},
    };
    // A fresh CommandLine for each case keeps one case's values out of the next.
    for (const Case& c : cases) {
        CommandLine line({"rows"}, {"keep"});
        try {
            // number is called only after a successful parse, so a fault raised by either step is
            // caught. Reaching ADD_FAILURE means nothing threw.
            if (line.parse(c.arguments)) {
                line.number("rows", 5, 1, 100);
            }
            ADD_FAILURE() << "no usage error for " << c.message;
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
