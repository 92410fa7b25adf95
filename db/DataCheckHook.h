#pragma once

// The data verification callback the database module and the data screens call to
// validate a data file: (host, folder, quiet, out result); result 1 passed, 0 damaged.
// The wizard installs it while its main window exists.

#include <functional>
#include <string>

namespace zeruba::db {

using TDataCheckProc = std::function<void(const std::string& host, const std::string& folder, bool quiet, int& result)>;

inline TDataCheckProc DataCheckHook;

// 1 after the last data check found damage, 0 otherwise; read by the data selection.
inline int DataDamaged = 0;

} // namespace zeruba::db
