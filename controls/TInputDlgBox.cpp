/*
 * Builds the input dialog from an InputRequest: a prompt label, one line edit, a check box that
 * unmasks a password, a greyed hint label and OK/Cancel. execute creates it on the stack, runs it
 * modally and returns the edit's text only when accept let it close. accept refuses a blank
 * required entry through onRefused and keeps the dialog open.
 */
#include "controls/TInputDlgBox.h"

#include "controls/QtInteraction.h"
#include "controls/ScreenTexts.h"
#include "controls/TMessageBox2.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zeruba::controls {

namespace {

constexpr int kDialogWidth = 420;

} // namespace

// The custom hint leaves only the title, system menu and close box, so there is no minimise or
// maximise box.
TInputDlgBox::TInputDlgBox(const platform::InputRequest& request, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_request(request) {
    setObjectName("TInputDlgBox");
    setWindowTitle(QString::fromStdString(request.caption));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);

    m_prompt = new QLabel(WrappedText(QtInteraction::displayText(request.prompt)), this);
    m_prompt->setObjectName("lblPrompt");
    m_prompt->setWordWrap(true);
    QPalette promptPalette = m_prompt->palette();
    // Black keeps the palette's own text colour, so only other colours override the theme.
    promptPalette.setColor(QPalette::WindowText, request.promptColor == platform::kColorBlack
                                                     ? palette().color(QPalette::WindowText)
                                                     : TMessageBox2::toQColor(request.promptColor));
    m_prompt->setPalette(promptPalette);
    layout->addWidget(m_prompt);

    m_edit = new QLineEdit(QString::fromStdString(request.initial), this);
    m_edit->setObjectName("edtInput");
    // A length of zero or less keeps QLineEdit's default limit.
    if (request.maxLength > 0) {
        m_edit->setMaxLength(request.maxLength);
    }
    const bool password = request.kind == platform::InputKind::Password;
    if (password) {
        m_edit->setEchoMode(QLineEdit::Password);
        // The validator, owned by the edit, refuses typed characters other than ASCII letters and
        // digits.
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]*"), m_edit));
    }
    // There is no way to ask an input method for a hiragana mode; Off is honoured by
    // taking the field away from the input method.
    if (password || request.inputMethod == platform::InputMethod::Off) {
        m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        m_edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    if (!request.hint.empty()) {
        m_edit->setToolTip(QString::fromStdString(request.hint));
    }
    layout->addWidget(m_edit);

    if (password) {
        m_unmask = new QCheckBox("伏字にせず入力", this);
        m_unmask->setObjectName("chkUnmask");
        // Ticking changes only the echo mode; the text and the validator stay as they are.
        connect(m_unmask, &QCheckBox::toggled, this,
                [this](bool on) { m_edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
        layout->addWidget(m_unmask);
    }

    if (!request.hint.empty()) {
        m_hint = new QLabel(WrappedText(QString::fromStdString(request.hint)), this);
        m_hint->setObjectName("lblHint");
        m_hint->setWordWrap(true);
        // Disabled, so the hint is drawn greyed; the same text is also the edit's tool tip.
        m_hint->setEnabled(false);
        layout->addWidget(m_hint);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("btnOk");
    // As the default button, Enter in the edit also goes through accept and its required check.
    m_ok->setDefault(true);
    m_cancel = new QPushButton("ｷｬﾝｾﾙ", this);
    m_cancel->setObjectName("btnCancel");
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setFixedSize(75, 25);
        buttons->addWidget(b);
    }
    connect(m_ok, &QPushButton::clicked, this, &TInputDlgBox::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TInputDlgBox::reject);
    layout->addLayout(buttons);

    // Fixed border: the width is fixed, the height follows the wrapped texts.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kDialogWidth) : sizeHint().height();
    setFixedSize(kDialogWidth, height);
}

QString TInputDlgBox::text() const {
    return m_edit->text();
}

void TInputDlgBox::accept() {
    // Blank is judged by platform::isBlankText, not just emptiness. Without onRefused the refusal
    // is silent, but the dialog still stays open.
    if (m_request.required && platform::isBlankText(m_edit->text().toStdString())) {
        if (onRefused) {
            onRefused(platform::kInputRequiredMessage);
        }
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

void TInputDlgBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred after the base show. Selecting all means typing replaces the initial text.
    centreOnScreen(this);
    m_edit->setFocus();
    m_edit->selectAll();
}

std::optional<std::string> TInputDlgBox::execute(const platform::InputRequest& request, QWidget* owner,
                                                 std::function<void(const std::string&)> onRefused) {
    TInputDlgBox dialog(request, owner);
    dialog.onRefused = std::move(onRefused);
    // Cancel, Esc and the close box all reject and give nullopt. An accepted empty entry gives an
    // empty string.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.text().toStdString();
}

} // namespace zeruba::controls
