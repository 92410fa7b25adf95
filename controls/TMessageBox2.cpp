/*
 * Shows a TMessage2InfoRec as a dialog. The constructor creates a fixed set of widgets once: a
 * panel with the icon and line labels, an agreement band with its check box, and a band of three
 * buttons. layoutFrom fills and places them from the record and MessageBox2Layout's geometry;
 * execute runs the dialog and writes the check box state back. A button click stores its result in
 * m_result, a left click on a link label opens the link, and Ctrl+C copies the record's clipboard
 * text.
 */
#include "controls/TMessageBox2.h"

#include "controls/QtInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace zeruba::controls {

using platform::TMessage2InfoRec;

namespace {

// Every link is drawn in this colour whatever its line's colour, and turns to the visited colour
// once opened.
constexpr std::uint32_t kLinkColor = platform::kColorBlue;
constexpr std::uint32_t kVisitedLinkColor = platform::kColorPurple;

QRect toQRect(const LayoutRect& r) {
    return {r.x, r.y, r.width, r.height};
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

} // namespace

// Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor TMessageBox2::toQColor(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Stays on top of other windows. The widgets made here are reused by each layoutFrom call.
TMessageBox2::TMessageBox2(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TMessageBox2");
    setFont(QApplication::font("QMessageBox"));
    m_panel = new QWidget(this);
    m_panel->setObjectName("pnlClient");
    m_icon = new QLabel(m_panel);
    m_icon->setObjectName("imgIcon");
    m_icon->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < platform::kMessage2Lines; ++i) {
        auto* label = new QLabel(m_panel);
        label->setObjectName(QString("Label%1").arg(i + 1));
        // Plain text, so markup in a record's text shows as typed. The event filter catches clicks
        // on links.
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(false);
        label->installEventFilter(this);
        m_lines[i] = label;
    }
    m_agreementBand = new QWidget(this);
    m_agreementBand->setObjectName("pnlAgreement");
    m_agreement = new QCheckBox(m_agreementBand);
    m_agreement->setObjectName("chkAgreement");
    m_buttonBand = new QWidget(this);
    m_buttonBand->setObjectName("pnlButtons");
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(m_buttonBand);
        button->setObjectName(QString("Button%1").arg(i + 1));
        button->setAutoDefault(true);
        // The result is read from m_geometry at click time, so it follows the latest layout.
        connect(button, &QPushButton::clicked, this, [this, i] {
            const int result = m_geometry.buttons[i].result;
            // A button without a result (Help) does not close the dialog.
            if (result == platform::kMrNone) {
                return;
            }
            m_result = result;
            done(QDialog::Accepted);
        });
        m_buttons[i] = button;
    }
    connect(m_agreement, &QCheckBox::toggled, this, [this](bool ticked) {
        // MessageBox2Layout decides from the tick whether the first button may be pressed.
        m_buttons[0]->setEnabled(MessageBox2Layout::firstButtonEnabled(m_rec, m_geometry, ticked));
    });
}

// Undoes a previous layout's link styling, so a reused label is not still underlined or clickable.
void TMessageBox2::resetLines() {
    for (QLabel* label : m_lines) {
        label->clear();
        label->setCursor(Qt::ArrowCursor);
        label->setPalette(palette());
        QFont f = font();
        f.setUnderline(false);
        label->setFont(f);
        label->setProperty("link", QVariant());
    }
}

void TMessageBox2::layoutFrom(TMessage2InfoRec& rec) {
    // The catalogue is applied to the caller's record too, before the copy is kept. The result
    // starts as cancel, so a dialog closed without a button reports kMrCancel.
    platform::applyMessageCatalogue(rec);
    m_rec = rec;
    m_result = platform::kMrCancel;

    resetLines();
    setWindowTitle(q(rec.title));

    const QFontMetrics fm(font());
    MessageBox2Metrics metrics;
    // A little slack keeps the last glyph of a label from being clipped.
    metrics.textWidth = [&fm](const std::string& text) { return fm.horizontalAdvance(q(text)) + 2; };
    metrics.lineHeight = fm.height();
    // The scale comes from logical DPI: 96 gives 1.0, 144 gives 1.5.
    metrics.scale = logicalDpiX() / 96.0;
    m_geometry = MessageBox2Layout::compute(rec, metrics);

    // SP_CustomBase marks "no icon", so any other kind gets an empty pixmap.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (rec.kind) {
    case platform::kMessage2Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case platform::kMessage2Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case platform::kMessage2Information:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case platform::kMessage2Confirmation:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        break;
    }
    m_icon->setGeometry(toQRect(m_geometry.icon));
    m_icon->setPixmap(icon == QStyle::SP_CustomBase
                          ? QPixmap()
                          : style()->standardIcon(icon).pixmap(m_geometry.icon.width, m_geometry.icon.height));

    for (int i = 0; i < platform::kMessage2Lines; ++i) {
        const platform::TMessage2Line& line = rec.lines[i];
        QLabel* label = m_lines[i];
        label->setText(q(line.text));
        label->setGeometry(toQRect(m_geometry.lines[i]));
        setTextColor(label, toQColor(line.color));
        if (!line.link.empty()) {
            label->setCursor(Qt::PointingHandCursor);
            setTextColor(label, toQColor(kLinkColor));
            QFont f = label->font();
            f.setUnderline(true);
            label->setFont(f);
            label->setProperty("link", q(line.link));
        }
    }
    m_panel->setGeometry(toQRect(m_geometry.panel));

    for (int i = 0; i < 3; ++i) {
        const MessageBox2ButtonSlot& slot = m_geometry.buttons[i];
        m_buttons[i]->setVisible(slot.visible);
        m_buttons[i]->setText(q(slot.caption));
        // Buttons are children of the band, so their y is relative to it: a slot at y 200 in a
        // band at y 180 sits at 20.
        m_buttons[i]->setGeometry(slot.rect.x, slot.rect.y - m_geometry.buttonBand.y, slot.rect.width,
                                  slot.rect.height);
    }
    m_buttonBand->setGeometry(toQRect(m_geometry.buttonBand));

    m_agreementBand->setVisible(m_geometry.agreementVisible);
    m_agreement->setText(q(rec.agreementCaption));
    m_agreement->setChecked(rec.agreementResult);
    if (m_geometry.agreementVisible) {
        m_agreementBand->setGeometry(toQRect(m_geometry.agreementBand));
        const LayoutRect& box = m_geometry.agreementBox;
        m_agreement->setGeometry(box.x, box.y - m_geometry.agreementBand.y, box.width, box.height);
    }
    // Needed even after setChecked, because toggled fires only when the state actually changes.
    m_buttons[0]->setEnabled(MessageBox2Layout::firstButtonEnabled(m_rec, m_geometry, rec.agreementResult));

    // The dialog cannot be resized; its size is the computed client area.
    setFixedSize(m_geometry.clientWidth, m_geometry.clientHeight);
}

bool TMessageBox2::agreementChecked() const {
    return m_agreement->isChecked();
}

QString TMessageBox2::copyText() const {
    return q(MessageBox2Layout::clipboardText(m_rec));
}

void TMessageBox2::reject() {
    // Esc and the close box come here, so they report kMrCancel.
    m_result = platform::kMrCancel;
    QDialog::reject();
}

void TMessageBox2::openLink(int index) {
    QLabel* label = m_lines[index];
    // fromUserInput accepts a link without a scheme. The label takes the visited colour whether or
    // not opening worked.
    QDesktopServices::openUrl(QUrl::fromUserInput(label->property("link").toString()));
    setTextColor(label, toQColor(kVisitedLinkColor));
}

bool TMessageBox2::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on a label holding a link is consumed; all other events pass on
    // to QDialog.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < platform::kMessage2Lines; ++i) {
            if (watched == m_lines[i] && m_lines[i]->property("link").isValid() &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                openLink(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMessageBox2::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool keypad3 = event->key() == Qt::Key_3 && event->modifiers().testFlag(Qt::KeypadModifier);
    // The standard copy shortcut or Ctrl with keypad 3 copies. Other keys keep QDialog's handling
    // of Enter and Esc.
    if (event->matches(QKeySequence::Copy) || (ctrl && keypad3)) {
        QApplication::clipboard()->setText(copyText());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageBox2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    const int focus = MessageBox2Layout::focusButton(m_rec, m_geometry);
    // When the check box is shown and agreementMode is 1, the check box takes the focus. Otherwise
    // the layout's focus button becomes default and focused, and a negative index leaves Qt's
    // choice.
    if (m_geometry.agreementVisible && m_rec.agreementMode == 1) {
        m_agreement->setFocus();
    } else if (focus >= 0) {
        m_buttons[focus]->setDefault(true);
        m_buttons[focus]->setFocus();
    }
}

int TMessageBox2::execute(TMessage2InfoRec& rec, QWidget* owner) {
    TMessageBox2 dialog(owner);
    dialog.layoutFrom(rec);
    // The exec return value is unused; the button result and check state are read from the dialog
    // afterwards.
    dialog.exec();
    rec.agreementResult = dialog.agreementChecked();
    return dialog.buttonResult();
}

} // namespace zeruba::controls
