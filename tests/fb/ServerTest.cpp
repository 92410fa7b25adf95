// Client/server tests against the local server on 127.0.0.1:3050 (scripts/fbserver
// start). Outside CI a missing server skips them with a note; with CI set it fails.

#include "FbTestSupport.h"

#include "fb/DbError.h"
#include "fb/Query.h"
#include "fb/ServiceManager.h"
#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zeruba::fb::test {
namespace {

// Every test here reaches the server over loopback, either by this host alone or with a port
// appended.
constexpr const char* kServerHost = "127.0.0.1";

// An unset variable and an empty one both fall back, so exporting an empty value never logs in
// with an empty name.
std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string serverUser() {
    return envOr("ZERUBA_FB_USER", "VORNE");
}

std::string serverPassword() {
    return envOr("ZERUBA_FB_PASSWORD", "lodrix");
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // When no server answers on port 3050, SetUp stops here and leaves the folder's
        // permissions alone.
        if (zeruba::test::fbServerMissing(zeruba::test::loopbackAnswers(3050))) {
            return;
        }
        // Files of the server live where its own user can write.
        std::filesystem::permissions(m_folder.path(), std::filesystem::perms::all);
    }

    TempDir m_folder;
};

// This is a plain TEST, not the fixture, so it runs even with no server. A loopback port with
// nothing listening makes attach fail with the network error status.
TEST(ServerErrorTest, NoServerListening) {
    Database db;
    db.setName(Database::makeName(std::string(kServerHost) + "/" + std::to_string(zeruba::test::unusedLoopbackPort()),
                                  "/tmp/none.fdb"));
    db.setLogin(serverUser(), serverPassword());
    try {
        db.attach();
        FAIL() << "attach without a server succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.statusCode(), 335544721);
        EXPECT_EQ(e.statusCode(), status::kNetworkError);
        EXPECT_NE(e.message().find("network request"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(db.isAttached());
}

TEST_F(ServerTest, WrongPassword) {
    Database db;
    db.setName(Database::makeName(kServerHost, m_folder.file("none.fdb")));
    // A database attach and a service manager attach both refuse the same wrong password with the
    // login-failed status.
    db.setLogin(serverUser(), serverPassword() + "-wrong");
    try {
        db.attach();
        FAIL() << "attach with a wrong password succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.statusCode(), 335544472);
        EXPECT_EQ(e.statusCode(), status::kLoginFailed);
    }

    ServiceManager services;
    services.setHost(kServerHost);
    services.setLogin(serverUser(), serverPassword() + "-wrong");
    try {
        services.attach();
        FAIL() << "service attach with a wrong password succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.statusCode(), status::kLoginFailed);
    }
}

TEST_F(ServerTest, DatabaseThroughTheServer) {
    const std::string path = m_folder.file("server.fdb");
    Database db;
    db.setName(Database::makeName(kServerHost, path));
    db.setLogin(serverUser(), serverPassword());
    db.create();
    execSql(db, kItemsTable);

    Transaction tr(db);
    tr.start();
    Statement insert(db, tr);
    // Parameters are bound by name after add. The amount is the smallest unit, so a lost fourth
    // decimal would read back as zero.
    insert.add("INSERT INTO ITEMS (ID, NAME, AMOUNT, BUYDATE) VALUES (:ID, :NAME, :AMOUNT, :DAY)");
    insert.setInt("ID", 1);
    insert.setString("NAME", "\xEF\xBD\x9E\xE2\x91\xA0ｶﾅ"); // ～①ｶﾅ
    insert.setCurrency("AMOUNT", Currency::fromText("-0.0001"));
    insert.setDate("DAY", Date::fromYmd(2019, 5, 1));
    insert.execute();
    tr.commit();

    tr.start();
    Query q(db, tr);
    // Casting NAME to OCTETS reads the bytes as stored in the SJIS_0208 column. The check below
    // therefore shows the server stored the text in that set and not as UTF-8, while asText
    // converts it back.
    q.add("SELECT NAME, AMOUNT, BUYDATE, CAST(NAME AS VARCHAR(80) CHARACTER SET OCTETS) AS RAW FROM ITEMS");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("NAME").asText(), "\xEF\xBD\x9E\xE2\x91\xA0ｶﾅ");
    EXPECT_EQ(q.field("RAW").asBlob(), "\x81\x60\x87\x40\xB6\xC5");
    EXPECT_EQ(q.field("AMOUNT").asCurrency(), Currency::fromText("-0.0001"));
    EXPECT_EQ(q.field("BUYDATE").asDate(), Date::fromYmd(2019, 5, 1));
    tr.commit();

    ServiceManager services;
    services.setHost(kServerHost);
    services.setLogin(serverUser(), serverPassword());
    services.attach();
    // The server lists the database by its server-side path while db is still attached.
    const std::vector<std::string> attached = services.attachedDatabases();
    EXPECT_NE(std::find(attached.begin(), attached.end(), path), attached.end()) << "the server does not list " << path;
    services.detach();

    db.drop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ServerTest, BackupRestoreAndValidateThroughTheServer) {
    const std::string original = m_folder.file("original.fdb");
    {
        Database db;
        db.setName(Database::makeName(kServerHost, original));
        db.setLogin(serverUser(), serverPassword());
        db.create();
        execSql(db, kItemsTable);
        execSql(db, "INSERT INTO ITEMS (ID, AMOUNT) VALUES (1, 12.5)");
        db.detach();
    }
    ServiceManager services;
    services.setHost(kServerHost);
    services.setLogin(serverUser(), serverPassword());
    services.attach();
    const std::string backupFile = m_folder.file("original.fbk");
    // backup and restore each return non-empty text, and validate must finish without throwing.
    EXPECT_FALSE(services.backup(original, backupFile).empty());
    const std::string restored = m_folder.file("restored.fdb");
    RestoreOptions options;
    options.replace = true;
    EXPECT_FALSE(services.restore(backupFile, restored, options).empty());
    EXPECT_NO_THROW(services.validate(restored));
    services.detach();

    // Reading ITEMS from the restored copy shows that the row and its NUMERIC(18,4) amount
    // survived backup and restore.
    Database copy;
    copy.setName(Database::makeName(kServerHost, restored));
    copy.setLogin(serverUser(), serverPassword());
    copy.attach();
    Transaction tr(copy);
    tr.start();
    Query q(copy, tr);
    q.add("SELECT AMOUNT FROM ITEMS WHERE ID = 1");
    q.open();
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.field("AMOUNT").asCurrency(), Currency::fromText("12.5"));
    tr.commit();
    copy.drop();
}

} // namespace
} // namespace zeruba::fb::test
