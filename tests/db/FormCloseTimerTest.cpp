// The timer that closes a window shortly after the current event: it fires once, clears
// its tag, asks the tagged window to close through the event loop, and leaves a window
// that is gone alone.

#include "db/FormCloseTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zeruba::db::test {
namespace {

// Stands in for a window: counts the requests to close.
class Window : public QObject {
    Q_OBJECT
public:
    int closed = 0;
    Q_INVOKABLE bool close() {
        ++closed;
        return true;
    }
};

// The application object is made by the test program's main.
class FormCloseTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(QCoreApplication::instance(), nullptr); }
    // Runs the event loop for a while.
    static void processFor(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
};

TEST_F(FormCloseTimerTest, ClosesTheTaggedWindowOnceAfterTheInterval) {
    FormCloseTimer timer;
    Window window;
    timer.setTag(&window);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.closed, 0) << "not within the current event";
    processFor(FormCloseTimer::kIntervalMs * 3);
    EXPECT_EQ(window.closed, 1);
    EXPECT_FALSE(timer.isEnabled()) << "it switches itself off";
    EXPECT_EQ(timer.tag(), nullptr);
    processFor(FormCloseTimer::kIntervalMs * 2);
    EXPECT_EQ(window.closed, 1);
}

TEST_F(FormCloseTimerTest, AWindowDestroyedMeanwhileIsNotTouched) {
    FormCloseTimer timer;
    auto window = std::make_unique<Window>();
    timer.setTag(window.get());
    timer.setEnabled(true);
    window.reset();
    processFor(FormCloseTimer::kIntervalMs * 3);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(timer.tag(), nullptr);
}

TEST_F(FormCloseTimerTest, WithoutATagItOnlySwitchesOff) {
    FormCloseTimer timer;
    Window window;
    timer.setEnabled(true);
    processFor(FormCloseTimer::kIntervalMs * 3);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(window.closed, 0);
}

} // namespace
} // namespace zeruba::db::test

#include "FormCloseTimerTest.moc"
