/*
 * Splits the caller's comma-separated handshake argument into fields and builds the error text for
 * a field that is not an integer. Both are stateless functions over the given text.
 */
#include "app/CommandLine.h"

namespace zeruba::app {

namespace {
constexpr std::size_t kShownFieldLimit = 64;
}

std::string argumentField(std::string_view argument, int index) {
    int current = 1;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last field also closes. For "12,34" with
    // index 2, the comma at i=2 ends field 1, and i=5 returns "34". Index 0 or an index past the
    // last field returns empty.
    for (std::size_t i = 0; i <= argument.size(); ++i) {
        const bool end = i == argument.size() || argument[i] == ',' || argument[i] == '\r' || argument[i] == '\n';
        if (!end) {
            continue;
        }
        if (current == index) {
            return std::string(argument.substr(start, i - start));
        }
        ++current;
        start = i + 1;
    }
    return {};
}

std::string notAnIntegerText(std::string_view field) {
    std::string shown(field.substr(0, kShownFieldLimit));
    if (field.size() > kShownFieldLimit) {
        // Do not cut a UTF-8 sequence in half.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
            shown.pop_back();
        }
        // Once the continuation bytes are gone, a high-bit byte left at the end is the lead byte
        // of that sequence and is dropped as well, even if the sequence was complete.
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80) != 0) {
            shown.pop_back();
        }
        shown += "...";
    }
    return "'" + shown + "' は整数ではありません";
}

} // namespace zeruba::app
