#include "db/DbUtil.h"

#include "config/SystemDef.h"

#include "fb/DbError.h"
#include "fb/TransactionScope.h"

#include <cctype>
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
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

void commitAfterFailure(fb::TransactionScope& scope) {
    try {
        scope.commit();
    } catch (const fb::DbError&) {
        // The failure that led here has been handled; the scope rolls back instead.
    }
}

} // namespace zeruba::db::util
