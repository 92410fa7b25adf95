#pragma once

// An interaction without a screen: records every request and answers from a
// script. Tests use it directly; the program and the batch tool use it when
// ZERUBA_INTERACTION_LOG names a file (each request is appended to that file as
// one line, see recordLine) and take answers from ZERUBA_INTERACTION_ANSWERS
// (comma-separated button names, texts for input requests; consumed in order).
// With no answer left, a message gets its default button, an input request is
// cancelled. A message dialog with details (TMessage2InfoRec) is answered like a
// message; "<cancel>" closes it with Esc. A required input answered with a blank text
// records the refusal message and takes the next answer, as the dialog stays open.
//
// "<hold>" keeps a request open: its line is written at once with the answer "<held>",
// then the hold handler runs (the program waits there for a termination request; with
// no handler the request never closes), and
// the request is answered as a box closed without a button (cancelAnswer; an input,
// file or detailed message is cancelled) and recorded again with that answer. Windows
// of the program's own are logged as "window\t<name>\t<shown|hidden>\t<title>".

#include "platform/Interaction.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeruba::platform {

struct RecordedRequest {
    enum class Type { Message, Text, SaveFile, Message2 } type = Type::Message;
    MessageRequest message;    // for Message
    InputRequest input;        // for Text
    SaveFileRequest saveFile;  // for SaveFile
    TMessage2InfoRec message2; // for Message2, as shown (catalogue applied)
    std::string answer;        // what was answered (button name, text, "" when cancelled, "<cancel>" for Esc)
};

class ScriptedInteraction : public Interaction {
public:
    ScriptedInteraction() = default;

    // Answers are consumed in order: a button name ("Ok", "Yes", ...) for a message,
    // any text for an input or save-file request, "<cancel>" to cancel one.
    void addAnswer(std::string answer) { m_answers.push_back(std::move(answer)); }
    void setAnswers(const std::vector<std::string>& answers);
    // Appends each request's record line to this file ("" = none).
    void setLogFile(std::string path) { m_logFile = std::move(path); }
    // Also writes each request's record line to stderr (the batch tool's messages).
    void setEchoToStderr(bool on) { m_echo = on; }
    // Runs while a request answered "<hold>" stays open; without one the request stays
    // open until the process is killed.
    void setHoldHandler(std::function<void()> hold) { m_hold = std::move(hold); }

    const std::vector<RecordedRequest>& recorded() const { return m_recorded; }
    // Texts of the messages shown, in order ("\r" kept).
    std::vector<std::string> messageTexts() const;
    void clear() { m_recorded.clear(); }

    MsgButton showMessage(const MessageRequest& request) override;
    std::optional<std::string> askText(const InputRequest& request) override;
    std::optional<std::string> askSaveFile(const SaveFileRequest& request) override;
    int showMessageBox2(TMessage2InfoRec& rec) override;
    void windowChanged(const std::string& name, const std::string& title, bool shown) override;

    // One line: "<type>\t<kind>\t<buttons>\t<text with \r as \\r>\t<answer>"; a message adds
    // "\t<caption>". A message dialog with details writes "message2", its kind, buttons,
    // its lines joined with \r up to the last non-empty one, the answer and "\t<title>".
    static std::string recordLine(const RecordedRequest& r);

    // Builds one from ZERUBA_INTERACTION_LOG / ZERUBA_INTERACTION_ANSWERS; nullptr when
    // ZERUBA_INTERACTION_LOG is not set.
    static std::unique_ptr<ScriptedInteraction> fromEnvironment();

private:
    std::string nextAnswer(bool& had);
    // Whether the answer holds the request open; if so, it has been held until released.
    bool held(const std::string& answer, RecordedRequest r);
    void record(RecordedRequest r);
    void writeLine(const std::string& line);
    std::deque<std::string> m_answers;
    std::vector<RecordedRequest> m_recorded;
    std::string m_logFile;
    bool m_echo = false;
    std::function<void()> m_hold;
};

} // namespace zeruba::platform
