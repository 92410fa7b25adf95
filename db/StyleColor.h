#pragma once

// The operator's print colour styles (STYLECOLOR of the system database): one text per
// operator and style name, kept for the printing screens of the framework.

#include <optional>
#include <string>

namespace zeruba::db {

class TDM;

// The style's text; nullopt when the operator has no such style or the read failed
// (reported as "TDM.GetStyleColor").
std::optional<std::string> GetStyleColor(TDM& dm, int operatorCode, const std::string& styleName);

// Inserts or replaces the style's text; false after a reported failure
// ("TDM.PutStyleColor"), with what it started rolled back.
bool PutStyleColor(TDM& dm, int operatorCode, const std::string& styleName, const std::string& styleData);

} // namespace zeruba::db
