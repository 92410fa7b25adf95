#pragma once

// The rows of the six depreciation schedules, made from one asset at a time by the
// value rules of DepreciationValues.h. Each function returns the finished texts of
// one row, indexed by the column constants of ScheduleColumns.h; writing does no
// further formatting.
//
// An asset that needs its acquisition date and has none stops the build with
// EDataExportError code 4 ("取得年月が設定されていません。", detail "資産名:" and the
// asset name as stored).

#include "export/depreciation/AssetRecord.h"
#include "export/depreciation/DecliningBalanceRates.h"
#include "export/depreciation/DepreciationValues.h"
#include "fb/Currency.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeruba::exporting::depreciation {

using TScheduleRow = std::vector<std::string>;

// Assets acquired on or after this day are depreciated by the new method.
fb::Date newMethodStart(); // 2007-04-01
// Assets acquired on or after this day use the 200 % declining-balance table.
fb::Date table200Start(); // 2012-04-01

// How a straight-line or declining-balance asset is written.
enum class AssetCase {
    OldOrdinary,   // acquired before 2007-04-01 and not at five percent
    AtFivePercent, // old method, period wholly after 2007-03-31, and the five-percent
                   // amount is at least the book value (balance + period depreciation)
    NewMethod,     // acquired on or after 2007-04-01
};

AssetCase assetCase(const TAssetRecord& asset, const TDepreciationContext& context);

// The declining-balance table of an asset: 200 % when the period end and the
// acquisition are on or after 2007-04-01 and either the 200 % transitional treatment
// applies or the asset was acquired on or after 2012-04-01 without the 250 % one.
RateTable rateTableFor(const TAssetRecord& asset, const TDepreciationContext& context);

// Whether the row needs SYUTOKUKAGAKUCHOSEI: a new-method asset with TEIRITU200 = 1.
bool usesAdjustedPrice(const TAssetRecord& asset);

TScheduleRow makeTeigakuRow(const TAssetRecord& asset, const TDepreciationContext& context);
TScheduleRow makeTeirituRow(const TAssetRecord& asset, const TDepreciationContext& context);
TScheduleRow makeLeaseRow(const TAssetRecord& asset, const TDepreciationContext& context);
TScheduleRow makeKintouRow(const TAssetRecord& asset, const TDepreciationContext& context);
TScheduleRow makeShougakuRow(const TAssetRecord& asset, const TDepreciationContext& context);
// Lump-sum assets carry no name and no date; the date is never tested.
TScheduleRow makeIkkatuRow(const TAssetRecord& asset);
// The IKKATU_TOUKI texts for the total of KISOKIN over the lump-sum rows.
TScheduleRow makeIkkatuTotals(fb::Currency kisokinTotal, std::int32_t roundingSetting);

// The rows of one schedule: its column names and the texts of every row, kept in one
// buffer so that a large register costs little more than its texts.
class TScheduleRows {
public:
    TScheduleRows() = default;
    explicit TScheduleRows(std::span<const std::string_view> columnNames) : m_columns(columnNames) {}

    // Empties the rows and takes the column names of a schedule.
    void reset(std::span<const std::string_view> columnNames);
    std::span<const std::string_view> columnNames() const { return m_columns; }
    std::size_t columnCount() const { return m_columns.size(); }

    // Appends a row; it must hold one text per column (std::logic_error otherwise).
    void append(const TScheduleRow& row);
    std::size_t rowCount() const { return columnCount() == 0 ? 0 : m_ends.size() / columnCount(); }
    bool empty() const { return m_ends.empty(); }
    std::string_view text(std::size_t row, std::size_t column) const;

private:
    std::span<const std::string_view> m_columns;
    std::string m_texts;
    std::vector<std::size_t> m_ends; // end offset of every text, row after row
};

} // namespace zeruba::exporting::depreciation
