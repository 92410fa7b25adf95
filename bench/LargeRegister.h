#pragma once

// A large fixed-asset register for the export benchmark (and the tests that need a run
// that takes a while): assets spread evenly over the six depreciation methods, written
// into an existing data database through the Firebird layer with one prepared insert
// in one transaction.
//
// The values are plausible rather than exact: acquisition dates spread over four
// decades (both eras, both declining-balance rate tables), lives 2 to 50 years, names
// of double-byte and half-width characters, amounts with fractions. Small-amount assets
// are acquired inside the fiscal period, so that every asset is exported.

#include <array>
#include <cstddef>
#include <string>

namespace zeruba::bench {

struct RegisterFill {
    std::size_t assets = 0;
    // Assets per method code 1 to 6 (index 0 is method 1).
    std::array<std::size_t, 6> perMethod{};
};

// Appends `count` assets to KS_SISAN of the data database `file` (attached embedded
// with the installation's database user). Account codes are taken from KAMOKUMST, the
// fiscal period from ACCDEF1. The register's existing rows stay; new rows get REC and
// KANRI numbers after them. Throws fb::DbError or std::runtime_error.
RegisterFill fillRegister(const std::string& file, const std::string& user, const std::string& password,
                          std::size_t count);

} // namespace zeruba::bench
