#include "config/Version.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace zeruba::config {

namespace {

int partValue(std::string_view part) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v, 10);
    if (ec != std::errc() || ptr != part.data() + part.size()) {
        return 0;
    }
    return v;
}

} // namespace

long long versionNumber(std::string_view version) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    int triple[3] = {0, 0, 0};
    if (parts.size() >= 1 && parts.size() <= 3) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            triple[i] = partValue(parts[i]);
        }
    }
    // Printed as "%.2d%.2d%.2d" and read back: a part above 99 widens its field,
    // exactly as the printed form does.
    char text[64];
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", triple[0], triple[1], triple[2]);
    // A negative part prints a sign in the middle; such a text does not read back as a number.
    long long number = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [ptr, ec] = std::from_chars(text, end, number, 10);
    return ec == std::errc() && ptr == end ? number : 0;
}

bool IsVersionAtLeast(std::string_view installed, std::string_view required) {
    const long long a = versionNumber(installed);
    return a > 0 && a >= versionNumber(required);
}

} // namespace zeruba::config
