/*
 * A Transaction registers its Impl in the Database's transaction set and tracks the commands bound
 * to it. start() picks one of two fixed parameter blocks by kind. commit and rollback first close
 * every bound command's cursor through onTransactionEnd(), then end the handle. The destructor
 * rolls back, unregisters, and unlinks its commands.
 */
#include "fb/Transaction.h"

#include "fb/Internal.h"

#include <stdexcept>

namespace zeruba::fb {

// Stores both the Database's Impl, used to reach the attachment, and the Database object, which
// database() returns.
Transaction::Transaction(Database& database, TransactionKind kind) : m_d(std::make_unique<Impl>()) {
    m_d->database = database.m_d.get();
    m_d->kind = kind;
    m_d->database->transactions.insert(m_d.get());
    m_d->databaseObject = &database;
}

// The rollback runs while commands are still linked, so their cursors close first. Afterwards each
// command's pointer to this transaction is cleared.
Transaction::~Transaction() {
    m_d->rollbackNoThrow();
    if (m_d->database != nullptr) {
        m_d->database->transactions.erase(m_d.get());
    }
    for (Command::Impl* command : m_d->commands) {
        command->transaction = nullptr;
    }
}

void Transaction::Impl::closeCursors() noexcept {
    for (Command::Impl* command : commands) {
        command->onTransactionEnd();
    }
}

// Returns true when nothing is active. When the rollback fails, the handle is released rather than
// kept. In every case it is cleared, so the transaction ends inactive.
bool Transaction::Impl::rollbackNoThrow() noexcept {
    if (handle == nullptr) {
        return true;
    }
    closeCursors();
    api::Status status;
    handle->rollback(status.get());
    const bool ok = !status.failed();
    if (!ok) {
        handle->release();
    }
    handle = nullptr;
    return ok;
}

void Transaction::start() {
    if (m_d->handle != nullptr) {
        throw std::logic_error("transaction already active");
    }
    if (m_d->database == nullptr || m_d->database->attachment == nullptr) {
        throw std::logic_error("transaction started on a database that is not attached");
    }
    // The parameter items are explicit; the default access mode (write) applies.
    static constexpr unsigned char kReadCommitted[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                                       isc_tpb_nowait};
    // sizeof gives the item count: 4 for read committed, 3 for concurrency.
    static constexpr unsigned char kConcurrency[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    const bool readCommitted = m_d->kind == TransactionKind::ReadCommitted;
    api::Status status;
    Firebird::ITransaction* handle = m_d->database->attachment->startTransaction(
        status.get(), readCommitted ? sizeof kReadCommitted : sizeof kConcurrency,
        readCommitted ? kReadCommitted : kConcurrency);
    status.check("Transaction::start", m_d->database->name);
    m_d->handle = handle;
}

void Transaction::commit() {
    if (m_d->handle == nullptr) {
        throw std::logic_error("commit without an active transaction");
    }
    // The handle is cleared only after status.check succeeds. A failed commit therefore keeps the
    // transaction active.
    m_d->closeCursors();
    api::Status status;
    m_d->handle->commit(status.get());
    status.check("Transaction::commit", m_d->database != nullptr ? m_d->database->name : std::string());
    m_d->handle = nullptr;
}

void Transaction::rollback() {
    if (m_d->handle == nullptr) {
        return;
    }
    m_d->closeCursors();
    api::Status status;
    m_d->handle->rollback(status.get());
    // Even on failure, the handle is released and cleared before the throw, so isActive() becomes
    // false.
    if (status.failed()) {
        m_d->handle->release();
        m_d->handle = nullptr;
        throw status.error("Transaction::rollback", m_d->database != nullptr ? m_d->database->name : std::string());
    }
    m_d->handle = nullptr;
}

bool Transaction::rollbackNoThrow() noexcept {
    return m_d->rollbackNoThrow();
}

bool Transaction::isActive() const {
    return m_d->handle != nullptr;
}

TransactionKind Transaction::kind() const {
    return m_d->kind;
}

Database& Transaction::database() const {
    return *m_d->databaseObject;
}

} // namespace zeruba::fb
