#pragma once

// Shared pieces of the access layer tests: a temporary folder removed afterwards, and a
// fixture with a fresh embedded database holding one small table of every column kind.

#include "fb/Database.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "tests/support/FbTestSql.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zeruba::fb::test {

class TempFolder {
public:
    // mode: permissions of the folder (0777 lets the server's user create files in it).
    explicit TempFolder(std::filesystem::perms mode = std::filesystem::perms::owner_all);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

using ::zeruba::test::execSql;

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

    TempFolder m_folder;
    Database m_db;
    Transaction m_tr{m_db};
};

} // namespace zeruba::fb::test
