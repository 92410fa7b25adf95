/*
 * Appends synthetic assets to KS_SISAN inside one transaction. It reads the account codes, the
 * fiscal period and the highest REC, and stops before any insert when these are unusable. It then
 * executes one prepared insert per asset, with every value derived from the loop index, and
 * commits. Method codes cycle 1 to 6, so the per-method counts differ by at most one.
 */
#include "bench/LargeRegister.h"

#include "fb/Currency.h"
#include "fb/Database.h"
#include "fb/Date.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zeruba::bench {

namespace {

constexpr std::array<std::string_view, 6> kNames{"機械装置", "工具器具備品", "リース資産",
                                                 "繰延資産", "ｿﾌﾄｳｪｱ",       "一括償却資産"};

// Builds a Currency from whole units plus a fraction. For example, yen(150000, 2500) gives 150000
// × kScale + 2500 units.
fb::Currency yen(std::int64_t whole, std::int64_t tenThousandths = 0) {
    return fb::Currency::fromUnits(whole * fb::Currency::kScale + tenThousandths);
}

// amount × rate (rate in 1/10000), cut to whole yen.
fb::Currency share(fb::Currency amount, std::int64_t rateUnits) {
    // The fraction of amount is dropped before multiplying. For example, an amount of 1000 whole
    // plus a fraction, at rate 2500, gives 1000 × 2500 units.
    return fb::Currency::fromUnits((amount.units() / fb::Currency::kScale) * rateUnits);
}

} // namespace

RegisterFill fillRegister(const std::string& file, const std::string& user, const std::string& password,
                          std::size_t count) {
    fb::Database database;
    database.setName(file);
    database.setLogin(user, password);
    database.attach();
    fb::Transaction transaction(database);
    transaction.start();

    std::vector<std::string> accounts;
    fb::Date periodStart;
    fb::Date periodEnd;
    // COALESCE makes this 0 for an empty register, so new rows then start at REC 1.
    int lastRec = 0;
    {
        fb::Statement read(database, transaction);
        read.add("SELECT KCODE FROM KAMOKUMST ORDER BY KCODE");
        for (read.open(); !read.atEnd(); read.next()) {
            accounts.push_back(read.field("KCODE").asText());
        }
        // add appends text, as the multi-line insert shows, so clear must run before the next
        // query is added.
        read.clear();
        read.add("SELECT KISHU, KIMATU FROM ACCDEF1");
        read.open();
        // Only the first ACCDEF1 row is used.
        if (read.atEnd()) {
            throw std::runtime_error(file + ": no basic settings row (ACCDEF1)");
        }
        periodStart = read.field("KISHU").asDate();
        periodEnd = read.field("KIMATU").asDate();
        read.clear();
        read.add("SELECT COALESCE(MAX(REC), 0) AS LASTREC FROM KS_SISAN");
        read.open();
        lastRec = read.field("LASTREC").asInt();
    }
    if (accounts.empty()) {
        throw std::runtime_error(file + ": no accounts (KAMOKUMST)");
    }
    if (periodStart.isNull() || periodEnd < periodStart) {
        throw std::runtime_error(file + ": no fiscal period");
    }

    fb::Statement insert(database, transaction);
    insert.add("INSERT INTO KS_SISAN (REC, KANRI, KCODE, GSHOUHOU, MEISYOU, SYUTODATE, TAIYOUYY, SYUTOKIN, KISOKIN,");
    insert.add(" SYOURITU, SYOUKIKANSTR, SYOUKIKANEND, FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, MATUMISYOUKIN,");
    insert.add(" ZANKAHOSYOUGAKU)");
    insert.add("VALUES (:REC, :KANRI, :KCODE, :GSHOUHOU, :MEISYOU, :SYUTODATE, :TAIYOUYY, :SYUTOKIN, :KISOKIN,");
    insert.add(" :SYOURITU, :SYOUKIKANSTR, :SYOUKIKANEND, :FUTUSYOUKIN, :WARISYOUKIN, :SYOUKINKEI, :MATUMISYOUKIN,");
    insert.add(" :ZANKAHOSYOUGAKU)");
    insert.prepare();

    const fb::Date oldest = fb::Date::fromYmd(1985, 1, 1);
    // Kept at least 1 so the date modulo below never divides by zero when the period starts on or
    // before 1985-01-01.
    const std::int32_t span = std::max(1, oldest.daysUntil(periodStart));
    // Counts both ends, so a period from 1 April to 31 March of the next year gives 365 or 366.
    const std::int32_t periodDays = periodStart.daysUntil(periodEnd) + 1;
    RegisterFill fill;
    char text[64];
    for (std::size_t i = 0; i < count; ++i) {
        const int method = static_cast<int>(i % 6) + 1;
        const auto n = static_cast<std::int64_t>(i);
        const int rec = lastRec + static_cast<int>(i) + 1;
        // For example, REC 42 gives KANRI B000000042.
        std::snprintf(text, sizeof text, "B%09d", rec);
        insert.setInt("REC", rec);
        insert.setString("KANRI", text);
        insert.setString("KCODE", accounts[i % accounts.size()]);
        insert.setInt("GSHOUHOU", method);
        // The name is passed by explicit length because a string_view need not end in a null. rec
        // % 100000 keeps the number to five digits.
        std::snprintf(text, sizeof text, "%.*s 第%05d号", static_cast<int>(kNames[method - 1].size()),
                      kNames[method - 1].data(), rec % 100000);
        insert.setString("MEISYOU", text);

        // Small amounts are exported only when acquired within the period.
        const fb::Date acquired = method == 5 ? periodStart.addDays(static_cast<std::int32_t>((n * 37) % periodDays))
                                              : oldest.addDays(static_cast<std::int32_t>((n * 97) % span));
        insert.setDate("SYUTODATE", acquired);
        // Method 4 always gets a life of 3, method 6 gets 3 to 7, and the others get 2 to 50.
        const int life = method == 4 ? 3 : method == 6 ? 3 + static_cast<int>(n % 5) : 2 + static_cast<int>(n % 49);
        insert.setInt("TAIYOUYY", life);

        const fb::Currency cost = method == 4 || method == 5 ? yen(100000 + (n * 7919) % 199999, (n % 2) * 5000)
                                                             : yen(150000 + (n * 7919) % 9000000, (n % 4) * 2500);
        // Straight-line style rate 1/life, declining balance 2/life (in 1/10000).
        const std::int64_t rate = method == 2 ? std::min<std::int64_t>(10000, 20000 / life) : 10000 / life;
        const fb::Currency base = method == 2 ? share(cost, 6000) : cost;
        // An asset acquired in the period starts in the month after its acquisition month, with
        // month 12 wrapping to 1. Older assets start at month 1.
        const int firstMonth = acquired >= periodStart ? acquired.month() % 12 + 1 : 1;
        // For example, with rate 2000 and firstMonth 4, the asset is depreciated for 9 months at
        // 2000 × 9 / 12 = 1500.
        const fb::Currency ordinary = share(base, rate * (13 - firstMonth) / 12);
        // Every 50th asset, starting with n = 0, gets an additional amount of 1000 rate units of
        // its ordinary amount.
        const fb::Currency additional = n % 50 == 0 ? share(ordinary, 1000) : fb::Currency();
        insert.setCurrency("SYUTOKIN", cost);
        insert.setCurrency("KISOKIN", base);
        insert.setCurrency("SYOURITU", fb::Currency::fromUnits(rate));
        insert.setInt("SYOUKIKANSTR", firstMonth);
        insert.setInt("SYOUKIKANEND", 12);
        insert.setCurrency("FUTUSYOUKIN", ordinary);
        insert.setCurrency("WARISYOUKIN", additional);
        insert.setCurrency("SYOUKINKEI", ordinary + additional);
        // The year-end balance is the base less both depreciation amounts.
        insert.setCurrency("MATUMISYOUKIN", base - ordinary - additional);
        // Only every third method-6 asset gets a guaranteed residual value.
        insert.setCurrency("ZANKAHOSYOUGAKU", method == 6 && n % 3 == 0 ? share(cost, 1000) : fb::Currency());
        insert.execute();
        ++fill.perMethod[static_cast<std::size_t>(method - 1)];
    }
    fill.assets = count;
    // All rows are committed together, only after the last insert.
    transaction.commit();
    database.detach();
    return fill;
}

} // namespace zeruba::bench
