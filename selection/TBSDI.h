#pragma once

// The framework's base screen: every screen that is launched by process name derives
// from it. A launched screen belongs to the application: when it closes it frees
// itself, unless its launcher asked to free it by hand ("ManualFree"); one still
// alive when the application's event loop ends is freed then.

#include "selection/ParamList.h"

#include <QDialog>

#include <string>
#include <string_view>

namespace zeruba::selection {

class TBSDI : public QDialog {
    Q_OBJECT
public:
    explicit TBSDI(QWidget* parent = nullptr);
    ~TBSDI() override;

    // When on, closing the screen leaves it alive: whoever launched it frees it.
    void setManualFree(bool on);
    bool manualFree() const { return m_manualFree; }

    // Shows the screen as the "FormStyle" launch key asks: stay on top, or a normal window.
    void applyFormStyle(FormStyle style);

    // False when the screen's creation failed; a modal run then only says so.
    bool initialized() const { return m_initialized; }

protected:
    // Marks the creation as failed (called by a screen whose set-up did not succeed).
    void setCreationFailed() { m_initialized = false; }

    // The refusals before a modal run, each with its message: other process windows of
    // the host are open (warning), or the screen's creation failed (error with the
    // screen's caption). A refused screen is closed. True when the run is refused.
    bool modalRunRefused();
    // Centres the screen on the screen it is on and shows it modally; the modal result.
    int showModalCentred();

private:
    bool m_manualFree = false;
    bool m_initialized = true;
};

constexpr const char* kOpenProcessesMessage =
    "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。";
// %s: the screen's caption.
constexpr const char* kScreenInitFailedMessage = "%s画面の初期化に失敗しました。\r処理を終了します。";

// A message pattern with the screen's caption in place of its "%s".
std::string withCaption(std::string_view pattern, std::string_view caption);

} // namespace zeruba::selection
