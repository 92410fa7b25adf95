/*
 * Moves the link settings between the accounting key and the work file. RestoreLinkSettings reads
 * XSTR7 of the SISETUMST row with a blank SCODE. If that text carries the old mark, it copies it
 * into the key and blanks the column, then writes the key's text to the file as CP932.
 * StoreLinkSettings reads the file back into the key.
 */
#include "app/LinkSettings.h"

#include "db/AccReg.h"
#include "db/TDM.h"
#include "fb/TransactionScope.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "text/Cp932.h"

namespace zeruba::app {

namespace {

// A text that contains this marks settings still held in the old column.
constexpr const char* kOldSettingsMark = "HJ_株主資本等変動計算書";

std::string settingsFile(const std::string& tempDir) {
    return platform::joinPath(tempDir, kLinkSettingsFile);
}

} // namespace

bool HasLinkSettings(std::string_view prefix) {
    return prefix == "HJ" || prefix == "RC" || prefix == "GC";
}

void RestoreLinkSettings(db::TDM& dm, const std::string& tempDir) {
    std::string oldText;
    {
        fb::TransactionScope scope(dm.IBTransactionDAT);
        dm.IBQACC1.clear();
        dm.IBQACC1.add("SELECT XSTR7 FROM SISETUMST");
        dm.IBQACC1.add("WHERE SCODE=' '");
        // If several rows match, the last row's text is kept.
        for (dm.IBQACC1.open(); !dm.IBQACC1.atEnd(); dm.IBQACC1.next()) {
            oldText = dm.IBQACC1.field("XSTR7").asText();
        }
        dm.IBQACC1.close();
        scope.commit();
    }
    if (oldText.find(kOldSettingsMark) != std::string::npos) {
        // The key is written before the column is cleared, so a failing UPDATE leaves the text in
        // both places rather than in neither.
        db::funcPutAccRegBlob(kLinkSettingsGroup, kLinkSettingsKey, db::regtype::kMemo, oldText);
        fb::TransactionScope scope(dm.IBTransactionDAT);
        dm.IBQACC1.clear();
        dm.IBQACC1.add("UPDATE SISETUMST SET XSTR7=''");
        dm.IBQACC1.add("WHERE SCODE=' '");
        dm.IBQACC1.execute();
        scope.commit();
    }
    const db::TRegValue value = db::funcGetAccRegBlob(kLinkSettingsGroup, kLinkSettingsKey);
    // A key value that is not text gives an empty work file.
    const std::string* text = std::get_if<std::string>(&value);
    platform::writeFileAtomically(settingsFile(tempDir), text ? text::toCp932(*text) : std::string());
}

void StoreLinkSettings(const std::string& tempDir) {
    const std::optional<std::string> bytes = platform::readFileIfExists(settingsFile(tempDir));
    // A missing file leaves the key unchanged, while an existing empty file stores empty text.
    if (!bytes) {
        return;
    }
    db::funcPutAccRegBlob(kLinkSettingsGroup, kLinkSettingsKey, db::regtype::kMemo, text::fromCp932(*bytes));
}

} // namespace zeruba::app
