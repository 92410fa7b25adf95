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

// "%s" of a start-up message replaced by text (one occurrence).
std::string formatStartupText(const std::string& pattern, const std::string& text);

constexpr const char* kStartupFailedText = "アプリケーションの初期化に失敗しました。\r%sを終了します。";
constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。";
constexpr const char* kNotSetUpText = "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";

} // namespace zeruba::config
