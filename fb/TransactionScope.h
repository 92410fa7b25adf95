#pragma once

// The transaction rule of every database operation: start the transaction only when
// none is active, commit only what this operation started, and on failure roll back
// only what it started. A caller that wraps several operations in its own transaction
// therefore keeps it active across them.
//
//     TransactionScope scope(transaction);
//     ... statements ...
//     scope.commit();          // commits only when the scope started the transaction
//
// Leaving the scope without commit() rolls back what the scope started.
// Operations that keep their work even after a failure end with commitAfterFailure().

#include "fb/Transaction.h"

namespace zeruba::fb {

class TransactionScope {
public:
    explicit TransactionScope(Transaction& transaction) : m_transaction(transaction) {
        if (!m_transaction.isActive()) {
            m_transaction.start();
            m_owns = true;
        }
    }
    ~TransactionScope() {
        if (m_owns && m_transaction.isActive()) {
            m_transaction.rollbackNoThrow();
        }
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // Whether this scope started the transaction (and so decides its end).
    bool ownsTransaction() const { return m_owns; }

    // Commits when this scope started the transaction; otherwise leaves it to its owner.
    void commit() {
        if (m_owns && m_transaction.isActive()) {
            m_transaction.commit();
        }
        m_owns = false;
    }
    // For an operation that has failed and been reported already, and still keeps what
    // it did: commits when this scope started the transaction; when even the commit
    // fails, rolls back. Never throws.
    void commitAfterFailure() noexcept {
        try {
            commit();
        } catch (...) {
            if (m_owns) {
                m_transaction.rollbackNoThrow();
            }
            m_owns = false;
        }
    }

private:
    Transaction& m_transaction;
    bool m_owns = false;
};

} // namespace zeruba::fb
