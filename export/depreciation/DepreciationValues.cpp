/*
 * Applies the value rules with integer arithmetic only. Amounts are rounded through fb::Currency
 * or handled as raw units, and rates go through __int128 products and divisions that divideRounded
 * rounds. powerOfTen accepts at most 18 decimals, which keeps every power and every int64 × int64
 * product inside 128 bits. Era dates come from db::EraByTable, with a built-in table used when
 * none is given.
 */
#include "export/depreciation/DepreciationValues.h"

#include "db/EraDates.h"
#include "text/Cp932.h"

#include <limits>
#include <stdexcept>

namespace zeruba::exporting::depreciation {

namespace {

using Int128 = __int128;

constexpr int kNameBytes = 16;
constexpr int kMaxDecimals = 18;

Int128 powerOfTen(int exponent) {
    if (exponent < 0 || exponent > kMaxDecimals) {
        throw std::invalid_argument("decimal places out of range: " + std::to_string(exponent));
    }
    Int128 result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

// numerator / denominator (denominator > 0) brought to an integer by the rule.
Int128 divideRounded(Int128 numerator, Int128 denominator, fb::Rounding rounding) {
    // C++ division truncates toward zero and the remainder takes the numerator's sign. Comparing
    // twice the remainder's size with the denominator finds halves without fractions. For 7/2:
    // quotient 3, remainder 1, twiceRest 2 equals 2, which is a half; HalfEven sees the odd 3 and
    // gives 4.
    const Int128 quotient = numerator / denominator; // toward zero
    const Int128 remainder = numerator % denominator;
    if (remainder == 0) {
        return quotient;
    }
    const Int128 twiceRest = (remainder < 0 ? -remainder : remainder) * 2;
    bool outward = false;
    switch (rounding) {
    case fb::Rounding::TowardZero:
        outward = false;
        break;
    case fb::Rounding::AwayFromZero:
        outward = true;
        break;
    case fb::Rounding::HalfAwayFromZero:
        outward = twiceRest >= denominator;
        break;
    case fb::Rounding::HalfEven:
        outward = twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0);
        break;
    }
    if (!outward) {
        return quotient;
    }
    // Outward means away from zero. For -7/2 the quotient is -3 and the result is -4.
    return numerator < 0 ? quotient - 1 : quotient + 1;
}

// std::to_string has no __int128 overload, so the digits are produced least significant first and
// each is put at the front.
std::string int128Text(Int128 value) {
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    std::string digits;
    for (Int128 rest = negative ? -value : value; rest > 0; rest /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    }
    return negative ? "-" + digits : digits;
}

} // namespace

std::string amountTextOrZero(fb::Currency value) {
    return integerText(value.roundedToWhole(fb::Rounding::HalfEven).wholePart());
}

std::string amountText(fb::Currency value) {
    const std::int64_t whole = value.roundedToWhole(fb::Rounding::HalfEven).wholePart();
    return whole == 0 ? std::string() : integerText(whole);
}

// Example: 1235 with 4 value decimals and 3 text decimals. It is divided by 10, giving 123.5,
// which rounds to 124. The unit is 1000, the whole part is 0 and the fraction is 124, so the text
// is "0.124". A result of 0 has negative false, so no sign is written.
std::string rateText(std::int64_t value, int valueDecimals, int textDecimals) {
    Int128 scaled = value;
    if (textDecimals >= valueDecimals) {
        scaled *= powerOfTen(textDecimals - valueDecimals);
    } else {
        scaled = divideRounded(scaled, powerOfTen(valueDecimals - textDecimals), fb::Rounding::HalfAwayFromZero);
    }
    const bool negative = scaled < 0;
    const Int128 magnitude = negative ? -scaled : scaled;
    const Int128 unit = powerOfTen(textDecimals);
    std::string text = negative ? "-" : "";
    text += int128Text(magnitude / unit);
    if (textDecimals > 0) {
        // Adding the unit puts a leading 1 in front of the fraction digits, which is then cut off:
        // 5 with unit 1000 gives "1005", and the fraction is "005".
        std::string fraction = int128Text(magnitude % unit + unit).substr(1); // keeps leading zeros
        text += '.';
        text += fraction;
    }
    return text;
}

fb::Currency truncatedAmount(fb::Currency value) {
    return value.roundedToWhole(fb::Rounding::TowardZero);
}

fb::Currency productRounded(fb::Currency amount, std::int64_t rate, int rateDecimals) {
    // An int64 times an int64 always fits in 128 bits, so only the rounded result needs the range
    // check.
    const Int128 product = static_cast<Int128>(amount.units()) * rate;
    const Int128 units = divideRounded(product, powerOfTen(rateDecimals), fb::Rounding::HalfEven);
    if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min()) {
        throw std::overflow_error("amount out of range");
    }
    return fb::Currency::fromUnits(static_cast<std::int64_t>(units));
}

// Setting 0 truncates and 2 rounds any fraction outward. Setting 1 and any unknown setting round
// halves away from zero.
fb::Currency roundBySetting(fb::Currency value, int roundingSetting) {
    switch (roundingSetting) {
    case 0:
        return value.roundedToWhole(fb::Rounding::TowardZero);
    case 2:
        return value.roundedToWhole(fb::Rounding::AwayFromZero);
    default:
        return value.roundedToWhole(fb::Rounding::HalfAwayFromZero);
    }
}

fb::Currency thirdOf(fb::Currency amount) {
    // The division works on the raw four-decimal units, so 10 gives 3.3333.
    return fb::Currency::fromUnits(static_cast<std::int64_t>(divideRounded(amount.units(), 3, fb::Rounding::HalfEven)));
}

std::string name16(std::string_view utf8) {
    return text::fitToBytes(utf8, kNameBytes);
}

std::string integerText(std::int64_t value) {
    return std::to_string(value);
}

TEraDate eraDate(fb::Date date, const db::TGengoArray& eras) {
    if (eras.empty()) {
        // The built-in table is built once, on first use, and reused by later calls.
        static const db::TGengoArray kBuiltIn = db::BuiltInEraTable();
        return eraDate(date, kBuiltIn);
    }
    const db::TWarekiRec era = db::EraByTable(date, eras);
    return {era.Name, era.Year, era.Month, era.Day};
}

} // namespace zeruba::exporting::depreciation
