#include "text/Cp932.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zeruba::text {

namespace {

// ICU's "windows-31j" (ibm-943_P15A-2003) maps every double-byte character and every
// half-width katakana as Windows code page 932 does. Its single bytes follow the IBM PC
// convention for three control codes (0x1A, 0x1C and 0x7F are permuted), where Windows
// keeps ASCII unchanged; ASCII therefore never goes through the converter.
constexpr const char* kConverterName = "windows-31j";

constexpr UChar32 kInvalid = -1;

bool isAscii(unsigned char b) {
    return b < 0x80;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(kConverterName, &status));
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU has no code page 932 converter \"") + kConverterName +
                                 "\": " + u_errorName(status));
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot set up the code page 932 converter: ") + u_errorName(status));
    }
    return converter;
}

// A converter keeps state between calls and must not be shared between threads.
UConverter* converter() {
    thread_local ConverterPtr tConverter = openConverter();
    return tConverter.get();
}

// One character of CP932 input as the converter reads it: its bytes and its code point,
// or kInvalid for bytes that are not valid CP932.
struct Cp932Char {
    std::string_view bytes;
    UChar32 codePoint;
};

// visit returns false to stop early.
template <typename Visit> void forEachCp932Char(std::string_view cp932, Visit&& visit) {
    UConverter* cnv = converter();
    ucnv_resetToUnicode(cnv);
    const char* p = cp932.data();
    const char* const end = p + cp932.size();
    while (p < end) {
        const char* const start = p;
        UChar32 codePoint;
        if (isAscii(static_cast<unsigned char>(*p))) {
            codePoint = static_cast<unsigned char>(*p);
            ++p;
        } else {
            UErrorCode status = U_ZERO_ERROR;
            codePoint = ucnv_getNextUChar(cnv, &p, end, &status);
            if (U_FAILURE(status)) {
                // The converter has consumed the offending bytes (one, or a whole
                // unassigned pair); start the next character afresh after them.
                codePoint = kInvalid;
                ucnv_resetToUnicode(cnv);
            }
            if (p == start) {
                ++p;
            }
        }
        if (!visit(Cp932Char{std::string_view(start, static_cast<std::size_t>(p - start)), codePoint})) {
            return;
        }
    }
}

// One character of UTF-8 input: its bytes and its code point, or kInvalid for a
// malformed sequence (a maximal ill-formed subpart, as ICU delimits it).
struct Utf8Char {
    std::string_view bytes;
    UChar32 codePoint;
};

// visit returns false to stop early.
template <typename Visit> void forEachUtf8Char(std::string_view utf8, Visit&& visit) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 codePoint;
        U8_NEXT(s, i, length, codePoint);
        if (!visit(Utf8Char{utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)),
                            codePoint < 0 ? kInvalid : codePoint})) {
            return;
        }
    }
}

void appendUtf8(std::string& out, UChar32 codePoint) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, codePoint);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// The CP932 bytes of one code point as the converter gives them; false when CP932
// cannot hold it.
bool convertToCp932(UChar32 codePoint, char (&bytes)[8], int32_t& length) {
    UChar units[U16_MAX_LENGTH];
    int32_t unitCount = 0;
    U16_APPEND_UNSAFE(units, unitCount, codePoint);
    UErrorCode status = U_ZERO_ERROR;
    length = ucnv_fromUChars(converter(), bytes, sizeof bytes, units, unitCount, &status);
    // The stop callback lets a default-ignorable code point (soft hyphen, zero-width
    // space, joiners) through as no bytes at all. Text written to a database or a file
    // must not lose characters silently, so that counts as unmappable too.
    return U_SUCCESS(status) && length > 0;
}

// The CP932 form of the code points of the Basic Multilingual Plane, taken from the
// converter the first time a thread meets each one and then looked up: every CP932
// character is one of them. An entry is 0 while unknown, kNotInCp932, 0x100 + the byte
// of a single-byte character, or the byte pair of a double-byte one (0x8140-0xFCFC).
constexpr std::uint16_t kNotInCp932 = 1;
constexpr std::uint16_t kSingleByte = 0x100;
using EncodeTable = std::array<std::uint16_t, 0x10000>;

std::uint16_t cp932Code(UChar32 codePoint) {
    thread_local const std::unique_ptr<EncodeTable> tTable = std::make_unique<EncodeTable>();
    std::uint16_t& code = (*tTable)[static_cast<std::size_t>(codePoint)];
    if (code == 0) {
        char bytes[8];
        int32_t length = 0;
        if (!convertToCp932(codePoint, bytes, length) || length > 2) {
            code = kNotInCp932;
        } else if (length == 1) {
            code = static_cast<std::uint16_t>(kSingleByte + static_cast<unsigned char>(bytes[0]));
        } else {
            code = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                              static_cast<unsigned char>(bytes[1]));
        }
    }
    return code;
}

// Appends the CP932 bytes of one code point; false when CP932 cannot hold it.
bool appendCp932(std::string& out, UChar32 codePoint) {
    if (codePoint == kInvalid) {
        return false;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return true;
    }
    if (codePoint > 0xFFFF) {
        char bytes[8];
        int32_t length = 0;
        if (!convertToCp932(codePoint, bytes, length)) {
            return false;
        }
        out.append(bytes, static_cast<std::size_t>(length));
        return true;
    }
    const std::uint16_t code = cp932Code(codePoint);
    if (code == kNotInCp932) {
        return false;
    }
    if (code < 0x200) {
        out.push_back(static_cast<char>(code - kSingleByte));
    } else {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
    return true;
}

// Width in CP932 bytes of one character; 1 for one CP932 cannot hold.
int widthOf(UChar32 codePoint) {
    if (codePoint >= 0 && codePoint < 0x80) {
        return 1;
    }
    if (codePoint >= 0x80 && codePoint <= 0xFFFF) {
        return cp932Code(codePoint) >= 0x200 ? 2 : 1;
    }
    std::string bytes;
    return appendCp932(bytes, codePoint) ? static_cast<int>(bytes.size()) : 1;
}

std::string describeCodePoint(UChar32 codePoint) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
    std::string text(hex);
    if (u_isgraph(codePoint)) {
        text += " \"";
        appendUtf8(text, codePoint);
        text += '"';
    }
    return text;
}

void requireNonNegative(int n, const char* function) {
    if (n < 0) {
        throw std::invalid_argument(std::string(function) + ": negative byte count " + std::to_string(n));
    }
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string transliterate(const icu::Transliterator& transliterator, std::string_view utf8) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    transliterator.transliterate(text);
    return toUtf8(text);
}

std::unique_ptr<icu::Transliterator> createFromRules(const char* id, const char16_t* rules) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createFromRules(id, icu::UnicodeString(rules), UTRANS_FORWARD, parseError, status));
    if (U_FAILURE(status) || !transliterator) {
        throw std::runtime_error(std::string("cannot create the ICU transliterator ") + id + ": " +
                                 u_errorName(status));
    }
    return transliterator;
}

// ICU's Halfwidth-Fullwidth combines a half-width katakana with a following voiced or
// semi-voiced mark where Unicode has a combined letter, and turns every other mark into a
// combining mark (U+3099, U+309A). CP932 has neither the combining marks nor the combined
// letters of the wa row (U+30F7-U+30FA), so those end as the spacing marks "゛" and "゜".
std::unique_ptr<icu::Transliterator> createFullWidthMapping() {
    return createFromRules("zeruba-FullWidth", u":: Halfwidth-Fullwidth ;"
                                               u":: [\\u30F7-\\u30FA] NFD ;"
                                               u"\\u3099 > \\u309B ;"
                                               u"\\u309A > \\u309C ;");
}

// ICU's Fullwidth-Halfwidth, with the spacing marks "゛" and "゜" added (they are the
// full-width forms of "ﾞ" and "ﾟ"), limited to the characters whose half-width form
// CP932 holds: "￥" would become U+00A5 and "→" U+FFEB, which CP932 cannot write.
std::unique_ptr<icu::Transliterator> createHalfWidthMapping() {
    std::unique_ptr<icu::Transliterator> mapping = createFromRules("zeruba-HalfWidth", u"\\u309B > \\uFF9E ;"
                                                                                       u"\\u309C > \\uFF9F ;"
                                                                                       u":: Fullwidth-Halfwidth ;");
    // A transliterator built from rules reports only its own rules' sources; ask the
    // built-in mapping for the rest.
    icu::UnicodeSet sources;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> builtIn(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !builtIn) {
        throw std::runtime_error(std::string("cannot create the ICU transliterator Fullwidth-Halfwidth: ") +
                                 u_errorName(status));
    }
    builtIn->getSourceSet(sources);
    sources.add(0x309B, 0x309C);
    auto filter = std::make_unique<icu::UnicodeSet>();
    for (int32_t i = 0; i < sources.size(); ++i) {
        const UChar32 source = sources.charAt(i);
        icu::UnicodeString text(source);
        mapping->transliterate(text);
        if (text != icu::UnicodeString(source) && isCp932Representable(toUtf8(text))) {
            filter->add(source);
        }
    }
    filter->freeze();
    mapping->adoptFilter(filter.release());
    return mapping;
}

} // namespace

std::string toCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t offset = 0;
    forEachUtf8Char(utf8, [&](const Utf8Char& c) {
        if (c.codePoint == kInvalid) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c.bytes[0])));
            throw EncodingError(std::string("the text is not valid UTF-8 (byte ") + byte + " at offset " +
                                std::to_string(offset) + ")");
        }
        if (!appendCp932(out, c.codePoint)) {
            throw EncodingError("the character " + describeCodePoint(c.codePoint) +
                                " cannot be written in code page 932");
        }
        offset += c.bytes.size();
        return true;
    });
    return out;
}

std::string toCp932Lossy(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachUtf8Char(utf8, [&](const Utf8Char& c) {
        if (!appendCp932(out, c.codePoint)) {
            out.push_back('?');
        }
        return true;
    });
    return out;
}

bool isCp932Representable(std::string_view utf8) {
    bool representable = true;
    std::string bytes;
    forEachUtf8Char(utf8, [&](const Utf8Char& c) {
        representable = appendCp932(bytes, c.codePoint);
        return representable;
    });
    return representable;
}

std::string fromCp932(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    forEachCp932Char(cp932, [&](const Cp932Char& c) {
        if (c.codePoint == kInvalid) {
            out.append(c.bytes.size(), ' ');
        } else {
            appendUtf8(out, c.codePoint);
        }
        return true;
    });
    return out;
}

bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

int cp932Width(std::string_view utf8) {
    int width = 0;
    forEachUtf8Char(utf8, [&](const Utf8Char& c) {
        width += widthOf(c.codePoint);
        return true;
    });
    return width;
}

std::string fitCp932(std::string_view cp932, int n) {
    requireNonNegative(n, "fitCp932");
    const auto limit = static_cast<std::size_t>(n);
    std::string out;
    out.reserve(limit);
    forEachCp932Char(cp932, [&](const Cp932Char& c) {
        if (out.size() + c.bytes.size() > limit) {
            return false;
        }
        if (c.codePoint == kInvalid) {
            out.append(c.bytes.size(), ' ');
        } else {
            out.append(c.bytes);
        }
        return true;
    });
    out.append(limit - out.size(), ' ');
    return out;
}

std::string cutCp932(std::string_view cp932, int n) {
    requireNonNegative(n, "cutCp932");
    const auto limit = static_cast<std::size_t>(n);
    std::size_t length = 0;
    forEachCp932Char(cp932, [&](const Cp932Char& c) {
        if (length + c.bytes.size() > limit) {
            return false;
        }
        length += c.bytes.size();
        return true;
    });
    return std::string(cp932.substr(0, length));
}

std::string fitToBytes(std::string_view utf8, int n) {
    requireNonNegative(n, "fitToBytes");
    std::string out = cutToBytes(utf8, n);
    out.append(static_cast<std::size_t>(n - cp932Width(out)), ' ');
    return out;
}

std::string cutToBytes(std::string_view utf8, int n) {
    requireNonNegative(n, "cutToBytes");
    std::size_t length = 0;
    int width = 0;
    forEachUtf8Char(utf8, [&](const Utf8Char& c) {
        const int w = widthOf(c.codePoint);
        if (width + w > n) {
            return false;
        }
        width += w;
        length += c.bytes.size();
        return true;
    });
    return std::string(utf8.substr(0, length));
}

std::string padToColumns(std::string_view utf8, int n) {
    std::string out(utf8);
    const int width = cp932Width(utf8);
    if (width < n) {
        out.append(static_cast<std::size_t>(n - width), ' ');
    }
    return out;
}

std::string toFullWidth(std::string_view utf8) {
    thread_local const std::unique_ptr<icu::Transliterator> tMapping = createFullWidthMapping();
    return transliterate(*tMapping, utf8);
}

std::string toHalfWidth(std::string_view utf8) {
    thread_local const std::unique_ptr<icu::Transliterator> tMapping = createHalfWidthMapping();
    return transliterate(*tMapping, utf8);
}

} // namespace zeruba::text
