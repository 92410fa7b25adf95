/*
 * Wires the timer's timeout to fire; setEnabled starts or stops it, and fire hands the tagged
 * window's close to the event loop.
 */
#include "db/FormCloseTimer.h"

namespace zeruba::db {

FormCloseTimer::FormCloseTimer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FormCloseTimer::fire);
}

void FormCloseTimer::setEnabled(bool on) {
    if (on) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void FormCloseTimer::fire() {
    // Stopped even when no window is tagged, so each start fires once.
    m_timer.stop();
    if (QObject* window = m_tag.data()) {
        m_tag.clear();
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    }
}

} // namespace zeruba::db
