/*
 * Builds the fixed table of five eras, newest first as EraByTable's walk needs, each with the
 * calendar year it began as year offset.
 */
#include "db/EraTable.h"

namespace zeruba::db {

TGengoArray BuiltInEraTable() {
    return {
        {"令和", "R", fb::Date::fromYmd(2019, 5, 1), 2019},   {"平成", "H", fb::Date::fromYmd(1989, 1, 8), 1989},
        {"昭和", "S", fb::Date::fromYmd(1926, 12, 25), 1926}, {"大正", "T", fb::Date::fromYmd(1912, 7, 30), 1912},
        {"明治", "M", fb::Date::fromYmd(1868, 9, 8), 1868},
    };
}

} // namespace zeruba::db
