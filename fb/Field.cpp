/*
 * Reads the columns of a command's current row and converts them to the types Field offers. cellOf
 * finds the row buffer, tests the column's null indicator and bundles the command, the column's
 * FieldInfo and a data pointer (null for NULL) into a Cell; each as... method then picks a
 * conversion by SQL type. Text in any character set but octets goes through the code page 932
 * converter, and blobs are read in segments through the command's attachment and transaction. A
 * type with no rule, or text that does not parse, throws DbError with status and SQL code 0.
 */
#include "fb/Field.h"

#include "fb/Internal.h"
#include "text/Cp932.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zeruba::fb {

namespace {

// Text in this character set is returned as raw bytes, CHAR padding included, with no conversion.
constexpr unsigned kOctetsCharSetId = 1;

// Copies bytes instead of casting the pointer, so it works for any alignment of data inside the
// row buffer.
template <typename T> T load(const unsigned char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Repeated multiplication; divideRounded passes at most 18, the largest power of ten that fits in
// int64.
std::int64_t powerOfTen(int exponent) {
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

// value / 10^digits, rounded half away from zero.
std::int64_t divideRounded(std::int64_t value, int digits) {
    // 10^19 does not fit in int64, so more digits give 0.
    if (digits > 18) {
        return 0;
    }
    const std::int64_t divisor = powerOfTen(digits);
    std::int64_t quotient = value / divisor;
    const std::int64_t remainder = value % divisor;
    // Rounds half away from zero by the remainder's size: 12350 with 2 digits gives quotient 123
    // and remainder 50, and 50*2 >= 100, so 124; -12345 gives -123 with remainder -45, and 90 <
    // 100, so it stays -123.
    if (remainder != 0 && (remainder < 0 ? -remainder : remainder) * 2 >= divisor) {
        quotient += value < 0 ? -1 : 1;
    }
    return quotient;
}

std::string scaledText(std::int64_t value, int scale) {
    if (scale >= 0) {
        return std::to_string(value);
    }
    const int digits = -scale;
    const bool negative = value < 0;
    // Negated in unsigned arithmetic, so even INT64_MIN gets its correct magnitude.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = std::to_string(magnitude);
    // Left-pads so at least one digit precedes the point: -5 at scale -3 gives "5", padded to
    // "0005", then "0.005" and finally "-0.005".
    if (text.size() <= static_cast<std::size_t>(digits)) {
        text.insert(0, static_cast<std::size_t>(digits) + 1 - text.size(), '0');
    }
    text.insert(text.size() - static_cast<std::size_t>(digits), 1, '.');
    return negative ? "-" + text : text;
}

std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

std::string timeText(ISC_TIME time) {
    // Fractions of a second are dropped; 45296 seconds gives 12:34:56.
    const unsigned seconds = time / ISC_TIME_SECONDS_PRECISION;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

} // namespace

namespace {

// Everything a conversion needs about one column of the current row.
struct Cell {
    const Command::Impl& command;
    const FieldInfo& info;
    const unsigned char* data; // null when the value is NULL

    // Uses the column name in the message and the prepared SQL text as details; always throws,
    // which the as... methods rely on after their switch defaults.
    [[noreturn]] void conversionError(const char* target) const {
        throw DbError(0, 0, "field " + info.name + " cannot be read as " + target, "Field::as" + std::string(target),
                      command.preparedText);
    }

    bool isInteger() const {
        return info.sqlType == SQL_SHORT || info.sqlType == SQL_LONG || info.sqlType == SQL_INT64;
    }
    bool isText() const { return info.sqlType == SQL_TEXT || info.sqlType == SQL_VARYING; }

    // Only meaningful for the three integer types; any other type would be read as 64 bits, so
    // every caller checks isInteger first.
    std::int64_t integer() const {
        switch (info.sqlType) {
        case SQL_SHORT:
            return load<std::int16_t>(data);
        case SQL_LONG:
            return load<std::int32_t>(data);
        default:
            return load<std::int64_t>(data);
        }
    }

    double real() const {
        return info.sqlType == SQL_FLOAT ? static_cast<double>(load<float>(data)) : load<double>(data);
    }

    // Text column bytes as stored, CHAR padding included.
    std::string rawText() const {
        // VARCHAR data starts with a two-byte length followed by that many bytes; CHAR uses the
        // full declared length.
        if (info.sqlType == SQL_VARYING) {
            const auto length = load<std::uint16_t>(data);
            return std::string(reinterpret_cast<const char*>(data) + 2, length);
        }
        return std::string(reinterpret_cast<const char*>(data), info.length);
    }

    std::string blobBytes() const {
        // Opening a blob needs the attachment and the transaction handle, so reading after either
        // is gone throws logic_error rather than DbError.
        if (command.database == nullptr || command.database->attachment == nullptr || command.transaction == nullptr ||
            command.transaction->handle == nullptr) {
            throw std::logic_error("blob field " + info.name + " read without an active transaction");
        }
        ISC_QUAD id = load<ISC_QUAD>(data);
        api::Status status;
        Firebird::IBlob* blob =
            command.database->attachment->openBlob(status.get(), command.transaction->handle, &id, 0, nullptr);
        status.check("Field::asBlob", command.preparedText);
        std::string bytes;
        // Reads 32 KiB at a time; RESULT_OK and RESULT_SEGMENT (a segment larger than the buffer)
        // both carry bytes to append, and any other result ends the loop.
        std::vector<char> segment(32768);
        for (;;) {
            unsigned length = 0;
            const int result =
                blob->getSegment(status.get(), static_cast<unsigned>(segment.size()), segment.data(), &length);
            // On a read failure the error is captured, the blob is released, and then the error is
            // thrown.
            if (status.failed()) {
                DbError error = status.error("Field::asBlob", command.preparedText);
                blob->release();
                throw error;
            }
            if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) {
                break;
            }
            bytes.append(segment.data(), length);
        }
        // A failing close does not throw; the bytes already read are still returned.
        blob->close(status.get());
        if (status.failed()) {
            blob->release();
        }
        return bytes;
    }

    Date date() const {
        const ISC_DATE value =
            info.sqlType == SQL_TIMESTAMP ? load<ISC_TIMESTAMP>(data).timestamp_date : load<ISC_DATE>(data);
        // ISC_DATE and the serial Date count from different days, so the offset is subtracted; a
        // TIMESTAMP contributes only its date part.
        return Date::fromSerial(value - kIscDateOfSerialZero);
    }
};

Cell cellOf(const Command::Impl& impl, unsigned index, bool* isNull = nullptr) {
    const unsigned char* row = impl.currentRow();
    const FieldInfo& info = impl.fieldAt(index);
    // Each column has a short null indicator at nullOffset in the row; non-zero means NULL, and
    // then the Cell gets a null data pointer.
    const bool null = load<short>(row + info.nullOffset) != 0;
    if (isNull != nullptr) {
        *isNull = null;
    }
    return Cell{impl, info, null ? nullptr : row + info.offset};
}

} // namespace

const std::string& Field::name() const {
    return m_command->m_d->fieldAt(m_index).name;
}

FieldType Field::type() const {
    switch (m_command->m_d->fieldAt(m_index).sqlType) {
    case SQL_TEXT:
        return FieldType::Text;
    case SQL_VARYING:
        return FieldType::VarText;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TIMESTAMP:
        return FieldType::Timestamp;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_BLOB:
        return FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Other;
    }
}

int Field::scale() const {
    const FieldInfo& info = m_command->m_d->fieldAt(m_index);
    // Only integer types report a scale; a scaled NUMERIC is stored as one of them.
    return info.sqlType == SQL_SHORT || info.sqlType == SQL_LONG || info.sqlType == SQL_INT64 ? info.scale : 0;
}

int Field::subType() const {
    const FieldInfo& info = m_command->m_d->fieldAt(m_index);
    return info.sqlType == SQL_BLOB ? info.subType : 0;
}

bool Field::isNull() const {
    bool null = false;
    // cellOf is called only for its null flag.
    cellOf(*m_command->m_d, m_index, &null);
    return null;
}

std::string Field::asText() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return {};
    }
    const FieldInfo& info = cell.info;
    if (cell.isText()) {
        std::string bytes = cell.rawText();
        if (info.charSet == kOctetsCharSetId) {
            return bytes;
        }
        // Only CHAR loses trailing blanks; an all-blank CHAR becomes empty, because
        // find_last_not_of gives npos and npos + 1 wraps to 0.
        if (info.sqlType == SQL_TEXT) {
            bytes.erase(bytes.find_last_not_of(' ') + 1);
        }
        return text::fromCp932(bytes);
    }
    if (cell.isInteger()) {
        return scaledText(cell.integer(), info.scale);
    }
    switch (info.sqlType) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        // Shortest text that reads back as the stored value, in the column's own precision.
        char buffer[64];
        const auto [end, ec] = info.sqlType == SQL_FLOAT
                                   ? std::to_chars(buffer, buffer + sizeof buffer, load<float>(cell.data))
                                   : std::to_chars(buffer, buffer + sizeof buffer, load<double>(cell.data));
        return std::string(buffer, end);
    }
    case SQL_TYPE_DATE:
        return cell.date().toText();
    case SQL_TIMESTAMP:
        return cell.date().toText() + " " + timeText(load<ISC_TIMESTAMP>(cell.data).timestamp_time);
    case SQL_TYPE_TIME:
        return timeText(load<ISC_TIME>(cell.data));
    case SQL_BOOLEAN:
        return *cell.data != 0 ? "TRUE" : "FALSE";
    case SQL_BLOB:
        // Sub type 1 blobs are converted like text columns; any other sub type comes back as raw
        // bytes.
        return info.subType == 1 ? text::fromCp932(cell.blobBytes()) : cell.blobBytes();
    default:
        cell.conversionError("Text");
    }
}

std::int64_t Field::asInt64() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return 0;
    }
    if (cell.isInteger()) {
        // A scaled value is rounded to a whole number: 12345 at scale -2 (123.45) gives 123, and
        // 12350 gives 124.
        return cell.info.scale < 0 ? divideRounded(cell.integer(), -cell.info.scale) : cell.integer();
    }
    switch (cell.info.sqlType) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const double value = std::round(cell.real());
        // The bounds stay just inside int64's range, so the cast cannot overflow; NaN fails both
        // comparisons and is a conversion error too.
        if (!(value >= -9.2e18 && value <= 9.2e18)) {
            cell.conversionError("Int64");
        }
        return static_cast<std::int64_t>(value);
    }
    case SQL_BOOLEAN:
        return *cell.data != 0 ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        // The text must be a whole integer once blanks are trimmed at both ends: " 42 " reads as
        // 42, while "4.2", "42x" or an all-blank value are errors, since from_chars must consume
        // every character.
        const std::string text = trimBlanks(cell.rawText());
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            cell.conversionError("Int64");
        }
        return value;
    }
    default:
        cell.conversionError("Int64");
    }
}

std::int32_t Field::asInt() const {
    // The range is checked on the 64-bit result; the Cell is rebuilt only to throw with this
    // column's name.
    const std::int64_t value = asInt64();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        cellOf(*m_command->m_d, m_index).conversionError("Int");
    }
    return static_cast<std::int32_t>(value);
}

Currency Field::asCurrency() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return {};
    }
    if (cell.isInteger()) {
        const int scale = cell.info.scale;
        // Currency holds four decimals, so a finer scale is divided down with rounding (scale -6
        // divides by 10^2), and a coarser one is multiplied up: 1234 at scale -2 (12.34) becomes
        // 123400 units. An overflowing product is a conversion error.
        if (scale < -4) {
            return Currency::fromUnits(divideRounded(cell.integer(), -4 - scale));
        }
        std::int64_t units = 0;
        if (__builtin_mul_overflow(cell.integer(), powerOfTen(4 + scale), &units)) {
            cell.conversionError("Currency");
        }
        return Currency::fromUnits(units);
    }
    switch (cell.info.sqlType) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        try {
            // An out_of_range from fromDouble is turned into the usual conversion DbError.
            return Currency::fromDouble(cell.real(), Rounding::HalfAwayFromZero);
        } catch (const std::out_of_range&) {
            cell.conversionError("Currency");
        }
    case SQL_TEXT:
    case SQL_VARYING:
        if (auto value = Currency::parse(trimBlanks(cell.rawText()))) {
            return *value;
        }
        cell.conversionError("Currency");
    default:
        cell.conversionError("Currency");
    }
}

double Field::asDouble() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return 0.0;
    }
    if (cell.isInteger()) {
        // Divides by 10^-scale for negative scales, so 1234 at scale -2 gives 12.34; a scale of 0
        // or more divides by 1.
        return static_cast<double>(cell.integer()) / static_cast<double>(powerOfTen(-std::min(cell.info.scale, 0)));
    }
    switch (cell.info.sqlType) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return cell.real();
    case SQL_TYPE_DATE:
        return cell.date().serial();
    case SQL_TIMESTAMP:
        // The time part becomes a fraction of a day added to the day serial, so noon adds 0.5.
        return cell.date().serial() + static_cast<double>(load<ISC_TIMESTAMP>(cell.data).timestamp_time) /
                                          (86400.0 * ISC_TIME_SECONDS_PRECISION);
    case SQL_TEXT:
    case SQL_VARYING: {
        const std::string text = trimBlanks(cell.rawText());
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            cell.conversionError("Double");
        }
        return value;
    }
    default:
        cell.conversionError("Double");
    }
}

Date Field::asDate() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return {};
    }
    switch (cell.info.sqlType) {
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
        return cell.date();
    case SQL_TEXT:
    case SQL_VARYING:
        if (auto date = Date::parse(trimBlanks(cell.rawText()))) {
            return *date;
        }
        cell.conversionError("Date");
    default:
        cell.conversionError("Date");
    }
}

std::string Field::asBlob() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return {};
    }
    if (cell.info.sqlType == SQL_BLOB) {
        return cell.blobBytes();
    }
    if (cell.isText()) {
        // Text columns come back as raw bytes, with no conversion and no CHAR trimming.
        return cell.rawText();
    }
    cell.conversionError("Blob");
}

std::string Field::asBlobText() const {
    const Cell cell = cellOf(*m_command->m_d, m_index);
    if (cell.data == nullptr) {
        return {};
    }
    if (cell.info.sqlType == SQL_BLOB) {
        return text::fromCp932(cell.blobBytes());
    }
    // Any other type falls back to asText, so text columns are still converted and CHAR padding is
    // trimmed.
    return asText();
}

} // namespace zeruba::fb
