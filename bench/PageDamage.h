#pragma once

// Damaged database files for the page sweep and the tests that keep its findings: one
// page of a Firebird database file overwritten with random bytes from a fixed seed, so
// that a damage found once can be made again byte for byte.

#include <cstdint>
#include <string>

namespace zeruba::bench {

// The page size written in the database file's header page (bytes 16-17, little
// endian). Throws std::runtime_error when the file cannot be read or holds no
// plausible page size (a power of two of at least 1 KiB that divides the file).
std::uint32_t databasePageSize(const std::string& file);
// Pages in the file (its size over the page size).
std::uint32_t databasePageCount(const std::string& file);

// The page header (type, flags, generation, SCN, page number). Damage behind it reaches
// the engine's reading of the page's contents; a damaged header is mostly refused at once
// as a page of the wrong type.
constexpr std::uint32_t kPageHeaderSize = 16;

// Overwrites page `page` of the file, from byte `keep` of the page to its end, with bytes
// of std::mt19937 seeded with seed (four bytes of each draw, lowest first, the first
// draw for byte 0 of the page). Throws std::runtime_error when it cannot.
void damagePage(const std::string& file, std::uint32_t pageSize, std::uint32_t page, std::uint32_t seed,
                std::uint32_t keep = kPageHeaderSize);

// The type byte of a page (the first byte of its header; 5 is a data page).
int pageType(const std::string& file, std::uint32_t pageSize, std::uint32_t page);
constexpr int kDataPageType = 5;

// Overwrites page `page` of the file from byte `keep` of the page to its end with zero
// bytes: an emptied data page, which the validation reports as an error without
// crashing or hanging.
void emptyPage(const std::string& file, std::uint32_t pageSize, std::uint32_t page,
               std::uint32_t keep = kPageHeaderSize);

} // namespace zeruba::bench
