/*
 * Routes every message through one process-wide interaction and builds the framework's detailed
 * message dialog on top of it. interaction() gives the installed implementation, or else a
 * built-in scripted one that echoes to stderr, and the show helpers send it a MessageRequest.
 * ShowMessageBox2 fills a numbered record from the catalogue before the interaction draws it. The
 * base class draws that record as a plain message and maps the pressed button back to a result
 * code.
 */
#include "platform/Interaction.h"

#include "platform/ScriptedInteraction.h"

namespace zeruba::platform {

namespace {

// Holds a borrowed pointer: setInteraction only stores it, so the installed object must outlive
// its use.
Interaction*& installed() {
    static Interaction* current = nullptr;
    return current;
}

// Made on first use by interaction(), so nothing is built when an implementation is installed
// first.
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

// The fixed button order of every box.
constexpr MsgButton kAllButtons[] = {MsgButton::Yes,     MsgButton::No,       MsgButton::Ok,     MsgButton::Cancel,
                                     MsgButton::Abort,   MsgButton::Retry,    MsgButton::Ignore, MsgButton::All,
                                     MsgButton::NoToAll, MsgButton::YesToAll, MsgButton::Help};

// One catalogue message; lines left out of its initializer are null pointers, read as empty lines.
struct CatalogueEntry {
    std::int32_t number;
    std::uint8_t kind;
    MsgButton buttons;
    const char* title;
    const char* lines[kMessage2Lines];
};

// Numbered messages of the framework that screens on this program's path use.
constexpr CatalogueEntry kCatalogue[] = {
    {4113,
     kMessage2Information,
     MsgButton::Ok,
     "情報",
     {"このデータは「データの更新」処理を行うことが禁止されています。",
      "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き",
      "[データの更新: 禁止する]項目のチェックを外してください。",
      "または、過去バージョンのプログラムを起動し選択してください。"}},
};

} // namespace

// None, and any combined value that is not a single button, falls past the switch and gives
// "None".
const char* buttonName(MsgButton b) {
    switch (b) {
    case MsgButton::Ok:
        return "Ok";
    case MsgButton::Cancel:
        return "Cancel";
    case MsgButton::Yes:
        return "Yes";
    case MsgButton::No:
        return "No";
    case MsgButton::Abort:
        return "Abort";
    case MsgButton::Retry:
        return "Retry";
    case MsgButton::Ignore:
        return "Ignore";
    case MsgButton::All:
        return "All";
    case MsgButton::Help:
        return "Help";
    case MsgButton::NoToAll:
        return "NoToAll";
    case MsgButton::YesToAll:
        return "YesToAll";
    case MsgButton::None:
        break;
    }
    return "None";
}

// Each byte up to 0x20 counts as blank, and so does the three-byte UTF-8 form of U+3000; any other
// byte ends the scan with false. An empty text is blank.
bool isBlankText(const std::string& text) {
    static const std::string kFullWidthBlank = "\xE3\x80\x80";
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) <= 0x20) {
            ++i;
        } else if (text.compare(i, kFullWidthBlank.size(), kFullWidthBlank) == 0) {
            i += kFullWidthBlank.size();
        } else {
            return false;
        }
    }
    return true;
}

const char* message2ButtonCaption(MsgButton b) {
    switch (b) {
    case MsgButton::Yes:
        return "はい(&Y)";
    case MsgButton::No:
        return "いいえ(&N)";
    case MsgButton::Ok:
        return "OK(&O)";
    case MsgButton::Cancel:
        return "ｷｬﾝｾﾙ(&C)";
    case MsgButton::Abort:
        return "中断(&A)";
    case MsgButton::Retry:
        return "再試行(&R)";
    case MsgButton::Ignore:
        return "無視(&I)";
    case MsgButton::All:
        return "すべて(&A)";
    case MsgButton::NoToAll:
        return "すべていいえ";
    case MsgButton::YesToAll:
        return "すべてはい";
    case MsgButton::Help:
        return "ヘルプ(&H)";
    case MsgButton::None:
        break;
    }
    return "";
}

// Help and None have no closing result and give kMrNone.
int message2ButtonResult(MsgButton b) {
    switch (b) {
    case MsgButton::Yes:
        return kMrYes;
    case MsgButton::No:
        return kMrNo;
    case MsgButton::Ok:
        return kMrOk;
    case MsgButton::Cancel:
        return kMrCancel;
    case MsgButton::Abort:
        return kMrAbort;
    case MsgButton::Retry:
        return kMrRetry;
    case MsgButton::Ignore:
        return kMrIgnore;
    case MsgButton::All:
        return kMrAll;
    case MsgButton::NoToAll:
        return kMrNoToAll;
    case MsgButton::YesToAll:
        return kMrYesToAll;
    case MsgButton::Help:
    case MsgButton::None:
        break;
    }
    return kMrNone;
}

// Kind 2 and every unknown kind fall to Information.
MsgKind message2Kind(std::uint8_t kind) {
    switch (kind) {
    case kMessage2Warning:
        return MsgKind::Warning;
    case kMessage2Error:
        return MsgKind::Error;
    case kMessage2Confirmation:
        return MsgKind::Confirmation;
    default:
        return MsgKind::Information;
    }
}

const char* kindTitle(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information:
        return "情報";
    case MsgKind::Warning:
        return "警告";
    case MsgKind::Error:
        return "エラー";
    case MsgKind::Confirmation:
        return "確認";
    }
    return "情報";
}

// Trailing empty lines are dropped and inner ones kept: lines "a", "", "b" and seven empty ones
// give used 3 and the text "a\r\rb".
std::string message2Text(const TMessage2InfoRec& rec) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < rec.lines.size(); ++i) {
        if (!rec.lines[i].text.empty()) {
            used = i + 1;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < used; ++i) {
        out += rec.lines[i].text;
        if (i + 1 < used) {
            out += '\r';
        }
    }
    return out;
}

// A kind outside 0-3 gets an empty title and OK, yet is still stored, cut to its low byte.
void InitMessageInfo(int kind, TMessage2InfoRec& rec) {
    rec.messageNo = 0;
    rec.buttons = MsgButton::Ok;
    switch (kind) {
    case kMessage2Warning:
        rec.title = "警告";
        break;
    case kMessage2Error:
        rec.title = "エラー";
        break;
    case kMessage2Information:
        rec.title = "情報";
        break;
    case kMessage2Confirmation:
        rec.title = "確認";
        rec.buttons = MsgButton::Ok | MsgButton::Cancel;
        break;
    default:
        rec.title.clear();
        break;
    }
    rec.kind = static_cast<std::uint8_t>(kind);
    rec.buttonCaptions = {};
    rec.defaultButton = 0;
    rec.lines = {};
    rec.agreementMode = 0;
    rec.agreementCaption.clear();
    rec.agreementResult = false;
}

// The first entry with the number wins. All ten lines are replaced, each black and without a link;
// captions, default button and agreement fields keep what the caller set.
bool applyMessageCatalogue(TMessage2InfoRec& rec) {
    if (rec.messageNo == 0) {
        return false;
    }
    for (const CatalogueEntry& entry : kCatalogue) {
        if (entry.number != rec.messageNo) {
            continue;
        }
        rec.kind = entry.kind;
        rec.buttons = entry.buttons;
        rec.title = entry.title;
        for (int i = 0; i < kMessage2Lines; ++i) {
            rec.lines[i] = TMessage2Line{entry.lines[i] ? entry.lines[i] : "", kColorBlack, {}};
        }
        return true;
    }
    return false;
}

// The catalogue's answer is ignored: a record whose number is not found is shown as the caller
// filled it.
int ShowMessageBox2(TMessage2InfoRec& rec) {
    applyMessageCatalogue(rec);
    return interaction().showMessageBox2(rec);
}

// Buttons are taken in display order and cut to three, so Yes|No|Ok|Cancel shows Yes, No, Ok. An
// empty set returns kMrCancel without showing anything. A default index outside the shown buttons
// leaves None, which the request reads as the first button. Button captions, line colours, links
// and the agreement box are not passed on.
int Interaction::showMessageBox2(TMessage2InfoRec& rec) {
    MessageRequest r;
    r.kind = message2Kind(rec.kind);
    r.caption = rec.title;
    r.text = message2Text(rec);
    std::vector<MsgButton> shown = buttonsOf(rec.buttons);
    if (shown.size() > 3) {
        shown.resize(3);
    }
    r.buttons = MsgButton::None;
    for (MsgButton b : shown) {
        r.buttons = r.buttons | b;
    }
    if (shown.empty()) {
        return kMrCancel;
    }
    if (rec.defaultButton >= 0 && rec.defaultButton < static_cast<int>(shown.size())) {
        r.defaultButton = shown[rec.defaultButton];
    }
    return message2ButtonResult(showMessage(r));
}

void Interaction::windowChanged(const std::string&, const std::string&, bool) {}

// Prefers Cancel, then No, then Abort; else the first button in display order, so Ok|Retry gives
// Ok and an empty set gives Ok.
MsgButton cancelAnswer(MsgButton set) {
    for (MsgButton b : {MsgButton::Cancel, MsgButton::No, MsgButton::Abort}) {
        if (hasButton(set, b)) {
            return b;
        }
    }
    const std::vector<MsgButton> list = buttonsOf(set);
    return list.empty() ? MsgButton::Ok : list.front();
}

// Walks kAllButtons, so the result follows its fixed order whatever order the bits were combined
// in.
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

void setInteraction(Interaction* i) {
    installed() = i;
}

// Each short form goes through show() with an empty caption, which the request reads as the
// application title.
MsgButton showInfo(const std::string& text, MsgButton buttons) {
    return show(MsgKind::Information, text, buttons);
}
MsgButton showWarning(const std::string& text, MsgButton buttons) {
    return show(MsgKind::Warning, text, buttons);
}
MsgButton showError(const std::string& text, MsgButton buttons) {
    return show(MsgKind::Error, text, buttons);
}
MsgButton showConfirmation(const std::string& text, MsgButton buttons) {
    return show(MsgKind::Confirmation, text, buttons);
}

} // namespace zeruba::platform
