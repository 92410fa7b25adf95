// Shows the login screen as the program draws it (the program's font, Windows font names
// substituted) with a code and a password typed in, for screenshots under Xvfb. Ends by
// itself after the given number of seconds (default 10).

#include "config/SystemDef.h"
#include "db/LogonBox.h"
#include "db/TDM.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(13);
    QApplication::setFont(font);

    // No settings file: the stand-alone mode is preselected; nothing is attached.
    const zeruba::test::TempDir folder;
    zeruba::config::SystemDef.SettingsFile = folder.file("vnzaimu.ini");
    zeruba::config::SystemDef.AppName = "ゼルバ連動コンポーネント";
    zeruba::db::TDM dm;
    zeruba::db::TLogonBox box(dm);
    box.show();
    box.txtOpCode->setText("15");
    box.txtPassword->setText("secret");
    QTimer::singleShot((argc > 1 ? std::atoi(argv[1]) : 10) * 1000, &application, &QApplication::quit);
    return application.exec();
}
