#pragma once

// Values of the settings keys (ACCREG, SYSREG): a value that carries its own kind, and
// the conversions between a value and its stored text chosen by a type name in
// Japanese ("文字", "論理", "日付", "整数", "金額", "実数", "日時").

#include "fb/Currency.h"
#include "fb/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zeruba::db {

// A date with a time of day (seconds since midnight).
struct RegDateTime {
    fb::Date date;
    int seconds = 0;
    bool operator==(const RegDateTime&) const = default;
};

// std::monostate is "no value".
using TRegValue =
    std::variant<std::monostate, std::string, bool, std::int32_t, fb::Currency, double, fb::Date, RegDateTime>;

namespace regtype {
inline constexpr const char* kText = "文字";
inline constexpr const char* kBoolean = "論理";
inline constexpr const char* kDate = "日付";
inline constexpr const char* kInteger = "整数";
inline constexpr const char* kCurrency = "金額";
inline constexpr const char* kReal = "実数";
inline constexpr const char* kDateTime = "日時";
inline constexpr const char* kImage = "画像";
inline constexpr const char* kBmp = "BMP";
inline constexpr const char* kJpg = "JPG";
inline constexpr const char* kMemo = "メモ";
} // namespace regtype

// The text a read of a key gives for a type name its table does not know.
inline constexpr const char* kDataTypeErrorText = "Data Type Error";

// The two tables differ: SYSREG knows no "実数" and "日時", and reads "論理" as true only
// for exactly "TRUE" (ACCREG ignores the letter case).
enum class RegTable { AccReg, SysReg };

// The value of a stored text. An empty text is read as " " first. A text that is not a
// number or not a date gives 0 (the zero date); an unknown type name gives the text
// "Data Type Error". Never throws.
TRegValue regValueFromText(const std::string& storedText, const std::string& typeName, RegTable table);

// The text stored for a value; nullopt (the column stays NULL) for a type name the table
// does not know. A value of another kind is converted ("5" as 整数 is 5; 5 as 文字 is
// "5"); throws std::invalid_argument when that is impossible ("abc" as 整数).
std::optional<std::string> regTextFromValue(const TRegValue& value, const std::string& typeName, RegTable table);

// Text forms shared with the rest of the module.
std::string regDateText(fb::Date date);            // "yyyy/mm/dd", "" for the zero date
std::string regDateTimeText(const RegDateTime& v); // "yyyy/mm/dd hh:nn:ss"
std::string regRealText(double value);             // up to 15 significant digits, "." as decimal point
// Parsers of the stored texts: surrounding blanks are ignored; nullopt when not valid.
std::optional<std::int32_t> parseRegInteger(const std::string& text);
std::optional<double> parseRegReal(const std::string& text);
std::optional<fb::Date> parseRegDate(const std::string& text);
std::optional<RegDateTime> parseRegDateTime(const std::string& text);

} // namespace zeruba::db
