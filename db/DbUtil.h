#pragma once

// Small helpers shared by the database module's sources (not used outside db/).

#include <string>

namespace zeruba::fb {
class TransactionScope;
}

namespace zeruba::db::util {

// Empty or only blanks, tabs and line breaks.
bool isBlank(const std::string& s);
// The current local time in a strftime format.
std::string localTime(const char* format);
// The host of an operation: the given one, else the settings' host name.
std::string hostOrDefault(const std::string& host);
// For operations that end in a commit after a failure: commits what the scope started;
// when even the commit fails, the scope rolls back.
void commitAfterFailure(fb::TransactionScope& scope);

} // namespace zeruba::db::util
