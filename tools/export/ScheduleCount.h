#pragma once

// The number of rows of each depreciation schedule in a written intermediate file, for
// the summary of the batch export. Counted in the file itself, so the summary says what
// was written. The file is read in pieces: a register of a hundred thousand assets
// gives a file of some hundred megabytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zeruba::tools::exporttool {

struct ScheduleInfo {
    std::string_view formElement; // "HJK160119"
    std::string_view rowElement;  // "TEIGAKU_MEISAI_19"
    std::string_view title;       // "定額法"
};

// The six schedules in file order.
const std::array<ScheduleInfo, 6>& scheduleInfos();

// Rows per schedule (in the order of scheduleInfos()). Throws std::runtime_error when
// the file cannot be read.
std::array<std::size_t, 6> countScheduleRows(const std::string& file);

} // namespace zeruba::tools::exporttool
