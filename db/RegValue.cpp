/*
 * Converts settings values to and from their stored text, with the type name deciding the form.
 * Reading goes through regValueFromText, which falls back to a zero value of the type. Writing
 * goes through regTextFromValue, whose helpers coerce a value of any kind to the named type or
 * throw std::invalid_argument. Both directions share the date, date-time, integer and real parsers
 * and formatters, so text written by one side parses back on the other. The table decides which
 * type names are accepted.
 */
#include "db/RegValue.h"

#include "platform/AsciiText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zeruba::db {

namespace {

// Text, boolean, date, integer and currency are known to both tables; real and date-time only to
// ACCREG. The image, BMP, JPG and memo names are known to neither.
bool isKnownType(const std::string& typeName, RegTable table) {
    using namespace regtype;
    if (typeName == kText || typeName == kBoolean || typeName == kDate || typeName == kInteger ||
        typeName == kCurrency) {
        return true;
    }
    return table == RegTable::AccReg && (typeName == kReal || typeName == kDateTime);
}

[[noreturn]] void cannotConvert(const std::string& typeName) {
    throw std::invalid_argument("the value cannot be stored as " + typeName);
}

std::string textOf(const TRegValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        // The same spellings that regValueFromText reads as true and false.
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(fb::Currency c) const { return c.toText(); }
        std::string operator()(double d) const { return regRealText(d); }
        std::string operator()(fb::Date d) const { return regDateText(d); }
        std::string operator()(const RegDateTime& dt) const { return regDateTimeText(dt); }
    };
    return std::visit(Visitor{}, value);
}

// Accepts a bool, an integer (nonzero is true), no value as false, or text spelling true or false
// in any letter case with blanks around it. Currency, real, dates and any other text throw.
bool booleanOf(const TRegValue& value, const std::string& typeName) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b;
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        return *i != 0;
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return false;
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        const std::string u = platform::asciiUpper(platform::trimBlanks(*s));
        if (u == "TRUE") {
            return true;
        }
        if (u == "FALSE") {
            return false;
        }
    }
    cannotConvert(typeName);
}

std::int32_t integerOf(const TRegValue& value, const std::string& typeName) {
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    if (const fb::Currency* c = std::get_if<fb::Currency>(&value)) {
        // Currency is rounded half to even before the range check, so 2.5 becomes 2 and 3.5
        // becomes 4. A whole part outside int32 falls through to the throw.
        const std::int64_t whole = c->roundedToWhole(fb::Rounding::HalfEven).wholePart();
        if (whole >= INT32_MIN && whole <= INT32_MAX) {
            return static_cast<std::int32_t>(whole);
        }
    }
    if (const double* d = std::get_if<double>(&value)) {
        // nearbyint follows the current floating-point rounding mode. NaN, infinities and
        // out-of-range results fall through to the throw.
        const double r = std::nearbyint(*d);
        if (std::isfinite(r) && r >= INT32_MIN && r <= INT32_MAX) {
            return static_cast<std::int32_t>(r);
        }
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        if (const auto parsed = parseRegInteger(*s)) {
            return *parsed;
        }
    }
    cannotConvert(typeName);
}

fb::Currency currencyOf(const TRegValue& value, const std::string& typeName) {
    if (const fb::Currency* c = std::get_if<fb::Currency>(&value)) {
        return *c;
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        return fb::Currency::fromInteger(*i);
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return {};
    }
    // A double too large for a currency surfaces as std::invalid_argument, like every other failed
    // conversion.
    if (const double* d = std::get_if<double>(&value)) {
        try {
            return fb::Currency::fromDouble(*d, fb::Rounding::HalfEven);
        } catch (const std::out_of_range&) {
            cannotConvert(typeName);
        }
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        if (const auto parsed = fb::Currency::parse(platform::trimBlanks(*s))) {
            return *parsed;
        }
    }
    cannotConvert(typeName);
}

// A bool or a date is not accepted as a real and throws.
double realOf(const TRegValue& value, const std::string& typeName) {
    if (const double* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    if (const fb::Currency* c = std::get_if<fb::Currency>(&value)) {
        return c->toDouble();
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        if (const auto parsed = parseRegReal(*s)) {
            return *parsed;
        }
    }
    cannotConvert(typeName);
}

// Also serves the date type, whose caller keeps only the date. A plain date gets midnight, and no
// value or a blank text gives the zero date-time.
RegDateTime dateTimeOf(const TRegValue& value, const std::string& typeName) {
    if (const RegDateTime* dt = std::get_if<RegDateTime>(&value)) {
        return *dt;
    }
    if (const fb::Date* d = std::get_if<fb::Date>(&value)) {
        return {*d, 0};
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return {};
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        if (platform::trimBlanks(*s).empty()) {
            return {};
        }
        if (const auto parsed = parseRegDateTime(*s)) {
            return *parsed;
        }
    }
    cannotConvert(typeName);
}

// Consumes up to maxDigits leading digits and leaves s just after them. Example: "123" with a
// maximum of 2 reads 12 and leaves "3", so a caller that expects ':' next rejects the text.
bool readDigits(std::string_view& s, int minDigits, int maxDigits, int& out) {
    int count = 0;
    out = 0;
    while (!s.empty() && count < maxDigits && s.front() >= '0' && s.front() <= '9') {
        out = out * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++count;
    }
    return count >= minDigits;
}

} // namespace

std::string regDateText(fb::Date date) {
    // The zero (null) date is written as an empty text.
    return date.isNull() ? std::string() : date.toText();
}

std::string regDateTimeText(const RegDateTime& v) {
    // A null date is written with a fixed substitute date, so the text keeps its full shape.
    const fb::YearMonthDay ymd = v.date.isNull() ? fb::YearMonthDay{1899, 12, 30} : v.date.toYmd();
    char buffer[32];
    // The seconds of the day are split into hours, minutes and seconds: 3725 gives 01:02:05.
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", ymd.year, ymd.month, ymd.day,
                  v.seconds / 3600, v.seconds / 60 % 60, v.seconds % 60);
    return buffer;
}

std::string regRealText(double value) {
    char buffer[64];
    // General format with 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::optional<std::int32_t> parseRegInteger(const std::string& text) {
    std::string_view s = platform::trimBlanks(text);
    // std::from_chars rejects a leading '+', so it is stripped here to accept "+42".
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole trimmed text must be consumed, so "12a" fails; an empty text or a value beyond
    // int32 fails too.
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseRegReal(const std::string& text) {
    std::string_view s = platform::trimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars accepts "inf" and "nan", and the finiteness test refuses them.
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<fb::Date> parseRegDate(const std::string& text) {
    return fb::Date::parse(platform::trimBlanks(text));
}

std::optional<RegDateTime> parseRegDateTime(const std::string& text) {
    std::string_view s = platform::trimBlanks(text);
    // The date is whatever precedes the first blank. Without a blank, the whole text is the date
    // and the time is midnight.
    const std::size_t blank = s.find(' ');
    const std::optional<fb::Date> date = fb::Date::parse(s.substr(0, blank));
    if (!date) {
        return std::nullopt;
    }
    RegDateTime result{*date, 0};
    if (blank == std::string_view::npos) {
        return result;
    }
    std::string_view time = platform::trimBlanks(s.substr(blank + 1));
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Hours and minutes are required and seconds optional: "9:05" gives 9*3600 + 5*60 = 32700
    // seconds.
    if (!readDigits(time, 1, 2, hour) || time.empty() || time.front() != ':') {
        return std::nullopt;
    }
    time.remove_prefix(1);
    if (!readDigits(time, 1, 2, minute)) {
        return std::nullopt;
    }
    if (!time.empty()) {
        if (time.front() != ':') {
            return std::nullopt;
        }
        time.remove_prefix(1);
        if (!readDigits(time, 1, 2, second) || !time.empty()) {
            return std::nullopt;
        }
    }
    // The fields are range-checked only after parsing, so "24:00" parses but is refused here.
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    result.seconds = hour * 3600 + minute * 60 + second;
    return result;
}

TRegValue regValueFromText(const std::string& storedText, const std::string& typeName, RegTable table) {
    using namespace regtype;
    // An empty stored text therefore reads as " " under 文字, and numeric and date types fall back
    // to their zero value.
    const std::string text = storedText.empty() ? std::string(" ") : storedText;
    if (!isKnownType(typeName, table)) {
        return std::string(kDataTypeErrorText);
    }
    if (typeName == kText) {
        return text;
    }
    if (typeName == kBoolean) {
        // ACCREG compares the upper-cased text and SYSREG the exact text. Neither trims, so "
        // TRUE" reads as false in both.
        return table == RegTable::AccReg ? platform::asciiUpper(text) == "TRUE" : text == "TRUE";
    }
    if (typeName == kDate) {
        return parseRegDate(text).value_or(fb::Date());
    }
    if (typeName == kInteger) {
        return parseRegInteger(text).value_or(0);
    }
    if (typeName == kCurrency) {
        return fb::Currency::parse(platform::trimBlanks(text)).value_or(fb::Currency());
    }
    if (typeName == kReal) {
        return parseRegReal(text).value_or(0.0);
    }
    // Only 日時 can reach this point, and isKnownType accepts it for ACCREG alone.
    return parseRegDateTime(text).value_or(RegDateTime{});
}

std::optional<std::string> regTextFromValue(const TRegValue& value, const std::string& typeName, RegTable table) {
    using namespace regtype;
    if (!isKnownType(typeName, table)) {
        return std::nullopt;
    }
    if (typeName == kText) {
        return textOf(value);
    }
    if (typeName == kBoolean) {
        return booleanOf(value, typeName) ? "TRUE" : "FALSE";
    }
    if (typeName == kDate) {
        // A date-time value is written without its time of day; a null date gives an empty text.
        return regDateText(dateTimeOf(value, typeName).date);
    }
    if (typeName == kInteger) {
        return std::to_string(integerOf(value, typeName));
    }
    if (typeName == kCurrency) {
        return currencyOf(value, typeName).toText();
    }
    if (typeName == kReal) {
        return regRealText(realOf(value, typeName));
    }
    // Written in the form parseRegDateTime reads back, seconds included.
    return regDateTimeText(dateTimeOf(value, typeName));
}

} // namespace zeruba::db
