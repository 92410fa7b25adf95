#pragma once

// The framework's message dialog with details: title, icon by kind, up to ten
// coloured lines that may be links, up to three buttons and an optional agreement
// check box. The geometry comes from MessageBox2Layout.

#include "controls/MessageBox2Layout.h"
#include "platform/Interaction.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zeruba::controls {

class TMessageBox2 : public QDialog {
    Q_OBJECT
public:
    explicit TMessageBox2(QWidget* owner = nullptr);

    // Lays the dialog out from a record; a catalogue number is applied to the record first.
    void layoutFrom(platform::TMessage2InfoRec& rec);

    // The result of the button that closed the dialog (kMrCancel for Esc and the close box).
    int buttonResult() const { return m_result; }
    bool agreementChecked() const;
    const MessageBox2Geometry& layoutGeometry() const { return m_geometry; }
    // The text Ctrl+C puts on the clipboard.
    QString copyText() const;

    // Creates the dialog over owner, runs it modally, stores the check box state into
    // the record and returns the button result.
    static int execute(platform::TMessage2InfoRec& rec, QWidget* owner);

    // Colour of a record (0x00BBGGRR).
    static QColor toQColor(std::uint32_t color);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void resetLines();
    void openLink(int index);

    QWidget* m_panel = nullptr;
    QLabel* m_icon = nullptr;
    std::array<QLabel*, platform::kMessage2Lines> m_lines{};
    QWidget* m_agreementBand = nullptr;
    QCheckBox* m_agreement = nullptr;
    QWidget* m_buttonBand = nullptr;
    std::array<QPushButton*, 3> m_buttons{};
    platform::TMessage2InfoRec m_rec;
    MessageBox2Geometry m_geometry;
    int m_result = platform::kMrCancel;
};

} // namespace zeruba::controls
