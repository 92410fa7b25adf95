/*
 * Carries out the platform interaction calls with Qt dialogs: message boxes, text input, the
 * detail message dialog and save-file selection. Each dialog takes its parent from dialogOwner, so
 * it opens in front of the window that is usable at that moment. showMessage adds buttons in the
 * order of the request's set and maps the clicked one back to a MsgButton. askText routes the
 * input dialog's refusals back through showMessage.
 */
#include "controls/QtInteraction.h"

#include "controls/ScreenTexts.h"
#include "controls/TInputDlgBox.h"
#include "controls/TMessageBox2.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace zeruba::controls {

using platform::MsgButton;
using platform::MsgKind;

namespace {

// Confirmation shows the question icon. A value outside the switch gets no icon.
QMessageBox::Icon iconOf(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Filter text "name|pattern|name|pattern" -> Qt's "name (pattern);;..." form.
QString qtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Parts are taken in pairs, and a trailing name without patterns is dropped. "Text
    // (*.txt)|*.txt;*.csv" becomes "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = parts[i + 1].split(';').join(' ');
        // Qt reads the patterns from the parentheses of the name; give it the real ones.
        const int paren = name.indexOf('(');
        if (paren >= 0) {
            name = name.left(paren).trimmed();
        }
        out << QString("%1 (%2)").arg(name, patterns);
    }
    return out.join(";;");
}

} // namespace

QWidget* dialogOwner() {
    // The main window is disabled while the progress dialog runs; a box shown then
    // belongs to the progress dialog (or the modal dialog in front), not behind it.
    auto usable = [](QWidget* w) { return w && w->isVisible() && w->isEnabled(); };
    // Tried in this order: the active modal dialog, the active window, then the first visible and
    // enabled top-level window. A nullptr result leaves the box without a parent.
    if (QWidget* w = QApplication::activeModalWidget(); usable(w)) {
        return w;
    }
    if (QWidget* w = QApplication::activeWindow(); usable(w)) {
        return w;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && usable(w)) {
            return w;
        }
    }
    return nullptr;
}

void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = window->screen()) {
        // Centres the frame, title bar included, on the part of the screen left free of task bars.
        // A window with no screen does not move.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

const char* QtInteraction::buttonText(MsgButton b) {
    switch (b) {
    case MsgButton::Ok:
        // In Qt, the letter after & becomes the button's keyboard accelerator.
        return "OK";
    case MsgButton::Cancel:
        return "ｷｬﾝｾﾙ";
    case MsgButton::Yes:
        return "はい(&Y)";
    case MsgButton::No:
        return "いいえ(&N)";
    case MsgButton::Abort:
        return "中止(&A)";
    case MsgButton::Retry:
        return "再試行(&R)";
    case MsgButton::Ignore:
        return "無視(&I)";
    case MsgButton::All:
        return "すべて(&A)";
    case MsgButton::Help:
        return "ﾍﾙﾌﾟ(&H)";
    case MsgButton::NoToAll:
        return "すべていいえ";
    case MsgButton::YesToAll:
        return "すべてはい";
    case MsgButton::None:
        break;
    }
    return "";
}

QString QtInteraction::displayText(const std::string& text) {
    QString t = QString::fromStdString(text);
    // CR LF is replaced first so that it gives a single line break; replacing lone CR first would
    // turn it into two breaks.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

MsgButton QtInteraction::showMessage(const platform::MessageRequest& request) {
    QMessageBox box(dialogOwner());
    box.setIcon(iconOf(request.kind));
    box.setWindowTitle(
        QString::fromUtf8(request.caption.empty() ? platform::kindTitle(request.kind) : request.caption.c_str()));
    box.setText(WrappedText(displayText(request.text)));
    std::vector<std::pair<QAbstractButton*, MsgButton>> buttons;
    // A request without buttons shows a single OK button.
    const auto list = platform::buttonsOf(request.buttons == MsgButton::None ? MsgButton::Ok : request.buttons);
    for (MsgButton b : list) {
        // One role for all keeps the buttons in the set's order on every desktop.
        QPushButton* button = box.addButton(QString::fromUtf8(buttonText(b)), QMessageBox::ActionRole);
        button->setObjectName(QString("msgButton") + platform::buttonName(b));
        buttons.emplace_back(button, b);
        // With no default requested, the first button becomes the default. A requested default
        // that is not in the set leaves no default here.
        if (b == request.defaultButton || (request.defaultButton == MsgButton::None && b == list.front())) {
            box.setDefaultButton(button);
        }
    }
    // Esc: Cancel when there is one, otherwise the only button of a one-button box.
    for (const auto& [button, b] : buttons) {
        // Esc goes to Cancel, or to the only button of a one-button box. A box with several
        // buttons and no Cancel gets no Esc button.
        if (b == MsgButton::Cancel || (buttons.size() == 1)) {
            box.setEscapeButton(button);
        }
    }
    // When the box's internal QDialogButtonBox is found, its buttons are centred.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>()) {
        buttonBox->setCenterButtons(true);
    }
    box.exec();
    for (const auto& [button, b] : buttons) {
        if (box.clickedButton() == button) {
            return b;
        }
    }
    // Closed without a button: a termination request rejected the box.
    return platform::cancelAnswer(request.buttons == MsgButton::None ? MsgButton::Ok : request.buttons);
}

std::optional<std::string> QtInteraction::askText(const platform::InputRequest& request) {
    // The input dialog's refusal texts appear as information boxes, using the same owner logic as
    // every other box.
    return TInputDlgBox::execute(request, dialogOwner(), [this](const std::string& refusal) {
        platform::MessageRequest r;
        r.kind = MsgKind::Information;
        r.text = refusal;
        showMessage(r);
    });
}

int QtInteraction::showMessageBox2(platform::TMessage2InfoRec& rec) {
    // rec is passed by non-const reference, so the dialog can change it.
    return TMessageBox2::execute(rec, dialogOwner());
}

std::optional<std::string> QtInteraction::askSaveFile(const platform::SaveFileRequest& request) {
    QFileDialog dialog(dialogOwner(), QString::fromStdString(request.caption),
                       QString::fromStdString(request.initialDir), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt asks no overwrite question, and the chosen path is returned as it is.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Qt's own dialog on every desktop: the same look, and Japanese through Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.defaultSuffix.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    }
    if (!request.fileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.fileName));
    }
    // Cancelling and an empty selection both give nullopt. Otherwise the first selected path is
    // returned as UTF-8 through toStdString.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

} // namespace zeruba::controls
