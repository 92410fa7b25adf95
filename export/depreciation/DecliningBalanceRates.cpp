/*
 * Looks up the rates for one useful life in the generated table, taking the 250 % or the 200 %
 * half of that row.
 */
#include "export/depreciation/DecliningBalanceRates.h"

namespace zeruba::exporting::depreciation {

std::optional<TDecliningRates> decliningRates(RateTable table, int usefulLife) {
    if (usefulLife < kMinUsefulLife || usefulLife > kMaxUsefulLife) {
        return std::nullopt;
    }
    // With kMinUsefulLife at 0 the row index equals the life: a life of 10 years reads row 10.
    const TRateTableRow& row = detail::kRateTableData[static_cast<std::size_t>(usefulLife - kMinUsefulLife)];
    return table == RateTable::Declining250 ? row.table250 : row.table200;
}

} // namespace zeruba::exporting::depreciation
