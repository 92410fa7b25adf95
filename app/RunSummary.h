#pragma once

// The summary of the wizard's last page: what will be written, from which data, and
// (started by the user) into which file. Building it also stores the final values into
// the export profile. Plain text lines; the page shows them in a fixed-pitch font.

#include "db/EraTable.h"
#include "fb/Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::exporting {
class TComDataExport;
}
namespace zeruba::db {
struct TACCINF;
}

namespace zeruba::app {

// Width of a summary label in half-width columns (a double-byte character counts two).
inline constexpr int kSummaryLabelColumns = 14;

// One data line: a blank, the label padded to kSummaryLabelColumns, ": " and the value.
std::string SummaryLine(std::string_view label, std::string_view value);

// The chosen period of the prefixes with a period page: slot indexes 0 to 15 of the
// period panel (months with a closing slot after every third month; 15 is the year end).
struct PeriodChoice {
    int firstIndex = 0;
    int lastIndex = 15;
    int panelLastIndex = 15; // the panel's last index
    int taxChoice = 0;       // 0 税込み, 1 税抜き
};

// The month (1 to 12) of a period panel slot; 0 outside 0..15.
int SlotMonth(int index);

// The first ("START") or last ("END") month date of the chosen period:
// MonthClosingDate of the slot's month - 1 for the closing day and the fiscal start.
// "END" takes the slot before the last index when the panel's last index is not 15 and
// equals the last index. Any other kind gives the null date.
fb::Date PeriodBoundDate(std::string_view kind, const PeriodChoice& period, int closingDay, fb::Date fiscalStart);

struct SummaryContext {
    bool hasCaller = false;
    std::string fileField;    // the file page's field (stand-alone)
    std::string documentsDir; // shown before a file name without a folder
    bool useEraDates = false;
    const db::TGengoArray* eras = nullptr; // nullptr: the built-in table
    // Prefixes with a period page: the chosen period and, for ST, the income kind of
    // the radio buttons when their group is shown (0: not shown).
    PeriodChoice period;
    int stIncomeKindChoice = 0;
    bool stSinkokuUtiwake = false;
};

// Builds the summary for the profile's business prefix and stores the final values into
// the profile: the period indexes (from the opened data for HJ_G and the other "_G"
// prefixes, from the period page for the rest) and, stand-alone, the file field as
// ExportFile.
std::vector<std::string> BuildRunSummary(exporting::TComDataExport& profile, const db::TACCINF& info,
                                         const SummaryContext& context);

// The notes ("【制約事項】" block) a prefix adds after the file block; empty for none.
std::vector<std::string> RestrictionLines(std::string_view businessPrefix, std::string_view filePrefix, bool simpleTax);

} // namespace zeruba::app
