// The main function of the test programs whose tests show windows: they run on the
// offscreen platform (unless the environment names another, as the real-X runs do),
// under a UTF-8 locale as the program runs (the application object sets the locale from
// the environment first): the database client library reads file names in its
// character set. The screens are drawn with the program's fonts.

#include "controls/ScreenTexts.h"
#include "platform/Locale.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    zeruba::platform::ensureUtf8Locale();
    // The program's fonts, so that screens measure what the program shows.
    zeruba::controls::UseProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
