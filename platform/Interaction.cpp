#include "platform/Interaction.h"

#include "platform/ScriptedInteraction.h"

namespace zeruba::platform {

namespace {

Interaction*& installed() {
    static Interaction* current = nullptr;
    return current;
}

ScriptedInteraction& builtIn() {
    static ScriptedInteraction fallback = [] {
        ScriptedInteraction s;
        s.setEchoToStderr(true);
        return s;
    }();
    return fallback;
}

MsgButton show(MsgKind kind, const std::string& text, MsgButton buttons) {
    MessageRequest r;
    r.kind = kind;
    r.text = text;
    r.buttons = buttons;
    return interaction().showMessage(r);
}

constexpr MsgButton kAllButtons[] = {MsgButton::Ok,    MsgButton::Yes,   MsgButton::No,     MsgButton::Cancel,
                                     MsgButton::Abort, MsgButton::Retry, MsgButton::Ignore, MsgButton::All,
                                     MsgButton::Help};

} // namespace

const char* buttonName(MsgButton b) {
    switch (b) {
    case MsgButton::Ok: return "Ok";
    case MsgButton::Cancel: return "Cancel";
    case MsgButton::Yes: return "Yes";
    case MsgButton::No: return "No";
    case MsgButton::Abort: return "Abort";
    case MsgButton::Retry: return "Retry";
    case MsgButton::Ignore: return "Ignore";
    case MsgButton::All: return "All";
    case MsgButton::Help: return "Help";
    case MsgButton::None: break;
    }
    return "None";
}

std::vector<MsgButton> buttonsOf(MsgButton set) {
    std::vector<MsgButton> out;
    for (MsgButton b : kAllButtons) {
        if (hasButton(set, b)) {
            out.push_back(b);
        }
    }
    return out;
}

Interaction& interaction() {
    Interaction* i = installed();
    return i ? *i : builtIn();
}

void setInteraction(Interaction* i) { installed() = i; }

MsgButton showInfo(const std::string& text, MsgButton buttons) { return show(MsgKind::Information, text, buttons); }
MsgButton showWarning(const std::string& text, MsgButton buttons) { return show(MsgKind::Warning, text, buttons); }
MsgButton showError(const std::string& text, MsgButton buttons) { return show(MsgKind::Error, text, buttons); }
MsgButton showConfirmation(const std::string& text, MsgButton buttons) {
    return show(MsgKind::Confirmation, text, buttons);
}

} // namespace zeruba::platform
