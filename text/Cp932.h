#pragma once

// Code page 932 (Shift_JIS as Windows writes it) at the edges of the program.
// Inside, every string is UTF-8; these helpers convert at the database, profile-file
// and intermediate-file boundaries, and compute the byte-width rules that the
// formats are defined by (a kanji counts two bytes, a half-width katakana one).

#include <stdexcept>
#include <string>
#include <string_view>

namespace zeruba::text {

// Raised when a character cannot be written in code page 932.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 -> CP932 bytes. Throws EncodingError for a character CP932 cannot hold
// or for malformed UTF-8.
std::string toCp932(std::string_view utf8);

// UTF-8 -> CP932 bytes; every character CP932 cannot hold becomes one '?'.
// For display-only uses (log lines, never data).
std::string toCp932Lossy(std::string_view utf8);

// True when every character of the UTF-8 text can be written in CP932.
bool isCp932Representable(std::string_view utf8);

// CP932 bytes -> UTF-8. A byte or byte pair that is not valid CP932 becomes one
// blank per byte, so the width of the text in bytes is kept.
std::string fromCp932(std::string_view cp932);

// True when b starts a double-byte character in CP932 (0x81-0x9F, 0xE0-0xFC).
bool isLeadByte(unsigned char b);

// Number of bytes the UTF-8 text takes in CP932. Characters CP932 cannot hold
// count as one byte each (they would become one '?').
int cp932Width(std::string_view utf8);

// Cuts or pads CP932 bytes to exactly n bytes. A double-byte character that would
// be cut in half, and an invalid byte pair, become blanks. Padding is with blanks.
std::string fitCp932(std::string_view cp932, int n);

// Cuts CP932 bytes to at most n bytes without splitting a double-byte character
// (no padding). A half character at the cut is dropped.
std::string cutCp932(std::string_view cp932, int n);

// UTF-8 in, UTF-8 out: the text cut or padded so that its CP932 form is exactly n bytes.
std::string fitToBytes(std::string_view utf8, int n);

// UTF-8 in, UTF-8 out: the text cut (never padded) to at most n CP932 bytes.
std::string cutToBytes(std::string_view utf8, int n);

// Pads with blanks on the right to n half-width columns (a double-byte character
// counts two columns); longer text is returned unchanged.
std::string padToColumns(std::string_view utf8, int n);

// Maps ASCII and half-width katakana (voiced and semi-voiced marks combined) to
// their full-width forms, as the Windows full-width string mapping does.
std::string toFullWidth(std::string_view utf8);

// Maps full-width ASCII and katakana to their half-width forms.
std::string toHalfWidth(std::string_view utf8);

} // namespace zeruba::text
