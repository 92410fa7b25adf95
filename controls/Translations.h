#pragma once

// Qt's own texts (the file dialog's buttons and labels, the standard context menus) in
// Japanese, as the screens of the Windows product show them.

namespace zeruba::controls {

// Installs Qt's Japanese translations into the application (once; later calls do
// nothing) and makes Japanese the default locale. False when the translation file
// could not be loaded: Qt's texts then stay English.
bool installJapaneseTranslations();

} // namespace zeruba::controls
