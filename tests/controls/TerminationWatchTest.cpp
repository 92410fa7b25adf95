// A termination request (a real signal, taken from the signal descriptor) closes
// whatever screen is open with its "cancelled" result: each dialog of the interaction,
// dialogs inside dialogs, the progress dialog's running work, a scripted request held
// open. Every later dialog closes as soon as it shows.

#include "controls/TerminationWatch.h"
#include "controls/QtInteraction.h"
#include "controls/TxAnimeProgressDialog.h"
#include "platform/ScriptedInteraction.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace zeruba::platform;
using zeruba::controls::QtInteraction;
using zeruba::controls::TerminationWatch;
using zeruba::controls::TxAnimeProgressDialog;
using Clock = std::chrono::steady_clock;

// This is the upper bound for every wait here; a screen still open after it counts as a failure
// instead of hanging the run.
constexpr auto kDeadline = std::chrono::seconds(10);

std::string answerText(const std::optional<std::string>& answer) {
    return answer ? *answer : "<none>";
}

// Counts visible, modal top-level QDialog windows; depth 2 waits for a dialog opened over another
// one.
bool modalOpen(int depth = 1) {
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && dialog->isVisible() && dialog->isModal()) {
            ++open;
        }
    }
    return open >= depth;
}

class TerminationWatchTest : public ::testing::Test {
protected:
    // The quiet scripted interaction is installed first, and each run gets a new
    // TerminationSignals that the watch is given by reference.
    void SetUp() override {
        setInteraction(&m_quiet);
        requestsSeen = 0;
        m_requests = std::make_unique<TerminationSignals>();
        watch = std::make_unique<TerminationWatch>(*m_requests);
        // Counts how often the watch reports a request; the cases expect exactly one per run.
        watch->onRequest = [this] { ++requestsSeen; };
    }
    // The watch is released before the signal source it refers to, in the reverse order of SetUp.
    void TearDown() override {
        watch.reset();
        // Nothing may stay pending when the mask is restored.
        m_requests->received();
        m_requests.reset();
        setInteraction(nullptr);
    }

    // Sends sig to this thread as soon as `ready` holds, checked while events run; a
    // screen still open at the deadline is closed and the case fails.
    void raiseWhen(int sig, std::function<bool()> ready) {
        // Cleared so that a timing left from an earlier run cannot make a screen that closed
        // before the signal look valid.
        m_raisedAt.reset();
        // Parented to the watch, so the timer is deleted with it in TearDown if it has not deleted
        // itself.
        auto* poll = new QTimer(watch.get());
        const Clock::time_point give = Clock::now() + kDeadline;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, sig, ready, give] {
            // The signal is raised only once; after that m_raisedAt is set and only the deadline
            // branch can act.
            if (!m_raisedAt && ready()) {
                m_raisedAt = Clock::now();
                ::raise(sig);
            } else if (Clock::now() > give) {
                ADD_FAILURE() << "still open at the deadline";
                // Closing the stuck modal window lets run return, so the remaining cases still
                // execute.
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->close();
                }
                poll->deleteLater();
            }
        });
        // Polls every 5 ms, but only fires while an event loop runs, such as the open screen's own
        // loop.
        poll->start(5);
    }
    // Returns -1 when no signal was raised, which the cases treat as the screen closing too early.
    long long millisecondsSinceRaise() const {
        return m_raisedAt ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *m_raisedAt).count()
                          : -1;
    }

    std::unique_ptr<TerminationWatch> watch;
    int requestsSeen = 0;
    QtInteraction qt;

private:
    ScriptedInteraction m_quiet;
    std::unique_ptr<TerminationSignals> m_requests;
    std::optional<Clock::time_point> m_raisedAt;
};

// A confirmation with the given buttons; the expected cancelled result depends on which buttons
// are offered.
MessageRequest message(MsgButton buttons) {
    MessageRequest r;
    r.kind = MsgKind::Confirmation;
    r.text = "終了してもよろしいですか？";
    r.buttons = buttons;
    return r;
}

// Runs a progress dialog's work until it is asked to stop (or the deadline passes).
void workUntilCancelled(const TxAnimeProgressDialog& dialog) {
    const Clock::time_point give = Clock::now() + kDeadline;
    while (!dialog.CancelPressed() && Clock::now() < give) {
        QApplication::processEvents();
    }
}

// run opens a screen while the poll timer raises the signal once ready reports the screen is up;
// run must return that screen's cancelled result.
TEST_F(TerminationWatchTest, EveryOpenScreenClosesWithItsCancelledResult) {
    struct Case {
        const char* screen;
        std::function<bool()> ready;
        std::function<std::string()> run;
        std::string cancelled;
    };
    // These flags are set inside the run lambdas so that ready can see screens that modalOpen does
    // not count.
    bool holding = false;
    bool progressUp = false;
    ScriptedInteraction held;
    // When a held answer is reached, the handler marks holding and blocks in waitForRequest until
    // the request arrives.
    held.setHoldHandler([&] {
        holding = true;
        watch->waitForRequest();
    });
    // The cancelled result is Ok when only OK is offered, No for Yes/No, and Cancel when Cancel is
    // present.
    const Case cases[] = {
        {"message box with OK", [] { return modalOpen(); },
         [&] { return std::string(buttonName(qt.showMessage(message(MsgButton::Ok)))); }, "Ok"},
        {"question Yes/No", [] { return modalOpen(); },
         [&] { return std::string(buttonName(qt.showMessage(message(MsgButton::Yes | MsgButton::No)))); }, "No"},
        {"question Yes/No/Cancel", [] { return modalOpen(); },
         [&] {
             return std::string(
                 buttonName(qt.showMessage(message(MsgButton::Yes | MsgButton::No | MsgButton::Cancel))));
         },
         "Cancel"},
        {"input dialog", [] { return modalOpen(); },
         [&] {
             InputRequest r;
             r.caption = "入力";
             r.prompt = "コンピュータ名";
             r.required = true;
             return answerText(qt.askText(r));
         },
         "<none>"},
        {"save-file dialog", [] { return modalOpen(); },
         [&] {
             SaveFileRequest r;
             r.caption = "名前を付けて保存";
             r.fileName = "a.xml";
             return answerText(qt.askSaveFile(r));
         },
         "<none>"},
        {"message dialog with details", [] { return modalOpen(); },
         [&] {
             TMessage2InfoRec rec;
             InitMessageInfo(kMessage2Confirmation, rec);
             rec.lines[0].text = "データを開きますか？";
             return std::to_string(qt.showMessageBox2(rec));
         },
         std::to_string(kMrCancel)},
        {"question over an input dialog", [] { return modalOpen(2); },
         [&] {
             std::string inner = "not shown";
             // The inner question opens once the input dialog's loop runs, so two dialogs are
             // modal together and ready waits for depth 2.
             QTimer::singleShot(0,
                                [&] { inner = buttonName(qt.showMessage(message(MsgButton::Yes | MsgButton::No))); });
             InputRequest r;
             r.prompt = "コード";
             const std::string outer = answerText(qt.askText(r));
             return outer + " / " + inner;
         },
         "<none> / No"},
        {"modeless progress dialog", [&] { return progressUp; },
         [&] {
             // This form is modeless, so progressUp signals readiness; the work loop ends when the
             // request sets CancelPressed.
             TxAnimeProgressDialog dialog;
             dialog.setCancelBtnShow(false);
             dialog.Execute(nullptr);
             progressUp = true;
             workUntilCancelled(dialog);
             const bool cancelled = dialog.CancelPressed();
             progressUp = false;
             dialog.Close();
             return std::string(cancelled ? "cancelled" : "running");
         },
         "cancelled"},
        {"modal progress dialog", [] { return modalOpen(); },
         [&] {
             TxAnimeProgressDialog dialog;
             // On the modal form the work runs inside Execute, so the request must arrive while
             // that loop spins.
             dialog.OnShow = [&dialog] { workUntilCancelled(dialog); };
             dialog.Execute(nullptr);
             return std::string(dialog.CancelPressed() ? "cancelled" : "running");
         },
         "cancelled"},
        {"scripted request held open", [&] { return holding; },
         [&] {
             holding = false;
             // The "<hold>" answer queued here is what reaches the hold handler, so the message
             // blocks until the request.
             held.addAnswer("<hold>");
             return std::string(buttonName(held.showMessage(message(MsgButton::Yes | MsgButton::No))));
         },
         "No"},
    };
    for (const Case& c : cases) {
        // Each screen is tried with each of the three signals, and the fixture is rebuilt every
        // time.
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.screen) + ", " + strsignal(sig));
            // TearDown then SetUp gives each pair a fresh watch and signal source inside the one
            // test.
            TearDown();
            SetUp();
            raiseWhen(sig, c.ready);
            EXPECT_EQ(c.run(), c.cancelled);
            const long long took = millisecondsSinceRaise();
            EXPECT_GE(took, 0) << "the screen closed before the signal";
            // The screen must close within 2 seconds of the signal.
            EXPECT_LT(took, 2000);
            std::printf("[ timing ] %s, %s: closed %lld ms after the signal\n", c.screen, strsignal(sig), took);
            // requested reports the number of the signal that caused the request.
            EXPECT_EQ(watch->requested(), sig);
            EXPECT_EQ(requestsSeen, 1);
            EXPECT_FALSE(modalOpen()) << "a screen stayed open";
        }
    }
}

// Once a request is in, later screens return their cancelled results at once, and further signals
// neither change the recorded signal nor fire onRequest again.
TEST_F(TerminationWatchTest, AfterARequestEveryNewScreenClosesAtOnceAndLaterSignalsChangeNothing) {
    ::raise(SIGTERM);
    const Clock::time_point give = Clock::now() + kDeadline;
    // The watch learns of the signal only while events run, so the wait processes events.
    while (watch->requested() == 0 && Clock::now() < give) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_EQ(watch->requested(), SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGHUP);
    // Everything after this point, including the progress work and waitForRequest, must finish
    // within 2 seconds in total.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(qt.showMessage(message(MsgButton::Yes | MsgButton::No)), MsgButton::No);
    InputRequest r;
    r.prompt = "コード";
    EXPECT_EQ(qt.askText(r), std::nullopt);
    TxAnimeProgressDialog dialog;
    dialog.Execute(nullptr);
    workUntilCancelled(dialog);
    EXPECT_TRUE(dialog.CancelPressed());
    dialog.Close();
    // Returns at once because the request has already arrived.
    watch->waitForRequest();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // Runs any queued notification, so that a second onRequest would be counted before the check.
    QApplication::processEvents();
    EXPECT_EQ(requestsSeen, 1);
    EXPECT_EQ(watch->requested(), SIGTERM);
}

} // namespace
