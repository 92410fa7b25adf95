// The demo data is there to show every case that decides a depreciation schedule row.
// These tests read the registers back from the databases zeruba-demo made and look for
// each case by its definition, so a change of the data that loses a case is noticed.

#include "DemoTestSupport.h"

#include "db/DataPasswordV2.h"
#include "fb/Currency.h"
#include "fb/Date.h"
#include "text/Cp932.h"
#include "tools/demo/DemoData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zeruba::tools::demo::test {
namespace {

using fb::Currency;
using fb::Date;

// Acquisitions from this day on are new-method; the old/new tests and the five-percent rule
// compare against it.
const Date kNewMethodStart = Date::fromYmd(2007, 4, 1);
// A new-method declining-balance asset acquired from this day uses the 200 % table unless it
// carries the 250 % flag.
const Date k200TableStart = Date::fromYmd(2012, 4, 1);
// This is the first day of the new era; a listed company whose period spans it is looked for
// below.
const Date kReiwaStart = Date::fromYmd(2019, 5, 1);

// Holds one data set's settings as read from its own database; assets is counted while that
// company's register is read.
struct CompanyRow {
    int rec = 0;
    std::string name;
    // Compared with 1 and 3 in listed() and with 2 for individual data below.
    int dataType = 0;
    Date kishu;
    Date kimatu;
    // The rounding setting; the lump-sum case below looks for the values 1 and 2.
    int rounding = 0;
    int versionMajor = 0;
    int branches = 0;
    int assets = 0;
    std::string dataPassword; // decoded
    // The wizard lists corporations and medical corporations of data version 15.
    bool listed() const { return (dataType == 1 || dataType == 3) && versionMajor == 15; }
};

// Holds one register row with the columns the case definitions use; company points into
// Registers::companies.
struct AssetRow {
    const CompanyRow* company = nullptr;
    int rec = 0;
    std::string controlNo;
    bool hasAccount = false;
    std::string accountName;
    int method = 0;
    std::string name;
    Date acquired;
    int life = 0;
    Currency cost, base, rate, ordinary, additional, total, endBalance, residualGuarantee, revisedPriceEntered,
        adjustedPrice;
    // Compared with 1 to find the revised case whose revised price was entered by hand.
    int useEnteredRevisedPrice = 0;
    // The 250 % and 200 % transitional flags are read only where the layout has them, and stay 0
    // otherwise.
    int teiritu250 = 0;
    int teiritu200 = 0;
};

// Companies come in the order companies() gives; assets come company by company, each company's in
// REC order.
struct Registers {
    std::vector<CompanyRow> companies;
    std::vector<AssetRow> assets;
};

// The static local is filled on the first call and then reused by every later call in the test
// process.
const Registers& registers() {
    static const Registers all = [] {
        Registers r;
        const InstalledDemo& demo = InstalledDemo::get();
        // Reserving one slot per company keeps the vector from reallocating, so the company
        // pointers stored in asset rows stay valid.
        r.companies.reserve(companies().size());
        for (const DemoCompany& c : companies()) {
            CompanyRow company;
            company.rec = dataListRec(c);
            OpenDatabase data(demo.dataDatabase(company.rec));
            // Each row of ACCDEF1 overwrites the fields; the installation test checks that the
            // table has exactly one row.
            data.forEach("SELECT * FROM ACCDEF1", [&](const fb::Query& q) {
                company.name = q.field("SHOUGOU").asText();
                company.dataType = q.field("DATATYPE").asInt();
                company.kishu = q.field("KISHU").asDate();
                company.kimatu = q.field("KIMATU").asDate();
                company.rounding = q.field("SDAI_HASUU1").asInt();
            });
            company.versionMajor = data.integer("SELECT MAJOR FROM ACCVERSION WHERE REC=1");
            // Counts branches; the facility row with an empty SCODE is not one of them.
            company.branches = data.integer("SELECT COUNT(*) FROM SISETUMST WHERE SCODE<>''");
            // Only a data set with a stored password has this key; without it dataPassword stays
            // empty.
            data.forEach(
                "SELECT ATEXT FROM ACCREG WHERE AGROUP=:G AND ACODE=:K",
                [&](const fb::Query& q) { company.dataPassword = db::decodeDataPasswordV2(q.field(0).asText(), {}); },
                {{"G", "基本設定"}, {"K", "データパスワードV2"}});
            // The company is appended before its assets are read, so back() is this company for
            // every asset row.
            r.companies.push_back(company);
            // The LEFT JOIN keeps assets whose account code has no KAMOKUMST row, and HASACCOUNT
            // is 0 for them.
            data.forEach("SELECT KS.*, K.KNAME, CASE WHEN K.KCODE IS NULL THEN 0 ELSE 1 END AS HASACCOUNT"
                         " FROM KS_SISAN KS LEFT JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE) ORDER BY KS.REC",
                         [&](const fb::Query& q) {
                             AssetRow a;
                             a.company = &r.companies.back();
                             a.rec = q.field("REC").asInt();
                             a.controlNo = q.field("KANRI").asText();
                             a.hasAccount = q.field("HASACCOUNT").asInt() == 1;
                             a.accountName = q.field("KNAME").asText();
                             a.method = q.field("GSHOUHOU").asInt();
                             a.name = q.field("MEISYOU").asText();
                             a.acquired = q.field("SYUTODATE").asDate();
                             a.life = q.field("TAIYOUYY").asInt();
                             a.cost = q.field("SYUTOKIN").asCurrency();
                             a.base = q.field("KISOKIN").asCurrency();
                             a.rate = q.field("SYOURITU").asCurrency();
                             a.ordinary = q.field("FUTUSYOUKIN").asCurrency();
                             a.additional = q.field("WARISYOUKIN").asCurrency();
                             a.total = q.field("SYOUKINKEI").asCurrency();
                             a.endBalance = q.field("MATUMISYOUKIN").asCurrency();
                             a.residualGuarantee = q.field("ZANKAHOSYOUGAKU").asCurrency();
                             a.revisedPriceEntered = q.field("KAITEISYUTOKUKAGAKU_INPUT").asCurrency();
                             a.useEnteredRevisedPrice = q.field("ISINPKAITEISYUTOKUKAGAKU").asInt();
                             // These three columns exist only in the current layout. For older
                             // layouts the flags stay 0 and adjustedPrice keeps its default.
                             if (q.hasField("TEIRITU250")) {
                                 a.teiritu250 = q.field("TEIRITU250").asInt();
                                 a.teiritu200 = q.field("TEIRITU200").asInt();
                                 a.adjustedPrice = q.field("SYUTOKUKAGAKUCHOSEI").asCurrency();
                             }
                             r.assets.push_back(a);
                             // Counts assets per company; the company check for a data set without
                             // assets relies on this.
                             ++r.companies.back().assets;
                         });
        }
        return r;
    }();
    return all;
}

// ---------------------------------------------------------------------------------------
// The terms of the schedules, computed from a register row
// ---------------------------------------------------------------------------------------

bool newMethod(const AssetRow& a) {
    // An asset without acquisition date is neither new-method nor old-method.
    return !a.acquired.isNull() && a.acquired >= kNewMethodStart;
}
bool oldMethod(const AssetRow& a) {
    return !a.acquired.isNull() && a.acquired < kNewMethodStart;
}

std::int64_t wholeUnits(Currency c) {
    return c.wholePart();
}

bool atFivePercent(const AssetRow& a) {
    // Gives five percent of the cost in whole units, truncated: the units are multiplied by 5,
    // then divided by 100 and by kScale. With 1/10000 units, a cost of 1,000,001 gives 50,000,
    // because the .05 is dropped.
    const std::int64_t fivePercent = a.cost.units() * 5 / 100 / Currency::kScale;
    // An old-method asset is at five percent in a period lying wholly on or after 2007-04-01 when
    // end balance plus total is no more than that five percent. End balance plus total is its
    // value before this period's depreciation.
    return oldMethod(a) && a.company->kishu >= kNewMethodStart && a.company->kimatu >= kNewMethodStart &&
           Currency::fromInteger(fivePercent) >= a.endBalance + a.total;
}

bool uses200Table(const AssetRow& a) {
    // The 200 % table applies to a new-method asset in a period ending on or after 2007-04-01 in
    // two cases. It either carries the 200 % flag, or it was acquired from 2012-04-01 without the
    // 250 % flag.
    return a.company->kimatu >= kNewMethodStart && newMethod(a) &&
           (a.teiritu200 == 1 || (a.acquired >= k200TableStart && a.teiritu250 != 1));
}

// Guarantee rates of the declining-balance tables (250 %, 200 %) for the useful lives the
// demo's new-method assets have.
const std::map<int, std::pair<double, double>> kGuaranteeRates = {
    {4, {0.05274, 0.12499}},  {5, {0.06249, 0.10800}},  {6, {0.05776, 0.09911}},
    {10, {0.04448, 0.06552}}, {15, {0.03217, 0.04565}},
};

// Amount times rate in 1/10000 units, rounded half to even.
std::int64_t productUnits(Currency amount, double rate) {
    // The product is rounded once. std::nearbyint uses the current rounding mode, which by default
    // rounds to nearest with ties to even (2.5 gives 2, 3.5 gives 4).
    const double exact = static_cast<double>(amount.units()) * rate;
    return static_cast<std::int64_t>(std::nearbyint(exact));
}

// Depreciation before adjustment and guarantee amount, in 1/10000 units.
std::pair<std::int64_t, std::int64_t> beforeAndGuarantee(const AssetRow& a) {
    // A useful life missing from the table fails the calling test and gives two zeros.
    const auto rates = kGuaranteeRates.find(a.life);
    if (rates == kGuaranteeRates.end()) {
        ADD_FAILURE() << "no guarantee rate here for a useful life of " << a.life << " (" << a.controlNo << ")";
        return {0, 0};
    }
    // Each pair holds the 250 % guarantee rate first and the 200 % rate second.
    const double g = uses200Table(a) ? rates->second.second : rates->second.first;
    // The depreciation before adjustment is the base amount times the depreciation rate.
    const std::int64_t before = productUnits(a.base, a.rate.toDouble());
    // An asset on the 200 % flag takes its guarantee amount from the adjusted price, cut to whole
    // units (12,345.6789 becomes 12,345). Any other asset multiplies its cost by the rate and
    // keeps the fraction.
    const std::int64_t guarantee = a.teiritu200 == 1 && newMethod(a)
                                       ? productUnits(a.adjustedPrice, g) / Currency::kScale * Currency::kScale
                                       : productUnits(a.cost, g);
    return {before, guarantee};
}

bool revisedCase(const AssetRow& a) {
    if (a.method != method::kDecliningBalance || !newMethod(a)) {
        return false;
    }
    const auto [before, guarantee] = beforeAndGuarantee(a);
    // The revised case holds only when the guarantee amount is strictly greater than the
    // depreciation before adjustment.
    return guarantee > before;
}

bool guaranteeEqualsBefore(const AssetRow& a) {
    if (a.method != method::kDecliningBalance || !newMethod(a)) {
        return false;
    }
    const auto [before, guarantee] = beforeAndGuarantee(a);
    // Equal amounts are the boundary that revisedCase's strict comparison leaves out.
    return guarantee == before;
}

bool inPeriod(const AssetRow& a) {
    // Both the first and the last day of the period count as inside it.
    return !a.acquired.isNull() && a.acquired >= a.company->kishu && a.acquired <= a.company->kimatu;
}

// Rows the export reads: data the wizard lists, an account row, a schedule's method, and
// for small amounts an acquisition inside the period.
bool exported(const AssetRow& a) {
    // Methods 1 to 6 are the schedules' methods; method 0 and method 7 assets are never exported.
    return a.company->listed() && a.hasAccount && a.method >= 1 && a.method <= 6 &&
           (a.method != method::kSmallAmount || inPeriod(a));
}

// Counts UTF-8 characters by counting the bytes that are not continuation bytes (10xxxxxx). "財務"
// has six bytes and two characters.
int characters(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

bool allDoubleByte(const std::string& name, int count) {
    // The check needs count characters and 2 × count bytes in code page 932. Since no character
    // there takes more than two bytes, this holds only when every character is double-byte.
    return characters(name) == count && text::cp932Width(name) == 2 * count;
}

bool hasHalfWidthKatakana(const std::string& name) {
    const std::string bytes = text::toCp932(name);
    // Walks the code page 932 bytes one character at a time. A lead byte skips its trail byte, so
    // a trail byte in 0xA1–0xDF is not mistaken for a single-byte half-width katakana.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (text::isLeadByte(b)) {
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            return true;
        }
    }
    return false;
}

// The 16th byte of the name begins a double-byte character.
bool sixteenthByteIsLeadByte(const std::string& name) {
    const std::string bytes = text::toCp932(name);
    std::size_t i = 0;
    // Steps one character at a time through the first 15 bytes. A double-byte character starting
    // at index 14 carries i to 16, which the check below rejects.
    while (i < bytes.size() && i < 15) {
        i += text::isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    }
    // True only when the first 15 bytes end on a character boundary and the byte at index 15, the
    // 16th, is a lead byte. For example, seven double-byte characters and one single-byte
    // character reach i = 15.
    return i == 15 && i < bytes.size() && text::isLeadByte(static_cast<unsigned char>(bytes[i]));
}

bool halfUnit(Currency c) {
    // True when the fraction is exactly one half of a unit.
    return c.fractionUnits() == Currency::kScale / 2;
}

bool acquiredOn(const AssetRow& a, int y, int m, int d) {
    return a.acquired == Date::fromYmd(y, m, d);
}

// ---------------------------------------------------------------------------------------

struct AssetCase {
    const char* what;
    std::function<bool(const AssetRow&)> holds;
};

TEST(DemoCases, EveryScheduleCaseHasAnExportedAsset) {
    // m builds the predicate for one depreciation method.
    const auto m = [](int method) { return [method](const AssetRow& a) { return a.method == method; }; };
    const AssetCase cases[] = {
        {"straight-line", m(method::kStraightLine)},
        {"declining balance", m(method::kDecliningBalance)},
        {"equal instalments", m(method::kEqualInstalments)},
        {"lump-sum", m(method::kLumpSum)},
        {"small amount", m(method::kSmallAmount)},
        {"lease", m(method::kLease)},
        {"straight-line, new method", [](const AssetRow& a) { return a.method == 1 && newMethod(a); }},
        {"straight-line, old method, ordinary",
         [](const AssetRow& a) { return a.method == 1 && oldMethod(a) && !atFivePercent(a); }},
        {"straight-line, old method at five percent",
         [](const AssetRow& a) { return a.method == 1 && atFivePercent(a); }},
        {"straight-line at five percent without depreciation",
         [](const AssetRow& a) { return a.method == 1 && atFivePercent(a) && a.total.isZero(); }},
        {"old method in a period that began before 2007-04-01, at five percent of the cost",
         [](const AssetRow& a) {
             // This is written out here because atFivePercent requires a period that begins on or
             // after 2007-04-01.
             return oldMethod(a) && a.company->kishu < kNewMethodStart &&
                    Currency::fromInteger(a.cost.units() * 5 / 100 / Currency::kScale) >= a.endBalance + a.total;
         }},
        {"straight-line with additional depreciation",
         [](const AssetRow& a) { return a.method == 1 && !a.additional.isZero(); }},
        {"declining balance, old method, ordinary",
         [](const AssetRow& a) { return a.method == 2 && oldMethod(a) && !atFivePercent(a); }},
        {"declining balance, old method at five percent",
         [](const AssetRow& a) { return a.method == 2 && atFivePercent(a); }},
        {"250 % table by the acquisition date",
         [](const AssetRow& a) { return a.method == 2 && newMethod(a) && !uses200Table(a) && a.teiritu250 == 0; }},
        {"250 % table by the transitional flag",
         [](const AssetRow& a) { return a.method == 2 && a.teiritu250 == 1 && a.acquired >= k200TableStart; }},
        {"200 % table by the acquisition date",
         [](const AssetRow& a) { return a.method == 2 && uses200Table(a) && a.teiritu200 == 0; }},
        {"200 % table by the transitional flag, with an adjusted price",
         [](const AssetRow& a) {
             // The asset was acquired before 2012-04-01 yet is on the 200 % table through its
             // flag, with a price adjustment entered.
             return a.method == 2 && a.teiritu200 == 1 && a.acquired < k200TableStart && !a.adjustedPrice.isZero();
         }},
        {"revised case on the 250 % table", [](const AssetRow& a) { return revisedCase(a) && !uses200Table(a); }},
        {"revised case on the 200 % table", [](const AssetRow& a) { return revisedCase(a) && uses200Table(a); }},
        {"revised case with an entered revised price",
         [](const AssetRow& a) { return revisedCase(a) && a.useEnteredRevisedPrice == 1; }},
        {"declining balance, new method, not revised",
         [](const AssetRow& a) { return a.method == 2 && newMethod(a) && !revisedCase(a); }},
        {"guarantee amount equal to the depreciation before adjustment", guaranteeEqualsBefore},
        {"lease without residual value guarantee",
         [](const AssetRow& a) { return a.method == 6 && a.residualGuarantee.isZero(); }},
        {"lease with residual value guarantee",
         [](const AssetRow& a) { return a.method == 6 && !a.residualGuarantee.isZero(); }},
        {"small amount acquired on the period's first day",
         [](const AssetRow& a) { return a.method == 5 && a.acquired == a.company->kishu; }},
        {"small amount acquired on the period's last day",
         [](const AssetRow& a) { return a.method == 5 && a.acquired == a.company->kimatu; }},
        {"small amount whose name's 16th byte begins a double-byte character",
         [](const AssetRow& a) { return a.method == 5 && sixteenthByteIsLeadByte(a.name); }},
        {"small amount whose name needs three 16-byte pieces",
         [](const AssetRow& a) { return a.method == 5 && text::cp932Width(a.name) > 32; }},
        {"small amount whose account name needs two pieces",
         [](const AssetRow& a) {
             // An account name of 17 to 32 bytes fills one 16-byte piece and spills into a second.
             return a.method == 5 && text::cp932Width(a.accountName) > 16 && text::cp932Width(a.accountName) <= 32;
         }},
        {"lump-sum without acquisition date", [](const AssetRow& a) { return a.method == 4 && a.acquired.isNull(); }},
        {"acquired on the last day of 平成 (2019-04-30)", [](const AssetRow& a) { return acquiredOn(a, 2019, 4, 30); }},
        {"acquired on the first day of 令和 (2019-05-01)", [](const AssetRow& a) { return acquiredOn(a, 2019, 5, 1); }},
        {"acquired on the last day of 昭和 (1989-01-07)", [](const AssetRow& a) { return acquiredOn(a, 1989, 1, 7); }},
        {"acquired on the first day of 平成 (1989-01-08)", [](const AssetRow& a) { return acquiredOn(a, 1989, 1, 8); }},
        {"acquired on the last day of the old method (2007-03-31)",
         [](const AssetRow& a) { return acquiredOn(a, 2007, 3, 31); }},
        {"acquired on the first day of the new method (2007-04-01)",
         [](const AssetRow& a) { return acquiredOn(a, 2007, 4, 1); }},
        {"asset name of 8 double-byte characters", [](const AssetRow& a) { return allDoubleByte(a.name, 8); }},
        {"asset name of 10 double-byte characters", [](const AssetRow& a) { return allDoubleByte(a.name, 10); }},
        {"asset name of 20 double-byte characters", [](const AssetRow& a) { return allDoubleByte(a.name, 20); }},
        {"account name of 8 double-byte characters", [](const AssetRow& a) { return allDoubleByte(a.accountName, 8); }},
        {"account name of 10 double-byte characters",
         [](const AssetRow& a) { return allDoubleByte(a.accountName, 10); }},
        {"half-width katakana in an asset name", [](const AssetRow& a) { return hasHalfWidthKatakana(a.name); }},
        {"half-width katakana in an account name",
         [](const AssetRow& a) { return hasHalfWidthKatakana(a.accountName); }},
        {"amounts with a half unit, rounding down and up to even",
         [](const AssetRow& a) {
             // Both amounts end in exactly one half. Under half-to-even an even whole part rounds
             // down and an odd one rounds up, so ordinary shows the down case and endBalance the
             // up case.
             return halfUnit(a.ordinary) && halfUnit(a.endBalance) && (wholeUnits(a.ordinary) % 2) == 0 &&
                    (wholeUnits(a.endBalance) % 2) == 1;
         }},
        {"a period shorter than twelve months",
         [](const AssetRow& a) { return a.company->kishu.daysUntil(a.company->kimatu) < 360; }},
        {"medical corporation", [](const AssetRow& a) { return a.company->dataType == 3; }},
    };
    // Each case needs at least one asset that the export reads and that the case describes.
    const Registers& r = registers();
    for (const AssetCase& c : cases) {
        const AssetRow* example = nullptr;
        for (const AssetRow& a : r.assets) {
            // The first matching asset in register order is the example; the search stops there.
            if (exported(a) && c.holds(a)) {
                example = &a;
                break;
            }
        }
        EXPECT_NE(example, nullptr) << "no exported asset shows: " << c.what;
        if (example != nullptr) {
            // The case is logged with its example's company and control number, so the asset
            // behind each case can be found.
            std::printf("[ case     ] %-75s %s %s\n", c.what, example->company->name.c_str(),
                        example->controlNo.c_str());
        }
    }
}

TEST(DemoCases, AssetsTheExportLeavesOutAreThereToo) {
    // Each kind of asset must exist in listed data, and every one of them must be left out by
    // exported.
    const AssetCase cases[] = {
        {"small amount acquired the day before the period",
         [](const AssetRow& a) { return a.method == 5 && a.acquired == a.company->kishu.addDays(-1); }},
        {"small amount acquired the day after the period",
         [](const AssetRow& a) { return a.method == 5 && a.acquired == a.company->kimatu.addDays(1); }},
        {"small amount without acquisition date",
         [](const AssetRow& a) { return a.method == 5 && a.acquired.isNull(); }},
        {"method 0 (not depreciated)", [](const AssetRow& a) { return a.method == 0; }},
        {"method 7", [](const AssetRow& a) { return a.method == 7; }},
        {"account code without an account row", [](const AssetRow& a) { return !a.hasAccount; }},
    };
    const Registers& r = registers();
    for (const AssetCase& c : cases) {
        bool found = false;
        for (const AssetRow& a : r.assets) {
            // Only listed data sets count here, because an asset of unlisted data is left out for
            // that reason alone.
            if (a.company->listed() && c.holds(a)) {
                EXPECT_FALSE(exported(a)) << c.what << ": " << a.controlNo;
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no asset shows: " << c.what;
    }
}

TEST(DemoCases, CompaniesCoverTheDataSetsTheWizardMeets) {
    const Registers& r = registers();
    // any tells whether at least one company satisfies the predicate.
    const auto any = [&](const std::function<bool(const CompanyRow&)>& holds) {
        for (const CompanyRow& c : r.companies) {
            if (holds(c)) {
                return true;
            }
        }
        return false;
    };
    // A period starting before the first day of the new era and ending on or after it.
    EXPECT_TRUE(any([](const CompanyRow& c) { return c.listed() && c.kishu < kReiwaStart && c.kimatu >= kReiwaStart; }))
        << "a period across the change of era";
    EXPECT_TRUE(any([](const CompanyRow& c) {
        return c.listed() && c.kishu < kNewMethodStart && c.kimatu >= kNewMethodStart;
    })) << "a period across 2007-04-01";
    EXPECT_TRUE(any([](const CompanyRow& c) { return c.listed() && c.dataType == 1; })) << "a corporation";
    EXPECT_TRUE(any([](const CompanyRow& c) { return c.listed() && c.dataType == 3 && c.branches > 0; }))
        << "a medical corporation with facilities";
    EXPECT_TRUE(any([](const CompanyRow& c) { return c.listed() && c.assets == 0; })) << "a company without assets";
    EXPECT_TRUE(any([](const CompanyRow& c) { return c.listed() && c.assets > 0 && !c.dataPassword.empty(); }))
        << "an exportable data set with a data password";
    EXPECT_TRUE(any([](const CompanyRow& c) { return !c.listed() && c.dataType == 2; })) << "individual data";
    EXPECT_TRUE(any([](const CompanyRow& c) { return !c.listed() && c.versionMajor < 15; })) << "an old data version";
    // Lump-sum thirds with a fraction, under the rounding settings 1 and 2.
    for (int rounding : {1, 2}) {
        // For each rounding setting, a listed company is needed whose lump-sum bases add up to an
        // amount that does not split into three whole units. A total of 100 leaves a remainder; 99
        // does not.
        EXPECT_TRUE(any([&](const CompanyRow& c) {
            Currency total;
            for (const AssetRow& a : r.assets) {
                if (a.company == &c && a.method == method::kLumpSum) {
                    total += a.base;
                }
            }
            return c.listed() && c.rounding == rounding && !total.isZero() &&
                   total.units() % (3 * Currency::kScale) != 0;
        })) << "lump-sum third with a fraction under rounding "
            << rounding;
    }
    // A listed data set whose export stops: an asset of a dated schedule without date.
    EXPECT_TRUE(any([&](const CompanyRow& c) {
        // The first dated-schedule asset without a date decides for its company: the company
        // counts only if its data is listed. Every method 1–6 except lump-sum and small amount
        // needs a date.
        for (const AssetRow& a : r.assets) {
            if (a.company == &c && a.hasAccount && a.acquired.isNull() && a.method >= 1 && a.method <= 6 &&
                a.method != method::kLumpSum && a.method != method::kSmallAmount) {
                return c.listed();
            }
        }
        return false;
    })) << "an asset without acquisition date";
}

} // namespace
} // namespace zeruba::tools::demo::test
