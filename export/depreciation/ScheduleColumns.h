/*
 * Fixes the element names of the six depreciation schedules and of the lump-sum totals row, and
 * the order of each row's column elements. Each namespace pairs a Column enum with a kColumnNames
 * array: an enumerator's value is both the index of a text in a TScheduleRow and the index of that
 * column's name in the array. kColumnCount, the last enumerator, sizes the row and the array. A
 * static_assert in each namespace pins the column count, and the builders in ScheduleRows.cpp fill
 * rows by these enumerators.
 */
#pragma once

// The element names of the six schedules' rows, in the order they are written, and an
// index constant per element named by its suffix (k0700 is the element ending in
// "_0700"). A row of a schedule is an array of texts indexed by these constants.

#include <array>
#include <cstddef>
#include <string_view>

namespace zeruba::exporting::depreciation {

// Rows of the straight-line assets (schedule 1, method code 1): `TEIGAKU_MEISAI_19`.
namespace teigaku {
// kFormElement names the element under DATA that holds all of this schedule's rows and is written
// before the first of them; kRowElement names each row's element.
inline constexpr std::string_view kFormElement = "HJK160119";
inline constexpr std::string_view kRowElement = "TEIGAKU_MEISAI_19";
// Enumerator values are positions in a TScheduleRow and in kColumnNames, so this order is the
// order the column elements are written in; kZokusei is 0 and k4700 is 60.
enum Column : std::size_t {
    kZokusei,
    k0100,
    k0200,
    k0300,
    k0410,
    k0420,
    k0430,
    k0440,
    k0510,
    k0520,
    k0530,
    k0540,
    k0550,
    k0600,
    k0700,
    k0800,
    k0900,
    k1000,
    k1100,
    k1200,
    k1300,
    k1400,
    k1500,
    k1600,
    k1700,
    k1800,
    k1900,
    k2000,
    k2100,
    k2210,
    k2220,
    k2310,
    k2320,
    k2400,
    k2500,
    k2600,
    k2700,
    k2810,
    k2820,
    k2900,
    k3000,
    k3110,
    k3120,
    k3130,
    k3210,
    k3220,
    k3300,
    k3400,
    k3500,
    k3600,
    k3700,
    k3800,
    k3900,
    k4000,
    k4100,
    k4200,
    k4300,
    k4400,
    k4500,
    k4600,
    k4700,
    // Not a column: it must stay last so that it equals the number of columns, because it sizes
    // each row (TScheduleRow row(kColumnCount)) and kColumnNames.
    kColumnCount
};
// Holds one name per enumerator, in the same order: kColumnNames[k0700] is
// "TEIGAKU_MEISAI_19_0700". A shorter list still compiles and leaves its last names empty, so an
// enumerator added above needs its name at the same position here.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "TEIGAKU_MEISAI_19_ZOKUSEI", "TEIGAKU_MEISAI_19_0100", "TEIGAKU_MEISAI_19_0200", "TEIGAKU_MEISAI_19_0300",
    "TEIGAKU_MEISAI_19_0410",    "TEIGAKU_MEISAI_19_0420", "TEIGAKU_MEISAI_19_0430", "TEIGAKU_MEISAI_19_0440",
    "TEIGAKU_MEISAI_19_0510",    "TEIGAKU_MEISAI_19_0520", "TEIGAKU_MEISAI_19_0530", "TEIGAKU_MEISAI_19_0540",
    "TEIGAKU_MEISAI_19_0550",    "TEIGAKU_MEISAI_19_0600", "TEIGAKU_MEISAI_19_0700", "TEIGAKU_MEISAI_19_0800",
    "TEIGAKU_MEISAI_19_0900",    "TEIGAKU_MEISAI_19_1000", "TEIGAKU_MEISAI_19_1100", "TEIGAKU_MEISAI_19_1200",
    "TEIGAKU_MEISAI_19_1300",    "TEIGAKU_MEISAI_19_1400", "TEIGAKU_MEISAI_19_1500", "TEIGAKU_MEISAI_19_1600",
    "TEIGAKU_MEISAI_19_1700",    "TEIGAKU_MEISAI_19_1800", "TEIGAKU_MEISAI_19_1900", "TEIGAKU_MEISAI_19_2000",
    "TEIGAKU_MEISAI_19_2100",    "TEIGAKU_MEISAI_19_2210", "TEIGAKU_MEISAI_19_2220", "TEIGAKU_MEISAI_19_2310",
    "TEIGAKU_MEISAI_19_2320",    "TEIGAKU_MEISAI_19_2400", "TEIGAKU_MEISAI_19_2500", "TEIGAKU_MEISAI_19_2600",
    "TEIGAKU_MEISAI_19_2700",    "TEIGAKU_MEISAI_19_2810", "TEIGAKU_MEISAI_19_2820", "TEIGAKU_MEISAI_19_2900",
    "TEIGAKU_MEISAI_19_3000",    "TEIGAKU_MEISAI_19_3110", "TEIGAKU_MEISAI_19_3120", "TEIGAKU_MEISAI_19_3130",
    "TEIGAKU_MEISAI_19_3210",    "TEIGAKU_MEISAI_19_3220", "TEIGAKU_MEISAI_19_3300", "TEIGAKU_MEISAI_19_3400",
    "TEIGAKU_MEISAI_19_3500",    "TEIGAKU_MEISAI_19_3600", "TEIGAKU_MEISAI_19_3700", "TEIGAKU_MEISAI_19_3800",
    "TEIGAKU_MEISAI_19_3900",    "TEIGAKU_MEISAI_19_4000", "TEIGAKU_MEISAI_19_4100", "TEIGAKU_MEISAI_19_4200",
    "TEIGAKU_MEISAI_19_4300",    "TEIGAKU_MEISAI_19_4400", "TEIGAKU_MEISAI_19_4500", "TEIGAKU_MEISAI_19_4600",
    "TEIGAKU_MEISAI_19_4700",
};
// Pins the straight-line row at 61 columns, so adding or removing an enumerator fails to compile
// until this count is changed too.
static_assert(kColumnCount == 61);
} // namespace teigaku

// Rows of the declining-balance assets (schedule 2, method code 2): `TEIRITU_MEISAI_19`.
namespace teiritu {
inline constexpr std::string_view kFormElement = "HJK160219";
inline constexpr std::string_view kRowElement = "TEIRITU_MEISAI_19";
// Shares most suffixes with the straight-line row but adds k0450 and k0910. It also places k2510
// before k2500 and k2610 before k2600, so an index cannot be worked out from a numeric suffix;
// always index by the enumerator. 69 columns.
enum Column : std::size_t {
    kZokusei,
    k0100,
    k0200,
    k0300,
    k0410,
    k0420,
    k0430,
    k0440,
    k0450,
    k0510,
    k0520,
    k0530,
    k0540,
    k0550,
    k0600,
    k0700,
    k0800,
    k0900,
    k0910,
    k1000,
    k1100,
    k1200,
    k1300,
    k1400,
    k1500,
    k1600,
    k1700,
    k1800,
    k1900,
    k2000,
    k2100,
    k2210,
    k2220,
    k2310,
    k2320,
    k2400,
    k2510,
    k2500,
    k2610,
    k2600,
    k2700,
    k2800,
    k2900,
    k3000,
    k3100,
    k3210,
    k3220,
    k3300,
    k3400,
    k3510,
    k3520,
    k3530,
    k3610,
    k3620,
    k3700,
    k3800,
    k3900,
    k4000,
    k4100,
    k4200,
    k4300,
    k4400,
    k4500,
    k4600,
    k4700,
    k4800,
    k4900,
    k5000,
    k5100,
    kColumnCount
};
// Follows the enum's order exactly, including "TEIRITU_MEISAI_19_2510" before
// "TEIRITU_MEISAI_19_2500", so each name stays at its enumerator's index.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "TEIRITU_MEISAI_19_ZOKUSEI", "TEIRITU_MEISAI_19_0100", "TEIRITU_MEISAI_19_0200", "TEIRITU_MEISAI_19_0300",
    "TEIRITU_MEISAI_19_0410",    "TEIRITU_MEISAI_19_0420", "TEIRITU_MEISAI_19_0430", "TEIRITU_MEISAI_19_0440",
    "TEIRITU_MEISAI_19_0450",    "TEIRITU_MEISAI_19_0510", "TEIRITU_MEISAI_19_0520", "TEIRITU_MEISAI_19_0530",
    "TEIRITU_MEISAI_19_0540",    "TEIRITU_MEISAI_19_0550", "TEIRITU_MEISAI_19_0600", "TEIRITU_MEISAI_19_0700",
    "TEIRITU_MEISAI_19_0800",    "TEIRITU_MEISAI_19_0900", "TEIRITU_MEISAI_19_0910", "TEIRITU_MEISAI_19_1000",
    "TEIRITU_MEISAI_19_1100",    "TEIRITU_MEISAI_19_1200", "TEIRITU_MEISAI_19_1300", "TEIRITU_MEISAI_19_1400",
    "TEIRITU_MEISAI_19_1500",    "TEIRITU_MEISAI_19_1600", "TEIRITU_MEISAI_19_1700", "TEIRITU_MEISAI_19_1800",
    "TEIRITU_MEISAI_19_1900",    "TEIRITU_MEISAI_19_2000", "TEIRITU_MEISAI_19_2100", "TEIRITU_MEISAI_19_2210",
    "TEIRITU_MEISAI_19_2220",    "TEIRITU_MEISAI_19_2310", "TEIRITU_MEISAI_19_2320", "TEIRITU_MEISAI_19_2400",
    "TEIRITU_MEISAI_19_2510",    "TEIRITU_MEISAI_19_2500", "TEIRITU_MEISAI_19_2610", "TEIRITU_MEISAI_19_2600",
    "TEIRITU_MEISAI_19_2700",    "TEIRITU_MEISAI_19_2800", "TEIRITU_MEISAI_19_2900", "TEIRITU_MEISAI_19_3000",
    "TEIRITU_MEISAI_19_3100",    "TEIRITU_MEISAI_19_3210", "TEIRITU_MEISAI_19_3220", "TEIRITU_MEISAI_19_3300",
    "TEIRITU_MEISAI_19_3400",    "TEIRITU_MEISAI_19_3510", "TEIRITU_MEISAI_19_3520", "TEIRITU_MEISAI_19_3530",
    "TEIRITU_MEISAI_19_3610",    "TEIRITU_MEISAI_19_3620", "TEIRITU_MEISAI_19_3700", "TEIRITU_MEISAI_19_3800",
    "TEIRITU_MEISAI_19_3900",    "TEIRITU_MEISAI_19_4000", "TEIRITU_MEISAI_19_4100", "TEIRITU_MEISAI_19_4200",
    "TEIRITU_MEISAI_19_4300",    "TEIRITU_MEISAI_19_4400", "TEIRITU_MEISAI_19_4500", "TEIRITU_MEISAI_19_4600",
    "TEIRITU_MEISAI_19_4700",    "TEIRITU_MEISAI_19_4800", "TEIRITU_MEISAI_19_4900", "TEIRITU_MEISAI_19_5000",
    "TEIRITU_MEISAI_19_5100",
};
// Pins the declining-balance row at 69 columns.
static_assert(kColumnCount == 69);
} // namespace teiritu

// Rows of the lease assets (schedule 3, method code 6): `LEASE_MEISAI`.
namespace lease {
inline constexpr std::string_view kFormElement = "HJK160419";
inline constexpr std::string_view kRowElement = "LEASE_MEISAI";
// Enumerators with the same name differ in value between namespaces: k0510 is 8 here and in the
// straight-line row, but 9 in the declining-balance row because of k0450. Each builder must
// therefore use its own namespace's enum. 60 columns.
enum Column : std::size_t {
    kZokusei,
    k0100,
    k0200,
    k0300,
    k0410,
    k0420,
    k0430,
    k0440,
    k0510,
    k0520,
    k0530,
    k0600,
    k0700,
    k0800,
    k0900,
    k1000,
    k1110,
    k1120,
    k1130,
    k1140,
    k1150,
    k1160,
    k1170,
    k1180,
    k1200,
    k1300,
    k1400,
    k1500,
    k1600,
    k1700,
    k1800,
    k1900,
    k2000,
    k2100,
    k2200,
    k2300,
    k2410,
    k2420,
    k2500,
    k2600,
    k2710,
    k2720,
    k2730,
    k2810,
    k2820,
    k2900,
    k3000,
    k3100,
    k3200,
    k3300,
    k3400,
    k3500,
    k3600,
    k3700,
    k3800,
    k3900,
    k4000,
    k4100,
    k4200,
    k4300,
    kColumnCount
};
// Same order as the enum above; "LEASE_MEISAI_1110" to "LEASE_MEISAI_1180" sit between k1000 and
// k1200 just as their enumerators do.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "LEASE_MEISAI_ZOKUSEI", "LEASE_MEISAI_0100", "LEASE_MEISAI_0200", "LEASE_MEISAI_0300", "LEASE_MEISAI_0410",
    "LEASE_MEISAI_0420",    "LEASE_MEISAI_0430", "LEASE_MEISAI_0440", "LEASE_MEISAI_0510", "LEASE_MEISAI_0520",
    "LEASE_MEISAI_0530",    "LEASE_MEISAI_0600", "LEASE_MEISAI_0700", "LEASE_MEISAI_0800", "LEASE_MEISAI_0900",
    "LEASE_MEISAI_1000",    "LEASE_MEISAI_1110", "LEASE_MEISAI_1120", "LEASE_MEISAI_1130", "LEASE_MEISAI_1140",
    "LEASE_MEISAI_1150",    "LEASE_MEISAI_1160", "LEASE_MEISAI_1170", "LEASE_MEISAI_1180", "LEASE_MEISAI_1200",
    "LEASE_MEISAI_1300",    "LEASE_MEISAI_1400", "LEASE_MEISAI_1500", "LEASE_MEISAI_1600", "LEASE_MEISAI_1700",
    "LEASE_MEISAI_1800",    "LEASE_MEISAI_1900", "LEASE_MEISAI_2000", "LEASE_MEISAI_2100", "LEASE_MEISAI_2200",
    "LEASE_MEISAI_2300",    "LEASE_MEISAI_2410", "LEASE_MEISAI_2420", "LEASE_MEISAI_2500", "LEASE_MEISAI_2600",
    "LEASE_MEISAI_2710",    "LEASE_MEISAI_2720", "LEASE_MEISAI_2730", "LEASE_MEISAI_2810", "LEASE_MEISAI_2820",
    "LEASE_MEISAI_2900",    "LEASE_MEISAI_3000", "LEASE_MEISAI_3100", "LEASE_MEISAI_3200", "LEASE_MEISAI_3300",
    "LEASE_MEISAI_3400",    "LEASE_MEISAI_3500", "LEASE_MEISAI_3600", "LEASE_MEISAI_3700", "LEASE_MEISAI_3800",
    "LEASE_MEISAI_3900",    "LEASE_MEISAI_4000", "LEASE_MEISAI_4100", "LEASE_MEISAI_4200", "LEASE_MEISAI_4300",
};
// Pins the lease row at 60 columns.
static_assert(kColumnCount == 60);
} // namespace lease

// Rows of the assets amortised in equal instalments (schedule 4, method code 3): `KINTOUSHOUKYAKU_MEISAI`.
namespace kintou {
inline constexpr std::string_view kFormElement = "HJK160619";
inline constexpr std::string_view kRowElement = "KINTOUSHOUKYAKU_MEISAI";
// 17 columns; the acquisition date here has era name, year and month only (k0210 to k0230), with
// no day column.
enum Column : std::size_t {
    kZokusei,
    k0110,
    k0120,
    k0130,
    k0210,
    k0220,
    k0230,
    k0300,
    k0400,
    k0500,
    k0600,
    k0700,
    k0800,
    k0900,
    k1000,
    k1100,
    k1200,
    kColumnCount
};
// Same order as the enum, one name for each of the 17 enumerators.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "KINTOUSHOUKYAKU_MEISAI_ZOKUSEI", "KINTOUSHOUKYAKU_MEISAI_0110", "KINTOUSHOUKYAKU_MEISAI_0120",
    "KINTOUSHOUKYAKU_MEISAI_0130",    "KINTOUSHOUKYAKU_MEISAI_0210", "KINTOUSHOUKYAKU_MEISAI_0220",
    "KINTOUSHOUKYAKU_MEISAI_0230",    "KINTOUSHOUKYAKU_MEISAI_0300", "KINTOUSHOUKYAKU_MEISAI_0400",
    "KINTOUSHOUKYAKU_MEISAI_0500",    "KINTOUSHOUKYAKU_MEISAI_0600", "KINTOUSHOUKYAKU_MEISAI_0700",
    "KINTOUSHOUKYAKU_MEISAI_0800",    "KINTOUSHOUKYAKU_MEISAI_0900", "KINTOUSHOUKYAKU_MEISAI_1000",
    "KINTOUSHOUKYAKU_MEISAI_1100",    "KINTOUSHOUKYAKU_MEISAI_1200",
};
// Pins the equal-instalment row at 17 columns.
static_assert(kColumnCount == 17);
} // namespace kintou

// Rows of the small-amount assets (schedule 5, method code 5): `SHOUGAKU_MEISAI`.
namespace shougaku {
inline constexpr std::string_view kFormElement = "HJK160719";
inline constexpr std::string_view kRowElement = "SHOUGAKU_MEISAI";
// Unlike the first four schedules there is no kZokusei column, so k0110 is index 0. The names sit
// in two-column groups (k0110/k0120 and k0310/k0320) that putNamePieces fills.
enum Column : std::size_t {
    k0110,
    k0120,
    k0130,
    k0210,
    k0220,
    k0230,
    k0310,
    k0320,
    k0330,
    k0410,
    k0420,
    k0430,
    k0500,
    k0600,
    k0700,
    kColumnCount
};
// Same order as the enum, starting with "SHOUGAKU_MEISAI_0110" at index 0.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "SHOUGAKU_MEISAI_0110", "SHOUGAKU_MEISAI_0120", "SHOUGAKU_MEISAI_0130", "SHOUGAKU_MEISAI_0210",
    "SHOUGAKU_MEISAI_0220", "SHOUGAKU_MEISAI_0230", "SHOUGAKU_MEISAI_0310", "SHOUGAKU_MEISAI_0320",
    "SHOUGAKU_MEISAI_0330", "SHOUGAKU_MEISAI_0410", "SHOUGAKU_MEISAI_0420", "SHOUGAKU_MEISAI_0430",
    "SHOUGAKU_MEISAI_0500", "SHOUGAKU_MEISAI_0600", "SHOUGAKU_MEISAI_0700",
};
// Pins the small-amount row at 15 columns.
static_assert(kColumnCount == 15);
} // namespace shougaku

// Rows of the lump-sum assets (schedule 6, method code 4): `IKKATU_MEISAI`.
namespace ikkatu {
inline constexpr std::string_view kFormElement = "HJK160819";
inline constexpr std::string_view kRowElement = "IKKATU_MEISAI";
// There is no kZokusei column and no date column; makeIkkatuRow fills only k0200 to k0500, and the
// others keep their default text.
enum Column : std::size_t {
    k0110,
    k0120,
    k0130,
    k0140,
    k0150,
    k0160,
    k0200,
    k0300,
    k0400,
    k0500,
    k0600,
    k0700,
    k0800,
    k0900,
    k1000,
    kColumnCount
};
// Same order as the enum, one name per enumerator.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "IKKATU_MEISAI_0110", "IKKATU_MEISAI_0120", "IKKATU_MEISAI_0130", "IKKATU_MEISAI_0140", "IKKATU_MEISAI_0150",
    "IKKATU_MEISAI_0160", "IKKATU_MEISAI_0200", "IKKATU_MEISAI_0300", "IKKATU_MEISAI_0400", "IKKATU_MEISAI_0500",
    "IKKATU_MEISAI_0600", "IKKATU_MEISAI_0700", "IKKATU_MEISAI_0800", "IKKATU_MEISAI_0900", "IKKATU_MEISAI_1000",
};
// Pins the lump-sum row at 15 columns.
static_assert(kColumnCount == 15);
} // namespace ikkatu

// Rows of the totals element of the lump-sum schedule: `IKKATU_TOUKI`.
namespace ikkatuTouki {
// There is no form element here: this row is written inside the lump-sum schedule's form element,
// after its asset rows.
inline constexpr std::string_view kRowElement = "IKKATU_TOUKI";
// Nine columns starting at k0200; makeIkkatuTotals fills k0200 to k0500.
enum Column : std::size_t { k0200, k0300, k0400, k0500, k0600, k0700, k0800, k0900, k1000, kColumnCount };
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames{
    "IKKATU_TOUKI_0200", "IKKATU_TOUKI_0300", "IKKATU_TOUKI_0400", "IKKATU_TOUKI_0500", "IKKATU_TOUKI_0600",
    "IKKATU_TOUKI_0700", "IKKATU_TOUKI_0800", "IKKATU_TOUKI_0900", "IKKATU_TOUKI_1000",
};
// Pins the totals row at 9 columns.
static_assert(kColumnCount == 9);
} // namespace ikkatuTouki

} // namespace zeruba::exporting::depreciation
