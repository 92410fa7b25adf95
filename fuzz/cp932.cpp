// Code page 932 conversion and byte cutting: the first byte is a byte count, the rest is
// read both as CP932 bytes (data from a database or a file) and as UTF-8 text (text
// from a user or a profile).

#include "text/Cp932.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zeruba;
using zeruba::fuzz::check;
using zeruba::fuzz::isValidUtf8;

namespace {

// When prefix is longer than text, substr gives the whole text and the comparison fails.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// n is 0 to 255, taken from the input's first byte.
void checkCp932Bytes(std::string_view bytes, int n) {
    const std::string utf8 = text::fromCp932(bytes);
    check(isValidUtf8(utf8), "fromCp932 gives UTF-8", bytes);
    // Every character read back is one CP932 holds, and writes back as the bytes it was.
    const std::string again = text::toCp932(utf8);
    check(text::fromCp932(again) == utf8, "CP932 text read back converts to the same text", bytes);

    const std::string fitted = text::fitCp932(bytes, n);
    // The result has exactly n bytes whether the input is shorter or longer, so fitCp932 both pads
    // and cuts.
    check(fitted.size() == static_cast<std::size_t>(n), "fitCp932 gives exactly n bytes", bytes);
    const std::string fittedText = text::fromCp932(fitted);
    check(text::cp932Width(fittedText) == n, "fitCp932 leaves no half character", bytes);

    const std::string cut = text::cutCp932(bytes, n);
    check(cut.size() <= static_cast<std::size_t>(n) && startsWith(bytes, cut), "cutCp932 gives a prefix of n bytes",
          bytes);
    // An input of at least n bytes may lose one byte at most: for n = 3 over two two-byte
    // characters, the cut keeps 2 bytes and 2 + 1 >= 3.
    check(bytes.size() < static_cast<std::size_t>(n) || cut.size() + 1 >= static_cast<std::size_t>(n),
          "cutCp932 drops at most half a character", bytes);
    // The cut, read back, must be the start of the whole text read back, so no character is
    // changed by the cut.
    check(text::fromCp932(cut) == utf8.substr(0, text::fromCp932(cut).size()), "cutCp932 keeps whole characters",
          bytes);
}

// The same bytes read as UTF-8 text, which may be malformed.
void checkUtf8Text(std::string_view utf8, int n) {
    const bool representable = text::isCp932Representable(utf8);
    // toCp932 throws EncodingError for text it cannot write; both branches check that it agrees
    // with isCp932Representable.
    try {
        const std::string bytes = text::toCp932(utf8);
        check(representable, "toCp932 refuses what isCp932Representable refuses", utf8);
        check(text::fromCp932(bytes) == utf8, "text written in CP932 reads back unchanged", utf8);
        check(text::cp932Width(utf8) == static_cast<int>(bytes.size()), "cp932Width counts the bytes written", utf8);
    } catch (const text::EncodingError&) {
        check(!representable, "toCp932 writes what isCp932Representable accepts", utf8);
    }
    const std::string lossy = text::toCp932Lossy(utf8);
    // The lossy bytes must match cp932Width even for refused text, so the width also counts the
    // bytes written in place of characters that do not convert.
    check(static_cast<int>(lossy.size()) == text::cp932Width(utf8), "cp932Width counts the lossy bytes", utf8);

    const std::string cut = text::cutToBytes(utf8, n);
    check(startsWith(utf8, cut) && text::cp932Width(cut) <= n, "cutToBytes gives a prefix of at most n bytes", utf8);
    const std::string fitted = text::fitToBytes(utf8, n);
    check(text::cp932Width(fitted) == n, "fitToBytes gives exactly n bytes", utf8);
    // Only at least n, because text already wider than n columns is not cut.
    check(text::cp932Width(text::padToColumns(utf8, n)) >= n, "padToColumns fills n columns", utf8);

    // The width mappings are checked only on well-formed UTF-8.
    if (isValidUtf8(utf8)) {
        const std::string full = text::toFullWidth(utf8);
        const std::string half = text::toHalfWidth(utf8);
        check(isValidUtf8(full) && isValidUtf8(half), "width mappings give UTF-8", utf8);
        if (representable) {
            check(text::isCp932Representable(full), "toFullWidth keeps CP932 text CP932 text", utf8);
            check(text::isCp932Representable(half), "toHalfWidth keeps CP932 text CP932 text", utf8);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // An empty input gives n = 0 and empty text, and the same rest is checked both as bytes and as
    // text.
    const int n = input.byte();
    const std::string_view rest = input.rest();
    checkCp932Bytes(rest, n);
    checkUtf8Text(rest, n);
    return 0;
}
