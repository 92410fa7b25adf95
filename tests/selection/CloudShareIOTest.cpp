// The cloud line of a data set on real data databases: written and read back with the
// information file following it, the version rule, an older data database without the
// column, and the attachment left as it was found.

#include "SharedDataFixture.h"

#include "config/SystemDef.h"
#include "selection/CloudShareIO.h"

namespace zeruba::selection::test {
namespace {

class CloudShareIO : public SharedDataFixture {
protected:
    std::string cloudShareKey(const std::string& folder) const {
        return std::to_string(fileRecord(folder).CLOUD_SHARE);
    }
};

TEST_F(CloudShareIO, TheLineIsWrittenAndReadBackWithTheInformationFile) {
    TCloudShareIO io(*m_dm);
    ASSERT_TRUE(io.SetCloudLine("", m_dataFolder, 3));
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached()) << "attached for the call only";
    EXPECT_EQ(datValue("SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
    EXPECT_EQ(cloudShareKey(m_dataFolder), "1");
    EXPECT_EQ(io.GetCloudLine("", m_dataFolder), 3);

    ASSERT_TRUE(io.ClearCloudLine("", m_dataFolder));
    EXPECT_EQ(datValue("SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
    EXPECT_EQ(cloudShareKey(m_dataFolder), "0");

    // Data attached by its user stays attached.
    releaseHelpers();
    ASSERT_TRUE(m_dm->fnAccDatConnected("", m_dataFolder, false));
    ASSERT_TRUE(io.SetCloudLine("", m_dataFolder, 7));
    EXPECT_EQ(io.GetCloudLine("", m_dataFolder), 7);
    EXPECT_TRUE(m_dm->IBDatabaseDAT.isAttached());
    m_dm->AccDatDisconnect(m_dataFolder, false, false);

    // Client/server mode: no information file.
    config::SystemMode = 1;
    ASSERT_TRUE(io.SetCloudLine("", m_dataFolder, 2));
    EXPECT_EQ(cloudShareKey(m_dataFolder), "1") << "left as it was";
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(CloudShareIO, DataOfVersionElevenOrLowerHasNoLine) {
    dat("UPDATE ACCDEF1 SET CLOUD_LINE=5 WHERE REC=1");
    dat("UPDATE ACCVERSION SET MAJOR=11,MINOR1=0,MINOR2=0");
    releaseHelpers();
    TCloudShareIO io(*m_dm);
    EXPECT_EQ(io.GetCloudLine("", m_dataFolder), 0);
    EXPECT_TRUE(io.SetCloudLine("", m_dataFolder, 9));
    EXPECT_EQ(datValue("SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "5") << "not written";
    // The highest version row counts.
    dat("INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(2,11,0,1)");
    releaseHelpers();
    EXPECT_EQ(io.GetCloudLine("", m_dataFolder), 5);
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(CloudShareIO, AnOlderDataDatabaseWithoutTheColumnIsReportedAndLeftAsItWas) {
    const std::string folder = m_temp.path() + "/older";
    createDataDb(folder, false);
    {
        auto old = attach(folder + "/vnacc.fdb");
        db::test::execSql(*old, "INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1,15,0,0)");
    }
    TCloudShareIO io(*m_dm);
    EXPECT_FALSE(io.SetCloudLine("", folder, 4));
    EXPECT_EQ(io.GetCloudLine("", folder), 0);
    const std::vector<std::string> texts = shownTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("クラウドシェアの設定に失敗しました。"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("クラウドシェアの参照に失敗しました。"), std::string::npos) << texts[1];
    EXPECT_FALSE(m_dm->IBDatabaseDAT.isAttached());
    EXPECT_EQ(fileRecord(folder).CLOUD_SHARE, 0) << "the information file is not changed";
}

} // namespace
} // namespace zeruba::selection::test
