#include "text/LineBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zeruba::text {

namespace {

// Phrase breaking keeps units such as "3回", "8文字" or "押して" together; an ICU without
// it falls back to the plain Japanese rules (which keep brackets and "。" right).
std::unique_ptr<icu::BreakIterator> createIterator() {
    for (const char* locale : {"ja@lw=phrase", "ja"}) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale(locale), status));
        if (U_SUCCESS(status) && it) {
            return it;
        }
    }
    throw std::runtime_error("ICU has no line break iterator for Japanese");
}

bool isDigit(UChar32 c) {
    return u_isdigit(c) != 0;
}

bool isBlank(UChar32 c) {
    return u_isUWhiteSpace(c) != 0 || c == 0x2060;
}

// Characters between which a general layout may break: wide, full-width and half-width
// ones (the kana, kanji and their punctuation).
bool isEastAsian(UChar32 c) {
    const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_HALFWIDTH;
}

struct CodePoint {
    std::size_t offset = 0; // UTF-8 byte offset
    std::int32_t unit = 0;  // UTF-16 offset
    UChar32 c = 0;
};

std::vector<CodePoint> codePoints(std::string_view utf8) {
    std::vector<CodePoint> points;
    std::int32_t unit = 0;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(utf8.size());
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), i, length, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        points.push_back({static_cast<std::size_t>(start), unit, c});
        unit += U16_LENGTH(c);
    }
    return points;
}

// Whether a line may start at code point i (0 < i < size) by the iterator's positions
// (UTF-16 offsets, sorted) and the digit rule.
bool mayBreakBefore(const std::vector<CodePoint>& points, std::size_t i, const std::vector<std::int32_t>& positions) {
    if (!std::binary_search(positions.begin(), positions.end(), points[i].unit)) {
        return false;
    }
    const UChar32 before = points[i - 1].c;
    const UChar32 after = points[i].c;
    return !(isDigit(before) && !isBlank(after) && !isDigit(after) && u_isalpha(after) != 0);
}

std::vector<std::int32_t> iteratorPositions(std::string_view utf8) {
    thread_local const std::unique_ptr<icu::BreakIterator> tIterator = createIterator();
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
    tIterator->setText(text);
    std::vector<std::int32_t> positions;
    for (std::int32_t p = tIterator->first(); p != icu::BreakIterator::DONE; p = tIterator->next()) {
        positions.push_back(p);
    }
    // No reference to the text may outlive it.
    tIterator->setText(icu::UnicodeString());
    return positions;
}

} // namespace

std::vector<std::size_t> JapaneseLineBreaks(std::string_view utf8) {
    const std::vector<CodePoint> points = codePoints(utf8);
    const std::vector<std::int32_t> positions = iteratorPositions(utf8);
    std::vector<std::size_t> breaks;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (mayBreakBefore(points, i, positions)) {
            breaks.push_back(points[i].offset);
        }
    }
    return breaks;
}

std::string WithJapaneseLineBreaks(std::string_view utf8) {
    const std::vector<CodePoint> points = codePoints(utf8);
    const std::vector<std::int32_t> positions = iteratorPositions(utf8);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            const UChar32 before = points[i - 1].c;
            const UChar32 after = points[i].c;
            const bool joinable =
                !isBlank(before) && !isBlank(after) && (isEastAsian(before) || isEastAsian(after) || isDigit(before));
            if (joinable && !mayBreakBefore(points, i, positions)) {
                out += kWordJoiner;
            }
        }
        const std::size_t end = i + 1 < points.size() ? points[i + 1].offset : utf8.size();
        out.append(utf8.substr(points[i].offset, end - points[i].offset));
    }
    return out;
}

} // namespace zeruba::text
