/*
 * Sets up the base screen's life cycle, the refusals before a modal run, and the insertion of a
 * caption into a message.
 */
#include "selection/TBSDI.h"

#include "controls/QtInteraction.h"
#include "platform/Interaction.h"
#include "selection/Hooks.h"

#include <QCoreApplication>

namespace zeruba::selection {

using platform::MsgButton;

TBSDI::TBSDI(QWidget* parent) : QDialog(parent) {
    // The screen is deleted on close by default; setManualFree turns this off.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Owned by the application: freed when its event loop ends, if still alive then.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // deleteLater frees a screen still alive when the application is about to quit. A screen
        // freed earlier drops this connection when it is destroyed.
        connect(application, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
    }
}

TBSDI::~TBSDI() = default;

void TBSDI::setManualFree(bool on) {
    m_manualFree = on;
    // The attribute always follows the flag, so a manual-free screen survives close().
    setAttribute(Qt::WA_DeleteOnClose, !on);
}

void TBSDI::applyFormStyle(FormStyle style) {
    setWindowFlag(Qt::WindowStaysOnTopHint, style == FormStyle::StayOnTop);
}

bool TBSDI::modalRunRefused() {
    // Open processes are checked before the creation flag, so that warning wins when both apply.
    if (hostHasOpenProcesses()) {
        platform::showWarning(kOpenProcessesMessage, MsgButton::Yes);
        close();
        return true;
    }
    if (!m_initialized) {
        platform::showError(withCaption(kScreenInitFailedMessage, windowTitle().toStdString()), MsgButton::Yes);
        close();
        return true;
    }
    return false;
}

int TBSDI::showModalCentred() {
    // The screen is centred first; exec() then blocks until it is done.
    controls::centreOnScreen(this);
    return exec();
}

std::string withCaption(std::string_view pattern, std::string_view caption) {
    // Only the first %s is replaced. For example, pattern a%sb with caption X gives aXb, and a
    // pattern without %s comes back unchanged.
    const std::size_t at = pattern.find("%s");
    if (at == std::string_view::npos) {
        return std::string(pattern);
    }
    std::string text(pattern.substr(0, at));
    text += caption;
    text += pattern.substr(at + 2);
    return text;
}

} // namespace zeruba::selection
