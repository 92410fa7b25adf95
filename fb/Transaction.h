#pragma once

// A Firebird transaction on one Database with explicit parameter items. It never
// starts or commits by itself: callers start, commit and roll back (TransactionScope
// applies the rule "start only when none is active, commit only what you started").

#include <memory>

namespace zeruba::fb {

class Database;

enum class TransactionKind {
    ReadCommitted, // isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait
    Concurrency,   // isc_tpb_concurrency, isc_tpb_nowait (snapshot reads)
};

class Transaction {
public:
    explicit Transaction(Database& database, TransactionKind kind = TransactionKind::ReadCommitted);
    // Rolls back an active transaction; never throws.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // std::logic_error when already active or the database is not attached.
    void start();
    // Closes open cursors of the statements bound here, then commits. On failure the
    // transaction stays active and DbError is thrown. std::logic_error when not active.
    void commit();
    // Closes open cursors, then rolls back. On failure the handle is released (the
    // transaction is no longer active) and DbError is thrown. Does nothing when not active.
    void rollback();
    // As rollback, but reports failure by returning false (for destructors and scopes).
    bool rollbackNoThrow() noexcept;
    bool isActive() const;

    TransactionKind kind() const;
    Database& database() const;

    // Opaque state, defined inside the layer.
    struct Impl;

private:
    friend class Database;
    friend class Command;
    friend class Field;
    std::unique_ptr<Impl> m_d;
};

} // namespace zeruba::fb
