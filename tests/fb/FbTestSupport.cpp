#include "FbTestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace zeruba::fb::test {

TempFolder::TempFolder(std::filesystem::perms mode) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeruba-fb-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    m_path = buffer.data();
    std::filesystem::permissions(m_path, mode);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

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
