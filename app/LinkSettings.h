#pragma once

// The settings of the statement-of-changes page (prefixes HJ, RC and GC) travel between
// the accounting data (settings key "ゼルバ連動"/"設定情報", a memo) and the work file
// "QxRendo.ini" in the temporary folder, where the importing product's page reads and
// writes them. An older version of the accounting product kept them in SISETUMST.XSTR7;
// such a text is moved into the key once.

#include <string>
#include <string_view>

namespace zeruba::db {
class TDM;
}

namespace zeruba::app {

inline constexpr const char* kLinkSettingsGroup = "ゼルバ連動";
inline constexpr const char* kLinkSettingsKey = "設定情報";
inline constexpr const char* kLinkSettingsFile = "QxRendo.ini";

// Whether a business prefix carries its link settings (HJ, RC, GC).
bool HasLinkSettings(std::string_view businessPrefix);

// After a data choice: moves an old SISETUMST text into the key, then writes the key's
// text to tempDir/QxRendo.ini (CP932, replaced atomically). Database errors are raised
// after what this started was rolled back.
void RestoreLinkSettings(db::TDM& dm, const std::string& tempDir);

// After a generation run: stores the text of tempDir/QxRendo.ini into the key. A missing
// file stores nothing.
void StoreLinkSettings(const std::string& tempDir);

} // namespace zeruba::app
