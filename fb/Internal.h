#pragma once

// Private to fb/: the state behind Database, Transaction and Command. A Database knows
// the transactions and commands bound to it, and a Transaction the commands that run
// in it, so that detaching or ending a transaction closes what depends on it, and so
// that any of them may be destroyed first.

#include "fb/Command.h"
#include "fb/Database.h"
#include "fb/FbApi.h"
#include "fb/NamedParameters.h"
#include "fb/Transaction.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zeruba::fb {

// Character set id of SJIS_0208 in every Firebird installation.
inline constexpr unsigned kSjisCharSetId = 5;
// ISC_DATE counts days from 1858-11-17; the serial Date from 1899-12-30.
inline constexpr int kIscDateOfSerialZero = 15018;

struct Database::Impl {
    Firebird::IAttachment* attachment = nullptr;
    std::string name;
    std::string userName;
    std::string password;
    bool hasParams = false;
    std::set<Transaction::Impl*> transactions;
    std::set<Command::Impl*> commands;

    void open(bool create, int pageSize);
    // Rolls back the transactions and releases the statements of this attachment.
    void releaseDependents() noexcept;
    void detachNoThrow() noexcept;
};

struct Transaction::Impl {
    Database::Impl* database = nullptr; // null once the Database object is gone
    Database* databaseObject = nullptr;
    TransactionKind kind = TransactionKind::ReadCommitted;
    Firebird::ITransaction* handle = nullptr;
    std::set<Command::Impl*> commands;

    void closeCursors() noexcept;
    bool rollbackNoThrow() noexcept;
};

struct ParamValue {
    enum class Kind { Unset, Null, Text, Integer, Double, Date, Blob };
    Kind kind = Kind::Unset;
    std::string bytes; // Text (code page 932) and Blob
    std::int64_t integer = 0;
    int scale = 0;        // Integer: decimal scale (-4 for Currency)
    bool isInt64 = false; // Integer: 64-bit or 32-bit message slot
    double real = 0;
    std::int32_t date = 0; // Date: ISC_DATE value
    bool textBlob = false; // Blob: content is text
};

struct FieldInfo {
    std::string name;
    std::string upperName;
    unsigned sqlType = 0; // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

struct Command::Impl {
    Database::Impl* database = nullptr;       // null once the Database object is gone
    Transaction::Impl* transaction = nullptr; // null once the Transaction object is gone
    Database* databaseObject = nullptr;
    Transaction* transactionObject = nullptr;
    bool buffered = false;

    std::vector<std::string> lines;
    std::map<std::string, ParamValue> values;

    // Named parameters of the current text, computed on demand.
    std::string parsedText;
    bool parsedValid = false;
    PositionalSql parsed;

    Firebird::IStatement* statement = nullptr;
    std::string preparedText;
    unsigned flags = 0;
    Firebird::IMessageMetadata* inMeta = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    unsigned outLength = 0;
    std::vector<FieldInfo> fields;

    Firebird::IResultSet* cursor = nullptr;
    bool isOpen = false;
    bool atEnd = true;
    std::vector<unsigned char> row;
    std::vector<std::vector<unsigned char>> rows;
    std::size_t rowIndex = 0;
    std::uint64_t affected = 0;

    std::string text() const;
    const PositionalSql& positional();
    void requireReady(const char* operation) const;
    void ensurePrepared();
    std::vector<unsigned char> buildInput(Firebird::IMessageMetadata*& meta);
    void fetchAll();
    void fetchOne();
    const unsigned char* currentRow() const;
    const FieldInfo& fieldAt(unsigned index) const;

    void releaseCursor() noexcept;
    void releaseStatement() noexcept;
    void onTransactionEnd() noexcept;
};

// Holds a reference-counted interface and releases it.
template <typename T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* pointer) : m_pointer(pointer) {}
    ~Ref() {
        if (m_pointer != nullptr) {
            m_pointer->release();
        }
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T* take() {
        T* pointer = m_pointer;
        m_pointer = nullptr;
        return pointer;
    }

private:
    T* m_pointer = nullptr;
};

} // namespace zeruba::fb
