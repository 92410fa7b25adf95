#pragma once

#include <string_view>

namespace zeruba::config {

// True when the installed version reaches the required one. Each dotted text becomes
// (major, minor, revision) — one, two or three parts; any other count gives 0.0.0;
// parts that are not numbers count as 0 — and is compared as the number
// major*10000 + minor*100 + revision (two digits a part). An installed version that
// gives 0 never passes.
bool IsVersionAtLeast(std::string_view installed, std::string_view required);

// The comparable number of a version text (see above).
long long versionNumber(std::string_view version);

} // namespace zeruba::config
