#pragma once

// The status box of the data selection: the framework's message dialog titled
// "選択データの状態" (or another title) with a red text that says why a data set cannot
// be used, followed by lines about the data: its folder, the operator who holds it.

#include <cstdint>
#include <string>
#include <vector>

namespace zeruba::selection {

// Shows the box: the red text first, then the lines (at most nine are shown).
void ShowDataStatusBox(const std::string& title, const std::string& redText, const std::vector<std::string>& lines);

// The lines about a data set: "【データフォルダ】", "　" + folder, "", "【オペレータ】",
// "　" + the operator number (the code modulo GroupId x 10000; blank unless above 0),
// "", "【オペレータ名】", "　" + the operator's name.
std::vector<std::string> DataStatusLines(const std::string& folder, std::int32_t operatorCode,
                                         const std::string& operatorName);

// The information box of the message dialog with details, one line each (at most ten).
void ShowInfoLines(const std::vector<std::string>& lines);

constexpr const char* kDataStatusTitle = "選択データの状態";

} // namespace zeruba::selection
