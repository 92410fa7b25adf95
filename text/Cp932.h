#pragma once

// Code page 932 (Shift_JIS as Windows writes it) at the edges of the program.
// Inside, every string is UTF-8; these helpers convert at the database, profile-file
// and intermediate-file boundaries, and compute the byte-width rules that the
// formats are defined by (a kanji counts two bytes, a half-width katakana one).
//
// The mapping is the Windows one: 0x8160 is U+FF5E, 0x815F U+FF3C, 0x817C U+FF0D,
// 0x8740 "①", the NEC row 13 symbols, the NEC-selected IBM extensions (0xED40-0xEEFC)
// and the IBM extensions (0xFA40-0xFC4B) all decode; where Windows has two byte pairs
// for one character, encoding picks the one Windows picks (IBM extensions before their
// NEC-selected copies, NEC row 13 before IBM for the symbols). Bytes 0x00-0x7F are ASCII,
// 0x5C included. No best-fit substitutes: U+301C WAVE DASH, U+2212 MINUS SIGN, U+00A5 YEN
// SIGN and the like are not in code page 932 and are treated as such.
//
// Every function may be called from any thread; conversion state is kept per thread.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zeruba::text {

// Raised when a character cannot be written in code page 932, or when the text
// handed in is not valid UTF-8. The message names the character as U+XXXX.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 -> CP932 bytes. Throws EncodingError for a character CP932 cannot hold
// (invisible ones such as U+200B ZERO WIDTH SPACE included: nothing is dropped silently)
// or for malformed UTF-8.
std::string toCp932(std::string_view utf8);

// UTF-8 -> CP932 bytes; every character CP932 cannot hold, and every malformed UTF-8
// sequence, becomes one '?'. For display-only uses (log lines, never data).
std::string toCp932Lossy(std::string_view utf8);

// True when the text is valid UTF-8 and every character can be written in CP932.
bool isCp932Representable(std::string_view utf8);

// CP932 bytes -> UTF-8. A byte or byte pair that is not valid CP932 becomes one
// blank per byte, so the width of the text in bytes is kept. This covers a lead byte
// at the end, an unassigned pair (0x8540) and the undefined bytes 0x80, 0xA0, 0xFD-0xFF.
// A lead byte followed by a byte that cannot be a trail byte (below 0x40, 0x7F, above
// 0xFC) is one invalid byte; the next byte is then read on its own, so an ASCII
// character after a stray lead byte is kept.
std::string fromCp932(std::string_view cp932);

// True when b starts a double-byte character in CP932 (0x81-0x9F, 0xE0-0xFC).
bool isLeadByte(unsigned char b);

// Number of bytes the UTF-8 text takes in CP932. Characters CP932 cannot hold
// count as one byte each (they would become one '?'), as does each malformed UTF-8 sequence.
int cp932Width(std::string_view utf8);

// Cuts or pads CP932 bytes to exactly n bytes. A double-byte character that would
// be cut in half, and an invalid byte or byte pair (as fromCp932 reads them), become
// blanks. Padding is with blanks. Throws std::invalid_argument when n is negative.
std::string fitCp932(std::string_view cp932, int n);

// Cuts CP932 bytes to at most n bytes without splitting a double-byte character
// (no padding). A half character at the cut is dropped; other bytes are kept as they are.
// Throws std::invalid_argument when n is negative.
std::string cutCp932(std::string_view cp932, int n);

// UTF-8 in, UTF-8 out: the text cut or padded so that its CP932 form is exactly n bytes.
// Characters are measured as cp932Width does and kept unchanged (one CP932 cannot hold
// stays in the text; writing it later reports it). A double-byte character that would be
// cut in half becomes a blank. Throws std::invalid_argument when n is negative.
std::string fitToBytes(std::string_view utf8, int n);

// UTF-8 in, UTF-8 out: the text cut (never padded) to at most n CP932 bytes, without
// splitting a character. Throws std::invalid_argument when n is negative.
std::string cutToBytes(std::string_view utf8, int n);

// Pads with blanks on the right to n half-width columns (a double-byte character
// counts two columns, as in cp932Width); longer text is returned unchanged.
std::string padToColumns(std::string_view utf8, int n);

// Maps ASCII and half-width katakana to their full-width forms, as the Windows full-width
// string mapping does: "ｶﾞ" -> "ガ", "ﾊﾟ" -> "パ", "ｳﾞ" -> "ヴ", " " -> U+3000 IDEOGRAPHIC
// SPACE, "~" -> U+FF5E, "\" -> U+FF3C. A voiced or semi-voiced mark without a combined form
// in CP932 stays a separate full-width mark ("ｱﾞ" -> "ア゛", "ﾜﾞ" -> "ワ゛"), so the
// result of mapping CP932 text is again CP932 text. Malformed UTF-8 comes out as U+FFFD.
std::string toFullWidth(std::string_view utf8);

// Maps full-width ASCII, katakana and CP932's full-width punctuation to their half-width
// forms ("ガ" -> "ｶﾞ", U+3000 -> " ", "゛" -> "ﾞ"). A character is mapped only when CP932
// holds its half-width form ("￥" stays, as U+00A5 is not in CP932); hiragana and kanji
// stay as they are. Malformed UTF-8 comes out as U+FFFD.
std::string toHalfWidth(std::string_view utf8);

} // namespace zeruba::text
