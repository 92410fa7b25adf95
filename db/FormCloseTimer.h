#pragma once

// Closes a window shortly after the current event handler has returned: a caller
// sets the tag to the window and switches the timer on; after 100 ms the timer
// switches itself off, clears the tag and asks the window to close (its "close" slot,
// invoked through the event loop). A window destroyed in between is not touched.

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace zeruba::db {

class FormCloseTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 100;

    explicit FormCloseTimer(QObject* parent = nullptr);

    void setTag(QObject* window) { m_tag = window; }
    QObject* tag() const { return m_tag; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_timer.isActive(); }

private:
    void fire();

    QTimer m_timer;
    QPointer<QObject> m_tag;
};

} // namespace zeruba::db
