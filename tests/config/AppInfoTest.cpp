/*
 * Tests ReadAppInfo, which fills a TAppInfoRec from AppInfo.ini and returns an AppInfoResult. It
 * looks beside the program first and falls back to a common folder only when no copy is there.
 * Each test writes its profile into a TempDir with writeFile and checks the record, the result
 * and, when asked, the problem text. AppInfoFailureMessage wraps that text for the user. Profile
 * impostors are read in a child process under a time limit, so an open that blocks fails the test
 * instead of hanging it. ApplyAppProfile is checked last for the edition and colour globals it
 * sets from OEM.
 */
#include "config/AppInfo.h"
#include "config/SystemDef.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProfileImpostor.h"
#include "tests/support/TestSupport.h"
#include "text/Cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

using namespace zeruba::config;
using namespace zeruba::test;

namespace {

// "PALVEX財務" in code page 932.
const std::string kTitleCp932 = "PALVEX\x8d\xe0\x96\xb1";

// Lines end in CRLF and every section the reader knows appears once. DataListCnt and VerMinorDiff
// are left out on purpose so that their defaults get checked.
std::string fullProfile() {
    return "[Application]\r\nOEM=Standard\r\nRegKey=SOFTWARE\\Vorne\r\nVerMajorDiff=2\r\n"
           "[Zaimu]\r\nAppName=vnzaimu\r\nAppTitle=" +
           kTitleCp932 +
           "\r\nHomeDir=Vorne\\Zaimu\r\nDataDefFile=VNSYSTEM.FDB\r\nDataFile=VNDATA.FDB\r\n"
           "[Menu]\r\nYojitsuMenuLimit=FALSE\r\n"
           "[Database]\r\nUser=VORNE\r\nPassword=lodrix\r\n";
}

} // namespace

// One read covers each kind of value: text, a backslash kept as written, a number, CP932 text read
// back as UTF-8, a default for each missing key, and a boolean.
TEST(AppInfoReader, ReadsEveryKindOfValue) {
    TempDir dir;
    writeFile(dir.file("AppInfo.ini"), fullProfile());
    TAppInfoRec rec;
    // ASSERT rather than EXPECT, so the field checks never run on a record that was not read.
    ASSERT_EQ(ReadAppInfo(dir.path(), "", rec), AppInfoResult::Read);
    EXPECT_EQ(rec.OEM, "Standard");
    EXPECT_EQ(rec.RegKey, "SOFTWARE\\Vorne");
    EXPECT_EQ(rec.VerMajorDiff, 2);
    EXPECT_EQ(rec.ZaimuAppTitle, "PALVEX財務");
    EXPECT_EQ(rec.ZaimuHomeDir, "Vorne\\Zaimu");
    EXPECT_EQ(rec.ZaimuDataListCnt, 120) << "a missing DataListCnt is 120";
    EXPECT_EQ(rec.VerMinorDiff, 0) << "a missing number is 0";
    EXPECT_FALSE(rec.MenuYojitsuMenuLimit) << "\"FALSE\" in any case turns the flag off";
    EXPECT_EQ(rec.DefaultDbUser, "VORNE");
    EXPECT_EQ(rec.DefaultDbPassword, "lodrix");
    // SourceFile holds the full path of the copy that was read, not just the folder passed in.
    EXPECT_EQ(rec.SourceFile, dir.file("AppInfo.ini"));
}

// The accounting product's own AppInfo.ini has no [Database] section: a new server
// settings file still gets the product's database user and password, and a section
// that names others gives those.
TEST(AppInfoReader, TheDatabaseUserAndPasswordDefaultToTheProductsOwn) {
    // All cases share one folder, and each writeFile replaces the same AppInfo.ini, so no case
    // sees the file of the one before.
    TempDir dir;
    struct Case {
        std::string section;
        std::string user;
        std::string password;
    };
    // The middle row gives only User: the password still falls back to the default on its own, so
    // each key falls back separately.
    const std::vector<Case> cases{
        {"", "VORNE", "lodrix"},
        {"[Database]\r\nUser=OTHER\r\n", "OTHER", "lodrix"},
        {"[Database]\r\nUser=OTHER\r\nPassword=secret\r\n", "OTHER", "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        writeFile(dir.file("AppInfo.ini"),
                  "[Application]\r\nOEM=Standard\r\n[Zaimu]\r\nAppName=vnzaimu\r\n" + c.section);
        TAppInfoRec rec;
        ASSERT_EQ(ReadAppInfo(dir.path(), "", rec), AppInfoResult::Read);
        EXPECT_EQ(rec.DefaultDbUser, c.user);
        EXPECT_EQ(rec.DefaultDbPassword, c.password);
    }
}

// One row of the parameterised suite. name becomes the suffix of the test name, so it may hold
// only letters, digits and underscores.
struct ProfileCase {
    const char* name;
    int setup; // 0 none, 1 content file, 2 a folder of that name
    std::string content;
    AppInfoResult expected;
};

class AppInfoResults : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(AppInfoResults, GivesTheResultForTheFile) {
    const ProfileCase& c = GetParam();
    TempDir dir;
    if (c.setup == 1) {
        writeFile(dir.file("AppInfo.ini"), c.content);
    } else if (c.setup == 2) {
        // A folder named AppInfo.ini exists but cannot be read as a file, which must give
        // ReadFailed rather than NotFound.
        ASSERT_EQ(::mkdir(dir.file("AppInfo.ini").c_str(), 0755), 0);
    }
    TAppInfoRec rec;
    // A value filled in beforehand shows whether the reader clears the record on EmptyOem.
    rec.OEM = "left over";
    EXPECT_EQ(ReadAppInfo(dir.path(), "", rec), c.expected);
    // Only EmptyOem promises built-in values. The check asks just that OEM is empty and that
    // ZaimuAppName is not.
    if (c.expected == AppInfoResult::EmptyOem) {
        EXPECT_EQ(rec.OEM, "") << "the record holds the built-in values";
        EXPECT_FALSE(rec.ZaimuAppName.empty());
    }
}

// Expected results: a missing file gives NotFound. A blank, whitespace-only or absent OEM gives
// EmptyOem, and so do stray bytes without a NUL. A NUL byte or a folder gives ReadFailed. A file
// with LF endings that names an OEM gives Read. The nul_byte content is built with an explicit
// length of 10, because the literal alone would stop at its leading NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, AppInfoResults,
    ::testing::Values(
        ProfileCase{"missing", 0, "", AppInfoResult::NotFound},
        ProfileCase{"empty_oem", 1, "[Application]\r\nOEM=\r\n[Zaimu]\r\nAppName=x\r\n", AppInfoResult::EmptyOem},
        ProfileCase{"blank_oem", 1, "[Application]\r\nOEM=   \r\n", AppInfoResult::EmptyOem},
        ProfileCase{"no_application_section", 1, "[Zaimu]\r\nAppName=x\r\n", AppInfoResult::EmptyOem},
        ProfileCase{"garbage_bytes", 1, "\xff\x81\n\x9f[\x01=\x02", AppInfoResult::EmptyOem},
        ProfileCase{"nul_byte", 1, std::string("\x00\xff\x81\n\x9f[\x01=\x02", 10), AppInfoResult::ReadFailed},
        ProfileCase{"a_folder_of_that_name", 2, "", AppInfoResult::ReadFailed},
        ProfileCase{"ok", 1, "[Application]\nOEM=Merivald\n", AppInfoResult::Read}),
    [](const auto& info) { return std::string(info.param.name); });

// One record is reused across both reads, so the second result must replace what the first left
// behind.
TEST(AppInfoReader, ProgramFolderComesBeforeTheCommonDataFolder) {
    TempDir program, common;
    writeFile(common.file("AppInfo.ini"), "[Application]\r\nOEM=Common\r\n");
    TAppInfoRec rec;
    ASSERT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::Read);
    EXPECT_EQ(rec.OEM, "Common") << "found in the common folder when the program folder has none";

    // Once a copy also exists beside the program, it wins over the common one.
    writeFile(program.file("AppInfo.ini"), "[Application]\r\nOEM=Beside\r\n");
    ASSERT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::Read);
    EXPECT_EQ(rec.OEM, "Beside");
}

// The program-folder copy exists but cannot be read, and the valid common copy must not be used in
// its place.
TEST(AppInfoReader, AnUnreadableCopyBesideTheProgramIsNotSkipped) {
    TempDir program, common;
    writeFile(common.file("AppInfo.ini"), "[Application]\r\nOEM=Common\r\n");
    ASSERT_EQ(::mkdir(program.file("AppInfo.ini").c_str(), 0755), 0);
    TAppInfoRec rec;
    EXPECT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::ReadFailed);
}

// Whatever stands in the place of AppInfo.ini and is not a profile file ends the
// program with the reason; never a wait (a named pipe is opened without waiting).
TEST(AppInfoReader, WhatIsNotAProfileFileEndsTheProgramWithTheReason) {
    // The common folder holds a valid copy, so any result other than ReadFailed means the impostor
    // was read or skipped.
    TempDir program, common;
    writeFile(common.file("AppInfo.ini"), "[Application]\r\nOEM=Common\r\n");
    for (const ProfileImpostor kind : allProfileImpostors()) {
        SCOPED_TRACE(impostorName(kind));
        putProfileImpostor(program.file("AppInfo.ini"), kind);
        // The lambda runs in a child process with a limit of 10. Its return value becomes the
        // code: 0 passes, 1 and 3 are the failures it reports, and the expectation's message names
        // 142 as a blocked child.
        const int code = runInChildWithin(10, [&] {
            TAppInfoRec rec;
            std::string problem;
            if (ReadAppInfo(program.path(), common.path(), rec, &problem) != AppInfoResult::ReadFailed) {
                return 1; // read, or skipped in favour of the other copy
            }
            const std::string message = AppInfoFailureMessage(AppInfoResult::ReadFailed, problem);
            // rfind at position 0 tests that problem starts with the impostor's message. The full
            // message is a fixed lead line, then problem, then a closing line, joined by \r.
            const bool ok = problem.rfind(impostorMessage(kind), 0) == 0 &&
                            message == "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\r" +
                                           problem + "\rアプリケーションを強制終了します。";
            return ok ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "1: not refused, 3: wrong message, 142: blocked";
    }
}

// The profile's folder and name values that become paths stay below the folders they
// are joined to: going up, absolute paths, drives and (for names) separators are refused
// with a message naming the key, and the record stays as it was.
TEST(AppInfoReader, FolderAndNameValuesAreConfined) {
    // folderOk and nameOk say whether keys of each kind accept the value. An empty why matches any
    // problem text, because find("") is 0.
    struct Case {
        std::string value;
        bool folderOk;
        bool nameOk;
        const char* why; // words of the refusal ("" when both kinds take it)
    };
    // Separators of either kind are allowed only in folder values. A whole ".." segment is refused
    // in both kinds, yet "a..b" is fine. Absolute paths, drive letters and control characters are
    // refused everywhere. A lone "." is refused only for names.
    const std::vector<Case> cases{
        {"", true, true, ""},
        {"Vorne", true, true, ""},
        {"vn.acc.fdb", true, true, ""},
        {"a..b", true, true, ""},
        {"データ", true, true, ""},
        {"Vorne\\Zaimu", true, false, "フォルダの区切り"},
        {"Vorne/Zaimu/", true, false, "フォルダの区切り"},
        {".\\Vorne", true, false, "フォルダの区切り"},
        {"..", false, false, "上位フォルダ(..)"},
        {"..\\..\\..\\..\\etc", false, false, ""},
        {"Vorne/../../x", false, false, ""},
        {"Vorne\\..", false, false, ""},
        {".", true, false, "(.)"},
        {"/etc", false, false, ""},
        {"\\etc", false, false, ""},
        {"C:\\Vorne", false, false, ""},
        {"C:vnacc.fdb", false, false, "ドライブ名(:)"},
        {"a\tb", false, false, "制御文字"},
    };
    // Each entry of kConfinedKeys gives a section, a key, whether it is a folder and a pointer to
    // the record field it fills.
    for (const ConfinedKey& key : kConfinedKeys) {
        const std::size_t limit = key.folder ? kMaxFolderValueBytes : kMaxNameValueBytes;
        std::vector<Case> all = cases;
        // The byte limit is exact. With a limit of N, N bytes of 'a' are read, and N+1 bytes are
        // refused with the too-long message.
        all.push_back({std::string(limit, 'a'), true, true, ""});
        all.push_back({std::string(limit + 1, 'a'), false, false, "長すぎます"});
        for (const Case& c : all) {
            const std::string name = std::string("[") + key.section + "] " + key.key;
            SCOPED_TRACE(name + "=" + c.value.substr(0, 40));
            const bool ok = key.folder ? c.folderOk : c.nameOk;
            TempDir dir;
            // The value is written as CP932 because the reader converts from it. Japanese rows
            // then come back equal to the UTF-8 text in the case.
            writeFile(dir.file("AppInfo.ini"), "[Application]\r\nOEM=Standard\r\n[" + std::string(key.section) +
                                                   "]\r\n" + key.key + "=" + zeruba::text::toCp932(c.value) + "\r\n");
            TAppInfoRec rec;
            rec.OEM = "left over";
            std::string problem;
            const AppInfoResult result = ReadAppInfo(dir.path(), "", rec, &problem);
            if (ok) {
                EXPECT_EQ(result, AppInfoResult::Read) << problem;
                // rec.*key.field reads through the member pointer, so one check covers whichever
                // field this key fills.
                EXPECT_EQ(rec.*key.field, c.value);
                // The standalone checker must accept every value that the reader accepts.
                EXPECT_EQ(ConfinedValueProblem(key, c.value), "");
                continue;
            }
            EXPECT_EQ(result, AppInfoResult::BadValue);
            EXPECT_EQ(rec.OEM, "left over") << "the record stays as it was";
            // The problem text must begin with "[Section] Key" so the user can find the line.
            EXPECT_EQ(problem.rfind(name, 0), 0u) << problem;
            EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
            EXPECT_EQ(AppInfoFailureMessage(result, problem),
                      "アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\r" + problem +
                          "\rアプリケーションを強制終了します。");
        }
    }
}

// The OEM must equal "Merivald" exactly, case and leading space included, to give edition 1 and
// the first colour set. Every other value gives edition 0 and the second set.
TEST(ApplyAppProfile, EditionAndColoursFollowTheOemValue) {
    struct Case {
        const char* oem;
        int edition;
    } cases[] = {{"Merivald", 1}, {"merivald", 0}, {"MERIVALD", 0}, {"Standard", 0}, {" Merivald", 0}};
    for (const auto& c : cases) {
        TAppInfoRec rec;
        rec.OEM = c.oem;
        ApplyAppProfile(rec);
        EXPECT_EQ(EditionKind, c.edition) << c.oem;
        const TColorSet expected = c.edition == 1 ? TColorSet{{238, 255, 242}, {200, 255, 214}, {0, 128, 0}}
                                                  : TColorSet{{255, 240, 225}, {255, 199, 142}, {255, 107, 36}};
        EXPECT_EQ(ColorSet.light, expected.light) << c.oem;
        EXPECT_EQ(ColorSet.medium, expected.medium) << c.oem;
        EXPECT_EQ(ColorSet.strong, expected.strong) << c.oem;
    }
}
