#pragma once

// What Query and Statement share: SQL text built line by line, named parameters
// (":NAME"), a prepared statement kept while the text is unchanged, and typed access
// to the columns of the current row.
//
// Texts are UTF-8 on this side. Text parameters are converted to code page 932 before
// execution (a character code page 932 cannot hold is a DbError with status
// kTransliterationFailed, raised before anything is sent); text columns are converted
// from code page 932.
//
// Misuse is a std::logic_error: an unknown parameter or field name, a parameter left
// unbound, reading a field without a current row, running without an active
// transaction.

#include "fb/Currency.h"
#include "fb/Date.h"
#include "fb/Field.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::fb {

class Database;
class Transaction;

class Command {
public:
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // SQL text. Changing it closes the command; clear() also drops the parameter
    // values. The statement is prepared again only when the text differs from the
    // prepared one.
    void clear();
    void add(std::string_view line);
    // The lines joined by '\n'.
    std::string text() const;

    // Parameter names of the current text in order of first use, upper case.
    std::vector<std::string> paramNames() const;
    bool hasParam(std::string_view name) const;
    // Setters by name (case-insensitive); a name used several times in the text gets
    // the value at every place. A Date is written as its calendar day (serial 0 is
    // 1899-12-30); use setNull for NULL.
    void setString(std::string_view name, std::string_view utf8);
    void setInt(std::string_view name, std::int32_t value);
    void setInt64(std::string_view name, std::int64_t value);
    void setCurrency(std::string_view name, Currency value);
    void setDate(std::string_view name, Date value);
    void setDouble(std::string_view name, double value);
    // Blob content as bytes, written unchanged.
    void setBlob(std::string_view name, std::string_view bytes);
    // Text blob content: UTF-8, stored as code page 932.
    void setBlobText(std::string_view name, std::string_view utf8);
    void setNull(std::string_view name);
    void clearParams();

    // Prepares the current text now (otherwise open/execute do it). Needs an active
    // transaction.
    void prepare();
    bool isPrepared() const;
    // Drops the prepared statement; the next run prepares the text again. A prepared
    // statement keeps the columns it was prepared with, so a "SELECT *" that should see
    // columns added since needs this (or another text).
    void unprepare();

    // Runs a statement that returns rows and positions on the first row (atEnd() when
    // there is none). std::logic_error for a statement without a result set.
    void open();
    // Runs any statement. One that returns rows is opened as by open(); one that
    // returns a single row of values (EXECUTE PROCEDURE, RETURNING) makes that the
    // current row; others leave no row.
    void execute();
    bool isOpen() const;
    bool atEnd() const;
    void next();
    // Closes the result; the prepared statement is kept for the next run.
    void close();
    // Rows inserted, updated, deleted or selected by the last run.
    std::uint64_t rowsAffected() const;

    // Columns of the prepared statement (available after prepare, open or execute).
    int fieldCount() const;
    std::vector<std::string> fieldNames() const;
    // Case-insensitive.
    bool hasField(std::string_view name) const;
    // The index of a column for field(int), found once for many rows; -1 when there is
    // none. Case-insensitive.
    int fieldIndex(std::string_view name) const;
    // The column of the current row; std::logic_error when unknown.
    Field field(std::string_view name) const;
    Field field(int index) const;

    Database& database() const;
    Transaction& transaction() const;

protected:
    Command(Database& database, Transaction& transaction, bool buffered);

public:
    // Opaque state, defined inside the layer.
    struct Impl;

private:
    friend class Field;
    friend class Query;
    friend class Database;
    friend class Transaction;
    std::unique_ptr<Impl> m_d;
};

} // namespace zeruba::fb
