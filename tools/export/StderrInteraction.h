#pragma once

// The batch export has no screen: every message of the program's code (login, database
// reports, export errors) is written to standard error as readable text, with the
// message kind in front and each "\r" line break of the text on a line of its own. A
// message is answered with its default button, an input request is cancelled, as the
// scripted interaction does without a script.

#include "platform/ScriptedInteraction.h"

#include <string>

namespace zeruba::tools::exporttool {

class StderrInteraction : public platform::ScriptedInteraction {
public:
    explicit StderrInteraction(std::string programName);

    platform::MsgButton showMessage(const platform::MessageRequest& request) override;
    std::optional<std::string> askText(const platform::InputRequest& request) override;
    std::optional<std::string> askSaveFile(const platform::SaveFileRequest& request) override;
    int showMessageBox2(platform::TMessage2InfoRec& rec) override;

    // Writes "<program>: [<kind>] " and the text, "\r" breaking lines.
    void print(const std::string& kind, const std::string& text) const;

private:
    std::string m_programName;
};

} // namespace zeruba::tools::exporttool
