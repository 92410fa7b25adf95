// Where the intermediate file may go, checked on real files, links, pipes, sockets,
// devices and Firebird databases made by the engine.

#include "export/OutputFile.h"

#include "fb/Database.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FbTestSql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zeruba::exporting {
namespace {

namespace fs = std::filesystem;
using zeruba::test::makeSpecialFile;
using zeruba::test::readFile;
using zeruba::test::SpecialFile;
using zeruba::test::TempDir;
using zeruba::test::writeFile;

// Expected prefixes of the problem text: one for any path inside a listed installation folder, one
// for a file whose first bytes form a database header.
constexpr const char* kInInstallation = "会計システムのフォルダには中間ファイルを作成できません。";
constexpr const char* kDatabase = "中間ファイルにデータベースのファイルが指定されています。";

// A Firebird database as the engine writes it, under a name that does not say so.
void createDatabase(const std::string& path, int pageSize) {
    // Makes a real database file at path with the given page size through the engine, then
    // detaches before the checks read the file.
    fb::Database db;
    db.setName(path);
    db.setLogin(zeruba::test::kDbUser, zeruba::test::kDbPassword);
    db.create(pageSize);
    db.detach();
}

// Each test gets a fresh installation folder, holding AppInfo.ini and a data/0001 folder, and a
// separate out folder; m_folders passes only the installation as a folder where no intermediate
// file may be placed.
class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_installation + "/data/0001");
        fs::create_directories(m_out);
        writeFile(m_installation + "/AppInfo.ini", "[Application]\r\n");
    }

    // Declared before the path members, since members are initialised in declaration order and the
    // paths are built from m_temp.
    TempDir m_temp;
    std::string m_installation = m_temp.file("appdata");
    std::string m_out = m_temp.file("out");
    std::vector<std::string> m_folders{m_installation};
};

// For each page size, the first 64 bytes of the file are accepted as a header, and the problem
// text both gives the database message and quotes the path.
TEST_F(OutputFile, TheHeaderOfEveryPageSizeMarksADatabase) {
    for (const int pageSize : {4096, 8192, 16384, 32768}) {
        SCOPED_TRACE(pageSize);
        const std::string file = m_out + "/report" + std::to_string(pageSize) + ".xml";
        createDatabase(file, pageSize);
        EXPECT_TRUE(IsFirebirdDatabaseHeader(readFile(file).substr(0, 64)));
        const std::string problem = OutputFileProblem(file, m_folders);
        EXPECT_NE(problem.find(kDatabase), std::string::npos) << problem;
        EXPECT_NE(problem.find(file), std::string::npos) << problem;
    }
}

TEST_F(OutputFile, BytesThatAreNoDatabaseHeader) {
    // Page type, flags, 14 bytes of the page header, page size 8192, ODS 12 with the flag.
    std::string header(20, '\0');
    header[0] = 1;
    header[16] = 0x00;
    // Bytes 16 and 17, read low byte first, give 0x2000, that is 8192; bytes 18 and 19 give
    // 0x800C, ODS 12 with the top bit set.
    header[17] = 0x20;
    header[18] = 0x0C;
    header[19] = static_cast<char>(0x80);
    EXPECT_TRUE(IsFirebirdDatabaseHeader(header));
    const auto changed = [&](std::size_t at, char value) {
        std::string bytes = header;
        bytes[at] = value;
        return bytes;
    };
    EXPECT_FALSE(IsFirebirdDatabaseHeader(header.substr(0, 19))) << "too short";
    EXPECT_FALSE(IsFirebirdDatabaseHeader(changed(0, 5))) << "another page type";
    // Byte 17 set to 0x21 makes the size 0x2100, which is 8448; set to 0x00 it makes 0. Both must
    // be refused, and so must a header shorter than 20 bytes.
    EXPECT_FALSE(IsFirebirdDatabaseHeader(changed(17, 0x21))) << "a page size that is no power of two";
    EXPECT_FALSE(IsFirebirdDatabaseHeader(changed(17, 0x00))) << "page size 0";
    EXPECT_FALSE(IsFirebirdDatabaseHeader(changed(18, 0x05))) << "ODS 5";
    EXPECT_FALSE(IsFirebirdDatabaseHeader("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"));
    EXPECT_FALSE(IsFirebirdDatabaseHeader(""));
}

TEST_F(OutputFile, WhatIsRefusedAndWhatPasses) {
    const std::string elsewhere = m_temp.file("elsewhere.xml");
    writeFile(elsewhere, "<old/>");
    writeFile(m_out + "/old.xml", "<old/>");
    createDatabase(m_temp.file("database.xml"), 8192);
    makeSpecialFile(m_out + "/pipe", SpecialFile::Fifo);
    makeSpecialFile(m_out + "/socket", SpecialFile::Socket);
    makeSpecialFile(m_out + "/device", SpecialFile::Device);
    fs::create_directory(m_out + "/folder.xml");
    // A link into the installation is judged by its target, even when that target does not exist.
    fs::create_symlink(m_installation + "/AppInfo.ini", m_out + "/appinfo.xml");
    fs::create_symlink(m_installation + "/data/0001/missing.xml", m_out + "/dangling.xml");
    fs::create_symlink(elsewhere, m_out + "/elsewhere-link.xml");
    fs::create_symlink(m_temp.file("database.xml"), m_out + "/database-link.xml");
    // Two links that point at each other, so neither can ever be resolved.
    fs::create_symlink(m_out + "/loop-b.xml", m_out + "/loop-a.xml");
    fs::create_symlink(m_out + "/loop-a.xml", m_out + "/loop-b.xml");
    // Another name of the installation's folder.
    fs::create_directory_symlink(m_installation, m_temp.file("alias"));

    struct Case {
        const char* what;
        std::string path;
        std::string message; // "" passes
    };
    const std::vector<Case> cases{
        {"a new file", m_out + "/new.xml", ""},
        {"an old intermediate file", m_out + "/old.xml", ""},
        {"a relative path", "out/new.xml", ""},
        {"a link to a file elsewhere", m_out + "/elsewhere-link.xml", ""},
        {"a pipe", m_out + "/pipe", "中間ファイルに名前付きパイプが指定されています。"},
        {"a socket", m_out + "/socket", "中間ファイルにソケットが指定されています。"},
        {"a device", m_out + "/device", "中間ファイルにデバイスが指定されています。"},
        {"a folder", m_out + "/folder.xml", "中間ファイルにフォルダが指定されています。"},
        {"a link to a device", m_out + "/device-link.xml", "中間ファイルにデバイスが指定されています。"},
        {"AppInfo.ini", m_installation + "/AppInfo.ini", kInInstallation},
        {"a new file in a data folder", m_installation + "/data/0001/new.xml", kInInstallation},
        {"a link to AppInfo.ini", m_out + "/appinfo.xml", kInInstallation},
        {"a link to a missing file in the installation", m_out + "/dangling.xml", kInInstallation},
        {"another name of the installation's folder", m_temp.file("alias/new.xml"), kInInstallation},
        {"a database", m_temp.file("database.xml"), kDatabase},
        {"a link to a database", m_out + "/database-link.xml", kDatabase},
        {"a missing folder", m_temp.file("missing/new.xml"),
         "中間ファイルのフォルダが見つかりません。\r" + m_temp.file("missing")},
        {"links that loop", m_out + "/loop-a.xml", "中間ファイルの場所を確認できません。"},
    };
    fs::create_symlink(m_out + "/device", m_out + "/device-link.xml");
    // Runs with the temporary folder as the working folder so the relative case resolves into the
    // out folder; the previous folder is put back after the loop, before the remaining checks.
    const fs::path previousFolder = fs::current_path();
    fs::current_path(m_temp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = OutputFileProblem(c.path, m_folders);
        if (c.message.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            // A refusal only needs to begin with the expected text; the missing-folder case also
            // checks that a carriage return and the missing folder follow it.
            EXPECT_EQ(problem.rfind(c.message, 0), 0u) << problem;
        }
    }
    fs::current_path(previousFolder);
    // A listed folder given with a trailing separator still matches a file inside it, here new.xml
    // in the out folder.
    EXPECT_EQ(OutputFileProblem(m_out + "/new.xml", {m_out + "/"}).rfind(kInInstallation, 0), 0u)
        << "a folder given with a trailing separator";
    // When a file lies under two listed folders, the message names the innermost one, data/0001,
    // not the installation itself.
    const std::string problem =
        OutputFileProblem(m_installation + "/data/0001/new.xml", {m_installation, m_installation + "/data/0001"});
    EXPECT_NE(problem.find("（会計システムのフォルダ: " + m_installation + "/data/0001）"), std::string::npos)
        << "the innermost folder is named: " << problem;
}

TEST_F(OutputFile, AFileThatCannotBeReadIsNotReplacedBlindly) {
    const std::string file = m_out + "/locked.xml";
    writeFile(file, "<old/>");
    // Mode 0200 leaves the owner only write permission, so the file exists but cannot be read; the
    // check runs in an unprivileged child for which these bits apply, and ScopedMode opens the
    // folders so that child can reach the file.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    const zeruba::test::ScopedMode open(m_temp.path(), 0755);
    const zeruba::test::ScopedMode openOut(m_out, 0777);
    // The child's exit code carries the result: 0 only when the problem text begins with the
    // cannot-check message. The empty folder list keeps the installation rule out of play.
    const int code = zeruba::test::runUnprivileged([&] {
        const std::string problem = OutputFileProblem(file, {});
        return problem.rfind("中間ファイルに指定されたファイルを確認できません。", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace zeruba::exporting
