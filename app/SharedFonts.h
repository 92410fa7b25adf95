#pragma once

// The operator's saved display font (the SYSDEF row's font columns), applied to the
// framework screens' shared display font after the login.

#include <QFont>
#include <QStringList>

#include <optional>

namespace zeruba::db {
struct TSysDefRec;
}

namespace zeruba::app {

// The base font with the saved name, size (points) and style (0 normal, 1 bold, 2 italic,
// 3 bold italic) when the name is in the system's font list at an index above 0;
// nullopt otherwise (the font stays as it is). The saved character set has no meaning
// for Qt's fonts and is not applied.
std::optional<QFont> OperatorDisplayFont(const QFont& base, const db::TSysDefRec& rec, const QStringList& families);

} // namespace zeruba::app
