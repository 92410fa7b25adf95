#include "selection/SyoriKidou.h"

#include "platform/Interaction.h"
#include "selection/ISyoriKidou.h"
#include "selection/ParamList.h"
#include "selection/ScreenCursor.h"
#include "selection/SyoriRegistry.h"

#include <memory>

namespace zeruba::selection::launcher {

namespace {
constexpr int kModalMode = 1;
constexpr int kFormStyleModal = 2;
constexpr int kFormStyleModeless = 0;
} // namespace

int SyoriKidou(const std::string& name, int mode, const std::string& params) {
    if (name.empty()) {
        return -1;
    }
    const bool modal = mode == kModalMode;
    // A launch is already under way.
    if (screenCursor() == Qt::WaitCursor) {
        return -1;
    }
    setScreenCursor(Qt::WaitCursor);
    const ScreenCursorReset cursorReset;

    std::unique_ptr<TBSDI> screen = CreateSyoriByName(name);
    auto* process = dynamic_cast<ISyoriKidou*>(screen.get());
    if (process == nullptr) {
        platform::showError(kNoInterfaceMessage, platform::MsgButton::Ok);
        return -1;
    }
    ParamList lines = ParamList::fromText(params);
    lines.add("FormStyle=" + std::to_string(modal ? kFormStyleModal : kFormStyleModeless));
    // A screen that refuses its parameters has never been shown and nobody else holds
    // it: it is freed here as the exception passes.
    process->SetParams(lines);
    // From here on the screen frees itself when it closes (or its launcher frees it).
    static_cast<void>(screen.release());
    return process->Execute(modal);
}

} // namespace zeruba::selection::launcher
