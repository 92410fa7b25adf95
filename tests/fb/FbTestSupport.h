#pragma once

// Shared pieces of the access layer tests: a fixture with a fresh embedded database
// holding one small table of every column kind.

#include "fb/Database.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zeruba::fb::test {

using ::zeruba::test::execSql;
using ::zeruba::test::TempDir;

// The table every database test starts from.
inline constexpr const char* kItemsTable = "CREATE TABLE ITEMS ("
                                           " ID INTEGER NOT NULL PRIMARY KEY,"
                                           " CODE CHAR(10) CHARACTER SET SJIS_0208,"
                                           " NAME VARCHAR(40) CHARACTER SET SJIS_0208,"
                                           " AMOUNT NUMERIC(18,4),"
                                           " RATE NUMERIC(9,2),"
                                           " BUYDATE DATE,"
                                           " STAMP TIMESTAMP,"
                                           " MEMO BLOB SUB_TYPE TEXT CHARACTER SET SJIS_0208,"
                                           " RAWDATA BLOB SUB_TYPE BINARY)";

// A new embedded database "test.fdb" in its own folder, attached, with ITEMS created.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override;
    std::string databasePath() const { return m_folder.file("test.fdb"); }
    // Another attachment to the same file (the embedded engine shares it within the process).
    void attachSecond(Database& other) const;

    TempDir m_folder;
    Database m_db;
    Transaction m_tr{m_db};
};

} // namespace zeruba::fb::test
