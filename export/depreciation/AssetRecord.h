#pragma once

// What the depreciation schedules are made from: one asset of the register (a row of
// KS_SISAN with the account name of KAMOKUMST) and the facts of the opened data that
// every row needs (fiscal period, month numbers, rounding setting, era table). Both are
// plain values, so the schedules' rules run without a database.

#include "db/EraTable.h"
#include "fb/Currency.h"
#include "fb/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zeruba::exporting::depreciation {

// Depreciation method codes (GSHOUHOU) that have a schedule. Other codes (0, 7, ...)
// are not exported.
enum class Method : std::int32_t {
    StraightLine = 1,
    DecliningBalance = 2,
    EqualInstalments = 3,
    LumpSum = 4,
    SmallAmount = 5,
    Lease = 6,
};

// One asset. Field names are the column names of the register.
struct TAssetRecord {
    std::int32_t REC = 0;
    std::string KANRI;
    std::string KCODE;
    std::int32_t GSHOUHOU = 1;
    std::string MEISYOU;       // asset name
    fb::Date SYUTODATE;        // acquisition date; null when not set
    std::int32_t TAIYOUYY = 0; // useful life in years
    fb::Currency SYUTOKIN;     // acquisition cost
    fb::Currency KISOKIN;      // base amount of the period's depreciation
    fb::Currency SYOURITU;     // depreciation rate (four decimals)
    std::int32_t SYOUKIKANSTR = 0;
    std::int32_t SYOUKIKANEND = 0;
    fb::Currency FUTUSYOUKIN;   // ordinary depreciation of the period
    fb::Currency WARISYOUKIN;   // additional depreciation of the period
    fb::Currency SYOUKINKEI;    // total depreciation of the period
    fb::Currency MATUMISYOUKIN; // unamortised balance at period end
    fb::Currency ZANKAHOSYOUGAKU;
    fb::Currency KAITEISYUTOKUKAGAKU;
    fb::Currency KAITEISYUTOKUKAGAKU_INPUT;
    std::int32_t ISINPKAITEISYUTOKUKAGAKU = 0;
    // Columns later data versions added: empty when the data has no such column.
    std::optional<std::int32_t> TEIRITU250;
    std::optional<std::int32_t> TEIRITU200;
    // Read only where a row needs it (new-method declining-balance assets under the 200 %
    // transitional treatment); empty otherwise.
    std::optional<fb::Currency> SYUTOKUKAGAKUCHOSEI;
    std::string KNAME; // account name
};

// The opened data's facts the schedules use.
struct TDepreciationContext {
    fb::Date KISHU;  // first day of the fiscal period
    fb::Date KIMATU; // last day of the fiscal period
    std::int32_t firstMonthNumber = 0;
    std::int32_t lastMonthNumber = 11;
    std::int32_t SDAI_HASUU1 = 0; // rounding setting of depreciation amounts
    // Newest era first; empty: the built-in era table.
    db::TGengoArray eras;
};

} // namespace zeruba::exporting::depreciation
