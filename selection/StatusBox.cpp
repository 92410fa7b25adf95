/*
 * Fills the framework's two-part message record for the data selection boxes and builds the lines
 * that describe a data set.
 */
#include "selection/StatusBox.h"

#include "config/SystemDef.h"
#include "platform/Interaction.h"

namespace zeruba::selection {

void ShowDataStatusBox(const std::string& title, const std::string& redText, const std::vector<std::string>& lines) {
    platform::TMessage2InfoRec rec;
    platform::InitMessageInfo(platform::kMessage2Warning, rec);
    rec.title = title;
    // Slot 0 holds the red text, so the caller's lines start at slot 1, and lines beyond the
    // record's slots are dropped.
    rec.lines[0] = {redText, platform::kColorRed, {}};
    for (std::size_t i = 0; i < lines.size() && i + 1 < rec.lines.size(); ++i) {
        rec.lines[i + 1].text = lines[i];
    }
    platform::ShowMessageBox2(rec);
}

void ShowInfoLines(const std::vector<std::string>& lines) {
    platform::TMessage2InfoRec rec;
    platform::InitMessageInfo(platform::kMessage2Information, rec);
    // Lines beyond the record's slots are dropped.
    for (std::size_t i = 0; i < lines.size() && i < rec.lines.size(); ++i) {
        rec.lines[i].text = lines[i];
    }
    platform::ShowMessageBox2(rec);
}

std::vector<std::string> DataStatusLines(const std::string& folder, std::int32_t operatorCode,
                                         const std::string& operatorName) {
    // The multiplication is done in 64 bits. For example, GroupId 3 gives 30000 and operator code
    // 30012 shows as 12. With GroupId 0 the code is shown whole, and a number of 0 or below leaves
    // the line blank.
    const std::int64_t groupBase = static_cast<std::int64_t>(config::SystemDef.GroupId) * 10000;
    const std::int64_t number = groupBase > 0 ? operatorCode % groupBase : operatorCode;
    return {"【データフォルダ】",
            "　" + folder,
            "",
            "【オペレータ】",
            "　" + (number > 0 ? std::to_string(number) : std::string()),
            "",
            "【オペレータ名】",
            "　" + operatorName};
}

} // namespace zeruba::selection
