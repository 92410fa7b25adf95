#pragma once

// The Japanese era table: filled from the system database after the login
// (TDM::LoadEraTable), newest era first; the built-in table stands in when the
// database has none.

#include "fb/Date.h"

#include <string>
#include <vector>

namespace zeruba::db {

// One era: name ("令和"), one-letter sign ("R"), first day, and the calendar year in
// which its year 1 falls.
struct TGengoRec {
    std::string Name;
    std::string Sign;
    fb::Date StartDate;
    int YearOffset = 0;
    bool operator==(const TGengoRec&) const = default;
};

using TGengoArray = std::vector<TGengoRec>;

// A date in era form: era name and sign, year of the era, month, day.
struct TWarekiRec {
    std::string Name;
    std::string Sign;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool operator==(const TWarekiRec&) const = default;
};

// 令和 R 2019/05/01, 平成 H 1989/01/08, 昭和 S 1926/12/25, 大正 T 1912/07/30,
// 明治 M 1868/09/08, each with the year it began as year offset.
TGengoArray BuiltInEraTable();

// The process-wide era table.
inline TGengoArray GengoArray = BuiltInEraTable();

} // namespace zeruba::db
