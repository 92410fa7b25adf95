#include "config/BuildInfo.h"

// Written by BuildInfo.cmake at every build; only this file includes it, so that a new
// commit compiles one file again.
#include "BuildInfoValues.inc"

namespace zeruba::config {

BuildInfo buildInfo() {
    return {ZERUBA_BUILD_VERSION, ZERUBA_BUILD_COMMIT, ZERUBA_BUILD_MODIFIED != 0};
}

std::string versionText(std::string_view program) {
    const BuildInfo info = buildInfo();
    std::string text;
    text.append(program).append(" (zeruba-rendo) ").append(info.version).append("\n");
    if (!info.commit.empty()) {
        text.append("commit ").append(info.commit);
        if (info.modified) {
            text.append(" (modified)");
        }
        text.append("\n");
    }
    return text;
}

} // namespace zeruba::config
