/*
 * Turns dates into the wizard's texts. EraByTable walks the era table for a date's era name, sign
 * and era year, and ToWareki keeps dates of serial 0 or less out of the table. FormatEraDate and
 * FormatPeriodText then print the calendar or era form through a bounded snprintf wrapper.
 * Exceptions from date conversion never escape: they fall back to the full calendar form or to an
 * empty part.
 */
#include "db/EraDates.h"

#include <cstdio>
#include <exception>

namespace zeruba::db {

namespace {

// Output longer than 127 bytes is cut to the buffer's 127 characters, and an encoding error gives
// an empty string.
std::string format(const char* pattern, auto... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    return n < 0 ? std::string()
                 : std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

// Only blanks are cut, at both ends; a text of nothing but blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string fallbackText(fb::Date date) {
    try {
        const fb::YearMonthDay ymd = date.toYmd();
        return format("%04d年%02d月%02d日", ymd.year, ymd.month, ymd.day);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

TWarekiRec ToWareki(fb::Date date, const TGengoArray& eras) {
    if (date.serial() <= 0) {
        return EraByTable(date, {});
    }
    return EraByTable(date, eras);
}

TWarekiRec EraByTable(fb::Date date, const TGengoArray& eras) {
    const fb::YearMonthDay ymd = date.toYmd();
    TWarekiRec w;
    w.Year = ymd.year;
    w.Month = ymd.month;
    w.Day = ymd.day;
    for (const TGengoRec& era : eras) {
        if (era.Name.empty()) {
            break;
        }
        w.Name = era.Name;
        w.Sign = era.Sign;
        // With the built-in table, 2019/04/30 first gets 令和 year 1, but that era began later, so
        // the walk goes on. 平成 gives 2019 - 1989 + 1 = 31 and began earlier, which ends the walk.
        w.Year = ymd.year - era.YearOffset + 1;
        if (era.StartDate.serial() <= date.serial()) {
            break;
        }
    }
    return w;
}

std::string FormatEraDate(std::string_view pattern, EraStyle style, fb::Date date, bool useEraDates,
                          const TGengoArray& eras) {
    try {
        if (!useEraDates) {
            const fb::YearMonthDay ymd = date.toYmd();
            if (pattern == "yyyy年m月d日") {
                return format("%4d年%2d月%2d日", ymd.year, ymd.month, ymd.day);
            }
            if (pattern == "yyyy年m月") {
                return format("%4d年%2d月", ymd.year, ymd.month);
            }
            if (pattern == "yy年m月") {
                // %.2d of the year modulo 100 keeps a leading zero: 2005/01 gives "05年 1月".
                return format("%.2d年%2d月", ymd.year % 100, ymd.month);
            }
            return fallbackText(date);
        }
        const TWarekiRec w = ToWareki(date, eras);
        const std::string era = style == EraStyle::Name ? w.Name : style == EraStyle::Sign ? w.Sign : std::string();
        std::string text;
        if (pattern == "yyyy年m月d日") {
            // For 2020/01/01 with 令和 this gives "令和  2年 1月 1日". Without an era text it gives "  2年
            // 1月 1日", which is trimmed to "2年 1月 1日".
            text = format("%s %2d年%2d月%2d日", era.c_str(), w.Year, w.Month, w.Day);
        } else if (pattern == "yyyy年m月" || pattern == "yy年m月") {
            text = format("%s %2d年%2d月", era.c_str(), w.Year, w.Month);
        } else {
            return fallbackText(date);
        }
        // Without an era text the blank that separates it would lead the date.
        return era.empty() ? trimmed(text) : text;
    } catch (const std::exception&) {
        return fallbackText(date);
    }
}

std::string FormatPeriodText(fb::Date from, fb::Date to, bool useEraDates, const TGengoArray& eras) {
    auto one = [&](fb::Date date) {
        try {
            if (useEraDates) {
                const TWarekiRec w = ToWareki(date, eras);
                return format("%s %.2d/%.2d/%.2d", w.Sign.c_str(), w.Year, w.Month, w.Day);
            }
            const fb::YearMonthDay ymd = date.toYmd();
            return format("%04d/%02d/%02d", ymd.year, ymd.month, ymd.day);
        } catch (const std::exception&) {
            // A date that cannot be converted leaves its side empty, while the " ～ " separator
            // stays.
            return std::string();
        }
    };
    return one(from) + " ～ " + one(to);
}

} // namespace zeruba::db
