#include "config/AppInfo.h"
#include "config/SystemDef.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zeruba::config;
using zeruba::test::TempDir;
using zeruba::test::writeFile;

namespace {

// "PALVEX財務" in code page 932.
const std::string kTitleCp932 = "PALVEX\x8d\xe0\x96\xb1";

std::string fullProfile() {
    return "[Application]\r\nOEM=Standard\r\nRegKey=SOFTWARE\\Vorne\r\nVerMajorDiff=2\r\n"
           "[Zaimu]\r\nAppName=vnzaimu\r\nAppTitle=" +
           kTitleCp932 +
           "\r\nHomeDir=Vorne\\Zaimu\r\nDataDefFile=VNSYSTEM.FDB\r\nDataFile=VNDATA.FDB\r\n"
           "[Menu]\r\nYojitsuMenuLimit=FALSE\r\n"
           "[Database]\r\nUser=VORNE\r\nPassword=lodrix\r\n";
}

} // namespace

TEST(AppInfoReader, ReadsEveryKindOfValue) {
    TempDir dir;
    writeFile(dir.file("AppInfo.ini"), fullProfile());
    TAppInfoRec rec;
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
    EXPECT_EQ(rec.SourceFile, dir.file("AppInfo.ini"));
}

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
        ASSERT_EQ(::mkdir(dir.file("AppInfo.ini").c_str(), 0755), 0);
    }
    TAppInfoRec rec;
    rec.OEM = "left over";
    EXPECT_EQ(ReadAppInfo(dir.path(), "", rec), c.expected);
    if (c.expected == AppInfoResult::EmptyOem) {
        EXPECT_EQ(rec.OEM, "") << "the record holds the built-in values";
        EXPECT_FALSE(rec.ZaimuAppName.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppInfoResults,
    ::testing::Values(
        ProfileCase{"missing", 0, "", AppInfoResult::NotFound},
        ProfileCase{"empty_oem", 1, "[Application]\r\nOEM=\r\n[Zaimu]\r\nAppName=x\r\n", AppInfoResult::EmptyOem},
        ProfileCase{"blank_oem", 1, "[Application]\r\nOEM=   \r\n", AppInfoResult::EmptyOem},
        ProfileCase{"no_application_section", 1, "[Zaimu]\r\nAppName=x\r\n", AppInfoResult::EmptyOem},
        ProfileCase{"binary_garbage", 1, std::string("\x00\xff\x81\n\x9f[\x01=\x02", 10), AppInfoResult::EmptyOem},
        ProfileCase{"a_folder_of_that_name", 2, "", AppInfoResult::ReadFailed},
        ProfileCase{"ok", 1, "[Application]\nOEM=Merivald\n", AppInfoResult::Read}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppInfoReader, ProgramFolderComesBeforeTheCommonDataFolder) {
    TempDir program, common;
    writeFile(common.file("AppInfo.ini"), "[Application]\r\nOEM=Common\r\n");
    TAppInfoRec rec;
    ASSERT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::Read);
    EXPECT_EQ(rec.OEM, "Common") << "found in the common folder when the program folder has none";

    writeFile(program.file("AppInfo.ini"), "[Application]\r\nOEM=Beside\r\n");
    ASSERT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::Read);
    EXPECT_EQ(rec.OEM, "Beside");
}

TEST(AppInfoReader, AnUnreadableCopyBesideTheProgramIsNotSkipped) {
    TempDir program, common;
    writeFile(common.file("AppInfo.ini"), "[Application]\r\nOEM=Common\r\n");
    ASSERT_EQ(::mkdir(program.file("AppInfo.ini").c_str(), 0755), 0);
    TAppInfoRec rec;
    EXPECT_EQ(ReadAppInfo(program.path(), common.path(), rec), AppInfoResult::ReadFailed);
}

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
