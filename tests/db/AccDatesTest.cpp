#include "db/AccDates.h"

#include <gtest/gtest.h>

namespace zeruba::db {
namespace {

fb::Date ymd(int year, int month, int day) {
    return fb::Date::fromYmd(year, month, day);
}

TEST(AccDatesTest, AddMonthsKeepsTheDayOrTakesTheMonthsLastDay) {
    struct Case {
        int months;
        fb::Date from;
        fb::Date expected;
    };
    const Case cases[] = {
        {0, ymd(2024, 5, 31), ymd(2024, 5, 31)},    {1, ymd(2024, 12, 15), ymd(2025, 1, 15)}, // across the year end
        {-1, ymd(2024, 1, 15), ymd(2023, 12, 15)}, // back across the year end
        {1, ymd(2024, 1, 29), ymd(2024, 2, 29)},   // leap year: the 29th exists
        {1, ymd(2023, 1, 29), ymd(2023, 2, 28)},   // the 29th to the 31st become the 28th
        {1, ymd(2023, 1, 30), ymd(2023, 2, 28)},    {1, ymd(2023, 1, 31), ymd(2023, 2, 28)},
        {1, ymd(2024, 1, 30), ymd(2024, 2, 29)},    {1, ymd(2024, 1, 31), ymd(2024, 2, 29)},
        {1, ymd(2024, 3, 31), ymd(2024, 4, 30)},    {2, ymd(2024, 12, 31), ymd(2025, 2, 28)},
        {-13, ymd(2025, 1, 31), ymd(2023, 12, 31)}, {-25, ymd(2024, 3, 31), ymd(2022, 2, 28)},
        {-12, ymd(2024, 4, 1), ymd(2023, 4, 1)},    {-12, ymd(2024, 2, 29), ymd(2023, 2, 28)},
        {12, ymd(2024, 2, 29), ymd(2025, 2, 28)},   {48, ymd(2024, 2, 29), ymd(2028, 2, 29)},
        {1, ymd(1900, 1, 31), ymd(1900, 2, 28)}, // 1900 is no leap year
        {1, ymd(2000, 1, 31), ymd(2000, 2, 29)}, // 2000 is one
        {1, fb::Date(), ymd(1900, 1, 30)},       // the null date counts as 1899-12-30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toText() + " + " + std::to_string(c.months));
        EXPECT_EQ(AddMonths(c.months, c.from).toText(), c.expected.toText());
    }
}

TEST(AccDatesTest, MonthClosingDateFollowsTheClosingDay) {
    struct Case {
        int months;
        int closingDay;
        fb::Date date;
        fb::Date expected;
    };
    const Case cases[] = {
        // Month end: the quarter closings of a period from April.
        {0, 99, ymd(2024, 4, 1), ymd(2024, 4, 30)},
        {2, 99, ymd(2024, 4, 1), ymd(2024, 6, 30)},
        {5, 99, ymd(2024, 4, 1), ymd(2024, 9, 30)},
        {8, 99, ymd(2024, 4, 1), ymd(2024, 12, 31)},
        {9, 99, ymd(2024, 4, 1), ymd(2025, 1, 31)},
        {1, 99, ymd(2024, 1, 31), ymd(2024, 2, 29)},
        {1, 99, ymd(2023, 1, 31), ymd(2023, 2, 28)},
        {-1, 99, ymd(2024, 3, 15), ymd(2024, 2, 29)},
        // Closing day 20: a day after the 20th belongs to the next month's slot.
        {0, 20, ymd(2024, 4, 20), ymd(2024, 4, 20)},
        {0, 20, ymd(2024, 4, 21), ymd(2024, 5, 20)},
        {2, 20, ymd(2024, 4, 1), ymd(2024, 6, 20)},
        {11, 20, ymd(2024, 4, 21), ymd(2025, 4, 20)},
        // Closing day 25.
        {0, 25, ymd(2024, 5, 25), ymd(2024, 5, 25)},
        {0, 25, ymd(2024, 5, 26), ymd(2024, 6, 25)},
        {11, 25, ymd(2024, 4, 1), ymd(2025, 3, 25)},
        {0, 25, ymd(2024, 12, 31), ymd(2025, 1, 25)},
        // Closing day 28 from the 29th to the 31st, and day 1.
        {0, 28, ymd(2024, 1, 31), ymd(2024, 2, 28)},
        {0, 28, ymd(2023, 2, 28), ymd(2023, 2, 28)},
        {0, 1, ymd(2024, 12, 2), ymd(2025, 1, 1)},
        // Not a closing day: the date itself, whatever the month count.
        {0, 31, ymd(2024, 4, 10), ymd(2024, 4, 10)},
        {3, 31, ymd(2024, 4, 10), ymd(2024, 4, 10)},
        {3, 29, ymd(2024, 4, 10), ymd(2024, 4, 10)},
        {3, 0, ymd(2024, 4, 10), ymd(2024, 4, 10)},
        {3, -5, ymd(2024, 4, 10), ymd(2024, 4, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toText() + " day " + std::to_string(c.closingDay) + " + " + std::to_string(c.months));
        EXPECT_EQ(MonthClosingDate(c.months, c.closingDay, c.date).toText(), c.expected.toText());
    }
}

TEST(AccDatesTest, MonthNumberCountsClosingMonthsFromTheStart) {
    struct Case {
        int closingDay;
        fb::Date date;
        fb::Date start;
        int expected;
    };
    const Case cases[] = {
        {20, ymd(2024, 5, 25), ymd(2024, 4, 1), 2}, // April 2024 to June 2024
        {99, ymd(2024, 4, 1), ymd(2024, 4, 1), 0},
        {99, ymd(2025, 3, 31), ymd(2024, 4, 1), 11},
        {99, ymd(2026, 4, 1), ymd(2024, 4, 1), 24},
        {99, ymd(2023, 4, 1), ymd(2024, 4, 1), -12},
        {20, ymd(2024, 4, 21), ymd(2024, 4, 21), 0},
        {20, ymd(2024, 4, 20), ymd(2024, 4, 21), -1}, // April's slot lies before May's
        {20, ymd(2025, 3, 20), ymd(2024, 3, 21), 11},
        {25, ymd(2025, 3, 25), ymd(2024, 3, 26), 11},
        {25, ymd(2025, 3, 26), ymd(2024, 3, 26), 12},
        {31, ymd(2024, 6, 15), ymd(2024, 4, 30), 2}, // no closing day: the calendar months
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toText() + " from " + c.start.toText() + " day " + std::to_string(c.closingDay));
        EXPECT_EQ(MonthNumber(c.closingDay, c.date, c.start), c.expected);
    }
}

TEST(AccDatesTest, ColumnIndexLeavesAColumnAfterEachQuarter) {
    const fb::Date start = ymd(2024, 4, 1);
    struct Case {
        int quarterFlag;
        fb::Date date1;
        fb::Date date2;
        int expected;
    };
    const Case cases[] = {
        {0, ymd(2025, 3, 31), ymd(2025, 3, 31), 15}, // last month of a 12-month period
        {0, ymd(2024, 4, 15), ymd(2024, 4, 15), 1},
        {0, ymd(2024, 6, 30), ymd(2024, 6, 30), 3},
        {0, ymd(2024, 7, 1), ymd(2024, 7, 1), 5},
        {0, ymd(2024, 10, 1), ymd(2024, 10, 1), 9},
        {0, ymd(2025, 1, 10), ymd(2025, 1, 10), 13},
        {0, ymd(2024, 10, 1), ymd(2024, 5, 1), 2}, // the earlier month decides
        {0, ymd(2025, 4, 1), ymd(2025, 4, 1), -1},
        {0, ymd(2024, 3, 31), ymd(2024, 3, 31), -1},
        {1, ymd(2025, 3, 31), ymd(2025, 3, 31), 16}, // equal dates: the year total
        {1, ymd(2024, 4, 15), ymd(2024, 4, 15), 16},
        {1, ymd(2024, 6, 1), ymd(2024, 6, 30), 4}, // a quarter's last month: its subtotal
        {1, ymd(2024, 9, 1), ymd(2024, 9, 15), 8},
        {1, ymd(2024, 12, 1), ymd(2024, 12, 31), 12},
        {1, ymd(2025, 3, 1), ymd(2025, 3, 31), 16},
        {1, ymd(2024, 5, 1), ymd(2024, 6, 30), 2}, // another month: no subtotal
        {1, ymd(2024, 3, 1), ymd(2024, 3, 31), -1},
        {2, ymd(2024, 6, 1), ymd(2024, 6, 30), 3}, // a flag other than 1 counts as 0
        {2, ymd(2024, 6, 30), ymd(2024, 6, 30), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date1.toText() + " " + c.date2.toText() + " flag " + std::to_string(c.quarterFlag));
        EXPECT_EQ(ColumnIndex(99, c.quarterFlag, start, c.date1, c.date2), c.expected);
    }
    // Closing day 20: 2024-06-25 is in July's slot (month 3).
    EXPECT_EQ(ColumnIndex(20, 0, start, ymd(2024, 6, 25), ymd(2024, 6, 25)), 5);
}

TEST(AccDatesTest, SlotIndexSkipsOneSlotAfterEachQuarter) {
    const std::pair<int, int> cases[] = {{1, 0},  {2, 1},   {3, 2},   {4, 4}, {5, 5},  {6, 6}, {7, 8},
                                         {9, 10}, {10, 12}, {12, 14}, {0, 0}, {13, 0}, {-1, 0}};
    for (const auto& [slot, expected] : cases) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(SlotIndex(slot), expected);
    }
}

} // namespace
} // namespace zeruba::db
