#pragma once

// The reason of a failed system call as the program's messages give it: Japanese text
// for the errors a user can act on (rights, space, a missing folder), the error
// number for the rest.

#include <string>

namespace zeruba::platform {

// Text for an errno value, without a full stop ("アクセスが拒否されました").
std::string systemErrorText(int error);

} // namespace zeruba::platform
