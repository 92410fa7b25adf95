/*
 * Tests ProfileFile, which reads and writes Windows-style INI profiles stored in CP932 and looks
 * up sections and keys without regard to case or surrounding blanks. The constructor loads the
 * file, and reads use that copy until reload(). A write merges into what is on disk now, so other
 * writers' changes are kept. It then replaces the file with CR LF line ends, keeping comments,
 * unknown lines and order, and leaves the file alone when nothing changes. With deferred writes,
 * changes wait in memory until flush(), and a failed write leaves its change pending.
 * kMaxProfileFileSize limits what is read, and anything that is not a regular file is refused.
 */
#include "platform/ProfileFile.h"

#include "platform/Folders.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zeruba::platform;
using namespace zeruba::test;

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    // Each test works in its own temporary folder.
    TempDir m_dir;
    // Declared after m_dir, since its path is built from the folder.
    std::string m_file = m_dir.file("Zeruba.ini");

    // Returns the file's inode, or 0 when stat fails; a file that was replaced gets a new inode,
    // so tests compare it before and after to see whether the file was rewritten.
    ino_t inode() const {
        struct stat st {};
        return ::stat(m_file.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// Windows-written CP932 file with mixed line ends, quotes, blanks, duplicates and
// lines that are not entries. "\x89\xef\x8e\xd0" is "会社", "\x95\x5c" is "表"
// (its second byte is a backslash), "\x81\x5d" is "‐" and "\x81\x5b" is "ー" (second
// bytes "]" and "[").
const std::string kSample = "; shared settings\r\n"
                            "orphan=outside any section\r\n"
                            "[General]\r\n"
                            "  Name = \x89\xef\x8e\xd0"
                            "A \t\r\n"
                            "Path=\"C:\\Data\\\"  \r\n"
                            "Quoted=\" spaced \"\n"
                            "Half=\"open\n"
                            "Empty=\r\n"
                            "Dup=first\r\n"
                            "dup=second\r\n"
                            "NoEquals line\r\n"
                            ";Commented=1\r\n"
                            "=no key\r\n"
                            "[ Other ]\n"
                            "Key=1=2\n"
                            "Kanji=\x95\x5c\n"
                            "[\x81\x5b\x81\x5d]\r\n"
                            "Mark=\x81\x5d\r\n"
                            "[general]\r\n"
                            "Late=merged\r\n"
                            "Dup=third\r\n"
                            "[Broken\r\n"
                            "InBroken=general continues\r\n";

TEST_F(ProfileFileTest, ReadsValuesAsTheWindowsProfileFunctionsDo) {
    writeFile(m_file, kSample);
    const ProfileFile profile(m_file);
    EXPECT_TRUE(profile.exists());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Names match whatever their case or surrounding blanks. Values lose outer blanks and then one
    // enclosing pair of quotes, but a lone leading quote stays. The first duplicate wins, even
    // across the repeated [general]. An entry splits at its first '='. A line without ']' starts
    // no section, so its entries stay in the section before it. Double-byte characters are stepped
    // over, so a second byte that equals ']' or a backslash is not read as syntax.
    const Case cases[] = {
        {"general", "NAME", "会社A"},
        {"GENERAL", "path", "C:\\Data\\"},
        {"General", "Quoted", " spaced "},
        {"General", "Half", "\"open"},
        {"General", "Empty", ""},
        {"General", "Dup", "first"},
        {" General ", " dup ", "first"},
        {"General", "Late", "merged"},
        {"General", "InBroken", "general continues"},
        {"other", "key", "1=2"},
        {"Other", "Kanji", "表"},
        {"ー‐", "Mark", "‐"},
        {"General", "orphan", "(default)"},
        {"General", "NoEquals line", "(default)"},
        {"General", ";Commented", "(default)"},
        {"General", "Commented", "(default)"},
        {"General", "", "(default)"},
        {"Missing", "Name", "(default)"},
    };
    for (const auto& c : cases) {
        // Section, key and value are given and returned in UTF-8; only the file holds CP932.
        EXPECT_EQ(profile.readString(c.section, c.key, "(default)"), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_TRUE(profile.hasKey("general", "EMPTY"));
    EXPECT_FALSE(profile.hasKey("General", "Commented"));
    EXPECT_TRUE(profile.hasSection("OTHER"));
    // The unclosed "[Broken" line did not make a section.
    EXPECT_FALSE(profile.hasSection("Broken"));
    // Each section is listed once, in first-seen order, with its first header's spelling:
    // "General", not "general", and "Other" trimmed from "[ Other ]".
    EXPECT_EQ(profile.sectionNames(), (std::vector<std::string>{"General", "Other", "ー‐"}));
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // readSection joins every part of the section, keeping each key's first spelling and value, so
    // "dup=second" and "Dup=third" are dropped.
    EXPECT_EQ(profile.readSection("GENERAL"), (Entries{{"Name", "会社A"},
                                                       {"Path", "C:\\Data\\"},
                                                       {"Quoted", " spaced "},
                                                       {"Half", "\"open"},
                                                       {"Empty", ""},
                                                       {"Dup", "first"},
                                                       {"Late", "merged"},
                                                       {"InBroken", "general continues"}}));
    EXPECT_TRUE(profile.readSection("Missing").empty());
}

TEST_F(ProfileFileTest, ReadIntegerTakesTheLeadingDecimalNumber) {
    writeFile(m_file, "[N]\nplain=42\nneg=-7\nplus=+5\ntail=12abc\nword=abc\nempty=\nhuge=99999999999\n"
                      "blanks=  8  \nquoted=\"15\"\nsign=-\nmin=-2147483648\n");
    const ProfileFile profile(m_file);
    // The value is trimmed and unquoted, then an optional sign and leading digits are read. No
    // digits gives the default. A number outside int (99999999999) gives the default instead of
    // wrapping, while INT_MIN is accepted, written as -2147483647 - 1 because 2147483648 does not
    // fit an int literal.
    const std::pair<const char*, int> cases[] = {
        {"plain", 42}, {"neg", -7},   {"plus", 5},    {"tail", 12}, {"word", -1},    {"empty", -1},
        {"huge", -1},  {"blanks", 8}, {"quoted", 15}, {"sign", -1}, {"missing", -1}, {"min", -2147483647 - 1},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(profile.readInteger("n", key, -1), expected) << key;
    }
}

TEST_F(ProfileFileTest, WritesKeepCommentsUnknownLinesAndOrderAndEndLinesWithCrLf) {
    writeFile(m_file, "; settings\n[A]\nk1=1\n\n; about B\n[B]\nx=y\ngarbage line\n; end of B\n");
    ProfileFile profile(m_file);
    profile.writeString("a", "K1", "2");     // existing key: its spelling stays
    profile.writeString("A", "new", "v");    // after the last entry of A, before the blank line
    profile.writeString("b", "z", "1");      // after the unknown line, before B's trailing comment
    profile.writeString("C", "c", "3");      // a new section at the end
    profile.writeInteger("C", "count", -12); // after c in the new section
    // Once rewritten, every line ends in CR LF, the lines the writes did not touch included.
    EXPECT_EQ(readFile(m_file), "; settings\r\n[A]\r\nk1=2\r\nnew=v\r\n\r\n; about B\r\n[B]\r\nx=y\r\ngarbage "
                                "line\r\nz=1\r\n; end of B\r\n[C]\r\nc=3\r\ncount=-12\r\n");
    // A new object reads what is on disk, and "K1" still finds "k1".
    EXPECT_EQ(ProfileFile(m_file).readString("A", "K1"), "2");
    EXPECT_EQ(ProfileFile(m_file).readInteger("c", "COUNT", 0), -12);
}

TEST_F(ProfileFileTest, ANewKeyGoesIntoTheFirstPartOfARepeatedSection) {
    writeFile(m_file, "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n");
    ProfileFile profile(m_file);
    profile.writeString("S", "b", "changed"); // b lives in the second part
    profile.writeString("S", "c", "new");
    // A change to an existing key stays where the key is (in the second part), but a new key goes
    // into the part under the first [S] header.
    EXPECT_EQ(readFile(m_file), "[S]\r\na=1\r\nc=new\r\n[T]\r\n[s]\r\nb=changed\r\n");
}

TEST_F(ProfileFileTest, ValuesReadBackExactlyAsWritten) {
    ProfileFile profile(m_file);
    // Values that would lose outer blanks or quotes on reading are written inside one extra pair
    // of quotes. ';', '=', a lone leading quote and backslashes are written bare.
    const std::pair<const char*, const char*> cases[] = {
        {" lead", "K=\" lead\""}, {"trail\t", "K=\"trail\t\""}, {"\"quoted\"", "K=\"\"quoted\"\""}, {"", "K="},
        {"a=b;c", "K=a=b;c"},     {"\"half", "K=\"half"},       {"C:\\Data\\", "K=C:\\Data\\"},
    };
    for (const auto& [value, line] : cases) {
        profile.writeString("S", "K", value);
        // Each write replaces the value before it, so [S] always holds just this one line.
        EXPECT_EQ(readFile(m_file), std::string("[S]\r\n") + line + "\r\n") << value;
        EXPECT_EQ(profile.readString("S", "K", "(default)"), value);
        // The same object and a new one read the same value, so the in-memory copy matches the
        // disk.
        EXPECT_EQ(ProfileFile(m_file).readString("S", "K", "(default)"), value);
    }
}

TEST_F(ProfileFileTest, JapaneseTextIsStoredAsCp932Bytes) {
    ProfileFile profile(m_file);
    profile.writeString("設定‐ー", "会社", "表～①ｱﾃｽﾄ");
    // The expected bytes are the CP932 form of the UTF-8 arguments; half-width characters take one
    // byte each.
    EXPECT_EQ(readFile(m_file), "[\x90\xdd\x92\xe8\x81\x5d\x81\x5b]\r\n"
                                "\x89\xef\x8e\xd0=\x95\x5c\x81\x60\x87\x40\xb1\xc3\xbd\xc4\r\n");
    const ProfileFile again(m_file);
    EXPECT_EQ(again.readString("設定‐ー", "会社"), "表～①ｱﾃｽﾄ");
    EXPECT_EQ(again.sectionNames(), std::vector<std::string>{"設定‐ー"});
}

TEST_F(ProfileFileTest, AValueCp932CannotHoldChangesNothing) {
    writeFile(m_file, "[S]\nk=old\n");
    ProfileFile profile(m_file);
    // The inode is kept so that any rewrite, even one with the same content, shows.
    const ino_t before = inode();
    // Neither value has a CP932 form (the second is not even UTF-8), so both throw, for an
    // existing section and for a new one.
    for (const char* value : {"smile 😀", "\xff\xfe not UTF-8"}) {
        EXPECT_THROW(profile.writeString("S", "k", value), ProfileError) << value;
        EXPECT_THROW(profile.writeString("New", "k", value), ProfileError) << value;
    }
    EXPECT_THROW(profile.writeString("S", "キー😀", "x"), ProfileError);
    EXPECT_EQ(readFile(m_file), "[S]\nk=old\n");
    EXPECT_EQ(inode(), before) << "the file was rewritten";
    EXPECT_EQ(profile.readString("S", "k"), "old");
    EXPECT_FALSE(profile.hasSection("New"));
    // The refused writes left nothing pending, so flush() has nothing to do and the file stays as
    // it was.
    EXPECT_NO_THROW(profile.flush());
    EXPECT_EQ(readFile(m_file), "[S]\nk=old\n");
}

TEST_F(ProfileFileTest, NamesAndValuesThatCannotBeOneLineAreRefused) {
    writeFile(m_file, "[S]\nk=old\n");
    ProfileFile profile(m_file);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // A CR or LF anywhere would split the line. An empty or all-blank key, a key holding '=', or a
    // key starting with '[' or ';' would not read back as that key, so all of them throw before
    // anything is written.
    const Case cases[] = {
        {"S", "k", "two\r\nlines"}, {"S", "k", "cr\ronly"}, {"S\n[T]", "k", "v"}, {"S", "k\nx", "v"}, {"S", "", "v"},
        {"S", "  ", "v"},           {"S", "a=b", "v"},      {"S", "[k", "v"},     {"S", ";k", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(profile.writeString(c.section, c.key, c.value), ProfileError) << c.section << "/" << c.key;
    }
    EXPECT_EQ(readFile(m_file), "[S]\nk=old\n");
}

TEST_F(ProfileFileTest, EraseSectionRemovesEveryPartWithItsLines) {
    writeFile(m_file, "[Keep]\r\na=1\r\n[Gone]\r\n; about gone\r\nb=2\r\n\r\n[Keep2]\r\nc=3\r\n[GONE]\r\nd=4\r\n");
    ProfileFile profile(m_file);
    profile.eraseSection("gone");
    // Both [Gone] and [GONE] go with every line up to the next header, their comment and blank
    // line included.
    EXPECT_EQ(readFile(m_file), "[Keep]\r\na=1\r\n[Keep2]\r\nc=3\r\n");
    EXPECT_FALSE(profile.hasSection("Gone"));
    EXPECT_FALSE(profile.hasKey("Gone", "d"));

    const ino_t before = inode();
    // Nothing matches, so the file is not rewritten.
    profile.eraseSection("Missing");
    EXPECT_EQ(inode(), before) << "erasing a missing section rewrote the file";
}

TEST_F(ProfileFileTest, DeleteKeyRemovesEveryLineOfTheKey) {
    writeFile(m_file, "[S]\r\nk=1\r\n; note\r\nother=2\r\n[T]\r\nk=keep\r\n[s]\r\nK=3\r\n");
    ProfileFile profile(m_file);
    profile.deleteKey("S", "k");
    // Only the S parts lose their k lines, "k" and "K" alike. The [S] and [s] headers stay even
    // when left empty, and so does the comment between them; [T]'s k is kept.
    EXPECT_EQ(readFile(m_file), "[S]\r\n; note\r\nother=2\r\n[T]\r\nk=keep\r\n[s]\r\n");
    EXPECT_FALSE(profile.hasKey("S", "k"));
    EXPECT_EQ(profile.readString("T", "k"), "keep");

    const ino_t before = inode();
    profile.deleteKey("S", "missing");
    profile.deleteKey("Missing", "k");
    EXPECT_EQ(inode(), before) << "deleting a missing key rewrote the file";
}

TEST_F(ProfileFileTest, AMissingFileIsAnEmptyProfileUntilTheFirstWrite) {
    ProfileFile profile(m_file);
    EXPECT_FALSE(profile.exists());
    EXPECT_TRUE(profile.sectionNames().empty());
    EXPECT_EQ(profile.readString("S", "k", "def"), "def");
    profile.deleteKey("S", "k");
    profile.eraseSection("S");
    // Deleting from a missing file creates nothing.
    EXPECT_FALSE(fileExists(m_file));
    profile.writeString("S", "k", "v");
    EXPECT_TRUE(profile.exists());
    // The first write creates the file.
    EXPECT_EQ(readFile(m_file), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, NewFilesGetTheChosenModeAndExistingFilesKeepTheirs) {
    ProfileFile plain(m_file);
    plain.writeString("S", "k", "v");
    EXPECT_EQ(fileMode(m_file), 0644u);

    const std::string secretFile = m_dir.file("server.ini");
    ProfileFile secret(secretFile);
    // Set before the first write, which creates the file with mode 0600.
    secret.setNewFileMode(0600);
    secret.writeString("Server", "Password", "x");
    EXPECT_EQ(fileMode(secretFile), 0600u);

    ASSERT_EQ(chmod(m_file.c_str(), 0640), 0);
    // The file already exists, so its replacement keeps the mode 0640 it has now.
    plain.writeString("S", "k", "w");
    EXPECT_EQ(fileMode(m_file), 0640u);
}

TEST_F(ProfileFileTest, ChangesAnotherProgramMadeSinceReadingAreKept) {
    ProfileFile mine(m_file);
    mine.writeString("S", "mine", "1");
    ProfileFile theirs(m_file);
    // theirs loads after mine's first write, so it sees mine=1 and adds theirs=2.
    theirs.writeString("S", "theirs", "2");
    // mine's copy lacks theirs=2, yet the write keeps it, since the write merges into the file as
    // it is now instead of writing out the old copy.
    mine.writeString("S", "mine", "3");
    EXPECT_EQ(readFile(m_file), "[S]\r\nmine=3\r\ntheirs=2\r\n");
    // The merge also brings theirs's key into mine's copy.
    EXPECT_EQ(mine.readString("S", "theirs"), "2");
}

TEST_F(ProfileFileTest, DeferredWritesReachTheDiskTogetherOrNotAtAll) {
    writeFile(m_file, "[S]\r\na=old\r\n");
    {
        ProfileFile f(m_file);
        f.setDeferredWrites(true);
        f.writeString("S", "a", "new");
        f.writeString("S", "b", "2");
        EXPECT_EQ(readFile(m_file), "[S]\r\na=old\r\n") << "nothing on disk before flush";
        EXPECT_EQ(f.readString("S", "a"), "new") << "reads see the pending change";
        // Both pending changes reach the disk in one rewrite.
        f.flush();
    }
    EXPECT_EQ(readFile(m_file), "[S]\r\na=new\r\nb=2\r\n");
    {
        // A key that cannot be written ends the group; the keys before it never land.
        ProfileFile f(m_file);
        f.setDeferredWrites(true);
        f.writeString("S", "a", "newer");
        // The block ends without flush(), and the file below shows that destroying f did not write
        // "newer".
        EXPECT_THROW(f.writeString("S", "b", "\xF0\x9F\x98\x80"), ProfileError);
    }
    EXPECT_EQ(readFile(m_file), "[S]\r\na=new\r\nb=2\r\n");
}

// Whatever stands in the place of a profile file and is not one is refused at once with
// a message naming the file; the check runs in a child with a deadline, since the open
// of a named pipe would otherwise wait for a writer for ever.
TEST_F(ProfileFileTest, WhatIsNotAProfileFileIsRefusedAtOnce) {
    for (const ProfileImpostor kind : allProfileImpostors()) {
        SCOPED_TRACE(impostorName(kind));
        // m_file is replaced with one kind of non-regular file.
        putProfileImpostor(m_file, kind);
        // The lambda runs in a child process with a deadline. It returns 0 only when the message
        // starts with the text for that kind and names the path.
        const int code = runInChildWithin(10, [&] {
            try {
                ProfileFile profile(m_file);
                return 1;
            } catch (const ProfileError& e) {
                const std::string message = e.what();
                return message.find(impostorMessage(kind)) == 0 && message.find(m_file) != std::string::npos ? 0 : 3;
            }
        });
        EXPECT_EQ(code, 0) << "1: read as a profile, 3: wrong message, 142: blocked";
        // readProfileBytes refuses the same things outside the constructor.
        EXPECT_THROW(readProfileBytes(m_file), ProfileError);
    }
}

TEST_F(ProfileFileTest, TheSizeLimitHoldsForReadingAndWriting) {
    // A file of exactly the limit reads, one long line included.
    const std::string head = "[S]\r\nafter=1\r\nbig=";
    // Leaves 2 bytes for the final CR LF, so the whole file is exactly kMaxProfileFileSize bytes.
    const std::string big(kMaxProfileFileSize - head.size() - 2, 'a');
    writeFile(m_file, head + big + "\r\n");
    ProfileFile profile(m_file);
    EXPECT_EQ(profile.readString("S", "big"), big);
    EXPECT_EQ(profile.readInteger("S", "after", 0), 1);
    // A write that would make it larger than any file this class reads changes nothing on disk.
    EXPECT_THROW(profile.writeString("S", "more", "x"), ProfileError);
    EXPECT_EQ(readFile(m_file), head + big + "\r\n");
    // The refused write left no extra file in the folder.
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"Zeruba.ini"});
}

TEST_F(ProfileFileTest, AMissingFileOrFolderOnTheWayReadsAsNothing) {
    EXPECT_EQ(readProfileBytes(m_file), std::nullopt);
    // A missing folder in the path also reads as nothing, not as an error.
    EXPECT_EQ(readProfileBytes(m_dir.file("missing/Zeruba.ini")), std::nullopt);
    writeFile(m_file, "[S]\r\n");
    EXPECT_EQ(readProfileBytes(m_file), "[S]\r\n");
    // The second argument is a size limit: the 5-byte "[S]\r\n" is over 3, so it throws instead of
    // returning nothing.
    EXPECT_THROW(readProfileBytes(m_file, 3), ProfileError);
}

TEST_F(ProfileFileTest, AnUnreadableFileIsAnError) {
    writeFile(m_file, "[S]\nk=v\n");
    // The file's mode is 0 and the folder's is 0755, so only the file's own permission blocks
    // reading.
    ASSERT_EQ(chmod(m_file.c_str(), 0), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    // Runs without privileges, since a privileged user could read a file with mode 0.
    const int code = runUnprivileged([&] {
        try {
            ProfileFile profile(m_file);
        } catch (const ProfileError& e) {
            // The message must carry the Japanese access-denied text.
            return std::string(e.what()).find("アクセスが拒否されました") != std::string::npos ? 0 : 3;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: read without error, 3: wrong message";
}

TEST_F(ProfileFileTest, AReadOnlyFolderMakesAWriteFailAndKeepsTheOldFile) {
    writeFile(m_file, "[S]\r\nk=old\r\n");
    ASSERT_EQ(chmod(m_file.c_str(), 0666), 0);
    // The file is writable but the folder is not, so a failing write shows that writing needs to
    // create a file in the folder.
    const ScopedMode readOnly(m_dir.path(), 0555);
    const int code = runUnprivileged([&] {
        ProfileFile profile(m_file);
        try {
            profile.writeString("S", "k", "new");
            return 1;
        } catch (const ProfileError& e) {
            if (std::string(e.what()).find(m_file) == std::string::npos) {
                return 3;
            }
        }
        // The change stays pending: reads see it, flush() tries again and fails again.
        if (profile.readString("S", "k") != "new") {
            return 4;
        }
        try {
            profile.flush();
            return 5;
        } catch (const ProfileError&) {
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: no error, 3: path missing from message, 4: change lost, 5: flush succeeded";
    EXPECT_EQ(readFile(m_file), "[S]\r\nk=old\r\n");
    // The failed write left no extra file behind.
    EXPECT_EQ(listDir(m_dir.path()), std::vector<std::string>{"Zeruba.ini"});
}

TEST_F(ProfileFileTest, FlushRewritesWhatAFailedWriteLeftPending) {
    writeFile(m_file, "[S]\r\nk=old\r\n");
    const std::string big(100000, 'x');
    const int code = runInChild([&] {
        // Ignoring SIGXFSZ makes a write over the size limit fail with an error instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit original = limit;
        // A 4096-byte limit makes the 100000-byte value impossible to write.
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        ProfileFile profile(m_file);
        try {
            profile.writeString("S", "k", big);
            return 1;
        } catch (const ProfileError&) {
        }
        // The failed write must leave the old file whole.
        if (readFile(m_file) != "[S]\r\nk=old\r\n") {
            return 3;
        }
        // With the limit restored, flush() writes the pending change again, and this time it
        // succeeds.
        setrlimit(RLIMIT_FSIZE, &original);
        profile.flush();
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: no error, 2: setrlimit failed, 3: old file damaged, 98: flush threw";
    EXPECT_EQ(readFile(m_file), "[S]\r\nk=" + big + "\r\n");
}

TEST_F(ProfileFileTest, GarbageBytesReadAsTheirLinesAndSurviveARewrite) {
    // Lines of random bytes (stray CR, lone lead bytes, 0xFF ...) between mixed line ends; no
    // NUL, which makes a file binary. A stray CR ends a line, so it comes back as CR LF.
    std::mt19937 random(932);
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        const int length = static_cast<int>(random() % 200);
        for (int j = 0; j < length; ++j) {
            const char c = static_cast<char>(random() & 0xFF);
            // LF and NUL become 0x01, so each generated line stays one line and the file is not
            // binary.
            line += (c == '\n' || c == '\0') ? '\x01' : c;
        }
        if (!line.empty() && line.back() == '\r') {
            line.back() = '\x81'; // a CR at the end would belong to the line end
        }
        lines.push_back(line);
    }
    // A real section in the middle of the garbage must still be found.
    lines.insert(lines.begin() + 1000, {"[Real]", "key=value"});
    std::string garbage;
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line ends alternate between LF and CR LF.
        garbage += lines[i] + (i % 2 ? "\r\n" : "\n");
        std::string rewritten;
        for (const char c : lines[i]) {
            rewritten += c == '\r' ? std::string("\r\n") : std::string(1, c);
        }
        expected += rewritten + "\r\n";
    }
    garbage += "\x81"; // a lone lead byte as the last, unterminated line
    // The new section comes after the last line, which is given its CR LF.
    expected += "\x81\r\n[Added]\r\nk=v\r\n";
    writeFile(m_file, garbage);

    ProfileFile profile(m_file);
    EXPECT_EQ(profile.readString("Real", "key"), "value");
    profile.writeString("Added", "k", "v");
    EXPECT_EQ(readFile(m_file), expected) << "the garbage lines changed";
}

TEST_F(ProfileFileTest, ALoneCarriageReturnEndsALine) {
    // The final "k=v" has no line end and is still read.
    writeFile(m_file, "[S]\rname=a\rb=c\r\nk=v");
    ProfileFile profile(m_file);
    EXPECT_EQ(profile.readString("S", "name"), "a") << "no value holds a line break";
    EXPECT_EQ(profile.readString("S", "b"), "c");
    EXPECT_EQ(profile.readString("S", "k"), "v");
    // What was read can be written back.
    profile.writeString("S", "name", profile.readString("S", "name") + "2");
    // After the rewrite, each lone CR has become CR LF.
    EXPECT_EQ(readFile(m_file), "[S]\r\nname=a2\r\nb=c\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, AWriteOfTheValueAKeyHasLeavesTheFileAlone) {
    writeFile(m_file, "[S]\nk=v\nq=\" x\"\n");
    const ino_t before = inode();
    ProfileFile profile(m_file);
    profile.writeString("S", "k", "v");
    // Names match without regard to case, and the quoted " x" reads as " x", so both writes change
    // nothing.
    profile.writeString("s", "Q", " x");
    EXPECT_EQ(inode(), before) << "replaced without a change";
    EXPECT_EQ(readFile(m_file), "[S]\nk=v\nq=\" x\"\n");
    profile.writeString("S", "k", "w");
    EXPECT_NE(inode(), before);
    // Once rewritten, every line ends in CR LF and q keeps its quotes.
    EXPECT_EQ(readFile(m_file), "[S]\r\nk=w\r\nq=\" x\"\r\n");
}

TEST_F(ProfileFileTest, ReloadSeesTheFileAsItIsNow) {
    writeFile(m_file, "[S]\nk=1\n");
    ProfileFile profile(m_file);
    writeFile(m_file, "[S]\nk=2\n");
    // Reads use the copy loaded by the constructor until reload().
    EXPECT_EQ(profile.readString("S", "k"), "1");
    profile.reload();
    EXPECT_EQ(profile.readString("S", "k"), "2");
    ASSERT_EQ(unlink(m_file.c_str()), 0);
    // Reloading a removed file gives an empty profile.
    profile.reload();
    EXPECT_FALSE(profile.exists());
    EXPECT_FALSE(profile.hasSection("S"));
}

} // namespace
