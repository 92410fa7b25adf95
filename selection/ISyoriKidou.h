#pragma once

// The process interface that every screen launched by process name implements.
// The screen object implements it itself; the interface never governs the screen's
// lifetime (see TBSDI).

#include "selection/ParamList.h"

#include <cstdint>

namespace zeruba::selection {

class ISyoriKidou {
public:
    // The interface identity under which modules loaded at run time would offer it.
    static constexpr const char* kInterfaceId = "{42B77FEA-D7D9-48D1-A3A2-095AB52ACC8A}";

    // Runs the screen: modally (the result of the screen once it has closed) or
    // modeless (shown, result at once). -1 when the screen refused to run.
    virtual std::int32_t Execute(bool modal) = 0;
    // Takes the parameter lines of the launch.
    virtual void SetParams(const ParamList& params) = 0;

protected:
    ~ISyoriKidou() = default;
};

} // namespace zeruba::selection
