// The data places dialog on the offscreen platform, on an embedded system database in
// stand-alone folders: the grid, the current row of the remembered place, the key
// captions, the keys and buttons, and closing by 閉じる or ESC.

#include "config/SystemDef.h"
#include "fb/Query.h"
#include "fb/Transaction.h"
#include "selection/DataSentakuSeams.h"
#include "selection/TDataPlaceBox.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/ScreenCheck.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace zeruba::selection::test {
namespace {

namespace fs = std::filesystem;

class DataPlaceBoxTest : public db::test::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        config::AppInfo.ZaimuDataListCnt = 3;
        ASSERT_TRUE(m_dm->fnAccDefConnected("", true));
        m_box = std::make_unique<TDataPlaceBox>(*m_dm);
    }
    void TearDown() override {
        m_box.reset();
        DbFixture::TearDown();
    }
    QPushButton* button(const char* name) const { return m_box->findChild<QPushButton*>(name); }
    QString cell(int row, int column) const { return m_box->grid()->item(row, column)->text(); }
    void release(int key) const {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_box.get(), &event);
    }

    std::unique_ptr<TDataPlaceBox> m_box;
};

TEST_F(DataPlaceBoxTest, TheGridShowsEveryPlaceWithTheRememberedOneCurrent) {
    m_box->PreparePlaces(3);
    QTableWidget* grid = m_box->grid();
    EXPECT_EQ(m_box->windowTitle(), "データの場所の設定");
    EXPECT_EQ(m_box->size(), QSize(691, 437));
    ASSERT_EQ(grid->rowCount(), 100);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "名称");
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(cell(0, 1).toStdString(), m_systemFolder);
    EXPECT_EQ(cell(12, 0), "13");
    EXPECT_EQ(cell(12, 2).toStdString(), m_systemFolder + "12");
    EXPECT_EQ(cell(12, 3), "12");
    EXPECT_EQ(m_box->currentRow(), 3);
    EXPECT_EQ(button("btnF2")->text(), "F2:新規作成");
    EXPECT_EQ(button("btnF3")->text(), "F3:");
    EXPECT_EQ(button("btnF5")->text(), "F5:");
    // The hint as it reads, without the word joiners that keep its units on one line.
    EXPECT_NE(m_box->findChild<QLabel*>("HintArea")->text().remove(QChar(0x2060)).indexOf("[上へ][下へ]"), -1);
    EXPECT_EQ(grid->toolTip(), "データ管理フォルダの情報を管理します。");

    // A place that is not listed: the first row.
    m_box->PreparePlaces(100);
    EXPECT_EQ(m_box->currentRow(), 0);
    EXPECT_EQ(button("btnF2")->text(), "F2:");
    EXPECT_EQ(button("btnF3")->text(), "F3:名称変更");
    EXPECT_EQ(button("btnF5")->text(), "F5:") << "place 0 is never removed";
    EXPECT_FALSE(button("btnUp")->isEnabled());
    EXPECT_TRUE(button("btnDown")->isEnabled());
}

// Every text of the dialog has its room and its wrapped hint breaks where a reader
// expects: run on the real display by CTest's RealDisplay tests. ZERUBA_SCREENSHOT_DIR
// receives its picture.
TEST_F(DataPlaceBoxTest, TheDialogShowsItsTextsWhole) {
    m_box->PreparePlaces(0);
    m_box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_box.get()));
    EXPECT_EQ(zeruba::test::ClippedTexts(*m_box), std::vector<std::string>{});
    EXPECT_EQ(zeruba::test::BadLineBreaks(*m_box), std::vector<std::string>{});
    zeruba::test::SaveScreenshot(*m_box, "data-places");
}

TEST_F(DataPlaceBoxTest, KeysNameRemoveAndMovePlacesAndBareKeysDoNothing) {
    m_box->PreparePlaces(2);
    m_ui.addAnswer("東京");
    release(Qt::Key_F2);
    EXPECT_EQ(cell(2, 1), "東京");
    EXPECT_TRUE(fs::is_directory(m_systemFolder + "02"));
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), "3");
    EXPECT_EQ(button("btnF5")->text(), "F5:削除");

    // F2 on a named row shows "F2:" and asks nothing.
    const std::size_t asked = m_ui.recorded().size();
    release(Qt::Key_F2);
    EXPECT_EQ(m_ui.recorded().size(), asked);

    button("btnUp")->click();
    EXPECT_EQ(m_box->currentRow(), 1);
    EXPECT_EQ(cell(1, 1), "東京");
    EXPECT_EQ(cell(1, 0), "2");
    EXPECT_EQ(cell(1, 3), "2");
    EXPECT_EQ(sysValue("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=2"), "2");
    EXPECT_EQ(sysValue("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=1"), "3");

    m_ui.addAnswer("Ok");
    release(Qt::Key_F5);
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(sysValue("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), "0");
    EXPECT_EQ(button("btnF2")->text(), "F2:新規作成");
}

// A save that fails (another computer holds the place's row) is shown with its text;
// the grid shows the change and its mark stays, so that the next save writes it.
TEST_F(DataPlaceBoxTest, AFailedSaveIsShownAndKeptForTheNextSave) {
    m_box->PreparePlaces(0);
    {
        std::unique_ptr<fb::Database> other = attach(systemDbFile());
        fb::Transaction holding(*other);
        holding.start();
        fb::Query lock(*other, holding);
        lock.add("UPDATE DATAPLACEMAN SET NAME=NAME WHERE REC=0");
        lock.execute();
        m_ui.addAnswer("本店");
        release(Qt::Key_F3);
        ASSERT_EQ(m_ui.messageTexts().size(), 1u);
        EXPECT_NE(m_ui.messageTexts()[0].find("update conflicts with concurrent update"), std::string::npos)
            << m_ui.messageTexts()[0];
        EXPECT_EQ(cell(0, 1), "本店");
        EXPECT_EQ(m_box->places().places()[0].Change, kPlaceChanged);
        holding.rollback();
    }
    EXPECT_EQ(sysValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=0"), m_systemFolder);
    // Moving the next row saves both.
    m_box->grid()->setCurrentCell(1, 1);
    button("btnUp")->click();
    EXPECT_EQ(sysValue("SELECT NAME FROM DATAPLACEMAN WHERE REC=0"), "本店");
    EXPECT_EQ(sysValue("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=0"), "2");
}

TEST_F(DataPlaceBoxTest, EscapeClosesWithCancelAndCloseWithOk) {
    m_box->PreparePlaces(0);
    QTimer::singleShot(0, m_box.get(), [this] { release(Qt::Key_Escape); });
    EXPECT_EQ(m_box->showPlaces(), QDialog::Rejected);
    EXPECT_FALSE(m_box->isVisible());
    QTimer::singleShot(0, m_box.get(), [this] { button("btnClose")->click(); });
    EXPECT_EQ(m_box->showPlaces(), QDialog::Accepted);
    EXPECT_TRUE(m_ui.messageTexts().empty());
}

// The data selection screen's place drop-down: in client/server mode the named places of
// the places table, place 0 first; in stand-alone mode the data folder alone.
TEST_F(DataPlaceBoxTest, TheSelectionScreenListsTheNamedPlacesInClientServerMode) {
    m_box->PreparePlaces(0);
    db::test::execSql(m_dm->IBDatabaseDEF, "UPDATE DATAPLACEMAN SET NAME='支店' WHERE REC=7");
    config::SystemMode = 1;
    const std::vector<TDataPlaceItem> places = MakeDataPlaceSource(*m_dm)->PlacesInUse();
    config::SystemMode = 0;
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].REC, 0);
    EXPECT_EQ(places[0].PATH, m_systemFolder);
    EXPECT_EQ(places[1].REC, 7);
    EXPECT_EQ(places[1].NAME, "支店");
    EXPECT_EQ(places[1].PATH, m_systemFolder + "07");

    config::SystemDef.DataDir = "/srv/data";
    const std::vector<TDataPlaceItem> alone = MakeDataPlaceSource(*m_dm)->PlacesInUse();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].REC, 0);
    EXPECT_EQ(alone[0].PATH, "/srv/data");
}

} // namespace
} // namespace zeruba::selection::test
