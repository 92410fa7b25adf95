#include "tools/export/StderrInteraction.h"

#include <cstdio>
#include <utility>

namespace zeruba::tools::exporttool {

const char* kindLabel(platform::MsgKind kind) {
    switch (kind) {
    case platform::MsgKind::Information:
        return "情報";
    case platform::MsgKind::Warning:
        return "警告";
    case platform::MsgKind::Error:
        return "エラー";
    case platform::MsgKind::Confirmation:
        return "確認";
    }
    return "情報";
}

StderrInteraction::StderrInteraction(std::string programName) : m_programName(std::move(programName)) {}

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
    std::fflush(stderr);
}

platform::MsgButton StderrInteraction::showMessage(const platform::MessageRequest& request) {
    print(kindLabel(request.kind), request.text);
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
    std::string text;
    std::size_t last = 0;
    for (std::size_t i = 0; i < rec.lines.size(); ++i) {
        if (!rec.lines[i].text.empty()) {
            last = i + 1;
        }
    }
    for (std::size_t i = 0; i < last; ++i) {
        text += (i == 0 ? "" : "\r") + rec.lines[i].text;
    }
    print(kindLabel(platform::message2Kind(rec.kind)), text);
    return ScriptedInteraction::showMessageBox2(rec);
}

} // namespace zeruba::tools::exporttool
