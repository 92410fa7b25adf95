#pragma once

// Calendar date as a serial day number: days since 1899-12-30, the convention the
// accounting data and its programs share. Serial 0 means "no date"; a NULL date read
// from the database is 0 as well. Proleptic Gregorian calendar throughout.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeruba::fb {

struct YearMonthDay {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const YearMonthDay&) const = default;
};

class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromSerial(std::int32_t serial) { return Date(serial); }
    // Throws std::invalid_argument for a day that does not exist (2023-02-29, month 13)
    // or a year outside 1..9999.
    static Date fromYmd(int year, int month, int day);
    // Empty when the day does not exist.
    static std::optional<Date> tryFromYmd(int year, int month, int day);
    static bool isValidYmd(int year, int month, int day);
    // Parses "YYYY/MM/DD" or "YYYY-MM-DD" (one or two digits for month and day).
    static std::optional<Date> parse(std::string_view text);

    constexpr std::int32_t serial() const { return m_serial; }
    constexpr bool isNull() const { return m_serial == 0; }
    YearMonthDay toYmd() const;
    int year() const { return toYmd().year; }
    int month() const { return toYmd().month; }
    int day() const { return toYmd().day; }
    // "YYYY/MM/DD"; empty for the null date.
    std::string toText() const;

    constexpr Date addDays(std::int32_t days) const { return Date(m_serial + days); }
    constexpr std::int32_t daysUntil(Date other) const { return other.m_serial - m_serial; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(std::int32_t serial) : m_serial(serial) {}
    std::int32_t m_serial = 0;
};

} // namespace zeruba::fb
