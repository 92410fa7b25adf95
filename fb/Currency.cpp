/*
 * Implements Currency's conversions and checked arithmetic on a signed 64-bit count of 1/10000
 * units. Text and doubles both pass through splitDecimal (sign, whole digits, fraction digits) and
 * then unitsFromDigits, which applies a Rounding rule to digits past the fourth decimal.
 * roundedToWhole uses the same rule through roundsOutward. Leaving the int64 range throws or, from
 * parse, returns empty instead of wrapping.
 */
#include "fb/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zeruba::fb {

namespace {

// Where unitsFromDigits stops taking digits and starts rounding; matches kScale of 10000.
constexpr int kDecimals = 4;

// Whether a magnitude whose dropped part is described by (first dropped digit, any
// non-zero digit after it) moves one step outward under the rule.
bool roundsOutward(Rounding rounding, int firstDropped, bool restNonZero, bool lastKeptOdd) {
    // Works on the magnitude only, so callers apply the sign themselves. Under HalfEven, a dropped
    // 5 with nothing after and an even last kept digit stays (0.00005 -> 0), while an odd one
    // moves out (0.00015 -> 0.0002).
    switch (rounding) {
    case Rounding::TowardZero:
        return false;
    case Rounding::AwayFromZero:
        return firstDropped != 0 || restNonZero;
    case Rounding::HalfAwayFromZero:
        return firstDropped >= 5;
    case Rounding::HalfEven:
        return firstDropped > 5 || (firstDropped == 5 && (restNonZero || lastKeptOdd));
    }
    return false;
}

bool allDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Builds units from decimal digits; decimals beyond four are rounded by the rule.
// Empty on overflow.
std::optional<std::int64_t> unitsFromDigits(bool negative, std::string_view whole, std::string_view fraction,
                                            Rounding rounding) {
    // The magnitude is accumulated negatively so that the most negative value fits.
    std::int64_t acc = 0;
    auto push = [&acc](int digit) {
        return !__builtin_mul_overflow(acc, 10, &acc) && !__builtin_sub_overflow(acc, digit, &acc);
    };
    for (char c : whole) {
        if (!push(c - '0')) {
            return std::nullopt;
        }
    }
    // Exactly four fraction digits are always pushed, padding short fractions with zeros, so
    // "12.3" gives 123000 units.
    for (int i = 0; i < kDecimals; ++i) {
        const int digit = i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0;
        if (!push(digit)) {
            return std::nullopt;
        }
    }
    if (fraction.size() > kDecimals) {
        const int firstDropped = fraction[kDecimals] - '0';
        const bool restNonZero = fraction.substr(kDecimals + 1).find_first_not_of('0') != std::string_view::npos;
        // acc is negative, so subtracting one moves the magnitude outward, and acc % 2 is -1 or 0,
        // so != 0 still marks an odd digit. Example: "12.34567" with HalfEven gives -123456, first
        // dropped 7, so 123457 units.
        if (roundsOutward(rounding, firstDropped, restNonZero, (acc % 2) != 0) &&
            __builtin_sub_overflow(acc, 1, &acc)) {
            return std::nullopt;
        }
    }
    if (negative) {
        return acc;
    }
    if (acc == std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return -acc;
}

struct DecimalParts {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

// Either side of the point may be empty but not both, so "7." and ".5" pass while "." and "-" do
// not. The views point into text, which must outlive the result.
std::optional<DecimalParts> splitDecimal(std::string_view text) {
    DecimalParts parts;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        parts.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    parts.whole = text.substr(0, point);
    if (point != std::string_view::npos) {
        parts.fraction = text.substr(point + 1);
    }
    if ((parts.whole.empty() && parts.fraction.empty()) || !allDigits(parts.whole) || !allDigits(parts.fraction)) {
        return std::nullopt;
    }
    return parts;
}

} // namespace

Currency Currency::fromInteger(std::int64_t whole) {
    std::int64_t units = 0;
    if (__builtin_mul_overflow(whole, kScale, &units)) {
        throw std::overflow_error("amount out of range");
    }
    return Currency(units);
}

Currency Currency::fromDouble(double value, Rounding rounding) {
    if (!std::isfinite(value)) {
        throw std::out_of_range("amount is not a finite number");
    }
    // The shortest decimal text that reads back as the same double is the decimal the
    // value stands for; rounding that text avoids binary artefacts (0.29 * 10000 is
    // 2899.9999999999995 in binary).
    char text[400];
    // Fixed notation has no exponent, so splitDecimal can read it, and 400 chars fits any finite
    // double. Example: 0.29 gives "0.29" and 2900 units.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        throw std::out_of_range("amount out of range");
    }
    const auto parts = splitDecimal(std::string_view(text, end - text));
    const auto units = parts ? unitsFromDigits(parts->negative, parts->whole, parts->fraction, rounding) : std::nullopt;
    if (!units) {
        throw std::out_of_range("amount out of range");
    }
    return Currency(*units);
}

std::optional<Currency> Currency::parse(std::string_view text) {
    const auto parts = splitDecimal(text);
    // A fifth decimal is rejected, so TowardZero below never has digits to drop.
    if (!parts || parts->fraction.size() > kDecimals) {
        return std::nullopt;
    }
    const auto units = unitsFromDigits(parts->negative, parts->whole, parts->fraction, Rounding::TowardZero);
    if (!units) {
        return std::nullopt;
    }
    return Currency(*units);
}

Currency Currency::fromText(std::string_view text) {
    if (auto value = parse(text)) {
        return *value;
    }
    throw std::invalid_argument("not an amount with at most four decimals: \"" + std::string(text) + "\"");
}

std::string Currency::toText() const {
    const bool negative = m_units < 0;
    // Unsigned magnitude: the most negative value has no positive counterpart.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(m_units) : static_cast<std::uint64_t>(m_units);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / kScale);
    std::uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        // Example: units -12340 give magnitude 12340, whole 1, fraction 2340. Adding kScale pads
        // it to "12340", and dropping the first char and trailing zeros leaves "234", giving
        // "-1.234".
        std::string digits = std::to_string(fraction + kScale).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    return text;
}

Currency Currency::roundedToWhole(Rounding rounding) const {
    // Division truncates toward zero and the remainder keeps the sign, so the rule sees the
    // dropped digits' magnitude, with its first digit at /1000. HalfEven: -35000 has whole -3,
    // rest -5000, odd, so -4; 25000 stays 2.
    const std::int64_t whole = m_units / kScale;
    const std::int64_t rest = m_units % kScale;
    const std::int64_t restMagnitude = rest < 0 ? -rest : rest;
    const int firstDropped = static_cast<int>(restMagnitude / 1000);
    const bool restNonZero = restMagnitude % 1000 != 0;
    std::int64_t rounded = whole;
    if (rest != 0 && roundsOutward(rounding, firstDropped, restNonZero, (whole % 2) != 0)) {
        rounded += m_units < 0 ? -1 : 1;
    }
    // Converting back multiplies by kScale and throws std::overflow_error near the range ends.
    return fromInteger(rounded);
}

Currency Currency::operator+(Currency other) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &sum)) {
        throw std::overflow_error("amount out of range");
    }
    return Currency(sum);
}

Currency Currency::operator-(Currency other) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &difference)) {
        throw std::overflow_error("amount out of range");
    }
    return Currency(difference);
}

Currency Currency::operator-() const {
    // The most negative value has no negation; the checked subtraction throws for it.
    return Currency() - *this;
}

Currency Currency::operator*(std::int64_t factor) const {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(m_units, factor, &product)) {
        throw std::overflow_error("amount out of range");
    }
    return Currency(product);
}

} // namespace zeruba::fb
