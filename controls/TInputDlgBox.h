#pragma once

// The framework's input dialog: one line of text, or a password (letters and digits
// only, masked unless "伏字にせず入力" is ticked), with a coloured prompt, a length
// limit, a hint line and an optional required entry.

#include "platform/Interaction.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zeruba::controls {

class TInputDlgBox : public QDialog {
    Q_OBJECT
public:
    explicit TInputDlgBox(const platform::InputRequest& request, QWidget* owner = nullptr);

    QString text() const;
    QLineEdit* edit() const { return m_edit; }

    // Told the refusal text when a required entry is blank; the dialog stays open.
    std::function<void(const std::string&)> onRefused;

    // Runs the dialog modally; nullopt when cancelled.
    static std::optional<std::string> execute(const platform::InputRequest& request, QWidget* owner,
                                              std::function<void(const std::string&)> onRefused);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::InputRequest m_request;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_unmask = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace zeruba::controls
