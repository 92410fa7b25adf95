/*
 * Builds, prepares and runs one SQL command on a Firebird attachment through its object interface,
 * converting the SQL text and string values to code page 932. Lines added with add() form the
 * text, and toPositional turns its named :parameters into positions. Values set by the set
 * functions are kept by upper-case name, and ensurePrepared prepares again only when the text has
 * changed. open() and execute() build the input message from those values, then either fetch rows
 * one at a time or, when buffered, read the whole result into memory before the first field is
 * read. Query fetches buffered by default and Statement unbuffered, and both share the Impl state
 * registered with the database and transaction.
 */
#include "fb/Command.h"

#include "fb/Internal.h"
#include "fb/Query.h"
#include "fb/Statement.h"
#include "text/Cp932.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zeruba::fb {

namespace {

// Changes only ASCII a to z, so bytes of multibyte characters pass through unchanged; field and
// parameter names are matched in this form, which makes them case-insensitive.
std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Copies the value's bytes at offset in native layout; the offsets passed here come from the
// message metadata, and offset plus sizeof(T) must lie inside the buffer.
template <typename T> void store(std::vector<unsigned char>& buffer, unsigned offset, T value) {
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// Blob segments are limited to 64 KiB - 1 by the wire protocol.
constexpr std::size_t kSegmentSize = 32768;

// Writes bytes into a new blob in the transaction and returns its id for the input message; an
// empty string makes a blob with no segments. Data goes out in chunks of kSegmentSize, so 70000
// bytes become segments of 32768, 32768 and 4432. A successful cancel or close also releases the
// interface, so release() is called only when those fail.
ISC_QUAD writeBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view bytes,
                   const std::string& sql) {
    ISC_QUAD id{};
    api::Status status;
    Firebird::IBlob* blob = attachment->createBlob(status.get(), transaction, &id, 0, nullptr);
    status.check("Command::writeBlob", sql);
    for (std::size_t done = 0; done < bytes.size(); done += kSegmentSize) {
        const std::size_t length = std::min(kSegmentSize, bytes.size() - done);
        blob->putSegment(status.get(), static_cast<unsigned>(length), bytes.data() + done);
        if (status.failed()) {
            DbError error = status.error("Command::writeBlob", sql);
            api::Status cancelStatus;
            blob->cancel(cancelStatus.get());
            if (cancelStatus.failed()) {
                blob->release();
            }
            throw error;
        }
    }
    blob->close(status.get());
    if (status.failed()) {
        blob->release();
        throw status.error("Command::writeBlob", sql);
    }
    return id;
}

// What a parameter value becomes in the input message.
enum class Slot { Null, Varying, Integer32, Integer64, Double, Date, Blob };

// Picks the slot from the value's own kind, not from the server's description, except that text
// bound where the server expects a BLOB is sent as a blob. Unset maps to Null here, but buildInput
// rejects unset values before this is reached.
Slot slotFor(const ParamValue& value, unsigned describedType) {
    switch (value.kind) {
    case ParamValue::Kind::Unset:
    case ParamValue::Kind::Null:
        return Slot::Null;
    case ParamValue::Kind::Text:
        return describedType == SQL_BLOB ? Slot::Blob : Slot::Varying;
    case ParamValue::Kind::Integer:
        return value.isInt64 ? Slot::Integer64 : Slot::Integer32;
    case ParamValue::Kind::Double:
        return Slot::Double;
    case ParamValue::Kind::Date:
        return Slot::Date;
    case ParamValue::Kind::Blob:
        return Slot::Blob;
    }
    return Slot::Null;
}

} // namespace

// ---- Impl ------------------------------------------------------------------

std::string Command::Impl::text() const {
    // Joins the lines with newlines and adds none at the end; this text is the key for both the
    // parse cache and the prepared statement.
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            result += '\n';
        }
        result += lines[i];
    }
    return result;
}

// Parses again only when the joined text differs from the text last parsed, so repeated hasParam
// and set calls on an unchanged command cost one string join each.
const PositionalSql& Command::Impl::positional() {
    std::string current = text();
    if (!parsedValid || parsedText != current) {
        parsed = toPositional(current);
        parsedText = std::move(current);
        parsedValid = true;
    }
    return parsed;
}

// Both the attachment and an active transaction handle are needed; a command whose transaction is
// not started fails here with std::logic_error instead of a server error.
void Command::Impl::requireReady(const char* operation) const {
    if (database == nullptr || database->attachment == nullptr) {
        throw std::logic_error(std::string(operation) + ": database not attached");
    }
    if (transaction == nullptr || transaction->handle == nullptr) {
        throw std::logic_error(std::string(operation) + ": transaction not active");
    }
}

// Returns at once when a statement exists and was prepared from the current text; after add or
// clear, the next call frees the old statement and prepares again.
void Command::Impl::ensurePrepared() {
    requireReady("prepare");
    const std::string current = text();
    if (statement != nullptr && preparedText == current) {
        return;
    }
    releaseStatement();
    // Text of only whitespace is refused before the server sees it.
    if (current.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw std::logic_error("prepare: empty SQL text");
    }
    const PositionalSql& sql = positional();
    // The attachment's character set is SJIS_0208: a literal in the statement text is
    // stored as the bytes sent, so the text goes out in code page 932 like every value.
    std::string sqlBytes;
    try {
        sqlBytes = text::toCp932(sql.sql);
    } catch (const text::EncodingError& e) {
        throw std::logic_error(std::string("prepare: ") + e.what());
    }
    api::Status status;
    // PREPARE_PREFETCH_METADATA asks for the flags and both metadata descriptions along with the
    // prepare, so the calls below need no further round trips.
    statement = database->attachment->prepare(status.get(), transaction->handle, static_cast<unsigned>(sqlBytes.size()),
                                              sqlBytes.c_str(), Database::kDialect,
                                              Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (status.failed()) {
        statement = nullptr;
        throw status.error("Command::prepare", current);
    }
    try {
        flags = statement->getFlags(status.get());
        status.check("Command::prepare", current);
        inMeta = statement->getInputMetadata(status.get());
        status.check("Command::prepare", current);
        outMeta = statement->getOutputMetadata(status.get());
        status.check("Command::prepare", current);
        outLength = outMeta->getMessageLength(status.get());
        status.check("Command::prepare", current);
        const unsigned count = outMeta->getCount(status.get());
        status.check("Command::prepare", current);
        fields.clear();
        for (unsigned i = 0; i < count; ++i) {
            FieldInfo info;
            info.name = outMeta->getAlias(status.get(), i);
            info.upperName = upperAscii(info.name);
            // The low bit of a Firebird type code marks a nullable column; clearing it leaves the
            // plain type that the reads compare against.
            info.sqlType = outMeta->getType(status.get(), i) & ~1u;
            info.subType = outMeta->getSubType(status.get(), i);
            info.scale = outMeta->getScale(status.get(), i);
            info.length = outMeta->getLength(status.get(), i);
            info.charSet = outMeta->getCharSet(status.get(), i);
            info.offset = outMeta->getOffset(status.get(), i);
            info.nullOffset = outMeta->getNullOffset(status.get(), i);
            status.check("Command::prepare", current);
            fields.push_back(std::move(info));
        }
        const unsigned inputs = inMeta->getCount(status.get());
        status.check("Command::prepare", current);
        // The parsed names hold one entry per placeholder, so a name used twice counts twice; on a
        // mismatch the statement is not kept.
        if (inputs != sql.names.size()) {
            throw std::logic_error("prepare: the server counts " + std::to_string(inputs) + " parameters, the text " +
                                   std::to_string(sql.names.size()));
        }
    } catch (...) {
        // Leave no half-prepared statement behind; the error goes on to the caller.
        releaseStatement();
        throw;
    }
    preparedText = current;
}

// Needs ensurePrepared to have run, since it reads parsed and inMeta, and every named position
// must have a value set. The first pass builds metadata from the values' own types, leaving the
// server to convert them to the described ones. The second pass fills a zeroed buffer at the
// offsets that metadata gives. With no parameters it returns an empty buffer and a null meta.
std::vector<unsigned char> Command::Impl::buildInput(Firebird::IMessageMetadata*& meta) {
    meta = nullptr;
    const std::vector<std::string>& names = parsed.names;
    if (names.empty()) {
        return {};
    }
    for (const std::string& name : names) {
        auto it = values.find(name);
        if (it == values.end() || it->second.kind == ParamValue::Kind::Unset) {
            throw std::logic_error("parameter :" + name + " not set");
        }
    }
    const std::string& sql = preparedText;
    api::Status status;
    Ref<Firebird::IMetadataBuilder> builder(inMeta->getBuilder(status.get()));
    status.check("Command::bind", sql);
    std::vector<Slot> slots;
    for (unsigned i = 0; i < names.size(); ++i) {
        const ParamValue& value = values.at(names[i]);
        // A repeated name binds the same stored value at each of its positions.
        const unsigned described = inMeta->getType(status.get(), i) & ~1u;
        status.check("Command::bind", sql);
        const Slot slot = slotFor(value, described);
        slots.push_back(slot);
        switch (slot) {
        case Slot::Null:
            // A null keeps the described type with only the nullable bit added; the data area
            // stays zero and the null indicator below carries the meaning.
            builder->setType(status.get(), i, described | 1);
            break;
        case Slot::Varying: {
            const bool describedText = described == SQL_TEXT || described == SQL_VARYING;
            // Text bound to a text column takes that column's character set; bound to any other
            // type it is declared as SJIS, so the server converts from the code page 932 bytes.
            const unsigned charSet = describedText ? inMeta->getCharSet(status.get(), i) : kSjisCharSetId;
            builder->setType(status.get(), i, SQL_VARYING | 1);
            // The declared length is the exact byte count, so the VARYING area holds this value
            // with no padding.
            builder->setLength(status.get(), i, static_cast<unsigned>(value.bytes.size()));
            builder->setCharSet(status.get(), i, charSet);
            break;
        }
        case Slot::Integer32:
        case Slot::Integer64:
            builder->setType(status.get(), i, (slot == Slot::Integer32 ? SQL_LONG : SQL_INT64) | 1);
            builder->setLength(status.get(), i, slot == Slot::Integer32 ? 4 : 8);
            // The scale travels with the integer, so setCurrency's -4 makes 15000 units mean
            // 1.5000.
            builder->setScale(status.get(), i, value.scale);
            break;
        case Slot::Double:
            builder->setType(status.get(), i, SQL_DOUBLE | 1);
            builder->setLength(status.get(), i, sizeof(double));
            builder->setScale(status.get(), i, 0);
            break;
        case Slot::Date:
            builder->setType(status.get(), i, SQL_TYPE_DATE | 1);
            builder->setLength(status.get(), i, sizeof(ISC_DATE));
            break;
        case Slot::Blob: {
            const bool textBlob = value.kind == ParamValue::Kind::Text || value.textBlob;
            // An existing blob column keeps its subtype; elsewhere text becomes subtype 1 and raw
            // bytes subtype 0.
            const int subType = described == SQL_BLOB ? inMeta->getSubType(status.get(), i) : (textBlob ? 1 : 0);
            builder->setType(status.get(), i, SQL_BLOB | 1);
            builder->setLength(status.get(), i, sizeof(ISC_QUAD));
            builder->setSubType(status.get(), i, subType);
            break;
        }
        }
        status.check("Command::bind", sql);
    }
    meta = builder->getMetadata(status.get());
    status.check("Command::bind", sql);
    Ref<Firebird::IMessageMetadata> guard(meta);
    const unsigned length = meta->getMessageLength(status.get());
    status.check("Command::bind", sql);
    std::vector<unsigned char> buffer(length, 0);
    for (unsigned i = 0; i < names.size(); ++i) {
        const ParamValue& value = values.at(names[i]);
        const unsigned offset = meta->getOffset(status.get(), i);
        const unsigned nullOffset = meta->getNullOffset(status.get(), i);
        status.check("Command::bind", sql);
        // The indicator is -1 for null and 0 for a present value, and it is written for every
        // position.
        store<short>(buffer, nullOffset, slots[i] == Slot::Null ? -1 : 0);
        switch (slots[i]) {
        case Slot::Null:
            break;
        case Slot::Varying:
            // A VARYING field is a 16-bit byte count followed by the bytes.
            store<std::uint16_t>(buffer, offset, static_cast<std::uint16_t>(value.bytes.size()));
            std::memcpy(buffer.data() + offset + 2, value.bytes.data(), value.bytes.size());
            break;
        case Slot::Integer32:
            store<std::int32_t>(buffer, offset, static_cast<std::int32_t>(value.integer));
            break;
        case Slot::Integer64:
            store<std::int64_t>(buffer, offset, value.integer);
            break;
        case Slot::Double:
            store<double>(buffer, offset, value.real);
            break;
        case Slot::Date:
            store<ISC_DATE>(buffer, offset, value.date);
            break;
        case Slot::Blob:
            // The blob is written to the server while the message is built, and only its id goes
            // into the message.
            store<ISC_QUAD>(buffer, offset, writeBlob(database->attachment, transaction->handle, value.bytes, sql));
            break;
        }
    }
    // From here meta passes to the caller, which wraps it in its own Ref; before this point, a
    // throw leaves it to the guard.
    guard.take();
    return buffer;
}

// Reads the next row into row. A failed fetch closes the cursor and leaves the command closed and
// at end before rethrowing. affected counts the rows fetched so far, so after the last fetch it
// equals the size of the result.
void Command::Impl::fetchOne() {
    api::Status status;
    const int result = cursor->fetchNext(status.get(), row.data());
    if (status.failed()) {
        DbError error = status.error("Command::next", preparedText);
        releaseCursor();
        isOpen = false;
        atEnd = true;
        throw error;
    }
    atEnd = result != Firebird::IStatus::RESULT_OK;
    if (!atEnd) {
        ++affected;
    }
}

// Buffered mode copies every row and then closes the cursor at once, so the rows stay readable
// without a server cursor. atEnd is true right away for an empty result.
void Command::Impl::fetchAll() {
    rows.clear();
    for (;;) {
        fetchOne();
        if (atEnd) {
            break;
        }
        rows.push_back(row);
    }
    releaseCursor();
    rowIndex = 0;
    atEnd = rows.empty();
}

// Every field read goes through here: rowIndex picks the buffered row, and otherwise the single
// fetch buffer is used.
const unsigned char* Command::Impl::currentRow() const {
    if (!isOpen || atEnd) {
        throw std::logic_error("field read without a current row: " + preparedText);
    }
    return buffered ? rows[rowIndex].data() : row.data();
}

const FieldInfo& Command::Impl::fieldAt(unsigned index) const {
    return fields.at(index);
}

// Never throws, so it can run in the destructor and when a transaction ends. A successful close
// releases the cursor interface itself, so release() is only the fallback when close fails.
void Command::Impl::releaseCursor() noexcept {
    if (cursor == nullptr) {
        return;
    }
    api::Status status;
    cursor->close(status.get());
    if (status.failed()) {
        cursor->release();
    }
    cursor = nullptr;
}

// Clearing preparedText makes the next ensurePrepared prepare again, even for the same text.
void Command::Impl::releaseStatement() noexcept {
    releaseCursor();
    isOpen = false;
    atEnd = true;
    if (inMeta != nullptr) {
        inMeta->release();
        inMeta = nullptr;
    }
    if (outMeta != nullptr) {
        outMeta->release();
        outMeta = nullptr;
    }
    if (statement != nullptr) {
        api::Status status;
        statement->free(status.get());
        if (status.failed()) {
            statement->release();
        }
        statement = nullptr;
    }
    preparedText.clear();
    fields.clear();
}

// Buffered results outlive the transaction because their rows are in memory; an unbuffered command
// loses its cursor and its current row.
void Command::Impl::onTransactionEnd() noexcept {
    releaseCursor();
    if (!buffered) {
        isOpen = false;
        atEnd = true;
    }
}

// ---- Command ---------------------------------------------------------------

Command::Command(Database& database, Transaction& transaction, bool buffered) : m_d(std::make_unique<Impl>()) {
    // A command is bound to one database and one transaction for its whole life, and the
    // transaction must belong to that database.
    if (transaction.m_d->database != database.m_d.get()) {
        throw std::logic_error("statement bound to a transaction of another database");
    }
    m_d->database = database.m_d.get();
    m_d->transaction = transaction.m_d.get();
    m_d->databaseObject = &database;
    m_d->transactionObject = &transaction;
    m_d->buffered = buffered;
    // Registering in both sets lets the database and the transaction reach every live command; the
    // destructor removes it again.
    m_d->database->commands.insert(m_d.get());
    m_d->transaction->commands.insert(m_d.get());
}

Command::~Command() {
    m_d->releaseStatement();
    if (m_d->database != nullptr) {
        m_d->database->commands.erase(m_d.get());
    }
    if (m_d->transaction != nullptr) {
        m_d->transaction->commands.erase(m_d.get());
    }
}

// Also drops every parameter value, whereas clearParams drops the values but keeps the text.
void Command::clear() {
    close();
    m_d->lines.clear();
    m_d->values.clear();
}

void Command::add(std::string_view line) {
    // Any open result is closed first because the text changes; the prepared statement stays until
    // the next prepare sees the new text.
    close();
    m_d->lines.emplace_back(line);
}

std::string Command::text() const {
    return m_d->text();
}

// Gives each name once, in order of first use, even when the text uses it more than once.
std::vector<std::string> Command::paramNames() const {
    std::vector<std::string> names;
    for (const std::string& name : m_d->positional().names) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

bool Command::hasParam(std::string_view name) const {
    const auto& names = m_d->positional().names;
    return std::find(names.begin(), names.end(), upperAscii(name)) != names.end();
}

namespace {

// Resets the stored value to a fresh ParamValue so that flags from an earlier set, such as isInt64
// or scale, do not carry over. Names are stored upper case, matching how hasParam compares them.
ParamValue& slotOf(Command& command, std::map<std::string, ParamValue>& values, std::string_view name) {
    if (!command.hasParam(name)) {
        throw std::logic_error("no parameter :" + std::string(name) + " in SQL text: " + command.text());
    }
    ParamValue& value = values[upperAscii(name)];
    value = ParamValue();
    return value;
}

std::string cp932For(std::string_view name, std::string_view utf8, const std::string& sql) {
    try {
        return text::toCp932(utf8);
    } catch (const text::EncodingError&) {
        // The value itself stays out of the error: it may be personal data.
        throw api::localError(status::kTransliterationFailed, "Command::setString", sql,
                              "parameter :" + upperAscii(name) + " holds a character code page 932 cannot represent");
    }
}

} // namespace

void Command::setString(std::string_view name, std::string_view utf8) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    // Conversion happens when the value is set, so a character code page 932 cannot represent
    // fails here with kTransliterationFailed rather than at execute.
    value.bytes = cp932For(name, utf8, text());
    value.kind = ParamValue::Kind::Text;
}

void Command::setInt(std::string_view name, std::int32_t number) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Integer;
    value.integer = number;
}

void Command::setInt64(std::string_view name, std::int64_t number) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Integer;
    value.integer = number;
    value.isInt64 = true;
}

void Command::setCurrency(std::string_view name, Currency amount) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Integer;
    // units() is sent as a scaled INT64 with scale -4, which keeps all four decimal places.
    value.integer = amount.units();
    value.isInt64 = true;
    value.scale = -4;
}

void Command::setDate(std::string_view name, Date date) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Date;
    // The constant shifts the Date serial onto the day count that ISC dates use.
    value.date = date.serial() + kIscDateOfSerialZero;
}

void Command::setDouble(std::string_view name, double number) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Double;
    value.real = number;
}

void Command::setBlob(std::string_view name, std::string_view bytes) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    value.kind = ParamValue::Kind::Blob;
    value.bytes = std::string(bytes);
}

void Command::setBlobText(std::string_view name, std::string_view utf8) {
    ParamValue& value = slotOf(*this, m_d->values, name);
    // textBlob marks the bytes as text, so a position not described as a blob gets subtype 1.
    value.bytes = cp932For(name, utf8, text());
    value.kind = ParamValue::Kind::Blob;
    value.textBlob = true;
}

void Command::setNull(std::string_view name) {
    slotOf(*this, m_d->values, name).kind = ParamValue::Kind::Null;
}

void Command::clearParams() {
    m_d->values.clear();
}

void Command::prepare() {
    m_d->ensurePrepared();
}

void Command::unprepare() {
    m_d->releaseStatement();
}

bool Command::isPrepared() const {
    return m_d->statement != nullptr && m_d->preparedText == m_d->text();
}

// Only statements with a cursor may be opened. close() runs before the input is built, so the
// previous result is gone even when binding fails. An unbuffered open fetches the first row at
// once, so atEnd tells straight after open whether the result is empty.
void Command::open() {
    m_d->ensurePrepared();
    if ((m_d->flags & Firebird::IStatement::FLAG_HAS_CURSOR) == 0) {
        throw std::logic_error("open: the statement returns no rows: " + m_d->preparedText);
    }
    close();
    Firebird::IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> input = m_d->buildInput(meta);
    Ref<Firebird::IMessageMetadata> inputMeta(meta);
    api::Status status;
    m_d->cursor = m_d->statement->openCursor(status.get(), m_d->transaction->handle, inputMeta.get(),
                                             input.empty() ? nullptr : input.data(), m_d->outMeta, 0);
    if (status.failed()) {
        m_d->cursor = nullptr;
        throw status.error("Command::open", m_d->preparedText);
    }
    m_d->isOpen = true;
    m_d->affected = 0;
    m_d->row.assign(m_d->outLength, 0);
    if (m_d->buffered) {
        m_d->fetchAll();
    } else {
        m_d->fetchOne();
    }
}

// Statements with a cursor are opened instead. Others run once; when they still describe output
// fields, the one returned row is presented as an open result of a single row, which next() then
// ends.
void Command::execute() {
    m_d->ensurePrepared();
    if ((m_d->flags & Firebird::IStatement::FLAG_HAS_CURSOR) != 0) {
        open();
        return;
    }
    close();
    Firebird::IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> input = m_d->buildInput(meta);
    Ref<Firebird::IMessageMetadata> inputMeta(meta);
    const bool returnsRow = !m_d->fields.empty();
    m_d->row.assign(m_d->outLength, 0);
    api::Status status;
    m_d->statement->execute(status.get(), m_d->transaction->handle, inputMeta.get(),
                            input.empty() ? nullptr : input.data(), returnsRow ? m_d->outMeta : nullptr,
                            returnsRow ? m_d->row.data() : nullptr);
    status.check("Command::execute", m_d->preparedText);
    // For these statements affected is the server's count of changed records, not a count of
    // fetched rows.
    m_d->affected = m_d->statement->getAffectedRecords(status.get());
    status.check("Command::execute", m_d->preparedText);
    if (returnsRow) {
        if (m_d->buffered) {
            m_d->rows = {m_d->row};
            m_d->rowIndex = 0;
        }
        m_d->isOpen = true;
        m_d->atEnd = false;
    }
}

bool Command::isOpen() const {
    return m_d->isOpen;
}

bool Command::atEnd() const {
    return m_d->atEnd;
}

// Calling next at the end does nothing. An unbuffered result with no cursor is the single row from
// execute, so the first next ends it.
void Command::next() {
    if (!m_d->isOpen) {
        throw std::logic_error("next on a closed statement: " + m_d->text());
    }
    if (m_d->atEnd) {
        return;
    }
    if (m_d->buffered) {
        ++m_d->rowIndex;
        m_d->atEnd = m_d->rowIndex >= m_d->rows.size();
    } else if (m_d->cursor == nullptr) {
        m_d->atEnd = true;
    } else {
        m_d->fetchOne();
    }
}

// Leaves the prepared statement and the parameter values in place, so the command can be opened
// again with new values.
void Command::close() {
    m_d->releaseCursor();
    m_d->isOpen = false;
    m_d->atEnd = true;
    m_d->rows.clear();
    m_d->rowIndex = 0;
}

std::uint64_t Command::rowsAffected() const {
    return m_d->affected;
}

int Command::fieldCount() const {
    return static_cast<int>(m_d->fields.size());
}

std::vector<std::string> Command::fieldNames() const {
    std::vector<std::string> names;
    for (const FieldInfo& info : m_d->fields) {
        names.push_back(info.name);
    }
    return names;
}

bool Command::hasField(std::string_view name) const {
    return fieldIndex(name) >= 0;
}

// Compares upper-case forms, so field names match in any case; among duplicate aliases the first
// wins, and -1 means absent.
int Command::fieldIndex(std::string_view name) const {
    const std::string upper = upperAscii(name);
    for (std::size_t i = 0; i < m_d->fields.size(); ++i) {
        if (m_d->fields[i].upperName == upper) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Field Command::field(std::string_view name) const {
    const int index = fieldIndex(name);
    if (index < 0) {
        throw std::logic_error("no field " + std::string(name) + " in the result of: " + m_d->text());
    }
    return Field(this, static_cast<unsigned>(index));
}

Field Command::field(int index) const {
    if (index < 0 || index >= fieldCount()) {
        throw std::logic_error("field index " + std::to_string(index) +
                               " out of range in the result of: " + m_d->text());
    }
    return Field(this, static_cast<unsigned>(index));
}

Database& Command::database() const {
    return *m_d->databaseObject;
}

Transaction& Command::transaction() const {
    return *m_d->transactionObject;
}

// ---- Query and Statement ---------------------------------------------------

Query::Query(Database& database, Transaction& transaction) : Command(database, transaction, true) {}

// Counts buffered rows only; a unidirectional query never fills them, so it reports 0.
int Query::recordCount() const {
    return static_cast<int>(m_d->rows.size());
}

// Sets how the next open fetches; refused while a result is open, because reads depend on the
// mode.
void Query::setUnidirectional(bool unidirectional) {
    if (m_d->isOpen) {
        throw std::logic_error("the fetching of an open query cannot change: " + m_d->text());
    }
    m_d->buffered = !unidirectional;
}

bool Query::unidirectional() const {
    return !m_d->buffered;
}

Statement::Statement(Database& database, Transaction& transaction) : Command(database, transaction, false) {}

} // namespace zeruba::fb
