#pragma once

#include "config/SystemDef.h"

namespace zeruba::test {

// Resets the process-wide settings and applies the application profile of a standard
// installation (home folder "Vorne\Zaimu", settings file "vnzaimu.ini").
inline void applyTestProfile() {
    using namespace zeruba::config;
    SystemDef = TSystemDef{};
    SystemMode = 0;
    TAppInfoRec rec;
    rec.OEM = "Standard";
    rec.ZaimuAppName = "vnzaimu";
    rec.ZaimuHomeDir = "Vorne\\Zaimu";
    rec.VOrevuDataDir = "VOrevu";
    rec.ZaimuServerDir = "\\Vorne\\Data";
    rec.DefaultDbUser = "VORNE";
    rec.DefaultDbPassword = "lodrix";
    ApplyAppProfile(rec);
}

} // namespace zeruba::test
