/*
 * Converts between the serial day number and proleptic Gregorian year, month and day, and parses
 * and formats the slash or dash text form. Serials are days since 1970-01-01 shifted by
 * kSerialEpoch, so 1899-12-30 is 0 and 1970-01-01 is 25569. civilFromDays reverses daysFromCivil.
 * Validation limits dates to years 1 to 9999.
 */
#include "fb/Date.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace zeruba::fb {

namespace {

// Days of 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kSerialEpoch = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the previous year and a leap day
    // falls at the end of the counted year; civilFromDays undoes the shift.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr YearMonthDay civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Checks at compile time that the epoch constant matches the calendar computation.
static_assert(daysFromCivil(1899, 12, 30) == kSerialEpoch);

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; isValidYmd checks the month first through short-circuit evaluation.
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

} // namespace

bool Date::isValidYmd(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::optional<Date> Date::tryFromYmd(int year, int month, int day) {
    if (!isValidYmd(year, month, day)) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Years 1..9999 keep the serial well inside int32. Example: 1900-01-01 is 2 days after
    // 1899-12-30, so serial 2.
    return Date(static_cast<std::int32_t>(days - kSerialEpoch));
}

Date Date::fromYmd(int year, int month, int day) {
    if (auto date = tryFromYmd(year, month, day)) {
        return *date;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d-%d", year, month, day);
    throw std::invalid_argument(std::string("no such date: ") + text);
}

std::optional<Date> Date::parse(std::string_view text) {
    int parts[3] = {0, 0, 0};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    char separator = 0;
    for (int i = 0; i < 3; ++i) {
        const char* start = p;
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        // The year needs exactly four digits, month and day one or two. The second separator must
        // match the first, so "2024/2/29" parses while "2024/02-01" does not.
        if (ec != std::errc() || next == start || (i == 0 && next - start != 4) || (i > 0 && next - start > 2)) {
            return std::nullopt;
        }
        p = next;
        if (i < 2) {
            if (p == end || (*p != '/' && *p != '-') || (separator != 0 && *p != separator)) {
                return std::nullopt;
            }
            separator = *p++;
        }
    }
    if (p != end) {
        return std::nullopt;
    }
    // Ranges and leap days are checked only here, so "2023/02/29" passes the scan but yields
    // empty.
    return tryFromYmd(parts[0], parts[1], parts[2]);
}

YearMonthDay Date::toYmd() const {
    return civilFromDays(static_cast<std::int64_t>(m_serial) + kSerialEpoch);
}

std::string Date::toText() const {
    if (isNull()) {
        return {};
    }
    const YearMonthDay ymd = toYmd();
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", ymd.year, ymd.month, ymd.day);
    return text;
}

} // namespace zeruba::fb
