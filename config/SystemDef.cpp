/*
 * Provides the two editions' light, medium and strong screen colours, and installs an application
 * profile, deriving EditionKind and ColorSet from its OEM text.
 */
#include "config/SystemDef.h"

namespace zeruba::config {

TColorSet StandardColorSet() {
    return {{255, 240, 225}, {255, 199, 142}, {255, 107, 36}};
}

TColorSet MerivaldColorSet() {
    return {{238, 255, 242}, {200, 255, 214}, {0, 128, 0}};
}

void ApplyAppProfile(const TAppInfoRec& rec) {
    AppInfo = rec;
    EditionKind = rec.OEM == kMerivaldOem ? 1 : 0;
    ColorSet = EditionKind == 1 ? MerivaldColorSet() : StandardColorSet();
}

} // namespace zeruba::config
