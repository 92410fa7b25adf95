#pragma once

// Small helpers shared by the database module's sources (not used outside db/).

#include <string>

namespace zeruba::db::util {

// Empty or only blanks, tabs and line breaks.
bool isBlank(const std::string& s);
// The current local time in a strftime format.
std::string localTime(const char* format);
// The host of an operation: the given one, else the settings' host name.
std::string hostOrDefault(const std::string& host);

} // namespace zeruba::db::util
