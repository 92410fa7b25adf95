#pragma once

// The framework's text splitter: cuts a text into pieces at a delimiter (with the
// quoting rules of delimited lists) or into pieces of a number of code page 932 bytes.
// Texts are UTF-8; byte widths are those of their code page 932 form.

#include <string>
#include <string_view>
#include <vector>

namespace zeruba::exporting {

class TMojiBunkatu {
public:
    // A splitter with the comma as delimiter and no pieces.
    TMojiBunkatu() = default;

    // Sets the delimiter: one ASCII character (std::invalid_argument otherwise).
    void Delimiter(char c);
    char Delimiter() const { return m_delimiter; }

    // Replaces the pieces. Outside double quotes the text is cut at each delimiter and at
    // every blank or control character (bytes 1 to 32); runs of these around a delimiter
    // are skipped. A piece in double quotes keeps its delimiters and blanks, and a doubled
    // quote inside it stands for one quote; a quote that is never closed runs to the end of
    // the text. A delimiter that is the very last character adds an empty last piece. A
    // text without any piece (empty, or blanks only) gives one empty piece.
    void Split(std::string_view text);

    // Replaces the pieces by consecutive pieces of at most width bytes in code page 932
    // that never cut a double-byte character: where the last byte of a full piece would be
    // the first byte of a double-byte character, the piece is one byte shorter and the
    // next piece starts with that character. An empty text gives one empty piece.
    // A character code page 932 cannot hold counts one byte. Throws std::invalid_argument
    // for a width below 2 (a double-byte character would never fit).
    void SplitByBytes(std::string_view text, int width);

    // Number of pieces (at least 1 after a split, 0 after Clear).
    int Count() const { return static_cast<int>(m_items.size()); }
    // The piece at index; the empty text for an index outside 0 .. Count() - 1.
    std::string Item(int index) const;
    // No pieces.
    void Clear() { m_items.clear(); }

private:
    char m_delimiter = ',';
    std::vector<std::string> m_items;
};

} // namespace zeruba::exporting
