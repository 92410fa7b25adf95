#pragma once

// Start-up: the folder layout and the database server settings, filled into the
// process-wide SystemDef.

#include <stdexcept>
#include <string>

namespace zeruba::config {

// A start-up step that failed; what() is the message shown to the user.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the folder layout and reads (or creates) the server settings file.
// Throws StartupError with the message text on failure.
void LoadSystemSettings();

// "%s" of a start-up message replaced by text (one occurrence). An empty text (the
// application's display name is set only once the window shows) is replaced by
// kStartupAppNameFallback, so that no message names nobody.
std::string formatStartupText(const std::string& pattern, const std::string& text);

// The program's title, the name the start-up messages give before the display name is set.
constexpr const char* kStartupAppNameFallback = "連動ﾃﾞｰﾀの作成";

constexpr const char* kStartupFailedText = "アプリケーションの初期化に失敗しました。\r%sを終了します。";
constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。";
constexpr const char* kNotSetUpText = "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";

} // namespace zeruba::config
