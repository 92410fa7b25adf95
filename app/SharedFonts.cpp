/*
 * Builds the operator's display font from the saved SYSDEF columns. Returns nullopt unless the
 * saved family name appears in the family list after its first entry.
 */
#include "app/SharedFonts.h"

#include "db/SysDefRec.h"

namespace zeruba::app {

std::optional<QFont> OperatorDisplayFont(const QFont& base, const db::TSysDefRec& rec, const QStringList& families) {
    const QString name = QString::fromStdString(rec.FontName);
    if (name.isEmpty() || families.indexOf(name) <= 0) {
        return std::nullopt;
    }
    QFont font = base;
    font.setFamily(name);
    // A size of 0 or less keeps the base font's point size.
    if (rec.FontSize > 0) {
        font.setPointSize(rec.FontSize);
    }
    font.setBold(rec.FontStyle == 1 || rec.FontStyle == 3);
    font.setItalic(rec.FontStyle == 2 || rec.FontStyle == 3);
    return font;
}

} // namespace zeruba::app
