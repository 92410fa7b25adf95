// The demo installation as the program meets it: the database module attaches the
// system database found through the server settings file, loads an operator's settings
// and the era table, and opens every data set the wizard lists with the same
// operations the data selection runs, without a single error report.

#include "DemoTestSupport.h"

#include "config/AppInfo.h"
#include "config/SystemDef.h"
#include "db/AccInfo.h"
#include "db/EraTable.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/ScriptedInteraction.h"
#include "tools/demo/DemoData.h"

#include <gtest/gtest.h>

#include <memory>

namespace zeruba::tools::demo::test {
namespace {

class DemoThroughTheDatabaseModule : public ::testing::Test {
protected:
    // An installation of its own: the module writes what it creates on first use
    // (operator and data settings keys), which the other tests do not expect.
    static void SetUpTestSuite() {
        s_dir = new zeruba::test::TempDir;
        const DemoRun run = runDemo({s_dir->file("appdata")});
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override {
        platform::setInteraction(&m_ui);
        const std::string folder = s_dir->file("appdata");
        config::TAppInfoRec profile;
        ASSERT_EQ(config::ReadAppInfoFile(folder + "/AppInfo.ini", profile), config::AppInfoResult::Read);
        config::ApplyAppProfile(profile);
        // What start-up and the stand-alone login take from the server settings file.
        const std::string dataRoot = platform::joinPath(folder, platform::toLocalPath(profile.ZaimuHomeDir));
        const platform::ProfileFile settings(platform::joinPath(dataRoot, profile.ZaimuAppName + ".ini"));
        config::SystemDef = config::TSystemDef();
        config::SystemDef.DataRoot = dataRoot;
        config::SystemDef.LogDir = m_logs.path();
        config::SystemDef.DataDir = settings.readString("LOCAL", "SYSDIR");
        config::SystemDef.UserName = settings.readString("LOCAL", "USER");
        config::SystemDef.Password = settings.readString("LOCAL", "PASSWORD");
        config::SystemMode = 0;
        db::FatalDbStop = false;
        m_dm = std::make_unique<db::TDM>();
        ASSERT_TRUE(m_dm->fnAccDefConnected("", true)) << "the system database named by the settings file";
    }
    void TearDown() override {
        m_dm.reset();
        platform::setInteraction(nullptr);
        config::SystemDef = config::TSystemDef();
    }

    static std::string dataFolder(int rec) { return platform::joinPath(config::SystemDef.DataDir, folderName(rec)); }

    static zeruba::test::TempDir* s_dir;
    zeruba::test::TempDir m_logs;
    platform::ScriptedInteraction m_ui;
    std::unique_ptr<db::TDM> m_dm;
};

zeruba::test::TempDir* DemoThroughTheDatabaseModule::s_dir = nullptr;

TEST_F(DemoThroughTheDatabaseModule, OperatorSettingsAndTheEraTableLoad) {
    for (const DemoOperator& o : operators()) {
        if (!o.withSettingsRow) {
            continue;
        }
        SCOPED_TRACE(o.name);
        config::SystemDef.OperatorCode = 10000 * 10000 + o.loginCode;
        ASSERT_TRUE(m_dm->fnGetSysDef());
        EXPECT_EQ(config::SystemDef.DataPath, o.lastDataListRec > 0 ? dataFolder(o.lastDataListRec) : "");
        EXPECT_EQ(config::SystemDef.UseEraDates, config::optionBit(o.options, 10));
        EXPECT_FALSE(config::SystemDef.UnrestrictedRights);
        EXPECT_TRUE(config::SystemDef.DataCheckEnabled);
    }
    db::GengoArray.clear();
    m_dm->LoadEraTable();
    ASSERT_EQ(db::GengoArray.size(), 5u);
    EXPECT_EQ(db::GengoArray.front().Name, "令和");
    EXPECT_EQ(db::GengoArray.front().StartDate, fb::Date::fromYmd(2019, 5, 1));
    EXPECT_EQ(m_ui.messageTexts(), std::vector<std::string>());
}

TEST_F(DemoThroughTheDatabaseModule, EveryDataSetTheWizardListsOpensWithItsBasicInformation) {
    config::SystemDef.OperatorCode = 10000 * 10000 + 10;
    config::SystemDef.JobLevel = 9;
    int opened = 0;
    for (const DemoCompany& c : companies()) {
        const DataVersion v = versionOf(c.layout);
        if (c.dataType == datatype::kIndividual || v.major != 15) {
            continue; // not in the wizard's list
        }
        SCOPED_TRACE(c.name);
        const std::string folder = dataFolder(dataListRec(c));
        ASSERT_TRUE(m_dm->fnAccDatConnected("", folder, false));
        std::string version;
        m_dm->fnGetDataBaseVer(version);
        EXPECT_EQ(version, std::to_string(v.major) + "." + std::to_string(v.minor1) + "." + std::to_string(v.minor2));
        db::TACCINF info;
        ASSERT_TRUE(db::fnGetAccInfo(*m_dm, info));
        EXPECT_EQ(info.SHOUGOU, c.name);
        EXPECT_EQ(info.KISHU, fb::Date::fromYmd(c.periodStart.year, c.periodStart.month, c.periodStart.day));
        EXPECT_EQ(info.KIMATU, fb::Date::fromYmd(c.periodEnd.year, c.periodEnd.month, c.periodEnd.day));
        const int months =
            (c.periodEnd.year * 12 + c.periodEnd.month) - (c.periodStart.year * 12 + c.periodStart.month) + 1;
        EXPECT_EQ(info.lastMonthNumber - info.firstMonthNumber + 1, months) << "months of the period";
        EXPECT_EQ(info.dataPassword, c.dataPassword);
        // The usual branch, as the opening of a medical corporation's data needs it.
        std::string branch;
        m_dm->GetOpeDefSisetu(branch);
        EXPECT_FALSE(branch.empty());
        m_dm->AccDatDisconnect(folder, false, false);
        ++opened;
    }
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(m_ui.messageTexts(), std::vector<std::string>());
}

} // namespace
} // namespace zeruba::tools::demo::test
