/*
 * Exercises ServiceManager against the fixture's database. SetUp commits one ITEMS row with a
 * multibyte name and a high-precision currency amount, then attaches the service manager as
 * SYSDBA. The tests list attachments and run backup, restore and validation as a round trip whose
 * restored copy must return that same row. They also check that restore without replace refuses an
 * existing file, and that a service manager that was never attached throws std::logic_error. The
 * fixture's attachment m_db stays open unless a test detaches it, and a test that detaches it
 * attaches it again.
 */
#include "FbTestSupport.h"

#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/ServiceManager.h"

#include <algorithm>
#include <filesystem>

namespace zeruba::fb::test {
namespace {

class ServiceManagerTest : public DatabaseFixture {
protected:
    void SetUp() override {
        DatabaseFixture::SetUp();
        // The row is committed before any service call, so the backup has a committed row to carry
        // through to the restored copy.
        m_tr.start();
        Statement insert(m_db, m_tr);
        insert.add("INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (:ID, :NAME, :AMOUNT)");
        insert.setInt("ID", 1);
        insert.setString("NAME", "資産①");
        insert.setCurrency("AMOUNT", Currency::fromText("1234567890123.4567"));
        insert.execute();
        m_tr.commit();
        // Credentials must be set before attach(), which connects with them.
        m_services.setLogin("SYSDBA", "unused");
        m_services.attach();
    }

    // Matches a substring rather than a whole line, because service output lines carry other text
    // around the name searched for.
    static bool containsLine(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    ServiceManager m_services;
};

TEST_F(ServiceManagerTest, ListsOwnAttachment) {
    EXPECT_EQ(m_services.serviceName(), "service_mgr");
    const std::vector<std::string> attached = m_services.attachedDatabases();
    EXPECT_NE(std::find(attached.begin(), attached.end(), databasePath()), attached.end())
        << "attached: " << attached.size();
    // Once m_db is detached, its path must drop out of the list, so attachedDatabases reports the
    // current attachments on each call.
    m_db.detach();
    const std::vector<std::string> after = m_services.attachedDatabases();
    EXPECT_EQ(std::find(after.begin(), after.end(), databasePath()), after.end());
}

TEST_F(ServiceManagerTest, BackupRestoreAndValidateRoundTrip) {
    const std::string backupFile = m_folder.file("test.fbk");
    std::vector<std::string> streamed;
    const std::vector<std::string> backupLines =
        m_services.backup(databasePath(), backupFile, BackupOptions{true, true, true},
                          [&streamed](const std::string& line) { streamed.push_back(line); });
    EXPECT_TRUE(std::filesystem::exists(backupFile));
    // The callback must receive exactly the lines that backup returns, in the same order.
    EXPECT_EQ(streamed, backupLines);
    EXPECT_TRUE(containsLine(backupLines, "ITEMS")) << "verbose output names the table";

    const std::string restored = m_folder.file("restored.fdb");
    RestoreOptions options;
    options.pageBuffers = 4096;
    options.pageSize = 16384;
    // Replace lets restore overwrite a file; the test below shows that without it, an existing
    // target is refused.
    options.replace = true;
    const std::vector<std::string> restoreLines = m_services.restore(backupFile, restored, options);
    EXPECT_TRUE(containsLine(restoreLines, "ITEMS"));

    // Validation wants the file to itself.
    const std::vector<std::string> validation = m_services.validate(restored);
    // Any output line containing lowercase "error" fails the test, and that line is printed.
    for (const std::string& line : validation) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }

    Database copy;
    copy.setName(restored);
    copy.setLogin("SYSDBA", "unused");
    copy.attach();
    Transaction tr(copy);
    tr.start();
    Query q(copy, tr);
    q.add("SELECT NAME, AMOUNT, (SELECT MON$PAGE_SIZE FROM MON$DATABASE) AS PAGESIZE FROM ITEMS");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("NAME").asText(), "資産①");
    EXPECT_EQ(q.field("AMOUNT").asCurrency(), Currency::fromText("1234567890123.4567"));
    EXPECT_EQ(q.field("PAGESIZE").asInt(), 16384);
    tr.commit();

    // With an attachment open the full validation is refused.
    EXPECT_THROW(m_services.validate(restored), DbError);
    copy.detach();
}

TEST_F(ServiceManagerTest, RestoreWithoutReplaceKeepsAnExistingFile) {
    const std::string backupFile = m_folder.file("test.fbk");
    m_services.backup(databasePath(), backupFile);
    // With m_db detached, the only obstacle to the restore is the existing file combined with
    // replace = false.
    m_db.detach();
    RestoreOptions options;
    options.replace = false;
    try {
        m_services.restore(backupFile, databasePath(), options);
        FAIL() << "restore over an existing file without replace succeeded";
    } catch (const DbError& e) {
        EXPECT_NE(e.statusCode(), 0);
        // A DbError carries both a non-zero status and the name of the operation that raised it.
        EXPECT_EQ(e.operation(), "ServiceManager::restore");
    }
    // Attaches m_db again, returning to the state the fixture set up.
    m_db.attach();
}

TEST(ServiceManagerUseTest, OperationsNeedAnAttachment) {
    ServiceManager services;
    EXPECT_FALSE(services.isAttached());
    // Without attach(), operations throw std::logic_error rather than DbError.
    EXPECT_THROW(services.attachedDatabases(), std::logic_error);
    EXPECT_THROW(services.validate("/nonexistent.fdb"), std::logic_error);
    services.setHost("server1/3051");
    EXPECT_EQ(services.serviceName(), "server1/3051:service_mgr");
}

} // namespace
} // namespace zeruba::fb::test
