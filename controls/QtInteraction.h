#pragma once

// The screen implementation of the program's interaction: modal message boxes of the
// four kinds, the message dialog with details (TMessageBox2), the input dialog
// (TInputDlgBox) and the save-file dialog, drawn with Qt.

#include "platform/Interaction.h"

#include <QString>

class QWidget;

namespace zeruba::controls {

class QtInteraction : public platform::Interaction {
public:
    QtInteraction() = default;

    platform::MsgButton showMessage(const platform::MessageRequest& request) override;
    std::optional<std::string> askText(const platform::InputRequest& request) override;
    std::optional<std::string> askSaveFile(const platform::SaveFileRequest& request) override;
    int showMessageBox2(platform::TMessage2InfoRec& rec) override;

    // Caption text of a button as the program shows it ("はい(&Y)" ...).
    static const char* buttonText(platform::MsgButton b);
    // Window caption of a message box without a caption of its own ("情報", "警告" ...).
    // "\r", "\r\n" and "\n" all become one line break.
    static QString displayText(const std::string& text);
};

// The window that owns modal boxes: the active modal dialog or the active window, else
// a visible top-level one; never a disabled window.
QWidget* dialogOwner();
// Moves a window so that its frame is centred on the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace zeruba::controls
