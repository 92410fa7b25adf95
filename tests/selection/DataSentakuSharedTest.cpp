// The data selection screen's shared data buttons with the shared data steps installed:
// a shared data set in a real shared folder taken out and stored back from the screen,
// its row redrawn with its marks.

#include "SharedDataFixture.h"

#include "config/SystemDef.h"
#include "selection/DataSentakuLogic.h"
#include "selection/DataSentakuSeams.h"
#include "selection/ParamList.h"

#include <filesystem>

namespace zeruba::selection::test {
namespace {

class DataSentakuShared : public SharedDataFixture {};

TEST_F(DataSentakuShared, TheScreenTakesSharedDataOutAndStoresItBack) {
    const std::string shared = m_shareRoot + "/minato";
    makeSharedDataSet(shared);
    putSharedRow(5, shared);
    TDataSentakuLogic logic(*m_dm);
    InstallKyoyuSteps(logic, nullptr);
    logic.SetParams(ParamList::fromText("SyoriType=0"));
    logic.Prepare();
    int row = -1;
    for (std::size_t i = 0; i < logic.Rows().size(); ++i) {
        if (logic.RecOf(static_cast<int>(i)).REC == 5) {
            row = static_cast<int>(i);
        }
    }
    ASSERT_GE(row, 0);
    logic.SetCurrentRow(row);
    EXPECT_EQ(logic.Rows()[static_cast<std::size_t>(row)].shared, TSharedIcon::Shared);
    EXPECT_TRUE(logic.SharedButtonState().take);
    EXPECT_FALSE(logic.SharedButtonState().store);
    // Not taken out and automation off: the row cannot be chosen yet.
    EXPECT_EQ(logic.KeyCaptions()[keybtn::kF12], "F12:");

    m_ui.addAnswer("Yes");
    logic.KyoyuTakeOut();
    EXPECT_EQ(kyoyuLockOf(5), 1);
    EXPECT_TRUE(std::filesystem::exists(workFolder(5) + "/vnacc.fdb"));
    EXPECT_EQ(logic.CurrentRow(), row);
    EXPECT_EQ(logic.Rows()[static_cast<std::size_t>(row)].shared, TSharedIcon::TakenOut);
    EXPECT_EQ(logic.Rows()[static_cast<std::size_t>(row)].takenOut, 1);
    EXPECT_FALSE(logic.SharedButtonState().take);
    EXPECT_TRUE(logic.SharedButtonState().store);
    EXPECT_EQ(logic.KeyCaptions()[keybtn::kF12], "F12:選択");

    m_ui.addAnswer("Yes");
    logic.KyoyuStoreBack();
    EXPECT_EQ(kyoyuLockOf(5), 0);
    EXPECT_EQ(logic.Rows()[static_cast<std::size_t>(row)].shared, TSharedIcon::Shared);
    EXPECT_TRUE(logic.SharedButtonState().take);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"共有データの取得を行います。よろしいですか？",
                                                      "共有データの保管を行います。よろしいですか？"}));
}

} // namespace
} // namespace zeruba::selection::test
