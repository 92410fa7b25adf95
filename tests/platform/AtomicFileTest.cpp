/*
 * Checks the atomic file writer: content goes to a temporary file beside the target and replaces
 * the target only at commit. A new file takes the umask or a given mode, while an existing one
 * keeps its mode and owner. Links are followed and kept, anything other than a regular file is
 * refused, and every failure leaves the old content and no temporary file. Process-wide settings
 * such as the umask, the file size limit and unprivileged rights are changed only inside child
 * processes. Killed writers are played by held child processes whose leftover files the next
 * writer removes.
 */
#include "platform/AtomicFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    TempDir m_dir;
    // Declared after m_dir so the folder exists when the path is built.
    std::string m_file = m_dir.file("settings.ini");
};

TEST_F(AtomicFile, WritesANewFileWithTheGivenMode) {
    // The content is taken byte for byte: a NUL and CR LF survive.
    writeFileAtomically(m_file, std::string("a\0b\r\n", 5), 0640);
    EXPECT_EQ(readFile(m_file), std::string("a\0b\r\n", 5));
    EXPECT_EQ(fileMode(m_file), 0640u);

    const std::string secret = m_dir.file("secret.ini");
    writeFileAtomically(secret, "Password=x\r\n", 0600);
    EXPECT_EQ(fileMode(secret), 0600u);
    EXPECT_EQ(listDir(m_dir.path()), (std::vector<std::string>{"secret.ini", "settings.ini"}));
}

// The umask is process-wide: every case runs in a child of its own.
TEST_F(AtomicFile, ANewFileFollowsTheUmaskUnlessItsModeIsGiven) {
    struct Case {
        mode_t umask;
        NewFileMode mode;
        AtomicFileWriter::Mode writer;
        unsigned expected;
    };
    // Without a given mode, a new file gets 0666 less the umask: 077 gives 0600, 022 gives 0644,
    // 002 gives 0664. A given mode ignores the umask, so 0660 stays 0660 under 077.
    const std::vector<Case> cases{
        {077, std::nullopt, AtomicFileWriter::Mode::Direct, 0600},
        {077, std::nullopt, AtomicFileWriter::Mode::Background, 0600},
        {022, std::nullopt, AtomicFileWriter::Mode::Direct, 0644},
        {002, std::nullopt, AtomicFileWriter::Mode::Background, 0664},
        {077, 0660, AtomicFileWriter::Mode::Direct, 0660},
        {022, 0600, AtomicFileWriter::Mode::Background, 0600},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const std::string file = m_dir.file("new" + std::to_string(i) + ".xml");
        // A child per case, so the umask it sets does not reach the test process or the next case.
        EXPECT_EQ(runInChild([&] {
                      umask(c.umask);
                      AtomicFileWriter writer(file, c.mode, c.writer);
                      writer.write("x");
                      writer.commit();
                      return 0;
                  }),
                  0);
        EXPECT_EQ(fileMode(file), c.expected);
    }
}

TEST_F(AtomicFile, AReplacedFileKeepsItsModeAndOwnerWhateverTheUmask) {
    // Ownership can be changed only as root. Otherwise the file must stay owned by the test's own
    // user and group.
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    for (const unsigned mode : {0664u, 0600u, 0666u}) {
        SCOPED_TRACE(mode);
        writeFile(m_file, "old");
        ASSERT_EQ(chmod(m_file.c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(chown(m_file.c_str(), kNobody, kNobody), 0);
        }
        EXPECT_EQ(runInChild([&] {
                      umask(077);
                      // The umask of 077 and the mode 0640 both differ from each of the file's
                      // modes, so a kept mode cannot come from either.
                      writeFileAtomically(m_file, "new", 0640);
                      return 0;
                  }),
                  0);
        EXPECT_EQ(readFile(m_file), "new");
        EXPECT_EQ(fileMode(m_file), mode);
        struct stat st {};
        ASSERT_EQ(stat(m_file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, root ? kNobody : geteuid());
        EXPECT_EQ(st.st_gid, root ? kNobody : getegid());
    }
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
    // Written through the link: the file it points at gets the content, and the link stays a link.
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
        // The message carries both the path and the system's error text.
        EXPECT_NE(std::string(e.what()).find(m_file), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
    // Nothing was left inside the folder either.
    EXPECT_TRUE(listDir(m_file).empty());
}

// Replacing by rename would put a file in place of a device, pipe or socket (even
// /dev/full for root): the writer refuses before it creates anything.
TEST_F(AtomicFile, OnlyARegularFileIsReplaced) {
    struct Case {
        const char* what;
        SpecialFile kind;
        bool throughLink;
    };
    const std::vector<Case> cases{
        {"pipe", SpecialFile::Fifo, false},
        {"socket", SpecialFile::Socket, false},
        {"device", SpecialFile::Device, false},
        {"link to a pipe", SpecialFile::Fifo, true},
        {"link to a device", SpecialFile::Device, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own per case, so the listing compared afterwards holds only this case's
        // node and link.
        const TempDir dir;
        const std::string node = dir.file("node");
        makeSpecialFile(node, c.kind);
        const unsigned type = fileType(node);
        const std::string path = c.throughLink ? dir.file("link.xml") : node;
        if (c.throughLink) {
            ASSERT_EQ(symlink(node.c_str(), path.c_str()), 0);
        }
        const std::vector<std::string> before = listDir(dir.path());
        for (const AtomicFileWriter::Mode mode : {AtomicFileWriter::Mode::Direct, AtomicFileWriter::Mode::Background}) {
            try {
                AtomicFileWriter writer(path, std::nullopt, mode);
                writer.write("new");
                writer.commit();
                // ADD_FAILURE instead of FAIL keeps the loop going, so the second writer mode is
                // still tested.
                ADD_FAILURE() << "replacing a " << c.what << " must fail";
            } catch (const FileWriteError& e) {
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
            }
        }
        // The node is unchanged in type and no temporary file stayed beside it.
        EXPECT_EQ(fileType(node), type);
        EXPECT_EQ(listDir(dir.path()), before);
    }
}

TEST_F(AtomicFile, ADanglingSymbolicLinkGetsItsFileAndStays) {
    const std::string link = m_dir.file("link.ini");
    // The link dangles, and its relative target goes through "sub/..", which resolves against the
    // link's folder once "sub" exists.
    ASSERT_EQ(symlink("sub/../settings.ini", link.c_str()), 0);
    ASSERT_EQ(mkdir(m_dir.file("sub").c_str(), 0755), 0);
    EXPECT_EQ(atomicWriteTarget(link), m_dir.file("settings.ini"));
    writeFileAtomically(link, "new");
    EXPECT_EQ(readFile(m_file), "new");
    // The link must not have been replaced by a regular file.
    EXPECT_EQ(fileType(link), static_cast<unsigned>(S_IFLNK));
}

TEST_F(AtomicFile, LinksThatLoopFailWithoutWriting) {
    const std::string a = m_dir.file("a.ini");
    const std::string b = m_dir.file("b.ini");
    ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
    try {
        writeFileAtomically(a, "new");
        FAIL() << "a loop of links must fail";
    } catch (const FileWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("Too many levels of symbolic links"), std::string::npos) << e.what();
    }
    EXPECT_EQ(listDir(m_dir.path()), (std::vector<std::string>{"a.ini", "b.ini"}));
}

TEST_F(AtomicFile, APathThatNamesAFolderIsRefused) {
    writeFile(m_file, "old");
    // A trailing slash, "." and ".." name folders. Each one is refused and the existing file stays
    // as it was.
    for (const std::string& path : {m_file + "/", m_dir.path() + "/", m_dir.file("."), m_dir.file("..")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(writeFileAtomically(path, "new"), FileWriteError);
    }
    EXPECT_EQ(readFile(m_file), "old");
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"settings.ini"});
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
        // With SIGXFSZ ignored, exceeding the limit makes write() fail with an error instead of
        // killing the child. The 4096-byte limit is far below the 64 KiB content.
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
    // The file itself is writable, so only a write in place could succeed. The read-only folder
    // blocks the temporary file. An unprivileged child is used because root ignores these
    // permissions.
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

// A writer of a target in a child process: it creates its temporary file, writes into
// it and reports the file's path; released, it ends without a commit (and removes its
// file), killed outright it leaves the file behind, as after a crash.
HoldingChild writerInChild(const std::string& target) {
    // hold() reports the temporary path to the parent and waits there until the child is released
    // or killed.
    return HoldingChild([target](const HoldingChild::Hold& hold) {
        AtomicFileWriter writer(target);
        writer.write(std::string(100000, 'x'));
        hold(writer.temporaryPath());
        return 0;
    });
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

// Every writer cleans up after killed writers of its own target, and never touches the
// file of a live writer or of another target; a name too long for a temporary name
// beside it is shortened to fit, and the cleaning still finds it.
TEST_F(AtomicFile, AWriterRemovesTheTemporaryFilesOfKilledWritersOfItsTarget) {
    std::string japanese;
    for (int i = 0; i < 84; ++i) {
        japanese += "資"; // 3 bytes each: 252 bytes in all
    }
    // The names are 12, 254, 252 and 255 bytes. The longer ones leave no room for a leading dot
    // and ".<pid>." in a name no longer than the folder's limit, so the writer must shorten them.
    const std::vector<std::string> names{"settings.ini", std::string(250, 'n') + ".xml", japanese,
                                         std::string(255, 'm')};
    const long nameMax = pathconf(m_dir.path().c_str(), _PC_NAME_MAX);
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const TempDir dir;
        const std::string target = dir.file(name);
        // A target whose name begins with this one: its files are not this target's.
        const std::string similar = dir.file(name.substr(0, std::min<std::size_t>(name.size(), 240)) + ".5");
        writeFile(target, "old");
        HoldingChild killed = writerInChild(target);
        HoldingChild killedOther = writerInChild(similar);
        HoldingChild live = writerInChild(target);
        for (const HoldingChild* w : {&killed, &killedOther, &live}) {
            ASSERT_FALSE(w->report().empty());
            // The report is a full path: the folder and its slash are cut off to leave the bare
            // file name.
            const std::string tempName = w->report().substr(dir.path().size() + 1);
            EXPECT_LE(static_cast<long>(tempName.size()), nameMax) << tempName;
            EXPECT_EQ(tempName.front(), '.');
            EXPECT_NE(tempName.find("." + std::to_string(w->pid()) + "."), std::string::npos) << tempName;
        }
        killed.killNow();
        killedOther.killNow();
        ASSERT_TRUE(exists(killed.report()));

        // This plain write is what must remove the killed writer's file of the same target.
        writeFileAtomically(target, "new");
        EXPECT_EQ(readFile(target), "new");
        EXPECT_FALSE(exists(killed.report())) << "the file of a killed writer";
        EXPECT_TRUE(exists(live.report())) << "the file of a live writer";
        EXPECT_TRUE(exists(killedOther.report())) << "the file of another target";

        // Released, the live child returns without a commit and its file goes.
        EXPECT_EQ(live.release(), 0);
        EXPECT_FALSE(exists(live.report()));
        // Cleaning for the similar target finds exactly the killed writer's file of that target.
        EXPECT_EQ(removeStaleTemporaryFiles(atomicWriteTarget(similar)), 1u);
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{name});
    }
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
            // The piece lengths run from 1 to 9000 bytes: i = 0 gives 1, i = 1 gives 7920, i = 2
            // gives 6839.
            const std::string piece(static_cast<std::size_t>(1 + (i * 7919) % 9000), static_cast<char>('a' + i % 26));
            writer.write(piece);
            expected += piece;
        }
        EXPECT_EQ(writer.bytesWritten(), expected.size());
        EXPECT_EQ(readFile(m_file), "old content");
        // Before the commit the folder holds the untouched target and exactly one temporary file.
        EXPECT_EQ(listDir(m_dir.path()).size(), 2u) << "the target and the temporary file";
        writer.commit();
        // After a commit, both a further write and a second commit throw std::logic_error.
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
        // 5 MiB written and then dropped by the destructor without a commit.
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
        // A limit of 1 MiB, against 64 writes of 64 KiB (4 MiB), so writes past the sixteenth
        // cannot all fit.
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
    // A missing file and a missing folder both give no value, without an exception.
    EXPECT_FALSE(readFileIfExists(m_file).has_value());
    EXPECT_FALSE(readFileIfExists(m_dir.file("no/folder/x")).has_value());
    EXPECT_THROW(readWholeFile(m_file), FileWriteError);
    // A folder is not missing, so reading it throws instead.
    EXPECT_THROW(readFileIfExists(m_dir.path()), FileWriteError);

    // Bytes that are not valid UTF-8 are read back unchanged.
    const std::string content(200000, '\x81');
    writeFile(m_file, content);
    EXPECT_EQ(readWholeFile(m_file), content);
    EXPECT_EQ(readFileIfExists(m_file), content);
}

} // namespace
