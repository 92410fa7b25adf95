/*
 * Prepares DatabaseFixture. SetUp creates test.fdb in the fixture's folder and leaves m_db
 * attached with ITEMS in it; attachSecond opens another handle on the same file.
 */
#include "FbTestSupport.h"

namespace zeruba::fb::test {

void DatabaseFixture::SetUp() {
    m_db.setName(databasePath());
    m_db.setLogin("SYSDBA", "unused");
    m_db.create();
    execSql(m_db, kItemsTable);
}

void DatabaseFixture::attachSecond(Database& other) const {
    other.setName(databasePath());
    other.setLogin("SYSDBA", "unused");
    other.attach();
}

} // namespace zeruba::fb::test
