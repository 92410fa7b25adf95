/*
 * Turns dates into the monthly slots of a fiscal year. AddMonths moves a date by calendar months
 * and clamps the day. MonthClosingDate uses it to find the closing date of a slot. MonthNumber
 * subtracts two such closing dates, and ColumnIndex maps the resulting month number to a screen
 * column.
 */
#include "db/AccDates.h"

#include <algorithm>

namespace zeruba::db {

namespace {

// December is answered directly, so the next-month lookup never asks for month 13.
int lastDayOfMonth(int year, int month) {
    if (month == 12) {
        return 31;
    }
    return fb::Date::fromYmd(year, month + 1, 1).addDays(-1).day();
}

bool isClosingDay(int closingDay) {
    return (closingDay >= 1 && closingDay <= 28) || closingDay == kMonthEndClosingDay;
}

} // namespace

fb::Date AddMonths(int months, fb::Date date) {
    const fb::YearMonthDay ymd = date.toYmd();
    // Months counted from year 0 so that negative moves divide without a sign case.
    const long long total = static_cast<long long>(ymd.year) * 12 + (ymd.month - 1) + months;
    const int year = static_cast<int>(total / 12);
    const int month = static_cast<int>(total % 12) + 1;
    return fb::Date::fromYmd(year, month, std::min(ymd.day, lastDayOfMonth(year, month)));
}

fb::Date MonthClosingDate(int months, int closingDay, fb::Date date) {
    if (!isClosingDay(closingDay)) {
        return date;
    }
    // A day past the closing day moves one month further. With closing day 20 and months 0,
    // 2024-05-25 gives 2024-06-20. With 99, no day is past it.
    const int move = date.day() > closingDay ? months + 1 : months;
    const fb::YearMonthDay target = AddMonths(move, date).toYmd();
    const int day = closingDay == kMonthEndClosingDay ? lastDayOfMonth(target.year, target.month) : closingDay;
    return fb::Date::fromYmd(target.year, target.month, day);
}

int MonthNumber(int closingDay, fb::Date date, fb::Date start) {
    const fb::YearMonthDay first = MonthClosingDate(0, closingDay, start).toYmd();
    const fb::YearMonthDay current = MonthClosingDate(0, closingDay, date).toYmd();
    // With closing day 20, start 2024-04-10 closes on 2024-04-20 and date 2024-05-25 closes on
    // 2024-06-20, so the result is 2.
    return (current.year - first.year) * 12 + current.month - first.month;
}

int ColumnIndex(int closingDay, int quarterFlag, fb::Date start, fb::Date date1, fb::Date date2) {
    const int month = std::min(MonthNumber(closingDay, date1, start), MonthNumber(closingDay, date2, start));
    int flag = 0;
    if (quarterFlag == 1) {
        // Equal dates return 16 before the range check, whatever the month.
        if (date1 == date2) {
            return 16;
        }
        // Month 5 then gives 1 + 5 + 1 + 1 = 8, one past its own column 7.
        flag = (month == 2 || month == 5 || month == 8 || month == 11) ? 1 : 0;
    }
    if (month < 0 || month > 11) {
        return -1;
    }
    // One subtotal column follows each quarter: quarter q (0 to 3) starts q columns further.
    return flag + month + 1 + month / 3;
}

int SlotIndex(int slot) {
    if (slot < 1 || slot > 12) {
        return 0;
    }
    // Slot 5 gives 4 + 4 / 3 = 5.
    return slot - 1 + (slot - 1) / 3;
}

} // namespace zeruba::db
