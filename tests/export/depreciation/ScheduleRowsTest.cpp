// The rows of the six schedules, one asset at a time, without a database. Each case
// lists every column that holds a text; all other columns must be empty. Expected
// values are worked out by hand (the working is in the comments).

#include "export/depreciation/ScheduleRows.h"

#include "export/DataExportError.h"
#include "export/depreciation/ScheduleColumns.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

namespace zeruba::exporting::depreciation {
namespace {

using Expected = std::map<std::size_t, std::string>;

// Wraps fb::Currency::fromText so every amount in these cases is written as decimal text, which
// lets a case carry fractions such as "20000.0001" or "131039.9997" that the rounding and boundary
// checks depend on.
fb::Currency amount(const char* text) {
    return fb::Currency::fromText(text);
}

fb::Date ymd(int y, int m, int d) {
    return fb::Date::fromYmd(y, m, d);
}

// Builds a context for one period from its first and last day. Month numbers 0 and 11 give the
// twelve months that k0550 reports as 11 − 0 + 1 = 12 in the head expectations. Cases that need a
// shorter period overwrite the two numbers afterwards, as MonthsOfAShortPeriod does.
TDepreciationContext period(fb::Date kishu, fb::Date kimatu) {
    TDepreciationContext context;
    context.KISHU = kishu;
    context.KIMATU = kimatu;
    context.firstMonthNumber = 0;
    context.lastMonthNumber = 11;
    return context;
}

// Checks a whole row: it must have one cell per column name, and each cell must equal the text
// listed for its index or else be empty. The column name goes into each failure message, so a
// mismatch names the column and not just an index. ASSERT_EQ returns from the helper on a size
// mismatch, so the loop never reads past the row.
void expectRow(const TScheduleRow& row, std::span<const std::string_view> names, const Expected& expected) {
    ASSERT_EQ(row.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto it = expected.find(i);
        EXPECT_EQ(row[i], it == expected.end() ? std::string() : it->second) << names[i];
    }
}

// Merges two expectation maps; an entry in more replaces the same column in base. base is taken by
// value, so the head returned by teigakuHead or teirituHead is only a starting copy and each case
// adds or overrides its own columns.
Expected with(Expected base, const Expected& more) {
    for (const auto& [column, text] : more) {
        base[column] = text;
    }
    return base;
}

// ---- Schedule 1: straight line -------------------------------------------------------

// Acquired 2006-10-15 (old method), cost 1,000,000, useful life 9 (old rate 0.111),
// balance 60,000 and depreciation 40,000 in the period 2008-04-01 .. 2009-03-31.
TAssetRecord oldStraightLineAsset() {
    TAssetRecord a;
    a.GSHOUHOU = 1;
    a.KNAME = "器具備品";
    a.MEISYOU = "複合機";
    a.SYUTODATE = ymd(2006, 10, 15);
    a.TAIYOUYY = 9;
    a.SYUTOKIN = amount("1000000");
    // 900,000 is cost less the 100,000 residual value, the same figure the row shows in k1900.
    a.KISOKIN = amount("900000");
    a.SYOURITU = amount("0.111");
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    // FUTUSYOUKIN and SYOUKINKEI are equal here; CaseBoundaries changes only SYOUKINKEI and still
    // finds it in the limit columns, which shows which of the two those columns read.
    a.FUTUSYOUKIN = amount("40000");
    a.SYOUKINKEI = amount("40000");
    // Balance 60,000 plus depreciation 40,000 gives 100,000, above the 50,000 five-percent amount,
    // which is what makes this base asset old ordinary.
    a.MATUMISYOUKIN = amount("60000");
    return a;
}

// The identification, period and cost columns of oldStraightLineAsset() (useful life 9,
// months 1 to 12 of a 12-month period) acquired in the given Heisei year.
Expected teigakuHead(const char* eraYear, const char* month, const char* day) {
    using namespace teigaku;
    // The acquisition date appears twice, in k0410 to k0440 and again in k0510 to k0530 without
    // the day. Names are padded with blanks to 16 bytes. The byte counts in the comments count
    // each character shown as two bytes: 器具備品 is four characters, 8 bytes, plus 8 blanks.
    return {{kZokusei, "2"},
            {k0100, "器具備品        "}, // 8 bytes + 8 blanks
            {k0300, "複合機          "}, // 6 bytes + 10 blanks
            {k0410, "平成"},
            {k0420, eraYear},
            {k0430, month},
            {k0440, day},
            {k0510, "平成"},
            {k0520, eraYear},
            {k0530, month},
            {k0540, "12"}, // 12 − 1 + 1
            {k0550, "12"}, // 11 − 0 + 1
            {k0600, "9"},
            {k0700, "1000000"},
            {k0900, "1000000"}};
}

// The period starts after 2007-03-31, so an old-method asset can reach the five-percent case in
// it. It is shared by every straight-line case below.
const TDepreciationContext kPeriod2008 = period(ymd(2008, 4, 1), ymd(2009, 3, 31));

// Full-row check of the old ordinary case. The period's depreciation fills k2100, k2320, k3000,
// k3400 and k3500, and k2310 carries the fixed label "(21)+(22)". The residual value, the
// five-percent amount and the base k1900 are all printed.
TEST(TeigakuRow, OldOrdinary) {
    using namespace teigaku;
    // Five-percent amount 1,000,000 × 0.05 = 50,000 < 60,000 + 40,000: old ordinary.
    expectRow(makeTeigakuRow(oldStraightLineAsset(), kPeriod2008), kColumnNames,
              with(teigakuHead("18", "10", "15"), {{k1000, "60000"},
                                                   {k1300, "60000"},
                                                   {k1400, "40000"},
                                                   {k1600, "100000"}, // 60,000 + 40,000
                                                   {k1700, "100000"}, // residual value: 1,000,000 × 0.1
                                                   {k1800, "50000"},  // five-percent amount
                                                   {k1900, "900000"}, // 1,000,000 − 100,000
                                                   {k2000, "0.111"},
                                                   {k2100, "40000"},
                                                   {k2310, "(21)+(22)"},
                                                   {k2320, "40000"},
                                                   {k3000, "40000"},
                                                   {k3400, "40000"},
                                                   {k3500, "40000"}}));
}

// Only balance and depreciation differ from OldOrdinary, so comparing the two rows isolates the
// effect of the case. The depreciation moves from k2320 to k2400, and k1900, k2000, k2100, k2310
// and k2320 become empty, while k1700 and k1800 stay.
TEST(TeigakuRow, AtFivePercent) {
    using namespace teigaku;
    TAssetRecord a = oldStraightLineAsset();
    a.MATUMISYOUKIN = amount("10000");
    a.FUTUSYOUKIN = amount("30000");
    a.SYOUKINKEI = amount("30000");
    // 50,000 >= 10,000 + 30,000 and the period lies after 2007-03-31: at five percent.
    expectRow(makeTeigakuRow(a, kPeriod2008), kColumnNames,
              with(teigakuHead("18", "10", "15"), {{k1000, "10000"},
                                                   {k1300, "10000"},
                                                   {k1400, "30000"},
                                                   {k1600, "40000"},
                                                   {k1700, "100000"},
                                                   {k1800, "50000"},
                                                   {k2400, "30000"},
                                                   {k3000, "30000"},
                                                   {k3400, "30000"},
                                                   {k3500, "30000"}}));
}

// One boundary for assetCase: acquisition date, balance and SYOUKINKEI as text, the period, and
// the case that must result. FUTUSYOUKIN keeps the base asset's 40,000 throughout.
struct CaseBoundary {
    const char* what;
    fb::Date acquired;
    const char* balance;
    const char* depreciation;
    fb::Date kishu;
    fb::Date kimatu;
    AssetCase expected;
};

// First pair: 20,000 + 30,000 = 50,000 equals the five-percent amount and gives AtFivePercent.
// Adding 0.0001 gives OldOrdinary, so the sum is compared with four decimals, and equality counts
// as at five percent. A period that starts 2007-03-01 stays old ordinary although it ends after
// 2007-03-31. An asset acquired 2007-04-01 is NewMethod even with a sum under 50,000.
TEST(TeigakuRow, CaseBoundaries) {
    const fb::Date oldDate = ymd(2006, 10, 15);
    const std::vector<CaseBoundary> cases{
        // Five-percent amount 50,000 against balance + depreciation (four decimals).
        {"book value equal to five percent", oldDate, "20000", "30000", ymd(2008, 4, 1), ymd(2009, 3, 31),
         AssetCase::AtFivePercent},
        {"book value 0.0001 above five percent", oldDate, "20000.0001", "30000", ymd(2008, 4, 1), ymd(2009, 3, 31),
         AssetCase::OldOrdinary},
        {"period before the change", oldDate, "10000", "30000", ymd(2006, 4, 1), ymd(2007, 3, 31),
         AssetCase::OldOrdinary},
        {"period across the change", oldDate, "10000", "30000", ymd(2007, 3, 1), ymd(2008, 2, 29),
         AssetCase::OldOrdinary},
        {"first period after the change", oldDate, "10000", "30000", ymd(2007, 4, 1), ymd(2008, 3, 31),
         AssetCase::AtFivePercent},
        {"acquired 2007-03-31", ymd(2007, 3, 31), "900000", "30000", ymd(2008, 4, 1), ymd(2009, 3, 31),
         AssetCase::OldOrdinary},
        {"acquired 2007-04-01", ymd(2007, 4, 1), "10000", "30000", ymd(2008, 4, 1), ymd(2009, 3, 31),
         AssetCase::NewMethod},
    };
    for (const CaseBoundary& c : cases) {
        TAssetRecord a = oldStraightLineAsset();
        a.SYUTODATE = c.acquired;
        a.MATUMISYOUKIN = amount(c.balance);
        a.SYOUKINKEI = amount(c.depreciation);
        const TDepreciationContext context = period(c.kishu, c.kimatu);
        // assetCase is checked on its own first; the row then has to agree with it.
        EXPECT_EQ(assetCase(a, context), c.expected) << c.what;
        // The case decides which limit column holds the period's depreciation "30000".
        const TScheduleRow row = makeTeigakuRow(a, context);
        // Exactly one of k2320, k2400 and k2900 holds the depreciation, picked by the case. k3000
        // holds it in every case.
        EXPECT_EQ(row[teigaku::k2320], c.expected == AssetCase::OldOrdinary ? "30000" : "") << c.what;
        EXPECT_EQ(row[teigaku::k2400], c.expected == AssetCase::AtFivePercent ? "30000" : "") << c.what;
        EXPECT_EQ(row[teigaku::k2900], c.expected == AssetCase::NewMethod ? "30000" : "") << c.what;
        EXPECT_EQ(row[teigaku::k3000], "30000") << c.what;
    }
}

// Acquired 2007-04-01, so the new-method columns k2500 to k2900 are filled and the old-method
// columns k1700 to k2320 stay empty. Halves round to the even whole unit. The sum 888,000 in k1600
// is exact, because the two halves add up to a whole.
TEST(TeigakuRow, NewMethodWithHalves) {
    using namespace teigaku;
    TAssetRecord a = oldStraightLineAsset();
    a.SYUTODATE = ymd(2007, 4, 1);
    a.KISOKIN = amount("1000000");
    a.SYOURITU = amount("0.112");
    a.FUTUSYOUKIN = amount("112000");
    a.WARISYOUKIN = amount("5000.5");
    a.SYOUKINKEI = amount("117000.5");
    a.MATUMISYOUKIN = amount("770999.5");
    expectRow(makeTeigakuRow(a, kPeriod2008), kColumnNames,
              with(teigakuHead("19", "4", "1"), {{k1000, "771000"},
                                                 {k1300, "771000"}, // 770,999.5: 771,000 is even
                                                 {k1400, "117000"}, // 117,000.5: 117,000 is even
                                                 {k1600, "888000"}, // 770,999.5 + 117,000.5
                                                 {k2500, "1000000"},
                                                 {k2600, "0.112"},
                                                 {k2700, "112000"},
                                                 {k2820, "5000"}, // 5,000.5: 5,000 is even
                                                 {k2900, "117000"},
                                                 {k3000, "117000"},
                                                 {k3400, "117000"},
                                                 {k3500, "117000"}}));
}

// Residual value and five-percent amount are cut to whole units rather than rounded, and k1900
// subtracts the cut residual. The case choice also uses the cut 49, against 500 + 100.
TEST(TeigakuRow, SmallCostTruncatesResidualAndFivePercent) {
    using namespace teigaku;
    TAssetRecord a = oldStraightLineAsset();
    a.SYUTOKIN = amount("999");
    a.MATUMISYOUKIN = amount("500");
    a.FUTUSYOUKIN = amount("100");
    a.SYOUKINKEI = amount("100");
    const TScheduleRow row = makeTeigakuRow(a, kPeriod2008);
    EXPECT_EQ(row[k1700], "99");  // 99.9 cut
    EXPECT_EQ(row[k1800], "49");  // 49.95 cut; 49 < 600: old ordinary
    EXPECT_EQ(row[k1900], "900"); // 999 − 99
    EXPECT_EQ(row[k2320], "100");
}

// A zero depreciation prints as an empty text in the amount columns k1400 and k2100, but as "0" in
// the limit and total columns.
TEST(TeigakuRow, ZeroDepreciation) {
    using namespace teigaku;
    TAssetRecord a = oldStraightLineAsset();
    a.FUTUSYOUKIN = amount("0");
    a.SYOUKINKEI = amount("0");
    a.MATUMISYOUKIN = amount("200000");
    // Old ordinary (50,000 < 200,000): the limit columns say "0", the amounts are empty.
    TScheduleRow row = makeTeigakuRow(a, kPeriod2008);
    EXPECT_EQ(row[k1400], "");
    EXPECT_EQ(row[k2100], "");
    EXPECT_EQ(row[k2320], "0");
    EXPECT_EQ(row[k3000], "0");
    EXPECT_EQ(row[k3400], "0");
    EXPECT_EQ(row[k3500], "0");

    // Acquired 2010, the asset falls in the new-method case. The same split holds there: the
    // amount k2700 is empty, while k2900 and k3000 show "0".
    a.SYUTODATE = ymd(2010, 1, 1);
    row = makeTeigakuRow(a, kPeriod2008);
    EXPECT_EQ(row[k2700], "");
    EXPECT_EQ(row[k2900], "0");
    EXPECT_EQ(row[k3000], "0");
}

// Pins each rounding rule in one row. Amounts go to whole units with halves to even, and a result
// of zero, even from −0.4, prints as empty. Residual value and five-percent amount are cut. The
// rate goes to three decimals with halves away from zero. The limit column prints "0" where an
// amount column would print nothing.
TEST(TeigakuRow, AmountAndRateHalves) {
    using namespace teigaku;
    TAssetRecord a = oldStraightLineAsset();
    a.SYUTOKIN = amount("1235.5");
    a.SYOURITU = amount("0.0005");
    a.FUTUSYOUKIN = amount("2.5");
    a.WARISYOUKIN = amount("3.5");
    a.SYOUKINKEI = amount("-0.4");
    a.MATUMISYOUKIN = amount("-0.4");
    // A period before 2007-04-01 keeps the asset old ordinary whatever its book value.
    const TScheduleRow row = makeTeigakuRow(a, period(ymd(2006, 4, 1), ymd(2007, 3, 31)));
    EXPECT_EQ(row[k0700], "1236"); // 1,235.5: 1,236 is even
    EXPECT_EQ(row[k1000], "");     // −0.4 rounds to zero
    EXPECT_EQ(row[k1400], "");
    // −0.4 + −0.4 is summed first and then rounded, so −0.8 gives "-1" although each part alone
    // prints empty.
    EXPECT_EQ(row[k1600], "-1");    // −0.8
    EXPECT_EQ(row[k1700], "123");   // 123.55 cut
    EXPECT_EQ(row[k1800], "61");    // 61.775 cut
    EXPECT_EQ(row[k1900], "1112");  // 1,235.5 − 123 = 1,112.5: 1,112 is even
    EXPECT_EQ(row[k2000], "0.001"); // 0.0005 away from zero
    EXPECT_EQ(row[k2100], "2");     // 2.5: 2 is even
    EXPECT_EQ(row[k2220], "4");     // 3.5: 4 is even
    EXPECT_EQ(row[k2320], "0");     // −0.4 under amount "0"
    EXPECT_EQ(row[k3000], "0");
}

// k0540 counts the asset's months SYOUKIKANSTR to SYOUKIKANEND inclusive; k0550 counts the
// context's firstMonthNumber to lastMonthNumber inclusive. A nine-month span on both sides gives 9
// in each.
TEST(TeigakuRow, MonthsOfAShortPeriod) {
    TAssetRecord a = oldStraightLineAsset();
    a.SYOUKIKANSTR = 4;
    a.SYOUKIKANEND = 12;
    TDepreciationContext context = kPeriod2008;
    context.firstMonthNumber = 3;
    context.lastMonthNumber = 11;
    const TScheduleRow row = makeTeigakuRow(a, context);
    EXPECT_EQ(row[teigaku::k0540], "9"); // 12 − 4 + 1
    EXPECT_EQ(row[teigaku::k0550], "9"); // 11 − 3 + 1
}

// ---- Schedule 2: declining balance ------------------------------------------------------

const TDepreciationContext kPeriod2019 = period(ymd(2019, 4, 1), ymd(2020, 3, 31));

// Acquired 2012-05-01 (new method, 200 % table), useful life 10 (200 %: rate 0.200,
// revised rate 0.250, guarantee rate 0.06552), cost 1,000,000.
TAssetRecord newDecliningAsset() {
    TAssetRecord a;
    // KISOKIN 500,000 × SYOURITU 0.2 = 100,000, the before-adjustment amount. It is above the
    // 65,520 guarantee amount, so this base asset is not revised.
    a.GSHOUHOU = 2;
    a.KNAME = "機械装置";
    a.MEISYOU = "旋盤";
    a.SYUTODATE = ymd(2012, 5, 1);
    a.TAIYOUYY = 10;
    a.SYUTOKIN = amount("1000000");
    a.KISOKIN = amount("500000");
    a.SYOURITU = amount("0.2");
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    a.FUTUSYOUKIN = amount("100000");
    a.SYOUKINKEI = amount("100000");
    a.MATUMISYOUKIN = amount("400000");
    // KAITEISYUTOKUKAGAKU is printed in k2900 when a revision applies. KAITEISYUTOKUKAGAKU_INPUT
    // takes its place once ISINPKAITEISYUTOKUKAGAKU is 1, as RevisedCase shows.
    a.KAITEISYUTOKUKAGAKU = amount("327680");
    a.KAITEISYUTOKUKAGAKU_INPUT = amount("300000");
    // Both flags are present with value 0, not absent; k0450 prints "0" for this, and the 200 %
    // table follows from the 2012 date.
    a.TEIRITU250 = 0;
    a.TEIRITU200 = 0;
    return a;
}

// The same columns of newDecliningAsset() (useful life 10, no transitional flags).
Expected teirituHead(const char* eraYear, const char* month, const char* day) {
    using namespace teiritu;
    // Same layout as teigakuHead plus k0450, which prints the flag; the name columns are padded to
    // 16 bytes the same way.
    return {{kZokusei, "2"},
            {k0100, "機械装置        "},
            {k0300, "旋盤            "},
            {k0410, "平成"},
            {k0420, eraYear},
            {k0430, month},
            {k0440, day},
            {k0450, "0"},
            {k0510, "平成"},
            {k0520, eraYear},
            {k0530, month},
            {k0540, "12"},
            {k0550, "12"},
            {k0600, "10"},
            {k0700, "1000000"},
            {k0900, "1000000"}};
}

// In this schedule k1800 holds balance plus depreciation (200,000) and k1900 the five-percent
// amount, one column later than in the straight-line row. The totals sit in k3400, k3800 and
// k3900. 200,000 × 0.206 = 41,200 matches FUTUSYOUKIN.
TEST(TeirituRow, OldOrdinary) {
    using namespace teiritu;
    TAssetRecord a = newDecliningAsset();
    a.SYUTODATE = ymd(2006, 10, 15);
    a.KISOKIN = amount("200000");
    a.SYOURITU = amount("0.206");
    a.FUTUSYOUKIN = amount("41200");
    a.SYOUKINKEI = amount("41200");
    a.MATUMISYOUKIN = amount("158800");
    // Five-percent amount 50,000 < 158,800 + 41,200: old ordinary.
    expectRow(makeTeirituRow(a, kPeriod2019), kColumnNames,
              with(teirituHead("18", "10", "15"), {{k1000, "158800"},
                                                   {k1300, "158800"},
                                                   {k1400, "41200"},
                                                   {k1600, "200000"},
                                                   {k1800, "200000"},
                                                   {k1900, "50000"},
                                                   {k2000, "0.206"},
                                                   {k2100, "41200"},
                                                   {k2310, "(21)+(22)"},
                                                   {k2320, "41200"},
                                                   {k3400, "41200"},
                                                   {k3800, "41200"},
                                                   {k3900, "41200"}}));
}

// 10,000 + 20,000 = 30,000 is not above 50,000, so the depreciation moves to k2400, and k2000,
// k2100, k2310 and k2320 go empty.
TEST(TeirituRow, AtFivePercent) {
    using namespace teiritu;
    TAssetRecord a = newDecliningAsset();
    a.SYUTODATE = ymd(2006, 10, 15);
    a.KISOKIN = amount("30000");
    a.FUTUSYOUKIN = amount("20000");
    a.SYOUKINKEI = amount("20000");
    a.MATUMISYOUKIN = amount("10000");
    expectRow(makeTeirituRow(a, kPeriod2019), kColumnNames,
              with(teirituHead("18", "10", "15"), {{k1000, "10000"},
                                                   {k1300, "10000"},
                                                   {k1400, "20000"},
                                                   {k1600, "30000"},
                                                   {k1800, "30000"},
                                                   {k1900, "50000"},
                                                   {k2400, "20000"},
                                                   {k3400, "20000"},
                                                   {k3800, "20000"},
                                                   {k3900, "20000"}}));
}

// Rates are printed with three decimals ("0.200") and the guarantee rate with five ("0.06552").
// With no revision, k2900 to k3100 stay empty and k3300 repeats the before-adjustment amount.
TEST(TeirituRow, NewMethodWithoutRevision) {
    using namespace teiritu;
    // Before adjustment 500,000 × 0.2 = 100,000; guarantee amount 1,000,000 × 0.06552 =
    // 65,520, not greater: no revised columns.
    expectRow(makeTeirituRow(newDecliningAsset(), kPeriod2019), kColumnNames,
              with(teirituHead("24", "5", "1"), {{k1000, "400000"},
                                                 {k1300, "400000"},
                                                 {k1400, "100000"},
                                                 {k1600, "500000"},
                                                 {k1800, "500000"},
                                                 {k2500, "0.200"},
                                                 {k2600, "100000"},
                                                 {k2700, "0.06552"},
                                                 {k2800, "65520"},
                                                 {k3300, "100000"},
                                                 {k3400, "100000"},
                                                 {k3800, "100000"},
                                                 {k3900, "100000"}}));
}

// TEIRITU250 = 1 moves a 2012 asset to the 250 % table and prints "1" in k0450.
TEST(TeirituRow, TransitionalFlagsChooseTheTable) {
    using namespace teiritu;
    TAssetRecord a = newDecliningAsset();
    a.TEIRITU250 = 1;
    // 250 % table, life 10: guarantee rate 0.04448; 1,000,000 × 0.04448 = 44,480.
    TScheduleRow row = makeTeirituRow(a, kPeriod2019);
    EXPECT_EQ(row[k0450], "1");
    EXPECT_EQ(row[k2700], "0.04448");
    EXPECT_EQ(row[k2800], "44480");

    // With both flags set the 200 % table wins. The 200 % flag makes the guarantee amount come
    // from SYOUKINKEICHOSEI's neighbour SYUTOKUKAGAKUCHOSEI, so it is set to 1,000,000 to keep
    // 65,520.
    a.TEIRITU200 = 1; // both flags: the 200 % table
    a.SYUTOKUKAGAKUCHOSEI = amount("1000000");
    row = makeTeirituRow(a, kPeriod2019);
    EXPECT_EQ(row[k2700], "0.06552");
    EXPECT_EQ(row[k2800], "65520");
}

// Revision applies when the before-adjustment amount is below the guarantee amount. k2900 then
// shows the revised price and k3000 the revised rate. k3100 here equals 327,680 × 0.25 = 81,920,
// which is also FUTUSYOUKIN.
TEST(TeirituRow, RevisedCase) {
    using namespace teiritu;
    TAssetRecord a = newDecliningAsset();
    a.KISOKIN = amount("300000");
    a.FUTUSYOUKIN = amount("81920");
    a.SYOUKINKEI = amount("81920");
    a.MATUMISYOUKIN = amount("218080");
    // Before adjustment 300,000 × 0.2 = 60,000 < 65,520: revised with the computed price.
    expectRow(makeTeirituRow(a, kPeriod2019), kColumnNames,
              with(teirituHead("24", "5", "1"), {{k1000, "218080"},
                                                 {k1300, "218080"},
                                                 {k1400, "81920"},
                                                 {k1600, "300000"},
                                                 {k1800, "300000"},
                                                 {k2500, "0.200"},
                                                 {k2600, "60000"},
                                                 {k2700, "0.06552"},
                                                 {k2800, "65520"},
                                                 {k2900, "327680"}, // KAITEISYUTOKUKAGAKU
                                                 {k3000, "0.250"},  // revised rate of life 10
                                                 {k3100, "81920"},
                                                 {k3300, "81920"},
                                                 {k3400, "81920"},
                                                 {k3800, "81920"},
                                                 {k3900, "81920"}}));

    // With the flag at 1, k2900 shows KAITEISYUTOKUKAGAKU_INPUT (300,000) instead of the computed
    // 327,680.
    a.ISINPKAITEISYUTOKUKAGAKU = 1; // the entered price applies
    EXPECT_EQ(makeTeirituRow(a, kPeriod2019)[k2900], "300000");
}

// One revision boundary: KISOKIN and SYOURITU as text, whether k2900 to k3100 must be filled, and
// the text expected in k2600.
struct RevisionCase {
    const char* what;
    const char* kisokin;
    const char* rate;
    bool revised;
    const char* beforeAdjustment; // _2600
};

// "equal" (327,600 × 0.2 = 65,520) is not revised, so revision needs strictly below. "one unit
// below" gives 65,519 and is revised. k3100 expects 100,000, the base FUTUSYOUKIN, not 327,680 ×
// 0.250 = 81,920, so that column copies the record's depreciation.
TEST(TeirituRow, RevisionComparesFourDecimalValues) {
    // Guarantee amount 1,000,000 × 0.06552 = 65,520.0000 in every case.
    const std::vector<RevisionCase> cases{
        {"equal", "327600", "0.2", false, "65520"},
        // 131,039.9999 × 0.5 = 65,519.99995 -> 65,520.0000 (halves to even): equal.
        {"half rounds up to equal", "131039.9999", "0.5", false, "65520"},
        // 131,039.9997 × 0.5 = 65,519.99985 -> 65,519.9998 (halves to even): below.
        {"half rounds down to below", "131039.9997", "0.5", true, "65520"},
        {"one unit below", "327595", "0.2", true, "65519"},
    };
    for (const RevisionCase& c : cases) {
        TAssetRecord a = newDecliningAsset();
        a.KISOKIN = amount(c.kisokin);
        a.SYOURITU = amount(c.rate);
        const TScheduleRow row = makeTeirituRow(a, kPeriod2019);
        // k2600 prints the rounded whole unit, so both half cases show "65520" even though only
        // one of them is revised.
        EXPECT_EQ(row[teiritu::k2600], c.beforeAdjustment) << c.what;
        EXPECT_EQ(row[teiritu::k2900], c.revised ? "327680" : "") << c.what;
        EXPECT_EQ(row[teiritu::k3000], c.revised ? "0.250" : "") << c.what;
        EXPECT_EQ(row[teiritu::k3100], c.revised ? "100000" : "") << c.what;
    }
}

// The adjusted price SYUTOKUKAGAKUCHOSEI feeds the guarantee amount, and k0910 shows cost minus
// that price. k3100 again shows FUTUSYOUKIN, here 50,000. The 2010 date still prints as Heisei 22.
TEST(TeirituRow, Transitional200UsesTheAdjustedPrice) {
    using namespace teiritu;
    TAssetRecord a = newDecliningAsset();
    a.SYUTODATE = ymd(2010, 6, 1); // 250 % period, moved to the 200 % table by the flag
    a.TEIRITU200 = 1;
    a.SYUTOKUKAGAKUCHOSEI = amount("800000.5");
    a.KISOKIN = amount("200000");
    a.KAITEISYUTOKUKAGAKU = amount("200000");
    a.FUTUSYOUKIN = amount("50000");
    // Guarantee amount: 800,000.5 × 0.06552 = 52,416.03276 -> 52,416.0328, cut to 52,416.
    // Before adjustment 200,000 × 0.2 = 40,000 < 52,416: revised.
    const TScheduleRow row = makeTeirituRow(a, kPeriod2019);
    EXPECT_EQ(row[k0410], "平成");
    EXPECT_EQ(row[k0420], "22");
    EXPECT_EQ(row[k0910], "200000"); // 1,000,000 − 800,000.5 = 199,999.5: 200,000 is even
    EXPECT_EQ(row[k2600], "40000");
    EXPECT_EQ(row[k2700], "0.06552");
    EXPECT_EQ(row[k2800], "52416");
    EXPECT_EQ(row[k2900], "200000");
    EXPECT_EQ(row[k3000], "0.250");
    EXPECT_EQ(row[k3100], "50000");

    // Without the flag the same asset is in the 250 % table (life 10: 0.334, 0.04448):
    // 1,000,000 × 0.04448 = 44,480 > 40,000, revised at 0.334; no adjusted price.
    a.TEIRITU200 = 0;
    a.SYUTOKUKAGAKUCHOSEI.reset();
    const TScheduleRow plain = makeTeirituRow(a, kPeriod2019);
    EXPECT_EQ(plain[k0910], "");
    EXPECT_EQ(plain[k2700], "0.04448");
    EXPECT_EQ(plain[k2800], "44480");
    EXPECT_EQ(plain[k3000], "0.334");
}

// Pins the order of steps: the guarantee is rounded to four decimals, cut to whole units, and only
// then compared. k2600 prints 40000 and yet no revision happens, because the comparison uses
// 40,000.2 and not the printed text.
TEST(TeirituRow, Transitional200GuaranteeIsTruncatedBeforeTheComparison) {
    TAssetRecord a = newDecliningAsset();
    a.TEIRITU200 = 1;
    // 610,508.2418 × 0.06552 = 40,000.500002736 -> 40,000.5000, cut to 40,000.
    a.SYUTOKUKAGAKUCHOSEI = amount("610508.2418");
    // Before adjustment 200,001 × 0.2 = 40,000.2: greater than 40,000, so no revision
    // (the uncut 40,000.5 would have been greater).
    a.KISOKIN = amount("200001");
    const TScheduleRow row = makeTeirituRow(a, kPeriod2019);
    EXPECT_EQ(row[teiritu::k2800], "40000");
    EXPECT_EQ(row[teiritu::k2600], "40000");
    EXPECT_EQ(row[teiritu::k2900], "");
    EXPECT_EQ(row[teiritu::k3000], "");
}

// One useful life and the guarantee-rate text expected for it; an empty text means no table row.
struct LifeCase {
    int life;
    const char* guaranteeRate;
};

// k0600 prints the life as given, even −1 or 101. k3300 shows 100,000, which is FUTUSYOUKIN and
// not 1 × 0.2, so only the guarantee and revision columns react to the life.
TEST(TeirituRow, UsefulLivesWithoutOrOutsideTheTable) {
    // Lives 0 to 2 have zero guarantee rates: "0.00000", a zero (empty) guarantee amount
    // and never a revision. Lives outside 0..100 have no row: rate and amount empty.
    const std::vector<LifeCase> cases{{0, "0.00000"}, {1, "0.00000"}, {2, "0.00000"}, {-1, ""}, {101, ""}};
    for (const LifeCase& c : cases) {
        TAssetRecord a = newDecliningAsset();
        a.TAIYOUYY = c.life;
        a.KISOKIN = amount("1"); // before adjustment 0.2: any guarantee amount above it would revise
        const TScheduleRow row = makeTeirituRow(a, kPeriod2019);
        EXPECT_EQ(row[teiritu::k0600], std::to_string(c.life));
        EXPECT_EQ(row[teiritu::k2700], c.guaranteeRate) << c.life;
        EXPECT_EQ(row[teiritu::k2800], "") << c.life;
        EXPECT_EQ(row[teiritu::k2900], "") << c.life;
        EXPECT_EQ(row[teiritu::k3000], "") << c.life;
        EXPECT_EQ(row[teiritu::k2500], "0.200") << c.life; // the rest of the row as usual
        EXPECT_EQ(row[teiritu::k3300], "100000") << c.life;
    }
}

// The flags are optional: std::nullopt stands for data that lacks the flag columns, as distinct
// from a flag of 0.
struct TableCase {
    const char* what;
    fb::Date acquired;
    fb::Date kimatu;
    std::optional<std::int32_t> teiritu250;
    std::optional<std::int32_t> teiritu200;
    RateTable expected;
};

// Trace: 2012-03-31 uses the 250 % table and 2012-04-01 the 200 % table. TEIRITU250 = 1 keeps a
// later asset on 250 % unless TEIRITU200 is also 1, and TEIRITU200 = 1 moves a 2010 asset to 200
// %. An asset dated 2007-03-31, or a period ending 2007-03-31, stays on 250 % whatever the flags.
// Only 1 counts as set; 2 does not. Only the period end varies here.
TEST(TeirituRow, RateTableChoice) {
    const fb::Date end2020 = ymd(2020, 3, 31);
    const std::vector<TableCase> cases{
        {"acquired 2012-03-31", ymd(2012, 3, 31), end2020, 0, 0, RateTable::Declining250},
        {"acquired 2012-04-01", ymd(2012, 4, 1), end2020, 0, 0, RateTable::Declining200},
        {"2012-04-01 under the 250 % treatment", ymd(2012, 4, 1), end2020, 1, 0, RateTable::Declining250},
        {"2012-04-01 with both flags", ymd(2012, 4, 1), end2020, 1, 1, RateTable::Declining200},
        {"2010-06-01 under the 200 % treatment", ymd(2010, 6, 1), end2020, 0, 1, RateTable::Declining200},
        {"acquired 2007-04-01", ymd(2007, 4, 1), end2020, 0, 0, RateTable::Declining250},
        {"old method with the 200 % flag", ymd(2007, 3, 31), end2020, 0, 1, RateTable::Declining250},
        {"period ending before 2007-04-01", ymd(2007, 4, 1), ymd(2007, 3, 31), 0, 1, RateTable::Declining250},
        {"data without the flag columns", ymd(2012, 5, 1), end2020, std::nullopt, std::nullopt,
         RateTable::Declining200},
        {"flag value 2 is not 1", ymd(2012, 5, 1), end2020, 2, 0, RateTable::Declining200},
    };
    for (const TableCase& c : cases) {
        TAssetRecord a = newDecliningAsset();
        a.SYUTODATE = c.acquired;
        a.TEIRITU250 = c.teiritu250;
        a.TEIRITU200 = c.teiritu200;
        EXPECT_EQ(rateTableFor(a, period(ymd(2019, 4, 1), c.kimatu)), c.expected) << c.what;
    }
}

// k0450 prints "0" when both flags are absent and "1" when TEIRITU250 is 1.
TEST(TeirituRow, FlagColumnIsWrittenWhenTheDataHasIt) {
    TAssetRecord a = newDecliningAsset();
    a.TEIRITU250.reset();
    a.TEIRITU200.reset();
    EXPECT_EQ(makeTeirituRow(a, kPeriod2019)[teiritu::k0450], "0");
    a.TEIRITU250 = 1;
    EXPECT_EQ(makeTeirituRow(a, kPeriod2019)[teiritu::k0450], "1");
}

// ---- Schedule 3: lease ---------------------------------------------------------------------

TAssetRecord leaseAsset() {
    // No KISOKIN, balance or ZANKAHOSYOUGAKU is set, so the row tests the lease columns with a
    // zero guarantee.
    TAssetRecord a;
    a.GSHOUHOU = 6;
    a.KNAME = "リース資産";
    a.MEISYOU = "複合機リース";
    a.SYUTODATE = ymd(2019, 4, 30);
    a.TAIYOUYY = 5;
    a.SYUTOKIN = amount("3000000");
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    a.FUTUSYOUKIN = amount("600000");
    a.SYOUKINKEI = amount("600000");
    return a;
}

// The attribute column is "1" here, unlike the "2" of the first two schedules. k2420 carries the
// life, k2500 the asset's 12 months and k2600 SYOUKINKEI. 2019-04-30 prints as Heisei 31.
TEST(LeaseRow, WithoutGuarantee) {
    using namespace lease;
    expectRow(makeLeaseRow(leaseAsset(), kPeriod2019), kColumnNames,
              {{kZokusei, "1"},
               {k0100, "リース資産      "}, // 10 bytes + 6 blanks
               {k0300, "複合機リース    "}, // 12 bytes + 4 blanks
               {k0410, "平成"},
               {k0420, "31"},
               {k0430, "4"},
               {k0440, "30"},
               {k0510, "平成"},
               {k0520, "31"},
               {k0530, "4"},
               {k1700, "3000000"},
               {k1900, "3000000"}, // 3,000,000 − 0; the zero guarantee itself is empty
               {k2420, "5"},
               {k2500, "12"},
               {k2600, "600000"}});
}

// The guarantee is rounded half to even in k1800. k1900 shows cost less guarantee, rounded the
// same way.
TEST(LeaseRow, GuaranteeWithHalves) {
    TAssetRecord a = leaseAsset();
    a.ZANKAHOSYOUGAKU = amount("500000.5");
    const TScheduleRow row = makeLeaseRow(a, kPeriod2019);
    EXPECT_EQ(row[lease::k1800], "500000");  // 500,000.5: 500,000 is even
    EXPECT_EQ(row[lease::k1900], "2500000"); // 2,499,999.5: 2,500,000 is even
}

// ---- Schedule 4: equal instalments ---------------------------------------------------------

TEST(KintouRow, Row) {
    using namespace kintou;
    // 2019-05-01 prints as Reiwa 1 while the lease's 2019-04-30 printed Heisei 31, so the era
    // follows the full date. k0400 is life × 12 months. k0600 and k0700 both show SYOUKINKEI.
    TAssetRecord a;
    a.GSHOUHOU = 3;
    a.KNAME = "繰延資産";
    a.MEISYOU = "開業費";
    a.SYUTODATE = ymd(2019, 5, 1);
    a.TAIYOUYY = 5;
    a.KISOKIN = amount("600000");
    a.SYOUKIKANSTR = 4;
    a.SYOUKIKANEND = 12;
    a.SYOUKINKEI = amount("90000");
    expectRow(makeKintouRow(a, kPeriod2019), kColumnNames,
              {{kZokusei, "1"},
               {k0110, "繰延資産        "},
               {k0130, "開業費          "},
               {k0210, "令和"},
               {k0220, "1"},
               {k0230, "5"}, // era, year and month only
               {k0300, "600000"},
               {k0400, "60"}, // 5 × 12
               {k0500, "9"},  // 12 − 4 + 1
               {k0600, "90000"},
               {k0700, "90000"}});
}

// ---- Schedule 5: small amounts -------------------------------------------------------------

TAssetRecord smallAsset() {
    // Names of 12 and 20 bytes, so one fits a single 16-byte piece and the other needs two. The
    // cost ends in .5 to check rounding.
    TAssetRecord a;
    a.GSHOUHOU = 5;
    a.KNAME = "工具器具備品";           // 12 bytes
    a.MEISYOU = "事務用椅子及び机一式"; // 20 bytes
    a.SYUTODATE = ymd(2019, 6, 10);
    a.SYUTOKIN = amount("250000.5");
    return a;
}

TEST(ShougakuRow, Row) {
    using namespace shougaku;
    // Unlike the other schedules, names here are split into 16-byte pieces rather than padded.
    // k0500 and k0700 both show the cost rounded half to even.
    expectRow(makeShougakuRow(smallAsset(), kPeriod2019), kColumnNames,
              {{k0110, "工具器具備品"},     // 12 bytes, no blanks added
               {k0310, "事務用椅子及び机"}, // first 16 bytes
               {k0320, "一式"},             // last 4 bytes
               {k0410, "令和"},
               {k0420, "1"},
               {k0430, "6"},
               {k0500, "250000"}, // 250,000.5: 250,000 is even
               {k0700, "250000"}});
}

// A name and the two pieces expected from it; empty texts mean the name is not placed at all.
struct PieceCase {
    const char* name;
    const char* first;
    const char* second;
};

// Splitting never cuts a two-byte character: "A" plus seven characters is 15 bytes, because byte
// 16 would be the first half of 机. A name that would need three pieces leaves both pieces empty
// rather than cutting it short. The third elements k0130 and k0330 stay empty in every case.
TEST(ShougakuRow, NamePieces) {
    const std::vector<PieceCase> cases{
        {"", "", ""},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", ""},                                 // 16 bytes: one piece
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", "Q"},                               // 17 bytes
        {"A事務用椅子及び机一式", "A事務用椅子及び", "机一式"},                       // byte 16 is a lead byte: 15 + 6
        {"事務用椅子及び机一式事務用椅子及", "事務用椅子及び机", "一式事務用椅子及"}, // 32 bytes: 16 + 16
        // Three pieces: no placement, both elements stay empty.
        {"事務用椅子及び机一式事務用椅子及び", "", ""}, // 34 bytes
        {"A事務用椅子及び机一式事務用椅子及", "", ""},  // 33 bytes: 15 + 16 + 2
    };
    for (const PieceCase& c : cases) {
        TAssetRecord a = smallAsset();
        a.KNAME = c.name;
        a.MEISYOU = c.name;
        const TScheduleRow row = makeShougakuRow(a, kPeriod2019);
        EXPECT_EQ(row[shougaku::k0110], c.first) << c.name;
        EXPECT_EQ(row[shougaku::k0120], c.second) << c.name;
        EXPECT_EQ(row[shougaku::k0310], c.first) << c.name;
        EXPECT_EQ(row[shougaku::k0320], c.second) << c.name;
        EXPECT_EQ(row[shougaku::k0130], "");
        EXPECT_EQ(row[shougaku::k0330], "");
    }
}

// ---- Schedule 6: lump sum ------------------------------------------------------------------

TEST(IkkatuRow, RowNeedsNoDate) {
    using namespace ikkatu;
    // The row has no date or name cells: MEISYOU is set but appears nowhere. Only KISOKIN, the
    // month count and SYOUKINKEI twice are filled.
    TAssetRecord a;
    a.GSHOUHOU = 4;
    a.MEISYOU = "パソコン一式";
    a.KISOKIN = amount("300000");
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    a.SYOUKINKEI = amount("100000");
    // SYUTODATE is not set and not needed.
    expectRow(makeIkkatuRow(a), kColumnNames, {{k0200, "300000"}, {k0300, "12"}, {k0400, "100000"}, {k0500, "100000"}});
}

struct TotalCase {
    const char* total;
    std::int32_t setting;
    const char* totalText;
    const char* third;
};

// The third is total ÷ 3 kept to four decimals, then rounded by the setting: 0 cuts, 1 rounds to
// nearest, 2 rounds any fraction up, and any other value rounds to nearest. The total itself
// rounds half to even, while the third rounds half away from zero: 100,000.5 gives a total of
// 100,000 but a third of 33,333.5 → 33,334. k0300 is "12" in every case.
TEST(IkkatuRow, TotalsWithTheRoundingSetting) {
    const std::vector<TotalCase> cases{
        {"300000", 0, "300000", "100000"},  // 100,000 + 200,000
        {"100000", 0, "100000", "33333"},   // 33,333.3333 cut
        {"100000", 1, "100000", "33333"},   // nearest
        {"100000", 2, "100000", "33334"},   // fraction left: up
        {"100000", 9, "100000", "33333"},   // other settings: nearest
        {"100000.5", 1, "100000", "33334"}, // total 100,000.5 (even: 100,000); third 33,333.5 away
        {"100000.5", 0, "100000", "33333"},
        {"0.5", 2, "", "1"}, // third 0.1667 up to 1; total rounds to zero (empty)
        {"0.5", 1, "", ""},  // third 0.1667 to nearest: 0
        {"0", 2, "", ""},
    };
    for (const TotalCase& c : cases) {
        using namespace ikkatuTouki;
        expectRow(makeIkkatuTotals(amount(c.total), c.setting), kColumnNames,
                  {{k0200, c.totalText}, {k0300, "12"}, {k0400, c.third}, {k0500, c.third}});
    }
}

// ---- The missing acquisition date --------------------------------------------------------

TEST(ScheduleRows, MissingAcquisitionDateStopsWithTheAssetName) {
    // Each of the five builders that need a date throws EDataExportError with the same message and
    // code when the date is default-constructed. The detail carries the full name, even past 16
    // bytes, after the prefix 資産名:.
    TAssetRecord a = newDecliningAsset();
    a.SYUTODATE = fb::Date();
    a.MEISYOU = "ＬＥＤ照明設備（本社ビル３階）"; // longer than 16 bytes: the detail is not cut
    // All five share one signature, so a single loop covers them; makeIkkatuRow takes only the
    // asset and is checked on its own below.
    const std::vector<std::pair<const char*, TScheduleRow (*)(const TAssetRecord&, const TDepreciationContext&)>>
        builders{{"teigaku", makeTeigakuRow},
                 {"teiritu", makeTeirituRow},
                 {"lease", makeLeaseRow},
                 {"kintou", makeKintouRow},
                 {"shougaku", makeShougakuRow}};
    for (const auto& [name, build] : builders) {
        try {
            build(a, kPeriod2019);
            // Reached only if the builder returns; an exception of any other type leaves the catch
            // and fails the test.
            ADD_FAILURE() << name << ": no error";
        } catch (const EDataExportError& e) {
            EXPECT_STREQ(e.what(), "取得年月が設定されていません。") << name;
            EXPECT_EQ(e.Detail(), "資産名:ＬＥＤ照明設備（本社ビル３階）") << name;
            EXPECT_EQ(e.ErrorCode(), 4) << name;
        }
    }
    EXPECT_NO_THROW(makeIkkatuRow(a));
}

// ---- Row storage -------------------------------------------------------------------------

TEST(ScheduleRows, StorageKeepsEveryText) {
    // A store fixed to one schedule's column names. append accepts only rows of exactly that many
    // cells and throws std::logic_error otherwise. text reads one cell and throws
    // std::out_of_range for a row that does not exist. reset switches to another schedule's
    // columns and starts over empty, here 15 columns.
    TScheduleRows rows(ikkatuTouki::kColumnNames);
    EXPECT_TRUE(rows.empty());
    TScheduleRow first(ikkatuTouki::kColumnCount);
    first[0] = "300000";
    first[1] = "12";
    TScheduleRow second(ikkatuTouki::kColumnCount);
    second[8] = "末尾";
    rows.append(first);
    rows.append(second);
    ASSERT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.text(0, 0), "300000");
    EXPECT_EQ(rows.text(0, 1), "12");
    // Cells never set read back as empty, the same rule expectRow applies to whole rows.
    EXPECT_EQ(rows.text(0, 8), "");
    EXPECT_EQ(rows.text(1, 0), "");
    EXPECT_EQ(rows.text(1, 8), "末尾");
    EXPECT_THROW(rows.text(2, 0), std::out_of_range);
    EXPECT_THROW(rows.append(TScheduleRow(3)), std::logic_error);
    rows.reset(ikkatu::kColumnNames);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.columnCount(), 15u);
}

} // namespace
} // namespace zeruba::exporting::depreciation
