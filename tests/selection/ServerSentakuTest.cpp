// The shared data selection dialog: its list of a real shared folder (data sets, a
// combined set with a damaged child, free areas) kept in the shared data list, new
// areas, the choice of a row with its refusals, and the dialog's keys (Qt Test,
// offscreen).

#include "SharedDataFixture.h"

#include "selection/ServerSentaku.h"
#include "selection/TServerSentakuBox.h"
#include "tests/support/ScreenCheck.h"

#include <QTableWidget>
#include <QTest>

#include <filesystem>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;

class ServerSentaku : public SharedDataFixture {
protected:
    void SetUp() override {
        SharedDataFixture::SetUp();
        makeSharedDataSet(m_shareRoot + "/minato");
        makeSharedDataSet(m_shareRoot + "/gassan", {.gassan = 1, .listName = "合算"});
        makeSharedDataSet(m_shareRoot + "/gassan/c1", {.listName = "支店１"});
        makeSharedDataSet(m_shareRoot + "/gassan/c2", {.status = 10, .listName = "支店２"});
        fs::create_directories(m_shareRoot + "/sv0001");
        fs::create_directories(m_shareRoot + "/sv0002");
        // Someone is making data in this area.
        m_info->SetShareStatus(m_shareRoot + "/sv0002", 2);
    }
    static std::vector<std::string> names(const TServerSentakuLogic& logic) {
        std::vector<std::string> out;
        for (const auto& row : logic.Rows()) {
            out.push_back(row.Row.DispName);
        }
        return out;
    }
    const std::vector<std::string> m_expected{"合算",           "01 支店１", "02 支店２",
                                              "湊精機（共有）", "空き領域",  "空き領域"};
};

TEST_F(ServerSentaku, TheListOfASharedFolderIsReadFromItOnceAndKept) {
    TServerSentakuLogic logic(*m_dm);
    logic.SetServerFolder(m_shareRoot + "/");
    EXPECT_EQ(logic.ServerFolder(), m_shareRoot);
    EXPECT_EQ(names(logic), m_expected);
    EXPECT_EQ(logic.Rows()[2].Row.DATA_STATUS, 1) << "the damaged child";
    EXPECT_EQ(logic.Rows()[2].Parent, 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "4");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), "2");

    // Another dialog lists the folder from the shared data list until it is refreshed.
    fs::create_directories(m_shareRoot + "/later");
    TServerSentakuLogic again(*m_dm);
    again.SetServerFolder(m_shareRoot);
    EXPECT_EQ(names(again), m_expected);
    ASSERT_TRUE(again.Refresh());
    EXPECT_EQ(again.Rows().size(), m_expected.size() + 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "5");

    // New areas take the next free number.
    EXPECT_EQ(again.AddArea(), m_shareRoot + "/sv0003");
    EXPECT_TRUE(fs::is_directory(m_shareRoot + "/sv0003"));
    EXPECT_EQ(again.Rows().size(), m_expected.size() + 2);

    TServerSentakuLogic gone(*m_dm);
    gone.SetServerFolder(m_temp.path() + "/nowhere");
    EXPECT_TRUE(gone.Rows().empty());
    EXPECT_FALSE(gone.Refresh());
    EXPECT_EQ(gone.AddArea(), "");
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(ServerSentaku, ChoosingARow) {
    TServerSentakuLogic logic(*m_dm);
    logic.SetServerFolder(m_shareRoot);
    struct Case {
        int index;
        std::optional<std::string> folder;
        std::string message;
    };
    const Case cases[] = {
        {3, m_shareRoot + "/minato", ""},
        {4, m_shareRoot + "/sv0001", ""},
        {1, std::nullopt, ""},
        {5, std::nullopt, "この領域は、現在データが作成されている可能性があるため選択できません。"},
        {0, std::nullopt,
         "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
         "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
         "【データフォルダ】\r　" +
             m_shareRoot + "/gassan/c2\r\r【オペレータ】\r　2\r\r【オペレータ名】\r　共有　太郎"},
        {9, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        m_ui.clear();
        const std::optional<TServerSelection> chosen = logic.Select(c.index);
        EXPECT_EQ(chosen ? std::optional(chosen->Folder) : std::nullopt, c.folder) << c.index;
        if (chosen) {
            EXPECT_EQ(chosen->ServerFolder, m_shareRoot);
            EXPECT_EQ(chosen->Name, m_expected[static_cast<std::size_t>(c.index)]);
        }
        EXPECT_EQ(shownTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.index;
    }

    fs::remove_all(m_shareRoot + "/minato");
    m_ui.clear();
    EXPECT_FALSE(logic.Select(3));
    EXPECT_EQ(shownTexts(),
              std::vector<std::string>{
                  "共有サーバーが起動していない、接続が切断されている または "
                  "共有サーバー上のデータ領域が削除された可能性があります。\r"
                  "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。"});
}

// Every text of the dialog on a shared folder with data sets, a combined set's children
// and a free area has its room: run on the real display by CTest's RealDisplay tests.
// ZERUBA_SCREENSHOT_DIR receives its picture.
TEST_F(ServerSentaku, TheDialogShowsItsTextsWhole) {
    TServerSentakuBox box(*m_dm);
    box.SetServerFolder(m_shareRoot);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(zeruba::test::ClippedTexts(box), std::vector<std::string>{});
    zeruba::test::SaveScreenshot(box, "shared-data-selection");
}

TEST_F(ServerSentaku, TheDialogChoosesWithF12AndCancelsWithEsc) {
    TServerSentakuBox box(*m_dm);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("共有データの選択"));
    box.SetServerFolder(m_shareRoot);
    box.show();
    auto* grid = box.findChild<QTableWidget*>("grdList");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), static_cast<int>(m_expected.size()));
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("01 支店１"));
    EXPECT_EQ(grid->item(4, 3)->text(), QString::fromUtf8("～"));
    EXPECT_EQ(grid->item(3, 2)->text(), QString::fromUtf8("7 期"));
    EXPECT_EQ(grid->item(2, 1)->foreground().color(), QColor(Qt::red));

    // A child row: nothing happens.
    grid->setCurrentCell(1, 1);
    QTest::keyClick(&box, Qt::Key_F12);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.Selection(), nullptr);

    grid->setCurrentCell(3, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ASSERT_NE(box.Selection(), nullptr);
    EXPECT_EQ(box.Selection()->Folder, m_shareRoot + "/minato");

    TServerSentakuBox other(*m_dm);
    other.SetServerFolder(m_shareRoot);
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_EQ(other.Selection(), nullptr);
}

} // namespace
} // namespace zeruba::selection::test
