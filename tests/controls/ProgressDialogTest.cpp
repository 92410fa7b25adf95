// The progress dialog: the parent disabled while the modeless form shows, the modal
// form running its work and raising its error again, positions and sizes, the
// animation file rules (installed file, missing file, unreadable file).

#include "controls/TxAnimeProgressDialog.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using zeruba::controls::TCommonAVI;
using zeruba::controls::TxAnimeProgressDialog;
using zeruba::controls::TxLabelPosition;
using zeruba::controls::TxProgressForm;

// Each test gets a fresh, shown parent window with one button that counts its clicks, and a dialog
// whose caption and info text are set but which has not yet been executed.
class ProgressDialogTest : public ::testing::Test {
protected:
    // The parent is shown before any Execute, so its enabled state and frame geometry are real
    // when the dialog disables it and centres over it.
    void SetUp() override {
        parent = std::make_unique<QWidget>();
        parent->setGeometry(100, 100, 771, 543);
        parentButton = new QPushButton("次へ(&N) >", parent.get());
        parentButton->setGeometry(600, 500, 77, 25);
        // parentClicks only grows when a click reaches the enabled button, which is how the tests
        // detect that the parent is disabled.
        QObject::connect(parentButton, &QPushButton::clicked, [this] { ++parentClicks; });
        parent->show();
        // The dialog is built with no arguments and owned by the unique_ptr, so a test can end its
        // life at once with reset().
        dialog = std::make_unique<TxAnimeProgressDialog>();
        dialog->setCaption("連動データの作成中");
        dialog->setInfoLabel("連動データの作成中です…");
    }

    std::unique_ptr<QWidget> parent;
    QPushButton* parentButton = nullptr;
    int parentClicks = 0;
    // Declared last, so it is destroyed first at teardown, before the parent window it may have
    // disabled.
    std::unique_ptr<TxAnimeProgressDialog> dialog;
};

// Close on a dialog that was never executed must leave no form, report not shown and leave the
// parent enabled.
TEST_F(ProgressDialogTest, CloseWithoutExecuteDoesNothing) {
    dialog->Close();
    EXPECT_EQ(dialog->Handle(), nullptr);
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(parent->isEnabled());
}

TEST_F(ProgressDialogTest, ModelessFormDisablesTheParentUntilClose) {
    // A distinctive font on the parent lets the later check prove that the form takes over the
    // parent's font rather than keeping a default.
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(13);
    parent->setFont(font);
    dialog->Execute(parent.get());
    TxProgressForm* form = dialog->Handle();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(dialog->ParentHandle(), parent.get());
    EXPECT_EQ(form->windowTitle(), "連動データの作成中");
    EXPECT_EQ(form->font(), font);
    EXPECT_FALSE(parent->isEnabled());
    EXPECT_TRUE(form->isEnabled());
    // The parent cannot be clicked; the dialog's own button can.
    QTest::mouseClick(parentButton, Qt::LeftButton);
    EXPECT_EQ(parentClicks, 0);
    EXPECT_FALSE(dialog->CancelPressed());
    // The form's own cancel button still takes the click while the parent is disabled, and the
    // click only sets CancelPressed.
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->CancelPressed());
    // Centred over the parent.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - parent->frameGeometry().center().x()), 1);

    // The QPointer turns null once the form object is deleted, which is how the test sees that
    // Close frees the window.
    QPointer<TxProgressForm> old = form;
    dialog->Close();
    EXPECT_TRUE(parent->isEnabled());
    EXPECT_EQ(dialog->Handle(), nullptr);
    EXPECT_FALSE(dialog->shown());
    QTest::mouseClick(parentButton, Qt::LeftButton);
    EXPECT_EQ(parentClicks, 1);
    // Deletion may be deferred, so pending DeferredDelete events are flushed to make the null
    // check independent of an event loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // Executed again: a new window, the cancel flag cleared.
    dialog->Execute(parent.get());
    ASSERT_NE(dialog->Handle(), nullptr);
    EXPECT_FALSE(dialog->CancelPressed());
    EXPECT_FALSE(parent->isEnabled());
    dialog->Close();
    EXPECT_TRUE(parent->isEnabled());
}

// With setParentHandle called first, Execute(nullptr) still disables that window, so a preset
// handle is enough without a parent form.
TEST_F(ProgressDialogTest, ParentHandleSetBeforehandIsUsedWithoutAParentForm) {
    dialog->setParentHandle(parent.get());
    dialog->Execute(nullptr);
    EXPECT_FALSE(parent->isEnabled());
    dialog->Close();
    EXPECT_TRUE(parent->isEnabled());
}

TEST_F(ProgressDialogTest, DestroyingTheComponentEnablesTheParentAndFreesTheWindow) {
    dialog->Execute(parent.get());
    QPointer<TxProgressForm> form = dialog->Handle();
    ASSERT_FALSE(form.isNull());
    // Destroying the component while its form is shown must re-enable the parent and delete the
    // form at once, with no event flush in between.
    dialog.reset();
    EXPECT_TRUE(parent->isEnabled());
    EXPECT_TRUE(form.isNull());
}

// Each case checks the fixed form and animation geometry, and where the label lands for one label
// position and cancel-button choice.
TEST_F(ProgressDialogTest, PositionsAndSizes) {
    struct Case {
        TxLabelPosition position;
        bool cancel;
        QPoint label;
    };
    // Without a cancel button the label sits 18 pixels lower in both layouts: right goes from y 24
    // to 42, and bottom goes from 52 to 70. Bottom also moves x from 60 to 20, under the animation
    // widget that starts at x 20.
    const Case cases[] = {{TxLabelPosition::xlpRight, true, {60, 24}},
                          {TxLabelPosition::xlpBottom, true, {20, 52}},
                          {TxLabelPosition::xlpRight, false, {60, 42}},
                          {TxLabelPosition::xlpBottom, false, {20, 70}}};
    for (const Case& c : cases) {
        dialog->setLabelPosition(c.position);
        dialog->setCancelBtnShow(c.cancel);
        // The same dialog is executed once per case and closed at the loop end, so each case also
        // checks that the layout follows the current settings and is not kept from the previous
        // Execute.
        dialog->Execute(parent.get());
        TxProgressForm* form = dialog->Handle();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->size(), QSize(380, 100));
        // The animation widget is found by its object name, so renaming it breaks this check.
        EXPECT_EQ(form->findChild<QWidget*>("Animate1")->geometry(), QRect(20, 16, 32, 32));
        const QLabel* label = form->infoLabel();
        EXPECT_EQ(label->pos(), c.label) << c.cancel;
        // The label height follows the label's own font metrics, so only the width 300 is fixed.
        EXPECT_EQ(label->size(), QSize(300, label->fontMetrics().height()));
        EXPECT_EQ(label->text(), "連動データの作成中です…");
        if (c.cancel) {
            ASSERT_NE(form->cancelButton(), nullptr);
            EXPECT_EQ(form->cancelButton()->text(), "キャンセル");
            EXPECT_EQ(form->cancelButton()->geometry(), QRect(152, 67, 76, 23));
        } else {
            // Without the cancel option no button object exists at all, not merely a hidden one.
            EXPECT_EQ(form->cancelButton(), nullptr);
        }
        dialog->Close();
    }
}

// Setters act on the open form at once, and the last text set stays readable through InfoLabel
// after Close.
TEST_F(ProgressDialogTest, TextAndCaptionApplyAtOnceWhileShown) {
    dialog->Execute(parent.get());
    dialog->setInfoLabel("会計データに接続中です…");
    EXPECT_EQ(dialog->Handle()->infoLabel()->text(), "会計データに接続中です…");
    dialog->setCaption("接続中");
    EXPECT_EQ(dialog->Handle()->windowTitle(), "接続中");
    dialog->Close();
    EXPECT_EQ(dialog->InfoLabel(), "会計データに接続中です…");
}

// With OnShow set, Execute shows the form modally, runs OnShow inside it as the work, then closes
// it and fires OnClose once before returning.
TEST_F(ProgressDialogTest, ModalFormRunsOnShowAsItsWork) {
    int closes = 0;
    bool sawModal = false;
    dialog->OnClose = [&] { ++closes; };
    dialog->OnShow = [&] {
        TxProgressForm* form = dialog->Handle();
        ASSERT_NE(form, nullptr);
        // This is checked inside the callback because the form is already gone when Execute
        // returns; activeModalWidget confirms that the form is the modal window.
        sawModal = form->isVisible() && QApplication::activeModalWidget() == form;
        dialog->setInfoLabel("2/3");
        EXPECT_EQ(form->infoLabel()->text(), "2/3");
    };
    dialog->Execute(parent.get());
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dialog->Handle(), nullptr);
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(parent->isEnabled());
}

// One dialog serves several steps of a window: a step shown after another use takes
// nothing over from it (no modal work, no キャンセル button, the new texts).
TEST_F(ProgressDialogTest, AStepAfterAModalUseShowsModelessWithItsOwnTexts) {
    int modalRuns = 0;
    // The cancel button is enabled for the modal use; the later ExecuteStep must not take it over.
    dialog->setCancelBtnShow(true);
    dialog->OnShow = [&] { ++modalRuns; };
    dialog->Execute(parent.get());
    ASSERT_EQ(modalRuns, 1);

    // ExecuteStep receives the caption, the info text, an empty third argument and the parent;
    // OnShow is still set but must not run again.
    dialog->ExecuteStep("接続中", "会計データに接続中です…", "", parent.get());
    TxProgressForm* form = dialog->Handle();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(modalRuns, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(parent->isEnabled());
    EXPECT_EQ(form->windowTitle(), "接続中");
    EXPECT_EQ(form->infoLabel()->text(), "会計データに接続中です…");
    // Either kind of absence is accepted: no button object, or one that exists but is hidden.
    EXPECT_TRUE(form->cancelButton() == nullptr || form->cancelButton()->isHidden());
    dialog->Close();
    EXPECT_EQ(dialog->Handle(), nullptr);
    EXPECT_TRUE(parent->isEnabled());
}

// An exception from OnShow leaves Execute only after the form is closed and the parent is enabled
// again.
TEST_F(ProgressDialogTest, ErrorOfTheModalWorkIsRaisedAgainAfterTheWindowClosed) {
    QPointer<TxProgressForm> form;
    dialog->OnShow = [&] {
        // The form is captured so that after the throw the test can check it was deleted or at
        // least hidden.
        form = dialog->Handle();
        throw std::runtime_error("作成に失敗しました");
    };
    try {
        dialog->Execute(parent.get());
        ADD_FAILURE() << "Execute returned normally";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "作成に失敗しました");
        EXPECT_EQ(dialog->Handle(), nullptr);
        EXPECT_TRUE(form.isNull() || !form->isVisible());
    }
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(parent->isEnabled());
    // The next run starts clean.
    dialog->OnShow = [] {};
    // OnShow is still set, so this run is modal too, and it must finish without raising the
    // earlier error again.
    EXPECT_NO_THROW(dialog->Execute(parent.get()));
}

// The program names an .avi file, and playableAnimationFile maps it to the .gif with the same base
// name in the binary directory.
TEST(ProgressAnimation, InstalledFileIsFoundForTheNameTheProgramUses) {
    const QString avi = QString::fromStdString(zeruba::test::binDir()) + "/progress.avi";
    EXPECT_EQ(TxAnimeProgressDialog::playableAnimationFile(avi),
              QString::fromStdString(zeruba::test::binDir()) + "/progress.gif");
    TxAnimeProgressDialog dialog;
    // AviFile keeps the name exactly as given, not the mapped .gif name.
    dialog.setAviFile(avi);
    EXPECT_EQ(dialog.AviFile(), avi);
    dialog.setCancelBtnShow(false);
    dialog.Execute(nullptr);
    ASSERT_NE(dialog.Handle(), nullptr);
    EXPECT_TRUE(dialog.Handle()->hasAnimation());
    EXPECT_TRUE(dialog.Handle()->animationRunning());
    // setAnimeActive(false) stops the running animation, and PlayAnimation(true) starts it again.
    dialog.setAnimeActive(false);
    EXPECT_FALSE(dialog.Handle()->animationRunning());
    dialog.PlayAnimation(true);
    EXPECT_TRUE(dialog.Handle()->animationRunning());
    dialog.Close();
}

// All cases share one temp folder and states build up: first nothing, then a broken .avi, then
// also a broken .gif, then the installed .gif in place of the broken one.
TEST(ProgressAnimation, MissingOrUnreadableFilesShowTheDialogWithoutAnimation) {
    zeruba::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString installed = QString::fromStdString(zeruba::test::binDir()) + "/progress.gif";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool keptName;
        bool animated;
    };
    const Case cases[] = {
        {"missing", [] {}, false, false},
        {"broken avi only", [&] { zeruba::test::writeFile(dir.file("progress.avi"), "RIFF....AVI not really"); }, true,
         false},
        {"broken avi and broken gif", [&] { zeruba::test::writeFile(dir.file("progress.gif"), "GIF89a broken"); }, true,
         false},
        {"gif beside a broken avi",
         [&] {
             // The old file is removed first because QFile::copy does not overwrite an existing
             // file.
             QFile::remove(folder + "/progress.gif");
             ASSERT_TRUE(QFile::copy(installed, folder + "/progress.gif"));
         },
         true, true},
    };
    for (const Case& c : cases) {
        c.prepare();
        TxAnimeProgressDialog dialog;
        dialog.setInfoLabel("連動データの作成中です…");
        dialog.setAviFile(folder + "/progress.avi");
        // The name is kept whenever progress.avi exists, even an unreadable one; only the missing
        // case clears it.
        EXPECT_EQ(dialog.AviFile().isEmpty(), !c.keptName) << c.name;
        dialog.Execute(nullptr);
        ASSERT_NE(dialog.Handle(), nullptr) << c.name;
        EXPECT_TRUE(dialog.Handle()->isVisible()) << c.name;
        EXPECT_EQ(dialog.Handle()->infoLabel()->text(), "連動データの作成中です…") << c.name;
        // An animation appears only when the .gif beside it is readable; broken files still show
        // the dialog and its label, without animation.
        EXPECT_EQ(dialog.Handle()->hasAnimation(), c.animated) << c.name;
        dialog.Close();
    }
}

// With no file set, a chosen common animation still runs; a dialog with neither a file nor a
// common animation has none.
TEST(ProgressAnimation, SystemAnimationIsDrawnWhenNoFileIsSet) {
    TxAnimeProgressDialog dialog;
    dialog.setCommonAVI(TCommonAVI::aviCopyFiles);
    dialog.Execute(nullptr);
    ASSERT_NE(dialog.Handle(), nullptr);
    EXPECT_TRUE(dialog.Handle()->hasAnimation());
    EXPECT_TRUE(dialog.Handle()->animationRunning());
    dialog.Close();

    TxAnimeProgressDialog none;
    none.Execute(nullptr);
    EXPECT_FALSE(none.Handle()->hasAnimation());
    none.Close();
}

} // namespace
