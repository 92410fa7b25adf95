#pragma once

// The text code of the data password (settings key データパスワードV2): each character
// of the password is moved forward in a 62-symbol alphabet by a running sum of the
// byte values of a seven-letter key. The accounting product encodes, this program
// decodes; both must use the same key and alphabet order, so they are installation
// settings, read from AppInfo.ini:
//
//     [DataPassword]
//     V2Key=<seven lower-case letters>          default kDefaultDataPasswordV2Key
//     V2Alphabet=<the 62 symbols, each once>   default kDefaultDataPasswordV2Alphabet
//
// A missing or empty entry means the default.

#include <optional>
#include <string>
#include <string_view>

namespace zeruba::platform {
class ProfileFile;
}

namespace zeruba::db {

inline constexpr std::string_view kDataPasswordV2Section = "DataPassword";
inline constexpr std::string_view kDataPasswordV2KeyEntry = "V2Key";
inline constexpr std::string_view kDataPasswordV2AlphabetEntry = "V2Alphabet";
inline constexpr std::string_view kDefaultDataPasswordV2Key = "velmora";
inline constexpr std::string_view kDefaultDataPasswordV2Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
// Characters of a coded password that are decoded; the rest is ignored.
inline constexpr std::size_t kDataPasswordV2MaxLength = 8;

struct DataPasswordV2Code {
    std::string key{kDefaultDataPasswordV2Key};
    std::string alphabet{kDefaultDataPasswordV2Alphabet};
};

// The installation's code (process-wide); the defaults until readDataPasswordV2Code
// replaces them at start-up.
inline DataPasswordV2Code dataPasswordV2Code;

// Why the code cannot be used, or nullopt: the key must be seven lower-case letters
// a-z, the alphabet the 26 upper-case letters, the 10 digits and the 26 lower-case
// letters, each exactly once, in any order.
std::optional<std::string> checkDataPasswordV2Code(const DataPasswordV2Code& code);

// Reads the code from the profile (AppInfo.ini). Returns an error message naming the
// file and the entry when a value is set but unusable; `code` is then left unchanged.
std::optional<std::string> readDataPasswordV2Code(const platform::ProfileFile& profile, DataPasswordV2Code& code);

// Decodes at most kDataPasswordV2MaxLength characters; a character outside the
// alphabet ends the result. Never fails.
std::string decodeDataPasswordV2(std::string_view coded, const DataPasswordV2Code& code = dataPasswordV2Code);

// The encoding direction, as the accounting product writes the key (used by the demo
// installation and the tests). Throws std::invalid_argument for a password longer than
// kDataPasswordV2MaxLength or with a character outside the alphabet.
std::string encodeDataPasswordV2(std::string_view plain, const DataPasswordV2Code& code = dataPasswordV2Code);

} // namespace zeruba::db
