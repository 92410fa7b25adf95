#pragma once

// The 250 % and 200 % declining-balance rate tables of the Japanese rules on useful
// lives, one row per useful life from 0 to 100 years. The data is generated at build
// time from data/declining_balance_rates.csv; rows 0 and 1 (no such lives in the law)
// and the revised and guarantee rates of row 2 (a dash in the law) are zero.
//
// Rates are exact decimals held as integers: the declining-balance rate and the
// revised rate in thousandths (0.334 is 334), the guarantee rate in hundred-thousandths
// (0.04448 is 4448), the precision the law publishes them with.

#include <array>
#include <cstdint>
#include <optional>

namespace zeruba::exporting::depreciation {

inline constexpr int kRateDecimals = 3;      // rate and revised rate: thousandths
inline constexpr int kGuaranteeDecimals = 5; // guarantee rate: hundred-thousandths
inline constexpr int kMinUsefulLife = 0;
inline constexpr int kMaxUsefulLife = 100;
inline constexpr int kRateTableRows = kMaxUsefulLife - kMinUsefulLife + 1;

// The rates of one useful life in one table.
struct TDecliningRates {
    std::int32_t rate = 0;      // thousandths
    std::int32_t revised = 0;   // thousandths
    std::int32_t guarantee = 0; // hundred-thousandths
    bool operator==(const TDecliningRates&) const = default;
};

struct TRateTableRow {
    std::int32_t usefulLife = 0;
    TDecliningRates table250;
    TDecliningRates table200;
};

enum class RateTable {
    Declining250, // assets acquired 2007-04-01 to 2012-03-31, and the 250 % transitional treatment
    Declining200, // assets acquired on or after 2012-04-01, and the 200 % transitional treatment
};

// The rates of `usefulLife` in `table`; nullopt for a useful life outside 0..100, which
// the tables do not cover (never an access outside the table).
std::optional<TDecliningRates> decliningRates(RateTable table, int usefulLife);

namespace detail {
// Row i holds useful life i. Defined in the generated source.
extern const std::array<TRateTableRow, kRateTableRows> kRateTableData;
} // namespace detail

} // namespace zeruba::exporting::depreciation
