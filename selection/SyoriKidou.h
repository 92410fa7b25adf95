#pragma once

// The launch routine of the named processes. The host installs it in the hook
// selection::SyoriKidou (Hooks.h); framework code always calls through the hook.

#include <string>

namespace zeruba::selection::launcher {

// Shown when a name is not registered, or its screen does not implement ISyoriKidou.
constexpr const char* kNoInterfaceMessage =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。";

// Launches the screen registered under name with the parameter text params (lines
// separated by CR, LF or CR LF). Mode 1 runs it modally; any other mode modeless.
// The launcher appends the line "FormStyle=2" (modal) or "FormStyle=0" (modeless).
// Returns the screen's result, or -1 when nothing was launched: an empty name, a
// launch already under way (the hourglass cursor is showing), a name that is not
// registered or a screen without the process interface (an error message). The
// hourglass shows during the launch and the cursor is back to the default afterwards
// on every path; an exception of the screen passes to the caller after that.
int SyoriKidou(const std::string& name, int mode, const std::string& params);

} // namespace zeruba::selection::launcher
