/*
 * Runs every Google Test in this program inside one Qt application on the offscreen platform,
 * unless the environment already names one, after setting a UTF-8 locale, the program's fonts and
 * the Japanese translations.
 */
#include "controls/ScreenTexts.h"
#include "controls/Translations.h"
#include "platform/Locale.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    zeruba::platform::ensureUtf8Locale();
    zeruba::controls::UseProgramFonts();
    zeruba::controls::installJapaneseTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
