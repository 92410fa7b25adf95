#pragma once

// Fixed-point amount with four decimal places, held as a 64-bit count of 1/10000 units.
// All amounts of the program (database NUMERIC(18,4) columns, the export's rounding)
// go through this type so that no binary floating point enters a sum.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeruba::fb {

// How a value that falls between two 1/10000 steps is brought onto one.
enum class Rounding {
    HalfAwayFromZero, // 0.00005 -> 0.0001, -0.00005 -> -0.0001
    HalfEven,         // ties go to the even last digit
    TowardZero,       // cut off
    AwayFromZero,     // any remainder rounds outward
};

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;

    // From a count of 1/10000 units.
    static constexpr Currency fromUnits(std::int64_t units) { return Currency(units); }
    // From whole units; throws std::overflow_error outside the range.
    static Currency fromInteger(std::int64_t whole);
    // From a double, brought onto 1/10000 steps by the given rule. Decimal values that
    // a double cannot hold exactly (0.29, 1.00005) are taken as the decimal meant.
    // Throws std::out_of_range for NaN, infinities and values outside the range.
    static Currency fromDouble(double value, Rounding rounding);
    // Parses "1234.5678", "-0.4", "+12", "7." or ".5": optional sign, digits, at most four
    // decimals; no blanks, no group separators. Empty for anything else or an overflow.
    static std::optional<Currency> parse(std::string_view text);
    // As parse, but throws std::invalid_argument naming the text.
    static Currency fromText(std::string_view text);

    constexpr std::int64_t units() const { return m_units; }
    // Shortest exact text: "1234.5678", "-0.4", "12", "0".
    std::string toText() const;
    double toDouble() const { return static_cast<double>(m_units) / kScale; }
    // Whole units toward zero, and the sign-carrying 1/10000 remainder.
    constexpr std::int64_t wholePart() const { return m_units / kScale; }
    constexpr std::int64_t fractionUnits() const { return m_units % kScale; }
    // The value rounded to whole units by the given rule.
    Currency roundedToWhole(Rounding rounding) const;
    constexpr bool isZero() const { return m_units == 0; }

    // Arithmetic throws std::overflow_error instead of wrapping.
    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency operator*(std::int64_t factor) const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }
    Currency& operator*=(std::int64_t factor) { return *this = *this * factor; }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

inline Currency operator*(std::int64_t factor, Currency value) {
    return value * factor;
}

} // namespace zeruba::fb
