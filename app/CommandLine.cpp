#include "app/CommandLine.h"

#include <charconv>
#include <cstdint>

namespace zeruba::app {

namespace {
constexpr std::size_t kShownFieldLimit = 64;
}

std::string argumentField(std::string_view argument, int index) {
    int current = 1;
    std::size_t start = 0;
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

std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Parsed as 64 bits first so that a value just beyond the 32-bit range is told apart
    // from an overflow of the parser itself; both are refused.
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value, 10);
    if (ec != std::errc() || ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string notAnIntegerText(std::string_view field) {
    std::string shown(field.substr(0, kShownFieldLimit));
    if (field.size() > kShownFieldLimit) {
        // Do not cut a UTF-8 sequence in half.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
            shown.pop_back();
        }
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80) != 0) {
            shown.pop_back();
        }
        shown += "...";
    }
    return "'" + shown + "' は整数ではありません";
}

} // namespace zeruba::app
