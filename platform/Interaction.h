#pragma once

// Every message, question and file dialog the program shows goes through this
// interface. The program installs a screen implementation (Qt dialogs); tests and
// the batch tool install a scripted one that records what was shown and answers
// from a script. Message texts keep the system's "\r" line breaks; an
// implementation that draws them turns each "\r" into a line break on screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeruba::platform {

enum class MsgKind { Information, Warning, Error, Confirmation };

// Buttons of a message box, combinable as a set.
enum class MsgButton : std::uint16_t {
    None = 0,
    Ok = 1 << 0,
    Cancel = 1 << 1,
    Yes = 1 << 2,
    No = 1 << 3,
    Abort = 1 << 4,
    Retry = 1 << 5,
    Ignore = 1 << 6,
    All = 1 << 7,
    Help = 1 << 8,
};
constexpr MsgButton operator|(MsgButton a, MsgButton b) {
    return static_cast<MsgButton>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool hasButton(MsgButton set, MsgButton b) {
    return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(b)) != 0;
}
// Display name of a single button ("Ok", "Yes" ...), used in scripts and records.
const char* buttonName(MsgButton b);
// The buttons of a set in display order.
std::vector<MsgButton> buttonsOf(MsgButton set);

struct MessageRequest {
    MsgKind kind = MsgKind::Information;
    std::string caption; // empty: the application title
    std::string text;    // "\r" separates lines
    MsgButton buttons = MsgButton::Ok;
    MsgButton defaultButton = MsgButton::None; // None: the first button of the set
};

enum class InputKind { Text, Password };

struct InputRequest {
    InputKind kind = InputKind::Text;
    std::string caption;
    std::string prompt;
    std::string initial;
    int maxLength = 0; // 0: unlimited
};

struct SaveFileRequest {
    std::string caption;
    std::string initialDir;
    std::string fileName;
    std::string filter;       // "XML files (*.xml)|*.xml" style pairs separated by "|"
    std::string defaultSuffix;
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // Shows a modal message; returns the button pressed (Cancel for Esc or the close box,
    // when the set has a Cancel button; otherwise the default button).
    virtual MsgButton showMessage(const MessageRequest& request) = 0;
    // Asks for one line of text; nullopt when cancelled.
    virtual std::optional<std::string> askText(const InputRequest& request) = 0;
    // Asks for a file name to save to; nullopt when cancelled.
    virtual std::optional<std::string> askSaveFile(const SaveFileRequest& request) = 0;
};

// The process-wide interaction. Before any is installed, a scripted interaction that
// answers every message with its default button and logs to stderr is used, so the
// batch tool and early start-up never block on a screen that does not exist.
Interaction& interaction();
// Installs an interaction (not owned); nullptr restores the built-in one.
void setInteraction(Interaction* i);

// Short forms used throughout the program.
MsgButton showInfo(const std::string& text, MsgButton buttons = MsgButton::Ok);
MsgButton showWarning(const std::string& text, MsgButton buttons = MsgButton::Ok);
MsgButton showError(const std::string& text, MsgButton buttons = MsgButton::Ok);
MsgButton showConfirmation(const std::string& text, MsgButton buttons = MsgButton::Yes | MsgButton::No);

} // namespace zeruba::platform
