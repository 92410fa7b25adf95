#pragma once

// Every message, question and file dialog the program shows goes through this
// interface. The program installs a screen implementation (Qt dialogs); tests and
// the batch tool install a scripted one that records what was shown and answers
// from a script. Message texts keep the system's "\r" line breaks; an
// implementation that draws them turns each "\r" into a line break on screen.

#include <array>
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
    NoToAll = 1 << 9,
    YesToAll = 1 << 10,
};
constexpr MsgButton operator|(MsgButton a, MsgButton b) {
    return static_cast<MsgButton>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool hasButton(MsgButton set, MsgButton b) {
    return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(b)) != 0;
}
// Display name of a single button ("Ok", "Yes" ...), used in scripts and records.
const char* buttonName(MsgButton b);
// The buttons of a set in display order: Yes, No, Ok, Cancel, Abort, Retry, Ignore,
// All, NoToAll, YesToAll, Help.
std::vector<MsgButton> buttonsOf(MsgButton set);

struct MessageRequest {
    MsgKind kind = MsgKind::Information;
    std::string caption; // empty: the application title
    std::string text;    // "\r" separates lines
    MsgButton buttons = MsgButton::Ok;
    MsgButton defaultButton = MsgButton::None; // None: the first button of the set
};

// Colours as the framework's records keep them: 0x00BBGGRR, 0 is black.
constexpr std::uint32_t kColorBlack = 0x000000;
constexpr std::uint32_t kColorRed = 0x0000FF;
constexpr std::uint32_t kColorBlue = 0xFF0000;
constexpr std::uint32_t kColorPurple = 0x800080;

// Password: only A-Z, a-z and 0-9 are accepted, the input method is off and the input
// is masked unless the user ticks "伏字にせず入力".
enum class InputKind { Text, Password };
// Input method state while the field has the focus. Hiragana is a request the
// platform may not be able to honour; Off always holds.
enum class InputMethod { Default, Off, Hiragana };

// The framework's input dialog (one line of text or a password).
struct InputRequest {
    InputKind kind = InputKind::Text;
    std::string caption;
    std::string prompt;
    std::string initial;
    int maxLength = 0; // 0: unlimited
    std::uint32_t promptColor = kColorBlack;
    std::string hint;      // help line shown with the field; empty: none
    bool required = false; // a blank entry (half- or full-width blanks only) is refused
    InputMethod inputMethod = InputMethod::Default;
};
// True when a text holds only half-width blanks (and controls) and full-width blanks
// (U+3000): a blank entry, a blank caption.
bool isBlankText(const std::string& text);
// Shown, and the dialog kept open, when a required entry is blank.
constexpr const char* kInputRequiredMessage = "入力してから[OK]ボタンを押して下さい。";

struct SaveFileRequest {
    std::string caption;
    std::string initialDir;
    std::string fileName;
    std::string filter; // "XML files (*.xml)|*.xml" style pairs separated by "|"
    std::string defaultSuffix;
};

// The framework's message dialog with details: a title, an icon by kind, up to ten
// separately coloured lines (each may be a link), up to three buttons and an optional
// agreement check box; numbered messages come from a catalogue.
struct TMessage2Line {
    std::string text;
    std::uint32_t color = kColorBlack;
    std::string link; // empty: not a link
};

constexpr int kMessage2Lines = 10;

struct TMessage2InfoRec {
    std::int32_t messageNo = 0; // 0: made by the caller; otherwise a catalogue number
    std::uint8_t kind = 0;      // 0 warning, 1 error, 2 information, 3 confirmation
    MsgButton buttons = MsgButton::Ok;
    std::array<std::string, 3> buttonCaptions; // per shown button; empty keeps the standard one
    int defaultButton = 0;                     // index (0-2) of the shown button with the focus
    std::string title;
    std::array<TMessage2Line, kMessage2Lines> lines;
    int agreementMode = 0; // 0 none; 1 the first button needs the box ticked; other: box only
    std::string agreementCaption;
    bool agreementResult = false; // initial state in, state at closing out
};

// Kinds of a TMessage2InfoRec.
constexpr std::uint8_t kMessage2Warning = 0;
constexpr std::uint8_t kMessage2Error = 1;
constexpr std::uint8_t kMessage2Information = 2;
constexpr std::uint8_t kMessage2Confirmation = 3;

// Results of the message dialog's buttons; kMrCancel also for Esc and the close box.
constexpr int kMrNone = 0; // the Help button: it does not close the dialog
constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;
constexpr int kMrAbort = 3;
constexpr int kMrRetry = 4;
constexpr int kMrIgnore = 5;
constexpr int kMrYes = 6;
constexpr int kMrNo = 7;
constexpr int kMrAll = 8;
constexpr int kMrNoToAll = 9;
constexpr int kMrYesToAll = 10;

// The button table of the message dialog: standard caption ("はい(&Y)" ...) and result
// of one button kind.
const char* message2ButtonCaption(MsgButton b);
int message2ButtonResult(MsgButton b);
// The plain message kind that shows the same icon as a record kind (unknown kinds: Information).
MsgKind message2Kind(std::uint8_t kind);
// The title of a plain message box of a kind: "情報", "警告", "エラー", "確認".
const char* kindTitle(MsgKind kind);
// The text of a record: its lines up to the last non-empty one, joined with "\r".
std::string message2Text(const TMessage2InfoRec& rec);

// Fills a record for a kind: number 0, kind, buttons and title by kind (0 warning/OK/"警告",
// 1 error/OK/"エラー", 2 information/OK/"情報", 3 confirmation/OK+Cancel/"確認"; any
// other kind OK and an empty title); clears captions, default button, lines and agreement.
void InitMessageInfo(int kind, TMessage2InfoRec& rec);
// A record with a catalogue number gets kind, buttons, title and lines from the
// catalogue; false (record unchanged) when the number is 0 or not in the catalogue.
bool applyMessageCatalogue(TMessage2InfoRec& rec);
// Shows the message dialog through the installed interaction; returns the result of the
// button that closed it and stores the check box state into agreementResult.
int ShowMessageBox2(TMessage2InfoRec& rec);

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
    // Shows the message dialog with details for a record whose catalogue number has
    // been applied. The default draws it as a plain message of the same kind, for
    // implementations that have no such dialog.
    virtual int showMessageBox2(TMessage2InfoRec& rec);
    // A window of the program's own (not a message or dialog of this interface) was shown
    // or hidden; name is its object name. Nothing by default; the scripted interaction
    // logs it, so that a test sees the program reach a screen.
    virtual void windowChanged(const std::string& name, const std::string& title, bool shown);
};

// The answer of a box closed without a button press (a termination request closes every
// open box): Cancel, else No, else Abort, else the first button of the set (Ok for none).
MsgButton cancelAnswer(MsgButton set);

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
