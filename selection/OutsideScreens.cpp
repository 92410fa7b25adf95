#include "selection/OutsideScreens.h"

#include "platform/Interaction.h"

#include <string>

namespace zeruba::selection {

TOutsideScreen::TOutsideScreen(const char* caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

void TOutsideScreen::SetParams(const ParamList& /*params*/) {}

std::int32_t TOutsideScreen::Execute(bool /*modal*/) {
    const std::string caption = windowTitle().toStdString();
    platform::MessageRequest request;
    request.kind = platform::MsgKind::Information;
    request.caption = caption;
    request.text = withCaption(kNotInThisProgramMessage, caption);
    request.buttons = platform::MsgButton::Ok;
    platform::interaction().showMessage(request);
    // Never shown as a window: closing frees it, as a launched screen does.
    close();
    return -1;
}

} // namespace zeruba::selection
