/*
 * Installs Qt's own Japanese translations (qtbase) and makes Japanese in Japan the default locale.
 */
#include "controls/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zeruba::controls {

bool installJapaneseTranslations() {
    // Set only on success, so a failed load leaves it null and a later call tries again. The
    // default locale is set on every such call.
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        return true;
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    // Owned by the application object, which outlives every screen.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(japanese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace zeruba::controls
