// The wizard control: captions, the forward and backward steps with the owner's
// events, refusals, pages removed before or during a step, per-page labels.

#include "controls/TxWizard.h"
#include "platform/ScriptedInteraction.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zeruba::controls::TxWizard;

// The captions the wizard gives the next button, its final form, and the back button.
const QString kNext = "次へ(&N) >";
const QString kFinish = "完了(&F)";
const QString kBack = "< 戻る(&B)";

class TxWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<QWidget>();
        m_window->resize(771, 543);
        // Owned by the window through Qt parenting, so resetting m_window also destroys the
        // wizard.
        wizard = new TxWizard(m_window.get());
        wizard->setGeometry(0, 0, 769, 489);
        // There is no page3; pages are found by name, and steps follow the order in which they
        // were added.
        for (const char* name : {"page1", "page2", "page4", "page5"}) {
            wizard->addPage(name);
        }
        back = new QPushButton(m_window.get());
        next = new QPushButton(m_window.get());
        // Records each clicking event with the page it was asked on; refuseOn vetoes the step by
        // clearing allowChange, and onClicking lets a test act during the event.
        wizard->OnNextClicking = [this](QObject* sender, bool finalState, bool& allowChange) {
            EXPECT_EQ(sender, next);
            events.push_back(std::string("clicking ") + (finalState ? "final " : "") +
                             wizard->activePageName().toStdString());
            if (refuseOn == wizard->activePageName()) {
                allowChange = false;
            }
            if (onClicking) {
                onClicking();
            }
        };
        // The click event fires after the step, so it records the page that is now active.
        wizard->OnNextClick = [this](QObject* sender, bool finalState) {
            EXPECT_EQ(sender, next);
            events.push_back(std::string("click ") + (finalState ? "final " : "") +
                             wizard->activePageName().toStdString());
        };
        wizard->OnBackClick = [this](QObject* sender) {
            EXPECT_EQ(sender, back);
            events.push_back("back " + wizard->activePageName().toStdString());
        };
        m_window->show();
    }

    // Buttons are assigned apart from SetUp so tests can choose whether pages change before or
    // after the wizard sets captions.
    void assignButtons() {
        wizard->setBackButton(back);
        wizard->setNextButton(next);
    }

    std::unique_ptr<QWidget> m_window;
    TxWizard* wizard = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QString refuseOn;
    std::function<void()> onClicking;
    std::vector<std::string> events;
};

// Assigning the buttons sets their captions and hides back even though it was shown, since the
// first page has no predecessor.
TEST_F(TxWizardTest, AssignedButtonsGetTheirCaptionsAndBackIsHidden) {
    back->show();
    assignButtons();
    EXPECT_EQ(next->text(), kNext);
    EXPECT_EQ(back->text(), kBack);
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(wizard->activePageName(), "page1");
    EXPECT_EQ(wizard->pageNames(), QStringList({"page1", "page2", "page4", "page5"}));
}

TEST_F(TxWizardTest, ForwardToTheLastPageThenTheFinalState) {
    assignButtons();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page2");
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(next->text(), kNext);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page5");
    EXPECT_EQ(next->text(), kFinish);
    // On the last page the owner is still asked with FinalState false; the page stays.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page5");
    // Each forward step fires clicking on the old page, then click on the new one; on the last
    // page, click is final and the page does not change.
    const std::vector<std::string> expected = {"clicking page1", "click page2", "clicking page2", "click page4",
                                               "clicking page4", "click page5", "clicking page5", "click final page5"};
    EXPECT_EQ(events, expected);
}

// A refused step fires no click event and leaves the page, the captions and the back button as
// they were.
TEST_F(TxWizardTest, RefusedStepsStayWithoutTellingTheOwner) {
    assignButtons();
    refuseOn = "page1";
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page1");
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(events, std::vector<std::string>({"clicking page1"}));

    refuseOn = "page5";
    wizard->setActivePage("page5");
    // The finish caption is set before the refused click so the test can see that the refusal
    // leaves it unchanged.
    next->setText(kFinish);
    events.clear();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page5");
    EXPECT_EQ(next->text(), kFinish);
    EXPECT_EQ(events, std::vector<std::string>({"clicking page5"}));
}

TEST_F(TxWizardTest, BackFromTheSecondPageHidesBackAndForwardShowsItAgain) {
    assignButtons();
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(next->text(), kFinish);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page4");
    EXPECT_EQ(next->text(), kNext);
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page1");
    EXPECT_FALSE(back->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(back->isVisible());

    // A backward step on the first page only hides the button; the owner is still told.
    wizard->setActivePage("page1");
    events.clear();
    // Called directly on the first page: the page stays and back is hidden, but OnBackClick still
    // fires.
    wizard->backClick();
    EXPECT_EQ(wizard->activePageName(), "page1");
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(events, std::vector<std::string>({"back page1"}));
}

TEST_F(TxWizardTest, OnePageLeftShowsFinishFromTheStart) {
    // Pages removed before the buttons are assigned, and after.
    for (bool removeFirst : {true, false}) {
        // SetUp runs again on each pass and replaces the window and wizard, so each pass starts
        // with four pages.
        SetUp();
        if (!removeFirst) {
            assignButtons();
        }
        for (const char* name : {"page2", "page4", "page5"}) {
            ASSERT_TRUE(wizard->removePage(name));
        }
        if (removeFirst) {
            assignButtons();
        }
        EXPECT_EQ(next->text(), kFinish) << removeFirst;
        QTest::mouseClick(next, Qt::LeftButton);
        // With one page left, the first step is already final: clicking page1, then click final
        // page1.
        EXPECT_EQ(events, std::vector<std::string>({"clicking page1", "click final page1"})) << removeFirst;
        EXPECT_FALSE(back->isVisible());
        events.clear();
    }
}

TEST_F(TxWizardTest, PagesRemovedByTheOwnerDuringTheStepCount) {
    assignButtons();
    QTest::mouseClick(next, Qt::LeftButton);
    // Leaving page2 the owner drops page4 (a caller passed the file): the step goes to
    // page5, which is now the last one.
    onClicking = [this] {
        if (wizard->activePageName() == "page2") {
            wizard->removePage("page4");
        }
    };
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->activePageName(), "page5");
    EXPECT_EQ(next->text(), kFinish);
    // The removed page is gone, and removing it a second time reports false.
    EXPECT_EQ(wizard->page("page4"), nullptr);
    EXPECT_FALSE(wizard->removePage("page4"));
}

TEST_F(TxWizardTest, LabelsShowTheEntriesOfTheNewPage) {
    auto* header = new QLabel("header", m_window.get());
    auto* info = new QLabel("info", m_window.get());
    wizard->setLblHeader(header);
    wizard->setLblInfo(info);
    // HeaderCaption and InfoCaption return references, so assigning lists sets the text each page
    // index shows.
    wizard->HeaderCaption() = QStringList({"H1", "H2", "H3"});
    wizard->InfoCaption() = QStringList({"I1", "I2"});
    assignButtons();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(header->text(), "H2");
    EXPECT_EQ(info->text(), "I2");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(header->text(), "H3");
    EXPECT_EQ(info->text(), "I2"); // no entry for index 2: unchanged
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(header->text(), "H1");
    EXPECT_EQ(info->text(), "I1");
}

// The count is shared so that it stays valid while the wizard's copy of the callback is destroyed.
TEST_F(TxWizardTest, PageChangedFiresOnEveryChangeAndNotWhileTheWizardIsDestroyed) {
    auto changes = std::make_shared<int>(0);
    wizard->OnPageChanged = [changes](QObject*) { ++*changes; };
    assignButtons();
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    wizard->setActivePage("page5");
    // One forward step, one backward step and setActivePage make three changes.
    EXPECT_EQ(*changes, 3);
    // Destroying the window destroys the wizard, and no change event may fire during that
    // teardown.
    m_window.reset();
    EXPECT_EQ(*changes, 3);
}

// An exception thrown from OnNextClicking is reported through the installed interaction as one
// error message, and the page stays where it was.
TEST_F(TxWizardTest, AnErrorInTheOwnersEventIsShownAndTheStepStops) {
    zeruba::platform::ScriptedInteraction ui;
    zeruba::platform::setInteraction(&ui);
    assignButtons();
    onClicking = [] { throw std::runtime_error("ファイルを作成できません。"); };
    QTest::mouseClick(next, Qt::LeftButton);
    // The local interaction is uninstalled before any assertion can leave the test while it is
    // still installed.
    zeruba::platform::setInteraction(nullptr);
    EXPECT_EQ(wizard->activePageName(), "page1");
    ASSERT_EQ(ui.recorded().size(), 1u);
    EXPECT_EQ(ui.recorded()[0].message.kind, zeruba::platform::MsgKind::Error);
    EXPECT_EQ(ui.recorded()[0].message.text, "ファイルを作成できません。");
}

} // namespace
