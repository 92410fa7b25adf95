#pragma once

// Dates as the wizard and the data screens write them: the Japanese era form of a date
// (through the era table) and the three date patterns of the wizard's texts.

#include "db/EraTable.h"
#include "fb/Date.h"

#include <string>
#include <string_view>

namespace zeruba::db {

// Era styles of FormatEraDate: no era text, the era name ("令和"), the era sign ("R").
enum class EraStyle { None = 0, Name = 1, Sign = 2 };

// The era of a date by the table: walked from its newest entry, an entry without a name
// ends the walk; each entry passed gives its name, sign and era year (year - base year
// + 1) until one that began on or before the date. A date before the oldest era keeps
// that era with an era year of 0 or less; an empty table gives the calendar year and no
// era. Month and day are the date's own.
TWarekiRec EraByTable(fb::Date date, const TGengoArray& eras);

// The era form of a date as the wizard writes it: a date of serial 0 or earlier has no
// era (empty name and sign) and its calendar year as era year; any other date is
// EraByTable's.
TWarekiRec ToWareki(fb::Date date, const TGengoArray& eras);

// The date in one of the wizard's patterns:
//   "yyyy年m月d日": "%4d年%2d月%2d日", in era form "%s %2d年%2d月%2d日";
//   "yyyy年m月":    "%4d年%2d月",       in era form "%s %2d年%2d月";
//   "yy年m月":      "%.2d年%2d月" (the last two digits of the year), in era form "%s %2d年%2d月".
// The era text is the era name or sign by style; without one (style None, or a date
// with no era) the text is trimmed. A date that cannot be converted, and any other
// pattern, is written "yyyy年mm月dd日".
std::string FormatEraDate(std::string_view pattern, EraStyle style, fb::Date date, bool useEraDates,
                          const TGengoArray& eras);

// The period text of the data page and the data lists: each date "yyyy/mm/dd", in era
// form "%s %.2d/%.2d/%.2d" (era sign, era year, month, day); joined by " ～ ".
std::string FormatPeriodText(fb::Date from, fb::Date to, bool useEraDates, const TGengoArray& eras);

} // namespace zeruba::db
