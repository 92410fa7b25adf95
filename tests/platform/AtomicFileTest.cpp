#include "platform/AtomicFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    TempDir m_dir;
    std::string m_file = m_dir.file("settings.ini");
};

TEST_F(AtomicFile, WritesANewFileWithTheGivenMode) {
    writeFileAtomically(m_file, std::string("a\0b\r\n", 5));
    EXPECT_EQ(readFile(m_file), std::string("a\0b\r\n", 5));
    EXPECT_EQ(fileMode(m_file), 0644u);

    const std::string secret = m_dir.file("secret.ini");
    writeFileAtomically(secret, "Password=x\r\n", 0600);
    EXPECT_EQ(fileMode(secret), 0600u);
    EXPECT_EQ(listDir(m_dir.path()), (std::vector<std::string>{"secret.ini", "settings.ini"}));
}

TEST_F(AtomicFile, ReplacingKeepsTheExistingMode) {
    writeFile(m_file, "old");
    ASSERT_EQ(chmod(m_file.c_str(), 0640), 0);
    writeFileAtomically(m_file, "new", 0600);
    EXPECT_EQ(readFile(m_file), "new");
    EXPECT_EQ(fileMode(m_file), 0640u);
}

TEST_F(AtomicFile, ASymbolicLinkIsFollowedAndKept) {
    writeFile(m_file, "old");
    const std::string link = m_dir.file("link.ini");
    ASSERT_EQ(symlink(m_file.c_str(), link.c_str()), 0);
    writeFileAtomically(link, "new");
    EXPECT_EQ(readFile(m_file), "new");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AtomicFile, AFolderInPlaceOfTheFileFailsAndLeavesNoTemporaryFile) {
    ASSERT_EQ(mkdir(m_file.c_str(), 0755), 0);
    try {
        writeFileAtomically(m_file, "new");
        FAIL() << "writing over a folder must fail";
    } catch (const FileWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(m_file), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
    EXPECT_TRUE(listDir(m_file).empty());
}

TEST_F(AtomicFile, AMissingFolderFailsWithThePathInTheMessage) {
    const std::string path = m_dir.file("no/such/folder/x.ini");
    try {
        writeFileAtomically(path, "x");
        FAIL() << "writing into a missing folder must fail";
    } catch (const FileWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// The file size limit makes write() fail after the temporary file exists: the
// failure path that must clean up behind itself.
TEST_F(AtomicFile, AFailedWriteKeepsTheOldContentAndRemovesTheTemporaryFile) {
    writeFile(m_file, "old content");
    const std::string big(64 * 1024, 'x');
    const int code = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        try {
            writeFileAtomically(m_file, big);
        } catch (const FileWriteError& e) {
            return std::string(e.what()).find("File too large") != std::string::npos ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: no error, 2: setrlimit failed, 3: wrong message";
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicFile, AReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
    writeFile(m_file, "old content");
    ASSERT_EQ(chmod(m_file.c_str(), 0666), 0);
    const ScopedMode readOnly(m_dir.path(), 0555);
    const int code = runUnprivileged([&] {
        try {
            writeFileAtomically(m_file, "new content");
        } catch (const FileWriteError& e) {
            return std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: no error, 3: wrong message";
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
}

// The file written in pieces, by the caller's thread and by the writer's own.
class AtomicFileWriterModes : public AtomicFile, public ::testing::WithParamInterface<AtomicFileWriter::Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileWriterModes,
                         ::testing::Values(AtomicFileWriter::Mode::Direct, AtomicFileWriter::Mode::Background));

TEST_P(AtomicFileWriterModes, PiecesArriveInOrderAndReplaceTheFileOnlyAtTheCommit) {
    writeFile(m_file, "old content");
    std::string expected;
    {
        AtomicFileWriter writer(m_file, 0600, GetParam());
        // More than the writer keeps in memory, in pieces of uneven sizes.
        for (int i = 0; i < 3000; ++i) {
            const std::string piece(static_cast<std::size_t>(1 + (i * 7919) % 9000), static_cast<char>('a' + i % 26));
            writer.write(piece);
            expected += piece;
        }
        EXPECT_EQ(writer.bytesWritten(), expected.size());
        EXPECT_EQ(readFile(m_file), "old content");
        EXPECT_EQ(listDir(m_dir.path()).size(), 2u) << "the target and the temporary file";
        writer.commit();
        EXPECT_THROW(writer.write("late"), std::logic_error);
        EXPECT_THROW(writer.commit(), std::logic_error);
    }
    EXPECT_EQ(readFile(m_file), expected);
    EXPECT_EQ(fileMode(m_file), 0644u) << "an existing file keeps its mode";
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST_P(AtomicFileWriterModes, AWriterLeftWithoutCommitLeavesTheOldFileAndNoTemporaryFile) {
    writeFile(m_file, "old content");
    {
        AtomicFileWriter writer(m_file, 0644, GetParam());
        writer.write(std::string(5 * 1024 * 1024, 'x'));
    }
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
}

// A full disk, played by the file size limit: the failure reaches the caller from a
// later write or from the commit, never as success, and cleans up behind itself.
TEST_P(AtomicFileWriterModes, AFailedWriteIsReportedAndLeavesTheOldFile) {
    writeFile(m_file, "old content");
    const AtomicFileWriter::Mode mode = GetParam();
    const int code = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024 * 1024, 1024 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        int reports = 0;
        AtomicFileWriter writer(m_file, 0644, mode);
        for (int i = 0; i < 64; ++i) {
            try {
                writer.write(std::string(64 * 1024, 'x'));
            } catch (const FileWriteError& e) {
                if (std::string(e.what()).find("File too large") == std::string::npos) {
                    return 3;
                }
                ++reports;
            }
        }
        try {
            writer.commit();
        } catch (const FileWriteError& e) {
            // Every call after the failure reports it again.
            return reports > 0 || mode == AtomicFileWriter::Mode::Background ? 0 : 4;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: the commit succeeded, 2: setrlimit failed, 3: wrong message, 4: no write reported";
    EXPECT_EQ(readFile(m_file), "old content");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicFile, ReadingTellsAMissingFileFromAnUnreadableOne) {
    EXPECT_FALSE(readFileIfExists(m_file).has_value());
    EXPECT_FALSE(readFileIfExists(m_dir.file("no/folder/x")).has_value());
    EXPECT_THROW(readWholeFile(m_file), FileWriteError);
    EXPECT_THROW(readFileIfExists(m_dir.path()), FileWriteError);

    const std::string content(200000, '\x81');
    writeFile(m_file, content);
    EXPECT_EQ(readWholeFile(m_file), content);
    EXPECT_EQ(readFileIfExists(m_file), content);
}

} // namespace
