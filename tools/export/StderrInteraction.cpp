/*
 * Writes every message and request of the program's code to stderr as one block through print,
 * then returns whatever ScriptedInteraction gives for the same request. Text and input requests
 * are printed with the note that they were cancelled, since nothing can be typed in.
 */
#include "tools/export/StderrInteraction.h"

#include <cstdio>
#include <utility>

namespace zeruba::tools::exporttool {

StderrInteraction::StderrInteraction(std::string programName) : m_programName(std::move(programName)) {}

// Output for kind K and text "A\rB\n": the trailing "\n" is dropped and the result is "<program>:
// [K] A", then a line "    B", then a line feed.
void StderrInteraction::print(const std::string& kind, const std::string& text) const {
    // Trailing line breaks only end the box's text; they would print as empty lines.
    std::string body = text;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) {
        body.pop_back();
    }
    std::string out = m_programName + ": [" + kind + "] ";
    for (const char c : body) {
        if (c == '\r') {
            out += "\n    ";
        } else {
            out += c;
        }
    }
    out += '\n';
    std::fputs(out.c_str(), stderr);
    // Flushed at once, so the block is complete on stderr before anything the program writes next.
    std::fflush(stderr);
}

platform::MsgButton StderrInteraction::showMessage(const platform::MessageRequest& request) {
    print(platform::kindTitle(request.kind), request.text);
    return ScriptedInteraction::showMessage(request);
}

std::optional<std::string> StderrInteraction::askText(const platform::InputRequest& request) {
    print("入力", request.prompt + "\r(入力できないため取り消しました)");
    return ScriptedInteraction::askText(request);
}

std::optional<std::string> StderrInteraction::askSaveFile(const platform::SaveFileRequest& request) {
    print("入力", request.caption + "\r(入力できないため取り消しました)");
    return ScriptedInteraction::askSaveFile(request);
}

int StderrInteraction::showMessageBox2(platform::TMessage2InfoRec& rec) {
    print(platform::kindTitle(platform::message2Kind(rec.kind)), platform::message2Text(rec));
    return ScriptedInteraction::showMessageBox2(rec);
}

} // namespace zeruba::tools::exporttool
