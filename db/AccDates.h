#pragma once

// Month arithmetic of the accounting data: a fiscal year is divided into monthly
// slots that end on the data's closing day (SIME: 1 to 28, or 99 for the last day of
// the month). The periods, column layouts and month numbers of every screen and of the
// export are computed with these functions.
//
// They work on calendar days: the null date (serial 0) is taken as the day it stands
// for, 1899-12-30, so a caller that may hold an empty date checks it first.

#include "fb/Date.h"

namespace zeruba::db {

// The closing day that stands for "the last day of the month".
inline constexpr int kMonthEndClosingDay = 99;

// `date` moved by `months` (negative moves back). A day beyond the new month's length
// becomes its last day: 2024-01-31 plus one month is 2024-02-29.
fb::Date AddMonths(int months, fb::Date date);

// The closing date of the month `months` after the closing month of `date`, for the
// closing day `closingDay`. A closing day outside 1..28 and other than 99 gives `date`
// unchanged. A date after the closing day belongs to the next month's slot.
fb::Date MonthClosingDate(int months, int closingDay, fb::Date date);

// How many closing months `date` lies after `start`: 0 for the start's own month.
int MonthNumber(int closingDay, fb::Date date, fb::Date start);

// Column of a month in a year laid out with a subtotal after each quarter: months 0-2
// are columns 1-3, 3-5 are 5-7, 6-8 are 9-11, 9-11 are 13-15 (one column further when
// the quarter flag adds its subtotal column); -1 outside the year. The month is the
// smaller month number of `date1` and `date2`. With `quarterFlag` 1 equal dates give
// 16 (the year total), and the flag only counts for the last month of a quarter.
int ColumnIndex(int closingDay, int quarterFlag, fb::Date start, fb::Date date1, fb::Date date2);

// Index of month slot `slot` (1 to 12) among sixteen slots with a gap after each
// quarter: 1-3 give 0-2, 4-6 give 4-6, 7-9 give 8-10, 10-12 give 12-14; other values 0.
int SlotIndex(int slot);

} // namespace zeruba::db
