/*
 * A shift cipher over a configurable alphabet for the data password. walkKey produces a running
 * shift for each position, and decodeDataPasswordV2 and encodeDataPasswordV2 move each character
 * back or forward by it. readDataPasswordV2Code takes the key and alphabet from the profile,
 * falling back to the defaults for empty entries. It accepts them only when
 * checkDataPasswordV2Code reports no problem.
 */
#include "db/DataPasswordV2.h"

#include "platform/ProfileFile.h"

#include <algorithm>
#include <stdexcept>

namespace zeruba::db {

namespace {

// The running shift of every position: the byte values of the key's characters added
// up, the key repeated as often as needed.
template <typename Step> void walkKey(std::string_view text, const DataPasswordV2Code& code, Step step) {
    // An empty key or alphabet produces no steps, so both directions return an empty string
    // instead of taking a remainder by zero.
    if (code.key.empty() || code.alphabet.empty()) {
        return;
    }
    const int symbols = static_cast<int>(code.alphabet.size());
    int shift = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < text.size() && i < kDataPasswordV2MaxLength; ++i, ++j) {
        if (j == code.key.size()) {
            j = 0;
        }
        // For a key "abc" and 62 symbols the shifts are 97%62=35, (35+98)%62=9 and (9+99)%62=46,
        // then the key repeats: (46+97)%62=19.
        shift = (shift + static_cast<unsigned char>(code.key[j])) % symbols;
        if (!step(text[i], shift)) {
            return;
        }
    }
}

} // namespace

std::optional<std::string> checkDataPasswordV2Code(const DataPasswordV2Code& code) {
    if (code.key.size() != kDefaultDataPasswordV2Key.size() ||
        !std::all_of(code.key.begin(), code.key.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "the key must be seven lower-case letters a-z";
    }
    // Comparing both alphabets sorted accepts exactly the permutations of the default, which also
    // rejects duplicates and wrong lengths.
    std::string sorted = code.alphabet;
    std::sort(sorted.begin(), sorted.end());
    std::string expected(kDefaultDataPasswordV2Alphabet);
    std::sort(expected.begin(), expected.end());
    if (sorted != expected) {
        return "the alphabet must hold A-Z, 0-9 and a-z, each exactly once";
    }
    return std::nullopt;
}

std::optional<std::string> readDataPasswordV2Code(const platform::ProfileFile& profile, DataPasswordV2Code& code) {
    DataPasswordV2Code read;
    const std::string key = profile.readString(kDataPasswordV2Section, kDataPasswordV2KeyEntry);
    const std::string alphabet = profile.readString(kDataPasswordV2Section, kDataPasswordV2AlphabetEntry);
    // Empty entries keep the defaults of the new object, not the values already in code, so a
    // removed entry falls back to the default.
    if (!key.empty()) {
        read.key = key;
    }
    if (!alphabet.empty()) {
        read.alphabet = alphabet;
    }
    if (auto problem = checkDataPasswordV2Code(read)) {
        return profile.path() + ": [" + std::string(kDataPasswordV2Section) + "] " +
               std::string(kDataPasswordV2KeyEntry) + "/" + std::string(kDataPasswordV2AlphabetEntry) + ": " +
               *problem + ".";
    }
    code = std::move(read);
    return std::nullopt;
}

std::string decodeDataPasswordV2(std::string_view coded, const DataPasswordV2Code& code) {
    const int symbols = static_cast<int>(code.alphabet.size());
    std::string plain;
    walkKey(coded, code, [&](char c, int shift) {
        const std::size_t k = code.alphabet.find(c);
        if (k == std::string::npos) {
            return false;
        }
        // Adding symbols before the remainder keeps the index non-negative. With shift 35, 'A'
        // (index 0) gives (0-35+62)%62=27, which is '1' in the default alphabet; encoding '1'
        // gives (27+35)%62=0, which is 'A'.
        plain += code.alphabet[static_cast<std::size_t>((static_cast<int>(k) - shift + symbols) % symbols)];
        return true;
    });
    return plain;
}

std::string encodeDataPasswordV2(std::string_view plain, const DataPasswordV2Code& code) {
    if (plain.size() > kDataPasswordV2MaxLength) {
        throw std::invalid_argument("a data password has at most 8 characters");
    }
    const int symbols = static_cast<int>(code.alphabet.size());
    std::string coded;
    // An exception thrown inside the step escapes through walkKey, so no partial code is returned.
    walkKey(plain, code, [&](char c, int shift) {
        const std::size_t k = code.alphabet.find(c);
        if (k == std::string::npos) {
            throw std::invalid_argument("a data password holds only A-Z, 0-9 and a-z");
        }
        coded += code.alphabet[(k + static_cast<std::size_t>(shift)) % static_cast<std::size_t>(symbols)];
        return true;
    });
    return coded;
}

} // namespace zeruba::db
