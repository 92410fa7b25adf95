/*
 * Turns an asset record read from the register into the row of texts for its schedule, with one
 * builder per schedule plus the totals row of the lump-sum schedule. TScheduleRows stores the
 * built rows compactly. Each builder sizes its row to its schedule's column count and fills only
 * the columns it needs from the record and the opened data's context. The straight-line and
 * declining-balance builders pick their depreciation columns by assetCase. Every builder except
 * the two lump-sum ones reads the acquisition date, and an undated asset throws EDataExportError,
 * which ends the build. TScheduleRows holds all texts in one string with an end offset per text,
 * so reset with the right column names must come before append.
 */
#include "export/depreciation/ScheduleRows.h"

#include "export/DataExportError.h"
#include "export/MojiBunkatu.h"
#include "export/depreciation/ScheduleColumns.h"

#include <stdexcept>

namespace zeruba::exporting::depreciation {

namespace {

// A name that SplitByBytes cuts into more than two pieces of this size is not written at all.
constexpr int kNamePieceBytes = 16;
// productRounded takes an integer rate and its decimal count: 1 with 1 decimal is 0.1.
constexpr std::int64_t kResidualRate = 1; // 0.1 in tenths
constexpr int kResidualDecimals = 1;
constexpr std::int64_t kFivePercentRate = 5; // 0.05 in hundredths
constexpr int kFivePercentDecimals = 2;
constexpr int kMonthsPerYear = 12;
constexpr int kRegisterRateDecimals = 4; // SYOURITU is a four-decimal value

// Fixed text written to the note column of every old ordinary straight-line or declining-balance
// row.
constexpr const char* kRatioNote = "(21)+(22)";

// The era date columns common to the dated schedules.
struct DateTexts {
    std::string eraName;
    std::string eraYear;
    std::string month;
    std::string day;
};

// Stops the build for an asset without acquisition date; otherwise its era date texts.
DateTexts acquisitionDate(const TAssetRecord& asset, const TDepreciationContext& context) {
    // This check comes before eraDate, so an undated asset never reaches the era conversion. The
    // error's detail ends with the asset's MEISYOU.
    if (asset.SYUTODATE.isNull()) {
        throw EDataExportError(kAcquisitionDateMissingMessage, kAcquisitionDateMissingDetail + asset.MEISYOU,
                               kErrorAcquisitionDateMissing);
    }
    const TEraDate era = eraDate(asset.SYUTODATE, context.eras);
    return {era.name, integerText(era.year), integerText(era.month), integerText(era.day)};
}

// Counts months inclusively from SYOUKIKANSTR to SYOUKIKANEND, in 64 bits: 4 to 12 gives "9", and
// equal ends give "1".
std::string monthsUsed(const TAssetRecord& asset) {
    return integerText(static_cast<std::int64_t>(asset.SYOUKIKANEND) - asset.SYOUKIKANSTR + 1);
}

// Counts the opened data's period the same way: months 1 to 12 give "12".
std::string monthsOfPeriod(const TDepreciationContext& context) {
    return integerText(static_cast<std::int64_t>(context.lastMonthNumber) - context.firstMonthNumber + 1);
}

// 0.1 of SYUTOKIN, truncated: a cost of 1,000,000 gives 100,000.
fb::Currency residualValue(const TAssetRecord& asset) {
    return truncatedAmount(productRounded(asset.SYUTOKIN, kResidualRate, kResidualDecimals));
}

// 0.05 of SYUTOKIN, truncated: a cost of 1,000,000 gives 50,000. assetCase compares this amount
// against the book value.
fb::Currency fivePercentAmount(const TAssetRecord& asset) {
    return truncatedAmount(productRounded(asset.SYUTOKIN, kFivePercentRate, kFivePercentDecimals));
}

// SYOURITU is read at four decimals and written with the schedule's rate decimals.
std::string registerRateText(fb::Currency rate) {
    return rateText(rate.units(), kRegisterRateDecimals, kRateDecimals);
}

// Name pieces of at most 16 bytes; a name of one or two pieces fills the first and
// second element, a longer one leaves both empty.
void putNamePieces(TScheduleRow& row, std::size_t first, std::size_t second, std::string_view name) {
    TMojiBunkatu splitter;
    splitter.SplitByBytes(name, kNamePieceBytes);
    // Item(0) and Item(1) are read only when the split gave at most two pieces, so a longer name
    // leaves both columns at their default text.
    if (splitter.Count() <= 2) {
        row[first] = splitter.Item(0);
        row[second] = splitter.Item(1);
    }
}

// The identification and acquisition date columns that the straight-line,
// declining-balance and lease rows share, by their indexes in each row.
struct IdentityColumns {
    // The Copy columns receive the same era name, year and month as the first group, so each row
    // repeats the date; the day has no copy.
    std::size_t kind;
    std::size_t name;
    std::size_t eraName;
    std::size_t eraYear;
    std::size_t month;
    std::size_t day;
    std::size_t eraNameCopy;
    std::size_t eraYearCopy;
    std::size_t monthCopy;
};

void putIdentity(TScheduleRow& row, const IdentityColumns& columns, const TAssetRecord& asset,
                 const TDepreciationContext& context) {
    row[columns.kind] = name16(asset.KNAME);
    row[columns.name] = name16(asset.MEISYOU);
    const DateTexts date = acquisitionDate(asset, context);
    // Chained assignment writes one text into both the column and its copy.
    row[columns.eraName] = row[columns.eraNameCopy] = date.eraName;
    row[columns.eraYear] = row[columns.eraYearCopy] = date.eraYear;
    row[columns.month] = row[columns.monthCopy] = date.month;
    row[columns.day] = date.day;
}

// The period and book value columns of the straight-line and declining-balance rows.
struct BookColumns {
    // Cost and balance are each written twice, to the column and to its copy.
    std::size_t monthsUsed;
    std::size_t monthsOfPeriod;
    std::size_t usefulLife;
    std::size_t cost;
    std::size_t costCopy;
    std::size_t balance;
    std::size_t balanceCopy;
    std::size_t depreciation;
    std::size_t bookValue;
};

void putBook(TScheduleRow& row, const BookColumns& columns, const TAssetRecord& asset,
             const TDepreciationContext& context) {
    row[columns.monthsUsed] = monthsUsed(asset);
    row[columns.monthsOfPeriod] = monthsOfPeriod(context);
    row[columns.usefulLife] = integerText(asset.TAIYOUYY);
    row[columns.cost] = row[columns.costCopy] = amountText(asset.SYUTOKIN);
    row[columns.balance] = row[columns.balanceCopy] = amountText(asset.MATUMISYOUKIN);
    row[columns.depreciation] = amountText(asset.SYOUKINKEI);
    // Writes MATUMISYOUKIN plus SYOUKINKEI: 600,000 and 100,000 give 700,000.
    row[columns.bookValue] = amountText(asset.MATUMISYOUKIN + asset.SYOUKINKEI);
}

// The depreciation columns of an old ordinary straight-line or declining-balance row.
struct OldOrdinaryColumns {
    std::size_t rate;
    std::size_t ordinary;
    std::size_t additional;
    std::size_t note;
    std::size_t limit;
};

void putOldOrdinary(TScheduleRow& row, const OldOrdinaryColumns& columns, const TAssetRecord& asset,
                    const std::string& periodLimit) {
    row[columns.rate] = registerRateText(asset.SYOURITU);
    row[columns.ordinary] = amountText(asset.FUTUSYOUKIN);
    row[columns.additional] = amountText(asset.WARISYOUKIN);
    row[columns.note] = kRatioNote;
    row[columns.limit] = periodLimit;
}

// SYUTOKUKAGAKUCHOSEI of an asset under the 200 % treatment; the reader fetches it for
// exactly these assets.
fb::Currency adjustedPrice(const TAssetRecord& asset) {
    // The optional is read only through here. An asset that reaches this point without the value
    // fails with logic_error, not EDataExportError, instead of using an empty amount.
    if (!asset.SYUTOKUKAGAKUCHOSEI) {
        throw std::logic_error("SYUTOKUKAGAKUCHOSEI was not read for an asset under the 200 % treatment");
    }
    return *asset.SYUTOKUKAGAKUCHOSEI;
}

// The guarantee side of a new-method declining-balance asset; empty texts and no
// revised case when the useful life is outside the rate tables.
struct GuaranteeTexts {
    std::string rate;
    std::string amount;
    bool revisedCase = false;
    std::string revisedRate;
};

GuaranteeTexts guaranteeTexts(const TAssetRecord& asset, const TDepreciationContext& context,
                              fb::Currency beforeAdjustment) {
    GuaranteeTexts texts;
    // decliningRates gives nothing when TAIYOUYY is not in the table that rateTableFor picks. All
    // texts then stay empty and revisedCase stays false, so the revised columns are skipped.
    const std::optional<TDecliningRates> rates = decliningRates(rateTableFor(asset, context), asset.TAIYOUYY);
    if (!rates) {
        return texts;
    }
    fb::Currency guaranteeAmount;
    // For assets under the 200 % treatment the guarantee amount comes from the adjusted price and
    // is truncated; for the others it comes from SYUTOKIN and is not truncated.
    if (usesAdjustedPrice(asset)) {
        guaranteeAmount = truncatedAmount(productRounded(adjustedPrice(asset), rates->guarantee, kGuaranteeDecimals));
    } else {
        guaranteeAmount = productRounded(asset.SYUTOKIN, rates->guarantee, kGuaranteeDecimals);
    }
    texts.rate = rateText(rates->guarantee, kGuaranteeDecimals, kGuaranteeDecimals);
    texts.amount = amountText(guaranteeAmount);
    // Only a strictly larger guarantee amount counts: 80,000 against 75,000 sets it, while 75,000
    // against 75,000 does not.
    texts.revisedCase = guaranteeAmount > beforeAdjustment;
    texts.revisedRate = rateText(rates->revised, kRateDecimals, kRateDecimals);
    return texts;
}

} // namespace

// Built once on the first call and then returned by value. assetCase, rateTableFor and
// usesAdjustedPrice compare dates against it.
fb::Date newMethodStart() {
    static const fb::Date kDay = fb::Date::fromYmd(2007, 4, 1);
    return kDay;
}

// The acquisition day from which rateTableFor chooses the 200 table for assets without TEIRITU250
// set.
fb::Date table200Start() {
    static const fb::Date kDay = fb::Date::fromYmd(2012, 4, 1);
    return kDay;
}

// An asset acquired on or after newMethodStart is NewMethod whatever the period. Otherwise it is
// AtFivePercent only when both ends of the period are on or after that day and its five-percent
// amount is at least MATUMISYOUKIN + SYOUKINKEI. For example, a cost of 1,000,000 gives 50,000,
// which is at least 40,000 + 8,000.
AssetCase assetCase(const TAssetRecord& asset, const TDepreciationContext& context) {
    if (asset.SYUTODATE >= newMethodStart()) {
        return AssetCase::NewMethod;
    }
    const bool periodAfterChange = context.KISHU >= newMethodStart() && context.KIMATU >= newMethodStart();
    if (periodAfterChange && fivePercentAmount(asset) >= asset.MATUMISYOUKIN + asset.SYOUKINKEI) {
        return AssetCase::AtFivePercent;
    }
    return AssetCase::OldOrdinary;
}

// Returns Declining200 only when the period end and the acquisition are both on or after
// newMethodStart, and either TEIRITU200 is 1 or the asset was acquired on or after table200Start
// without TEIRITU250 set. A missing flag counts as 0, and every other case gets Declining250.
RateTable rateTableFor(const TAssetRecord& asset, const TDepreciationContext& context) {
    const bool flag250 = asset.TEIRITU250.value_or(0) == 1;
    const bool flag200 = asset.TEIRITU200.value_or(0) == 1;
    if (context.KIMATU >= newMethodStart() && asset.SYUTODATE >= newMethodStart() &&
        (flag200 || (asset.SYUTODATE >= table200Start() && !flag250))) {
        return RateTable::Declining200;
    }
    return RateTable::Declining250;
}

// This is the only test that leads to adjustedPrice, so it decides which assets need
// SYUTOKUKAGAKUCHOSEI.
bool usesAdjustedPrice(const TAssetRecord& asset) {
    return asset.SYUTODATE >= newMethodStart() && asset.TEIRITU200.value_or(0) == 1;
}

TScheduleRow makeTeigakuRow(const TAssetRecord& asset, const TDepreciationContext& context) {
    using namespace teigaku;
    TScheduleRow row(kColumnCount);
    row[kZokusei] = "2";
    // KNAME goes to k0100, MEISYOU to k0300, the date to k0410 to k0440, and the era name, year
    // and month again to k0510 to k0530.
    putIdentity(row, {k0100, k0300, k0410, k0420, k0430, k0440, k0510, k0520, k0530}, asset, context);
    putBook(row, {k0540, k0550, k0600, k0700, k0900, k1000, k1300, k1400, k1600}, asset, context);
    // The SYOUKINKEI text goes to the limit column of whichever case is chosen below and to k3000,
    // k3400 and k3500 after the switch.
    const std::string periodLimit = amountTextOrZero(asset.SYOUKINKEI);
    // Only the chosen case's columns are filled; those of the other two cases keep their default
    // text.
    switch (assetCase(asset, context)) {
    case AssetCase::OldOrdinary: {
        const fb::Currency residual = residualValue(asset);
        row[k1700] = amountText(residual);
        row[k1800] = amountText(fivePercentAmount(asset));
        // Cost minus residual value: 1,000,000 - 100,000 gives 900,000.
        row[k1900] = amountText(asset.SYUTOKIN - residual);
        putOldOrdinary(row, {k2000, k2100, k2220, k2310, k2320}, asset, periodLimit);
        break;
    }
    case AssetCase::AtFivePercent:
        row[k1700] = amountText(residualValue(asset));
        row[k1800] = amountText(fivePercentAmount(asset));
        row[k2400] = periodLimit;
        break;
    case AssetCase::NewMethod:
        row[k2500] = amountText(asset.KISOKIN);
        row[k2600] = registerRateText(asset.SYOURITU);
        row[k2700] = amountText(asset.FUTUSYOUKIN);
        row[k2820] = amountText(asset.WARISYOUKIN);
        row[k2900] = periodLimit;
        break;
    }
    // Set in every case, after the switch.
    row[k3000] = row[k3400] = row[k3500] = periodLimit;
    return row;
}

TScheduleRow makeTeirituRow(const TAssetRecord& asset, const TDepreciationContext& context) {
    using namespace teiritu;
    TScheduleRow row(kColumnCount);
    row[kZokusei] = "2";
    putIdentity(row, {k0100, k0300, k0410, k0420, k0430, k0440, k0510, k0520, k0530}, asset, context);
    // A missing TEIRITU250 is written as "0".
    row[k0450] = integerText(asset.TEIRITU250.value_or(0));
    putBook(row, {k0540, k0550, k0600, k0700, k0900, k1000, k1300, k1400, k1600}, asset, context);
    if (usesAdjustedPrice(asset)) {
        // SYUTOKIN minus the adjusted price, written only for assets under the 200 % treatment.
        row[k0910] = amountText(asset.SYUTOKIN - adjustedPrice(asset));
    }
    row[k1800] = amountText(asset.KISOKIN);
    const std::string periodLimit = amountTextOrZero(asset.SYOUKINKEI);
    switch (assetCase(asset, context)) {
    case AssetCase::OldOrdinary:
        row[k1900] = amountText(fivePercentAmount(asset));
        putOldOrdinary(row, {k2000, k2100, k2220, k2310, k2320}, asset, periodLimit);
        break;
    case AssetCase::AtFivePercent:
        row[k1900] = amountText(fivePercentAmount(asset));
        row[k2400] = periodLimit;
        break;
    case AssetCase::NewMethod: {
        // KISOKIN times SYOURITU at four decimals, before the guarantee comparison: 1,000,000 with
        // units 2500 (0.25) gives 250,000.
        const fb::Currency beforeAdjustment =
            productRounded(asset.KISOKIN, asset.SYOURITU.units(), kRegisterRateDecimals);
        const GuaranteeTexts guarantee = guaranteeTexts(asset, context, beforeAdjustment);
        row[k2500] = registerRateText(asset.SYOURITU);
        row[k2600] = amountText(beforeAdjustment);
        row[k2700] = guarantee.rate;
        row[k2800] = guarantee.amount;
        if (guarantee.revisedCase) {
            // Takes the entered KAITEISYUTOKUKAGAKU_INPUT when ISINPKAITEISYUTOKUKAGAKU is 1,
            // otherwise KAITEISYUTOKUKAGAKU.
            row[k2900] = amountText(asset.ISINPKAITEISYUTOKUKAGAKU == 1 ? asset.KAITEISYUTOKUKAGAKU_INPUT
                                                                        : asset.KAITEISYUTOKUKAGAKU);
            row[k3000] = guarantee.revisedRate;
            row[k3100] = amountText(asset.FUTUSYOUKIN);
        }
        row[k3220] = amountText(asset.WARISYOUKIN);
        row[k3300] = periodLimit;
        break;
    }
    }
    // Set in every case; k3400 comes after k3300 in this row.
    row[k3400] = row[k3800] = row[k3900] = periodLimit;
    return row;
}

TScheduleRow makeLeaseRow(const TAssetRecord& asset, const TDepreciationContext& context) {
    using namespace lease;
    TScheduleRow row(kColumnCount);
    row[kZokusei] = "1";
    putIdentity(row, {k0100, k0300, k0410, k0420, k0430, k0440, k0510, k0520, k0530}, asset, context);
    row[k1700] = amountText(asset.SYUTOKIN);
    row[k1800] = amountText(asset.ZANKAHOSYOUGAKU);
    // SYUTOKIN minus ZANKAHOSYOUGAKU: 3,000,000 - 300,000 gives 2,700,000.
    row[k1900] = amountText(asset.SYUTOKIN - asset.ZANKAHOSYOUGAKU);
    row[k2420] = integerText(asset.TAIYOUYY);
    row[k2500] = monthsUsed(asset);
    row[k2600] = amountText(asset.FUTUSYOUKIN);
    return row;
}

TScheduleRow makeKintouRow(const TAssetRecord& asset, const TDepreciationContext& context) {
    using namespace kintou;
    TScheduleRow row(kColumnCount);
    row[kZokusei] = "1";
    row[k0110] = name16(asset.KNAME);
    row[k0130] = name16(asset.MEISYOU);
    const DateTexts date = acquisitionDate(asset, context);
    row[k0210] = date.eraName;
    row[k0220] = date.eraYear;
    row[k0230] = date.month;
    row[k0300] = amountText(asset.KISOKIN);
    // Useful life in months, computed in 64 bits: TAIYOUYY 5 gives "60".
    row[k0400] = integerText(static_cast<std::int64_t>(asset.TAIYOUYY) * kMonthsPerYear);
    row[k0500] = monthsUsed(asset);
    row[k0600] = row[k0700] = amountText(asset.SYOUKINKEI);
    return row;
}

TScheduleRow makeShougakuRow(const TAssetRecord& asset, const TDepreciationContext& context) {
    using namespace shougaku;
    TScheduleRow row(kColumnCount);
    // Each name fills its two columns only when it splits into at most two 16-byte pieces; the
    // date has no day column here.
    putNamePieces(row, k0110, k0120, asset.KNAME);
    putNamePieces(row, k0310, k0320, asset.MEISYOU);
    const DateTexts date = acquisitionDate(asset, context);
    row[k0410] = date.eraName;
    row[k0420] = date.eraYear;
    row[k0430] = date.month;
    row[k0500] = row[k0700] = amountText(asset.SYUTOKIN);
    return row;
}

// Takes no context and reads no date, so a lump-sum asset never raises the missing-date error.
TScheduleRow makeIkkatuRow(const TAssetRecord& asset) {
    using namespace ikkatu;
    TScheduleRow row(kColumnCount);
    row[k0200] = amountText(asset.KISOKIN);
    row[k0300] = monthsUsed(asset);
    row[k0400] = row[k0500] = amountText(asset.SYOUKINKEI);
    return row;
}

TScheduleRow makeIkkatuTotals(fb::Currency kisokinTotal, std::int32_t roundingSetting) {
    using namespace ikkatuTouki;
    TScheduleRow row(kColumnCount);
    // The caller passes the sum of KISOKIN. A third of it is rounded by the data's rounding
    // setting: 300,000 gives 100,000 under any setting, since it divides exactly.
    const fb::Currency third = roundBySetting(thirdOf(kisokinTotal), roundingSetting);
    row[k0200] = amountText(kisokinTotal);
    // Always "12", whatever the period.
    row[k0300] = integerText(kMonthsPerYear);
    row[k0400] = row[k0500] = amountText(third);
    return row;
}

// Drops all rows and switches to the new column names, so the next append starts row 0 of the new
// schedule.
void TScheduleRows::reset(std::span<const std::string_view> columnNames) {
    m_columns = columnNames;
    m_texts.clear();
    m_ends.clear();
}

void TScheduleRows::append(const TScheduleRow& row) {
    // A row of another schedule (61 texts against 69 names) is rejected, which keeps every row the
    // same width and text() indexing aligned.
    if (row.size() != m_columns.size()) {
        throw std::logic_error("schedule row with " + std::to_string(row.size()) + " texts for " +
                               std::to_string(m_columns.size()) + " columns");
    }
    // Texts are joined without separators; m_ends records where each ends, so empty texts keep
    // their place.
    for (const std::string& text : row) {
        m_texts += text;
        m_ends.push_back(m_texts.size());
    }
}

std::string_view TScheduleRows::text(std::size_t row, std::size_t column) const {
    if (column >= columnCount() || row >= rowCount()) {
        throw std::out_of_range("schedule text outside the rows");
    }
    // Row r, column c is text r × columnCount + c. With 61 columns, row 2 column 5 is text 127 and
    // starts at m_ends[126]; only text 0 starts at 0.
    const std::size_t index = row * columnCount() + column;
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_texts).substr(begin, m_ends[index] - begin);
}

} // namespace zeruba::exporting::depreciation
