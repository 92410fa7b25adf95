/*
 * Tests Transaction and TransactionScope on the fixture's database, which SetUp seeds with one
 * committed ITEMS row. committedRows opens a second attachment and counts in a fresh transaction,
 * so rows that are still uncommitted in m_tr are never counted. insertOperation wraps one insert
 * in a TransactionScope on the shared m_tr. The tests check that a scope commits or rolls back
 * only a transaction it started itself, and leaves a transaction the caller started active.
 * Further tests cover immediate update conflicts between attachments, read-committed versus
 * concurrency visibility, and the preconditions of start, commit and rollback.
 */
#include "FbTestSupport.h"

#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/TransactionScope.h"

namespace zeruba::fb::test {
namespace {

class TransactionTest : public DatabaseFixture {
protected:
    void SetUp() override {
        DatabaseFixture::SetUp();
        // This seed row is committed: the tests expect committedRows() to start at 1.
        execSql(m_db, "INSERT INTO ITEMS (ID, NAME) VALUES (1, 'one')");
    }

    // How many rows a fresh transaction on another attachment sees.
    int committedRows() const {
        Database other;
        attachSecond(other);
        Transaction tr(other);
        tr.start();
        Query q(other, tr);
        q.add("SELECT COUNT(*) AS N FROM ITEMS");
        q.open();
        const int rows = q.field("N").asInt();
        tr.commit();
        other.detach();
        return rows;
    }

    // An operation written by the program's rule: inserts one row, optionally fails.
    void insertOperation(int id, bool fail) {
        // The tests below show the scope's rule: when m_tr is inactive, the scope starts it and
        // scope.commit() commits it; when the caller already started it, both leave it alone.
        TransactionScope scope(m_tr);
        Statement insert(m_db, m_tr);
        insert.add("INSERT INTO ITEMS (ID) VALUES (:ID)");
        insert.setInt("ID", id);
        insert.execute();
        // The throw skips scope.commit(), so the scope's destructor decides whether the insert is
        // rolled back.
        if (fail) {
            throw std::runtime_error("operation failed after its insert");
        }
        scope.commit();
    }
};

TEST_F(TransactionTest, ScopeCommitsWhatItStarted) {
    ASSERT_FALSE(m_tr.isActive());
    insertOperation(2, false);
    EXPECT_FALSE(m_tr.isActive());
    // Seed row 1 plus row 2, committed by the scope that started m_tr.
    EXPECT_EQ(committedRows(), 2);
}

TEST_F(TransactionTest, ScopeLeavesTheCallersTransactionActive) {
    m_tr.start();
    insertOperation(2, false);
    insertOperation(3, false);
    EXPECT_TRUE(m_tr.isActive());
    EXPECT_EQ(committedRows(), 1) << "the operations committed the caller's transaction";
    m_tr.commit();
    EXPECT_EQ(committedRows(), 3);
}

TEST_F(TransactionTest, ScopeRollsBackOnlyWhatItStarted) {
    // Here the scope started m_tr itself, so the failure rolls row 2 back and leaves m_tr
    // inactive.
    EXPECT_THROW(insertOperation(2, true), std::runtime_error);
    EXPECT_FALSE(m_tr.isActive());
    EXPECT_EQ(committedRows(), 1);

    m_tr.start();
    insertOperation(3, false);
    // This scope did not start m_tr, so row 4's insert survives the throw. The commit therefore
    // yields rows 1, 3 and 4: three rows.
    EXPECT_THROW(insertOperation(4, true), std::runtime_error);
    EXPECT_TRUE(m_tr.isActive()) << "a failing operation ended the caller's transaction";
    m_tr.commit();
    EXPECT_EQ(committedRows(), 3) << "the caller decides about rows 3 and 4";
}

TEST_F(TransactionTest, NoWaitUpdateOfARowHeldByAnotherTransactionFailsAtOnce) {
    m_tr.start();
    Statement first(m_db, m_tr);
    first.add("UPDATE ITEMS SET NAME = 'first' WHERE ID = 1");
    // m_tr now holds an uncommitted update of row 1 for the whole loop.
    first.execute();

    for (TransactionKind kind : {TransactionKind::ReadCommitted, TransactionKind::Concurrency}) {
        Database other;
        attachSecond(other);
        Transaction tr(other, kind);
        tr.start();
        Statement second(other, tr);
        second.add("UPDATE ITEMS SET NAME = 'second' WHERE ID = 1");
        try {
            second.execute();
            ADD_FAILURE() << "second update of a locked row succeeded";
        } catch (const DbError& e) {
            // Firebird 3 reports a row held by another transaction as a deadlock with an
            // update conflict, not as 335544345 (lock conflict on no wait transaction).
            EXPECT_EQ(e.statusCode(), 335544336);
            // Checking both the raw number and status::kDeadlock pins the constant to that value;
            // hasCode looks for the update conflict among the error's other codes.
            EXPECT_EQ(e.statusCode(), status::kDeadlock);
            EXPECT_TRUE(e.hasCode(status::kUpdateConflict));
            EXPECT_EQ(e.sqlCode(), -913);
            EXPECT_NE(e.message().find("update conflicts with concurrent update"), std::string::npos) << e.message();
        }
        // The failed statement leaves the second transaction active, so it must be rolled back
        // before detaching.
        EXPECT_TRUE(tr.isActive());
        tr.rollback();
        other.detach();
    }
    m_tr.commit();
}

TEST_F(TransactionTest, ReadCommittedSeesNewCommitsConcurrencyDoesNot) {
    // The concurrency transaction starts before row 2 exists and keeps counting as of its start.
    Transaction snapshot(m_db, TransactionKind::Concurrency);
    snapshot.start();
    m_tr.start();
    Query countSnapshot(m_db, snapshot);
    countSnapshot.add("SELECT COUNT(*) AS N FROM ITEMS");
    Query countCommitted(m_db, m_tr);
    countCommitted.add("SELECT COUNT(*) AS N FROM ITEMS");
    countSnapshot.open();
    EXPECT_EQ(countSnapshot.field("N").asInt(), 1);

    execSql(m_db, "INSERT INTO ITEMS (ID) VALUES (2)");

    // Reopening reruns the query: the snapshot still sees 1, while m_tr, a read-committed
    // transaction started before the insert, sees 2.
    countSnapshot.open();
    EXPECT_EQ(countSnapshot.field("N").asInt(), 1);
    countCommitted.open();
    EXPECT_EQ(countCommitted.field("N").asInt(), 2);
    snapshot.commit();
    m_tr.commit();
}

TEST_F(TransactionTest, StartCommitRollbackRules) {
    // Commit without an active transaction throws, but rollback is a no-op.
    EXPECT_THROW(m_tr.commit(), std::logic_error);
    EXPECT_NO_THROW(m_tr.rollback());
    m_tr.start();
    EXPECT_THROW(m_tr.start(), std::logic_error);
    EXPECT_EQ(m_tr.kind(), TransactionKind::ReadCommitted);
    EXPECT_EQ(&m_tr.database(), &m_db);
    m_tr.rollback();
    EXPECT_FALSE(m_tr.isActive());
    m_db.detach();
    // A transaction cannot start once its database is detached.
    EXPECT_THROW(m_tr.start(), std::logic_error);
}

} // namespace
} // namespace zeruba::fb::test
