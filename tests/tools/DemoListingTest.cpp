// The demo installation's data sets as the data selection lists them: loaded from its
// system database through the data list control and filtered with the wizard's
// conditions, and as zeruba-demo prints them.

#include "DemoTestSupport.h"

#include "tools/demo/DemoData.h"
#include "tools/demo/DemoInstaller.h"
#include "tools/demo/DemoListing.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zeruba::tools::demo::test {
namespace {

TEST(DemoListing, EveryCompanyIsListedAndTheWizardShowsCorporateDataOfVersion15Only) {
    const InstalledDemo& demo = InstalledDemo::get();
    const std::vector<ListedDataSet> listed = listDataSets(demo.dataDir());
    ASSERT_EQ(listed.size(), companies().size());
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const DemoCompany& c = companies()[i];
        const ListedDataSet& set = listed[i];
        EXPECT_EQ(set.rec, dataListRec(c));
        EXPECT_EQ(set.company, c.name);
        EXPECT_EQ(set.listName, c.listName);
        EXPECT_EQ(set.code, c.code);
        EXPECT_EQ(set.folder, demo.dataFolder(dataListRec(c)));
        EXPECT_EQ(set.period, c.periodStart.text() + " ～ " + c.periodEnd.text());
        (set.listedByWizard ? shown : hidden).push_back(c.code);
    }
    // The individual data (type 2) and the data of version 11 are left out.
    EXPECT_EQ(shown, (std::vector<std::string>{"MINATO", "SAKURA", "AOBA", "MIDORI", "HAYATE"}));
    EXPECT_EQ(hidden, (std::vector<std::string>{"YAMADA", "HIKARI"}));
}

TEST(DemoListing, TheToolMarksTheDataSetsTheWizardLists) {
    const std::string& out = InstalledDemo::get().run().process.out;
    for (const DemoCompany& c : companies()) {
        const bool wizard = std::string(c.code) != "YAMADA" && std::string(c.code) != "HIKARI";
        char line[64];
        std::snprintf(line, sizeof line, "%c %3d %s  ", wizard ? '*' : ' ', dataListRec(c),
                      folderName(dataListRec(c)).c_str());
        EXPECT_NE(out.find(std::string("\n") + line + c.name), std::string::npos) << c.code << "\n" << out;
    }
}

TEST(DemoListing, AFolderWithoutSystemDatabaseIsAnError) {
    zeruba::test::TempDir empty;
    EXPECT_THROW(listDataSets(empty.path()), DemoError);
}

} // namespace
} // namespace zeruba::tools::demo::test
