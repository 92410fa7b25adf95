/*
 * These screens stand in the launcher's place for screens this program does not run. Launching one
 * shows an information box under its caption, closes it and returns -1. The data communication
 * screen also forwards cloud share sends and receives to an installed exchange, or warns and
 * fails.
 */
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
    // A result of -1 tells the launcher that the screen refused to run.
    return -1;
}

int TfmDataTusin::CloudShareReceive(const std::string& dataPath, int flag1, int flag2) {
    return exchange(dataPath, false, flag1, flag2);
}

int TfmDataTusin::CloudShareSend(const std::string& dataPath, int flag1, int flag2) {
    return exchange(dataPath, true, flag1, flag2);
}

// Both public calls pass through here, differing only in send. Without an exchange the returned
// code 1 falls in the failure range 1 to 9, so callers treat it as a failure.
int TfmDataTusin::exchange(const std::string& dataPath, bool send, int flag1, int flag2) {
    if (!CloudShareExchange) {
        platform::MessageRequest request;
        request.kind = platform::MsgKind::Warning;
        request.caption = windowTitle().toStdString();
        request.text = kCloudShareNoExchangeMessage;
        platform::interaction().showMessage(request);
        return kCloudShareNoExchange;
    }
    return CloudShareExchange(dataPath, send, flag1, flag2);
}

} // namespace zeruba::selection
