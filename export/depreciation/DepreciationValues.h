#pragma once

// The value rules of the depreciation schedules: how an amount, a rate, a name or a
// date of the asset register becomes the text of one element. Every rule works on
// exact decimals: amounts are fb::Currency (four decimals), rates are integers in a
// stated number of decimals. No binary floating point touches a value, so a half is
// always recognised as a half.

#include "db/EraTable.h"
#include "fb/Currency.h"
#include "fb/Date.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zeruba::exporting::depreciation {

// Amount "#": rounded to whole units, halves to the even unit (2.5 -> 2, 3.5 -> 4),
// decimal without separators or leading zeros, "-" for negatives; a value that rounds
// to zero gives the empty text (never "-0").
std::string amountText(fb::Currency value);
// Amount "0": as amountText, but a value that rounds to zero gives "0".
std::string amountTextOrZero(fb::Currency value);

// A decimal held as an integer with `valueDecimals` decimals, written with exactly
// `textDecimals` decimals and at least one digit before the point, rounded to the last
// written decimal with halves away from zero (0.1235 with three decimals is "0.124").
// A value that rounds to zero is written without sign. Used for the rates: "%1.3f" of a
// four-decimal rate is rateText(units, 4, 3).
std::string rateText(std::int64_t value, int valueDecimals, int textDecimals);

// Cut to whole units toward zero (the "truncated amount" of the schedules).
fb::Currency truncatedAmount(fb::Currency value);

// amount × rate, where the rate is an integer with `rateDecimals` decimals, rounded to
// four decimals with halves to the even last digit. Exact (128-bit intermediate);
// std::overflow_error when the result leaves the range of fb::Currency.
fb::Currency productRounded(fb::Currency amount, std::int64_t rate, int rateDecimals);

// The schedule's rule for rounding the lump-sum third to whole units: 0 cuts toward
// zero, 2 rounds away from zero whenever a fraction is left, 1 and every other value
// rounds halves away from zero.
fb::Currency roundBySetting(fb::Currency value, int roundingSetting);

// One third of the amount rounded to four decimals (halves to even; a third never
// ends in an exact half, so the rule only fixes the representation).
fb::Currency thirdOf(fb::Currency amount);

// The text fitted to exactly 16 bytes in code page 932: cut or padded with blanks on
// the right; a double-byte character cut in half becomes a blank (bytes that are not
// valid code page 932 are already blanks when read from the database).
std::string name16(std::string_view utf8);

// An integer in decimal without leading zeros.
std::string integerText(std::int64_t value);

struct TEraDate {
    std::string name;
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const TEraDate&) const = default;
};

// The era date of a set date by an era table ordered newest first (the built-in table
// db::BuiltInEraTable() when `eras` is empty): walk from the newest era, stopping at an era without a name;
// at each era take its name and era year = year − base year + 1; stop at the first era
// whose first day is not after the date. A date before the oldest era keeps the oldest
// era's name with an era year of 0 or less. Month and day are the date's own.
TEraDate eraDate(fb::Date date, const db::TGengoArray& eras);

} // namespace zeruba::exporting::depreciation
