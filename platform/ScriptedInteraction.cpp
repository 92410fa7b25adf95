/*
 * Answers the program's dialog requests from a queue of scripted answers and keeps a record of
 * each one. Every request method takes the next answer from nextAnswer, checks it for the "<hold>"
 * and "<cancel>" markers and works out the result. It then hands a RecordedRequest to record,
 * which writes its recordLine text through writeLine and keeps it in m_recorded. A held request is
 * written once by held before the handler runs, and again when it is recorded with its final
 * answer.
 */
#include "platform/ScriptedInteraction.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zeruba::platform {

namespace {

constexpr const char* kCancelAnswer = "<cancel>";
constexpr const char* kHoldAnswer = "<hold>";

const char* kindName(MsgKind k) {
    switch (k) {
    case MsgKind::Information:
        return "Information";
    case MsgKind::Warning:
        return "Warning";
    case MsgKind::Error:
        return "Error";
    case MsgKind::Confirmation:
        return "Confirmation";
    }
    // Reached only for a value outside the four named kinds.
    return "?";
}

// Keeps each record on one line: a newline becomes the two characters backslash and n, and a
// backslash in the text is doubled so that it cannot be mistaken for an escape.
std::string escapeLine(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Joins the box's buttons with "+", for example "Yes+No"; an empty set gives "".
std::string buttonSetText(MsgButton set) {
    std::string out;
    for (MsgButton b : buttonsOf(set)) {
        if (!out.empty()) {
            out += '+';
        }
        out += buttonName(b);
    }
    return out;
}

// A default that is not among the box's buttons is ignored; the first button then wins, and Ok
// when the set is empty.
MsgButton defaultOf(const MessageRequest& r) {
    if (r.defaultButton != MsgButton::None && hasButton(r.buttons, r.defaultButton)) {
        return r.defaultButton;
    }
    auto list = buttonsOf(r.buttons);
    return list.empty() ? MsgButton::Ok : list.front();
}

} // namespace

void ScriptedInteraction::setAnswers(const std::vector<std::string>& answers) {
    m_answers.assign(answers.begin(), answers.end());
}

// Includes the refusal messages that askText records for blank required entries, but not detailed
// message dialogs.
std::vector<std::string> ScriptedInteraction::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& r : m_recorded) {
        if (r.type == RecordedRequest::Type::Message) {
            out.push_back(r.message.text);
        }
    }
    return out;
}

std::string ScriptedInteraction::nextAnswer(bool& had) {
    had = !m_answers.empty();
    if (!had) {
        return {};
    }
    std::string a = std::move(m_answers.front());
    m_answers.pop_front();
    return a;
}

MsgButton ScriptedInteraction::showMessage(const MessageRequest& request) {
    RecordedRequest r;
    r.type = RecordedRequest::Type::Message;
    r.message = request;
    bool had = false;
    std::string answer = nextAnswer(had);
    MsgButton result = defaultOf(request);
    // A held box is closed as if without a button; r.answer is still empty here, so the name of
    // that result is recorded below.
    if (had && held(answer, r)) {
        result = cancelAnswer(request.buttons);
    } else if (had) {
        bool matched = false;
        // The result starts as the default, so an answer that matches no button still returns the
        // default button.
        for (MsgButton b : buttonsOf(request.buttons)) {
            if (answer == buttonName(b)) {
                result = b;
                matched = true;
            }
        }
        // An answer naming a button the box does not have is a broken script: say so
        // loudly in the record instead of guessing.
        if (!matched) {
            r.answer = "<unmatched:" + answer + ">";
        }
    }
    if (r.answer.empty()) {
        r.answer = buttonName(result);
    }
    record(std::move(r));
    return result;
}

std::optional<std::string> ScriptedInteraction::askText(const InputRequest& request) {
    RecordedRequest r;
    r.type = RecordedRequest::Type::Text;
    r.input = request;
    bool had = false;
    std::string answer = nextAnswer(had);
    std::optional<std::string> result;
    if (had && held(answer, r)) {
        had = false;
    }
    // The dialog refuses a blank required entry and stays open for the next one.
    while (had && answer != kCancelAnswer && request.required && isBlankText(answer)) {
        MessageRequest refusal;
        refusal.kind = MsgKind::Information;
        refusal.text = kInputRequiredMessage;
        RecordedRequest shown;
        shown.type = RecordedRequest::Type::Message;
        shown.message = refusal;
        shown.answer = buttonName(MsgButton::Ok);
        record(std::move(shown));
        answer = nextAnswer(had);
    }
    if (had && answer != kCancelAnswer) {
        result = answer;
    }
    // A password answer is never written anywhere.
    if (!result) {
        r.answer = "";
    } else if (request.kind == InputKind::Password) {
        r.answer = "*****";
    } else {
        r.answer = *result;
    }
    record(std::move(r));
    return result;
}

std::optional<std::string> ScriptedInteraction::askSaveFile(const SaveFileRequest& request) {
    RecordedRequest r;
    r.type = RecordedRequest::Type::SaveFile;
    r.saveFile = request;
    bool had = false;
    std::string answer = nextAnswer(had);
    std::optional<std::string> result;
    // held is checked last, so "<cancel>" and missing answers never reach it; a held save request
    // returns nullopt.
    if (had && answer != kCancelAnswer && !held(answer, r)) {
        result = answer;
    }
    r.answer = result.value_or("");
    record(std::move(r));
    return result;
}

int ScriptedInteraction::showMessageBox2(TMessage2InfoRec& rec) {
    RecordedRequest r;
    r.type = RecordedRequest::Type::Message2;
    r.message2 = rec;
    std::vector<MsgButton> shown = buttonsOf(rec.buttons);
    if (shown.size() > 3) {
        shown.resize(3);
    }
    // Example: with buttons Yes+No, mode 1, a non-blank caption and agreementResult false, Yes
    // cannot be pressed. The answer "Yes" is then recorded as unmatched, and the box returns
    // kMrCancel.
    const bool agreementShown = rec.agreementMode != 0 && !isBlankText(rec.agreementCaption);
    // In agreement mode 1 the first button cannot be pressed while the box is unticked.
    auto pressable = [&](std::size_t index) {
        return index < shown.size() &&
               !(index == 0 && agreementShown && rec.agreementMode == 1 && !rec.agreementResult);
    };
    bool had = false;
    const std::string answer = nextAnswer(had);
    int result = kMrCancel;
    if (had && (answer == kCancelAnswer || held(answer, r))) {
        r.answer = kCancelAnswer;
    } else if (had) {
        bool matched = false;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (answer == buttonName(shown[i]) && pressable(i)) {
                result = message2ButtonResult(shown[i]);
                matched = true;
            }
        }
        r.answer = matched ? answer : "<unmatched:" + answer + ">";
    } else if (rec.defaultButton >= 0 && pressable(static_cast<std::size_t>(rec.defaultButton))) {
        result = message2ButtonResult(shown[rec.defaultButton]);
        r.answer = buttonName(shown[rec.defaultButton]);
    } else {
        r.answer = kCancelAnswer;
    }
    record(std::move(r));
    return result;
}

// Message and Message2 lines return early with their caption or title after the answer. Text and
// SaveFile leave the buttons field empty and share the trailing answer. Example: caption Name,
// prompt Enter and answer Bob give text, Name, an empty field, Enter and Bob, separated by tabs.
std::string ScriptedInteraction::recordLine(const RecordedRequest& r) {
    std::ostringstream line;
    switch (r.type) {
    case RecordedRequest::Type::Message:
        line << "message\t" << kindName(r.message.kind) << '\t' << buttonSetText(r.message.buttons) << '\t'
             << escapeLine(r.message.text) << '\t' << escapeLine(r.answer) << '\t' << escapeLine(r.message.caption);
        return line.str();
    case RecordedRequest::Type::Message2:
        line << "message2\t" << kindName(message2Kind(r.message2.kind)) << '\t' << buttonSetText(r.message2.buttons)
             << '\t' << escapeLine(message2Text(r.message2)) << '\t' << escapeLine(r.answer) << '\t'
             << escapeLine(r.message2.title);
        return line.str();
    case RecordedRequest::Type::Text:
        line << (r.input.kind == InputKind::Password ? "password" : "text") << '\t' << escapeLine(r.input.caption)
             << "\t\t" << escapeLine(r.input.prompt);
        break;
    case RecordedRequest::Type::SaveFile:
        line << "savefile\t" << escapeLine(r.saveFile.caption) << "\t\t" << escapeLine(r.saveFile.fileName);
        break;
    }
    line << '\t' << escapeLine(r.answer);
    return line.str();
}

// r is taken by value, so the "<held>" answer goes only into this early line and never into
// m_recorded or the caller's record.
bool ScriptedInteraction::held(const std::string& answer, RecordedRequest r) {
    if (answer != kHoldAnswer) {
        return false;
    }
    r.answer = "<held>";
    writeLine(recordLine(r));
    if (!m_hold) {
        // Nobody can end the hold: the request stays open until the process is killed.
        for (;;) {
            ::pause();
        }
    }
    m_hold();
    return true;
}

void ScriptedInteraction::windowChanged(const std::string& name, const std::string& title, bool shown) {
    writeLine("window\t" + escapeLine(name) + '\t' + (shown ? "shown" : "hidden") + '\t' + escapeLine(title));
}

void ScriptedInteraction::record(RecordedRequest r) {
    writeLine(recordLine(r));
    m_recorded.push_back(std::move(r));
}

void ScriptedInteraction::writeLine(const std::string& line) {
    if (m_echo) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (!m_logFile.empty()) {
        // The file is opened anew in append mode and flushed for every line, so each line is
        // written before the next request, including a request left held when the process is
        // killed. Binary mode leaves "\n" untranslated.
        std::ofstream out(m_logFile, std::ios::app | std::ios::binary);
        out << line << '\n';
        out.flush();
        if (!out) {
            std::fprintf(stderr, "interaction log %s could not be written\n", m_logFile.c_str());
        }
    }
}

std::unique_ptr<ScriptedInteraction> ScriptedInteraction::fromEnvironment() {
    const char* log = std::getenv("ZERUBA_INTERACTION_LOG");
    if (!log || !*log) {
        return nullptr;
    }
    auto s = std::make_unique<ScriptedInteraction>();
    s->setLogFile(log);
    if (const char* answers = std::getenv("ZERUBA_INTERACTION_ANSWERS")) {
        std::string all = answers;
        std::size_t start = 0;
        // Splits on every comma, with no quoting. "Yes,,No" gives "Yes", "" and "No". A trailing
        // comma, as in "Yes,", adds a final "", because start then equals the size and substr
        // gives "". An empty variable adds nothing.
        while (start <= all.size() && !all.empty()) {
            std::size_t comma = all.find(',', start);
            if (comma == std::string::npos) {
                s->addAnswer(all.substr(start));
                break;
            }
            s->addAnswer(all.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return s;
}

} // namespace zeruba::platform
