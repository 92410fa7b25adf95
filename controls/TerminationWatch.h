#pragma once

// Where a termination request (SIGTERM, SIGINT, SIGHUP; platform/TerminationSignals.h)
// reaches the screens. A socket notifier on the signal descriptor, made as soon as the
// application object exists, so that the request is seen by whatever event loop runs:
// the main loop, a modal dialog's loop, a message box at start-up.
//
// On the first request it tells the program (onRequest) and then closes every open
// dialog with its "cancelled" result: a dialog is rejected (a message box then answers
// cancelAnswer, an input or file dialog nothing, the login screen Rejected), the
// progress dialog is cancelled as by its キャンセル button. From then on every dialog
// that opens is rejected as soon as it shows, so that the program's own close path
// (which may still report something) is never held up by a screen.
//
// It also tells the installed interaction when a window of the program shows or hides
// (platform::Interaction::windowChanged), so that tests can follow the program.

#include <QObject>

#include <functional>
#include <vector>

class QEventLoop;
class QSocketNotifier;

namespace zeruba::platform {
class TerminationSignals;
}

namespace zeruba::controls {

class TerminationWatch : public QObject {
    Q_OBJECT
public:
    // Needs the application object; the requests must outlive the watch.
    explicit TerminationWatch(platform::TerminationSignals& requests, QObject* parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // The signal of the first request, 0 while none came.
    int requested() const { return m_signal; }
    // Runs once, on the first request, before the open dialogs are closed.
    std::function<void()> onRequest;

    // Runs the events until a request comes; returns at once when one came already.
    // Used to keep a scripted dialog open until the program is told to end.
    void waitForRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeRequests();
    void closeDialogs();

    platform::TerminationSignals& m_requests;
    QSocketNotifier* m_notifier = nullptr;
    int m_signal = 0;
    std::vector<QEventLoop*> m_waits;
};

} // namespace zeruba::controls
