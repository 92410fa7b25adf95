/*
 * Keeps one application-wide cursor on Qt's override cursor stack. Reading it gives the top
 * override, or the arrow when there is none. Setting the arrow pops every override.
 */
#include "selection/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace zeruba::selection {

Qt::CursorShape screenCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
}

void setScreenCursor(Qt::CursorShape shape) {
    if (shape == Qt::ArrowCursor) {
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
    } else if (QGuiApplication::overrideCursor() != nullptr) {
        // Replaces the top override instead of pushing a new one, so repeated settings do not grow
        // the stack.
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
    }
}

} // namespace zeruba::selection
