#include "export/MojiBunkatu.h"

#include "text/Cp932.h"

#include <stdexcept>

namespace zeruba::exporting {

namespace {

// Blanks and control characters as the delimited-list rules treat them.
bool isBlank(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

} // namespace

void TMojiBunkatu::Delimiter(char c) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
        throw std::invalid_argument("TMojiBunkatu: the delimiter must be one ASCII character");
    }
    m_delimiter = c;
}

void TMojiBunkatu::Split(std::string_view text) {
    // A zero byte ends the text, as it ends the strings of the framework.
    text = text.substr(0, text.find('\0'));
    m_items.clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && isBlank(text[p])) {
        ++p;
    }
    while (p < n) {
        std::string piece;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        piece += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                piece += text[p++];
            }
        } else {
            const std::size_t begin = p;
            while (p < n && !isBlank(text[p]) && text[p] != m_delimiter) {
                ++p;
            }
            piece.assign(text.substr(begin, p - begin));
        }
        m_items.push_back(std::move(piece));
        while (p < n && isBlank(text[p])) {
            ++p;
        }
        if (p < n && text[p] == m_delimiter) {
            if (p + 1 == n) {
                m_items.emplace_back();
            }
            do {
                ++p;
            } while (p < n && isBlank(text[p]));
        }
    }
    if (m_items.empty()) {
        m_items.emplace_back();
    }
}

void TMojiBunkatu::SplitByBytes(std::string_view text, int width) {
    if (width < 2) {
        throw std::invalid_argument("TMojiBunkatu: a piece must hold at least 2 bytes");
    }
    m_items.clear();
    do {
        // The longest beginning of the rest that fits: a double-byte character whose
        // first byte would be the last byte of the piece moves to the next piece.
        std::string piece = text::cutToBytes(text, width);
        if (piece.empty() && !text.empty()) {
            throw std::logic_error("TMojiBunkatu: no progress while splitting by bytes");
        }
        text.remove_prefix(piece.size());
        m_items.push_back(std::move(piece));
    } while (!text.empty());
}

std::string TMojiBunkatu::Item(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return m_items[static_cast<std::size_t>(index)];
}

} // namespace zeruba::exporting
