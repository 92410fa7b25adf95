/*
 * Checks the day-serial date type: serial 0 as the null date, conversion to and from year, month
 * and day across years 1 to 9999, validation of calendar days, the zero-padded YYYY/MM/DD text
 * form with its parsing, and day arithmetic.
 */
#include "fb/Date.h"

#include <gtest/gtest.h>

namespace zeruba::fb {
namespace {

TEST(DateTest, SerialCountsDaysFrom18991230) {
    struct Case {
        int year, month, day;
        std::int32_t serial;
    };
    // Serials count days from day 0, and 1900 is not a leap year here. Day 2 is 1900/1/1, so
    // adding 31 for January and 28 for February gives 61 for March 1. Days before day 0 are
    // negative.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},        {1900, 3, 1, 61},   {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {2019, 5, 1, 43586}, {1858, 11, 17, -15018}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        const Date date = Date::fromYmd(c.year, c.month, c.day);
        EXPECT_EQ(date.serial(), c.serial);
        EXPECT_EQ(Date::fromSerial(c.serial).toYmd(), (YearMonthDay{c.year, c.month, c.day}));
    }
}

TEST(DateTest, RejectsDaysThatDoNotExist) {
    EXPECT_FALSE(Date::isValidYmd(2023, 2, 29));
    EXPECT_TRUE(Date::isValidYmd(2000, 2, 29));
    EXPECT_FALSE(Date::isValidYmd(1900, 2, 29));
    EXPECT_FALSE(Date::isValidYmd(2024, 13, 1));
    EXPECT_FALSE(Date::isValidYmd(2024, 4, 31));
    EXPECT_FALSE(Date::isValidYmd(0, 1, 1));
    EXPECT_THROW(Date::fromYmd(2023, 2, 29), std::invalid_argument);
    EXPECT_FALSE(Date::tryFromYmd(2024, 0, 1).has_value());
}

TEST(DateTest, ZeroIsTheNullDate) {
    EXPECT_TRUE(Date().isNull());
    EXPECT_EQ(Date().toText(), "");
    EXPECT_FALSE(Date::fromYmd(2024, 1, 1).isNull());
}

TEST(DateTest, TextForms) {
    EXPECT_EQ(Date::fromYmd(2024, 2, 9).toText(), "2024/02/09");
    EXPECT_EQ(Date::parse("2024/2/9"), Date::fromYmd(2024, 2, 9));
    EXPECT_EQ(Date::parse("2024-02-29"), Date::fromYmd(2024, 2, 29));
    // Parsing takes '/' or '-' but only one kind throughout, needs a four-digit year, and allows
    // no trailing text. A day past the end of its month is refused.
    for (const char* bad : {"", "2024/02", "2024/02/30", "24/02/09", "2024/02-09", "2024/02/09 ", "2024//09"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Date::parse(bad).has_value());
    }
}

TEST(DateTest, DayArithmeticCrossesMonthsAndYears) {
    const Date lastDay = Date::fromYmd(2023, 12, 31);
    EXPECT_EQ(lastDay.addDays(1), Date::fromYmd(2024, 1, 1));
    EXPECT_EQ(Date::fromYmd(2024, 2, 28).addDays(1).toYmd(), (YearMonthDay{2024, 2, 29}));
    // The result is 366 because 2024 has a February 29.
    EXPECT_EQ(lastDay.daysUntil(Date::fromYmd(2024, 12, 31)), 366);
}

} // namespace
} // namespace zeruba::fb
