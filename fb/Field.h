#pragma once

// One column of the current row of a Query or Statement. A light view: valid while the
// command stays on the same row.
//
// Conversions follow the column's type. NULL reads as "", 0, a zero Currency, 0.0 or
// the null Date. CHAR columns are returned without their trailing blank padding
// (Firebird pads CHAR to its full length); VARCHAR keeps trailing blanks. A value that
// cannot be converted (the text "abc" as a number) is a DbError with status code 0.

#include "fb/Currency.h"
#include "fb/Date.h"

#include <cstdint>
#include <string>

namespace zeruba::fb {

class Command;

enum class FieldType {
    Text,      // CHAR
    VarText,   // VARCHAR
    Integer,   // SMALLINT, INTEGER, BIGINT, also NUMERIC/DECIMAL (scale() < 0)
    Float,     // FLOAT, DOUBLE PRECISION
    Date,      // DATE
    Timestamp, // TIMESTAMP
    Time,      // TIME
    Blob,      // BLOB of any sub type
    Boolean,   // BOOLEAN
    Other,
};

class Field {
public:
    const std::string& name() const;
    FieldType type() const;
    // Decimal scale of a numeric column (-4 for NUMERIC(18,4)); 0 for other types.
    int scale() const;
    // Blob sub type (1 = text); 0 for other types.
    int subType() const;
    bool isNull() const;

    // Text columns converted from code page 932; numbers in plain decimal notation
    // ("1234.5678"); dates "YYYY/MM/DD"; timestamps "YYYY/MM/DD hh:mm:ss"; text blobs
    // converted, binary blobs as bytes.
    std::string asText() const;
    // Numbers with decimals are rounded half away from zero; text is parsed.
    std::int32_t asInt() const;
    std::int64_t asInt64() const;
    // Exact for scales down to 4 decimals; more decimals are rounded half away from
    // zero, as are floating point values.
    Currency asCurrency() const;
    double asDouble() const;
    // DATE, TIMESTAMP (the day), text in "YYYY/MM/DD" or "YYYY-MM-DD".
    Date asDate() const;
    // The raw bytes of a blob (or of a text column, unconverted).
    std::string asBlob() const;
    // A blob's content converted from code page 932 (for text blobs).
    std::string asBlobText() const;

private:
    friend class Command;
    Field(const Command* command, unsigned index) : m_command(command), m_index(index) {}
    const Command* m_command;
    unsigned m_index;
};

} // namespace zeruba::fb
