#include "controls/TerminationWatch.h"

#include "controls/TxAnimeProgressDialog.h"
#include "platform/Interaction.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>

namespace zeruba::controls {

namespace {

// Windows of the program: main windows and dialogs, not menus, tool tips or the
// pop-ups of combo boxes.
bool isProgramWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

std::string windowName(const QWidget* w) {
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// The dialog's "cancelled" end: the progress dialog's work is asked to stop (it closes
// when the work has unwound); any other dialog is rejected.
void cancel(QWidget* w) {
    if (auto* progress = qobject_cast<TxProgressForm*>(w)) {
        progress->requestCancel();
    } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
    }
}

} // namespace

TerminationWatch::TerminationWatch(platform::TerminationSignals& requests, QObject* parent)
    : QObject(parent), m_requests(requests) {
    m_notifier = new QSocketNotifier(requests.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::takeRequests);
    qApp->installEventFilter(this);
}

TerminationWatch::~TerminationWatch() {
    qApp->removeEventFilter(this);
}

void TerminationWatch::takeRequests() {
    const int signal = m_requests.received();
    if (signal == 0 || m_signal != 0) {
        return;
    }
    m_signal = signal;
    // The descriptor stays readable only while a request is pending; later ones were
    // taken off it above and change nothing.
    if (onRequest) {
        onRequest();
    }
    closeDialogs();
    for (QEventLoop* wait : m_waits) {
        wait->quit();
    }
}

void TerminationWatch::closeDialogs() {
    // The innermost first: its loop returns to the one below, which then finds its own
    // dialog already closed.
    QList<QPointer<QWidget>> open;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (open.contains(modal)) {
            break;
        }
        open.append(modal);
        cancel(modal);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && isProgramWindow(w)) {
            cancel(w);
        }
    }
}

void TerminationWatch::waitForRequest() {
    if (m_signal != 0) {
        return;
    }
    QEventLoop loop;
    m_waits.push_back(&loop);
    loop.exec();
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &loop));
}

bool TerminationWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType() || event->spontaneous()) {
        return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    if (!isProgramWindow(w)) {
        return false;
    }
    platform::interaction().windowChanged(windowName(w), w->windowTitle().toStdString(), type == QEvent::Show);
    if (type == QEvent::Show && m_signal != 0) {
        // Once the dialog's own loop runs: a dialog shown by exec() enters it after the show.
        QMetaObject::invokeMethod(
            w,
            [w] {
                if (w->isVisible()) {
                    cancel(w);
                }
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace zeruba::controls
