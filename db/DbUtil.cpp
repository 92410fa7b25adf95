/*
 * Holds three small string helpers of the database module: a host that falls back to the settings,
 * a test for blank text, and the current local time formatted with strftime.
 */
#include "db/DbUtil.h"

#include "config/SystemDef.h"

#include <ctime>

namespace zeruba::db::util {

std::string hostOrDefault(const std::string& host) {
    return host.empty() ? config::SystemDef.HostName : host;
}

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    // A result longer than 63 bytes makes strftime return 0, so the text comes back empty.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

} // namespace zeruba::db::util
