/*
 * Exercises the database handle against the embedded engine: connection-name building, login
 * parameter lines, the error fields of a failed attach, creation options, attach misuse, and drop.
 * It also covers how detaching or destroying a Database ends the Transaction and Statement objects
 * bound to it. Tests on DatabaseFixture start attached to a fresh file holding ITEMS; the others
 * build their own database in a TempDir.
 */
#include "FbTestSupport.h"

#include "fb/DbError.h"
#include "fb/Query.h"

#include <filesystem>
#include <memory>

namespace zeruba::fb::test {
namespace {

// An empty host leaves the path alone. Any other host, including the host/port form, is joined to
// the path with one colon, and the path keeps its own colons and backslashes.
TEST(DatabaseNameTest, LocalAndServerForms) {
    EXPECT_EQ(Database::makeName("", "/data/vnacc.fdb"), "/data/vnacc.fdb");
    EXPECT_EQ(Database::makeName("server1", "/data/vnacc.fdb"), "server1:/data/vnacc.fdb");
    EXPECT_EQ(Database::makeName("server1/3051", "C:\\DATA\\VNACC.FDB"), "server1/3051:C:\\DATA\\VNACC.FDB");
}

TEST(DatabaseParamsTest, LinesInOrderWithThePasswordMasked) {
    Database db;
    EXPECT_FALSE(db.hasParams());
    EXPECT_TRUE(db.paramLines().empty());
    db.setLogin("VORNE", "lodrix-secret");
    EXPECT_TRUE(db.hasParams());
    // setLogin also adds lc_ctype=SJIS_0208 after the user and password lines. The loop below
    // checks that no part of the password reaches any line.
    const std::vector<std::string> expected = {"user_name=VORNE", "password=*****", "lc_ctype=SJIS_0208"};
    EXPECT_EQ(db.paramLines(), expected);
    for (const std::string& line : db.paramLines()) {
        EXPECT_EQ(line.find("lodrix"), std::string::npos) << line;
    }
    db.clearParams();
    EXPECT_FALSE(db.hasParams());
    EXPECT_TRUE(db.paramLines().empty());
}

TEST(DatabaseErrorTest, MissingFileReportsIoError) {
    TempDir folder;
    Database db;
    db.setName(folder.file("missing.fdb"));
    db.setLogin("SYSDBA", "unused");
    try {
        db.attach();
        FAIL() << "attach to a missing file succeeded";
    } catch (const DbError& e) {
        // Both the raw status number and the named constant are checked, so a change to the
        // constant's value is caught. details carries the file name, and what() matches message().
        EXPECT_EQ(e.statusCode(), 335544344);
        EXPECT_EQ(e.statusCode(), status::kIoError);
        EXPECT_EQ(e.sqlCode(), -902);
        EXPECT_EQ(e.operation(), "Database::attach");
        EXPECT_EQ(e.details(), folder.file("missing.fdb"));
        EXPECT_NE(e.message().find("I/O error"), std::string::npos) << e.message();
        EXPECT_STREQ(e.what(), e.message().c_str());
    }
    EXPECT_FALSE(db.isAttached());
}

TEST_F(DatabaseFixture, CreatedWithPageSizeAndDefaultCharacterSet) {
    TempDir folder;
    Database db;
    db.setName(folder.file("small.fdb"));
    db.setLogin("SYSDBA", "unused");
    // The page size given to create must come back as MON$PAGE_SIZE. The query also checks dialect
    // 3, and that the database default character set and the connection's set are both SJIS_0208.
    db.create(8192);
    Transaction tr(db);
    tr.start();
    Query q(db, tr);
    q.add("SELECT M.MON$PAGE_SIZE AS PAGESIZE, M.MON$SQL_DIALECT AS DIALECT,");
    q.add("  TRIM(D.RDB$CHARACTER_SET_NAME) AS CHARSET,");
    q.add("  (SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A");
    q.add("     JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID");
    q.add("    WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION) AS CLIENTSET");
    q.add("FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D");
    q.open();
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.field("PAGESIZE").asInt(), 8192);
    EXPECT_EQ(q.field("DIALECT").asInt(), 3);
    EXPECT_EQ(q.field("CHARSET").asText(), "SJIS_0208");
    EXPECT_EQ(q.field("CLIENTSET").asText(), "SJIS_0208");
    tr.commit();
}

TEST_F(DatabaseFixture, AttachTwiceIsMisuse) {
    // The create in SetUp already attached m_db, so a second attach throws logic_error.
    EXPECT_THROW(m_db.attach(), std::logic_error);
}

TEST_F(DatabaseFixture, DropDeletesTheFile) {
    ASSERT_TRUE(std::filesystem::exists(databasePath()));
    m_db.drop();
    EXPECT_FALSE(m_db.isAttached());
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
}

TEST_F(DatabaseFixture, DetachRollsBackOpenWorkAndClosesStatements) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID) VALUES (1)");
    insert.execute();
    Statement select(m_db, m_tr);
    // The cross join with the one-row RDB$DATABASE returns rows exactly when ITEMS has any.
    select.add("SELECT ID FROM RDB$DATABASE CROSS JOIN ITEMS");
    select.open();
    ASSERT_FALSE(select.atEnd());

    // Detach rolls back the active transaction and closes the open statement; the same objects are
    // used again after reattaching.
    m_db.detach();
    EXPECT_FALSE(m_db.isAttached());
    EXPECT_FALSE(m_tr.isActive());
    EXPECT_FALSE(select.isOpen());

    m_db.attach();
    m_tr.start();
    select.open();
    EXPECT_TRUE(select.atEnd()) << "the uncommitted insert survived the detach";
    m_tr.commit();
}

// Owners may be destroyed in any order; a dangling handle would crash the process at exit.
TEST(DatabaseLifetimeTest, DatabaseDestroyedBeforeItsTransactionAndStatement) {
    TempDir folder;
    auto db = std::make_unique<Database>();
    db->setName(folder.file("life.fdb"));
    db->setLogin("SYSDBA", "unused");
    db->create();
    auto tr = std::make_unique<Transaction>(*db);
    tr->start();
    auto q = std::make_unique<Statement>(*db, *tr);
    q->add("SELECT 1 AS ONE FROM RDB$DATABASE");
    q->open();
    ASSERT_EQ(q->field("ONE").asInt(), 1);

    // Destroying the Database first leaves the transaction inactive and the statement closed.
    // After that, any further use throws logic_error instead of touching a freed handle.
    db.reset();
    EXPECT_FALSE(tr->isActive());
    EXPECT_FALSE(q->isOpen());
    EXPECT_THROW(q->open(), std::logic_error);
    EXPECT_THROW(tr->start(), std::logic_error);
    q.reset();
    tr.reset();
}

TEST(DatabaseLifetimeTest, TransactionDestroyedWhileActiveRollsBack) {
    TempDir folder;
    Database db;
    db.setName(folder.file("life.fdb"));
    db.setLogin("SYSDBA", "unused");
    db.create();
    execSql(db, "CREATE TABLE T (A INTEGER)");
    {
        Transaction tr(db);
        tr.start();
        Statement insert(db, tr);
        insert.add("INSERT INTO T VALUES (1)");
        insert.execute();
    }
    Transaction tr(db);
    tr.start();
    Query q(db, tr);
    q.add("SELECT COUNT(*) AS N FROM T");
    q.open();
    EXPECT_EQ(q.field("N").asInt(), 0);
    tr.commit();
    db.detach();
}

} // namespace
} // namespace zeruba::fb::test
