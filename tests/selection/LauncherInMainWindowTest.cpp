// The main window installs the launcher and the host's question routine when it is
// created and clears them when it is destroyed; framework code launches through them.

#include "app/Form1.h"
#include "platform/ScriptedInteraction.h"
#include "selection/Hooks.h"
#include "selection/Processes.h"
#include "selection/ScreenCursor.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zeruba::test::ScopedEnv;
using zeruba::test::TempDir;
using zeruba::test::writeFile;

// "PALVEX財務" in code page 932.
const std::string kTitleCp932 = "PALVEX\x8d\xe0\x96\xb1";

// FormCreate reads common/AppInfo.ini and common/registry.ini through ZERUBA_COMMON_APPDATA. The
// documents and temp variables also point into this tree, so nothing outside it is touched.
TEST(LauncherInMainWindow, InstalledWhenTheWindowIsCreatedAndClearedWhenItIsDestroyed) {
    TempDir dir;
    for (const char* sub : {"/common", "/docs", "/tmp"}) {
        ASSERT_EQ(::mkdir((dir.path() + sub).c_str(), 0700), 0);
    }
    writeFile(dir.file("common/AppInfo.ini"),
              "[Application]\r\nOEM=Standard\r\nRegKey=SOFTWARE\\Vorne\r\n[Zaimu]\r\nAppName=vnzaimu\r\nAppTitle=" +
                  kTitleCp932 +
                  "\r\nRegKey=RODUZEDUVE\r\nHomeDir=Vorne\\Zaimu\r\n[Database]\r\nUser=VORNE\r\nPassword=lodrix\r\n");
    writeFile(dir.file("common/registry.ini"),
              "[SOFTWARE\\Vorne\\RODUZEDUVE15]\r\nProduct=" + kTitleCp932 + "\r\nVersion=15.2.0\r\n");
    const ScopedEnv common("ZERUBA_COMMON_APPDATA", dir.file("common"));
    const ScopedEnv docs("XDG_DOCUMENTS_DIR", dir.file("docs"));
    const ScopedEnv temp("TEMP", dir.file("tmp"));

    zeruba::platform::ScriptedInteraction ui;
    // The scripted interaction records each message, which lets the test check that creating the
    // window shows none and see what each launch shows.
    zeruba::platform::setInteraction(&ui);
    zeruba::selection::registerProcesses();
    // Both hooks are cleared first, so the asserts after FormCreate prove that the window
    // installed them.
    zeruba::selection::SyoriKidou = nullptr;
    zeruba::selection::HostQuery = nullptr;

    auto form = std::make_unique<zeruba::app::TForm1>(std::vector<std::string>{});
    form->FormCreate();
    // The first recorded text is printed only when the check fails, that is, only when there is
    // one.
    EXPECT_TRUE(ui.recorded().empty()) << ui.messageTexts().front();

    ASSERT_TRUE(zeruba::selection::HostQuery);
    // The host hook installed by the window answers 0 to the open-processes question.
    EXPECT_EQ(zeruba::selection::HostQuery(zeruba::selection::kHostQueryOpenProcesses, ""), 0);
    ASSERT_TRUE(zeruba::selection::SyoriKidou);
    // The lower-case "qddatatusin" still finds the other module's screen, which shows its
    // not-included message and returns -1. The next call names a process no module registers, so
    // it gets the interface error.
    EXPECT_EQ(zeruba::selection::SyoriKidou("qddatatusin", 1, ""), -1);
    EXPECT_EQ(zeruba::selection::SyoriKidou("VeDuravIdi", 1, "DataPath=/data/0002"), -1);
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{"「データ通信」はこのプログラムには含まれていません。",
                                        "処理を起動するためのインターフェースが実装されていません。\r"
                                        "ライブラリのロードに失敗した可能性があります。"}));
    // After both launches fail, the cursor is back to the arrow.
    EXPECT_EQ(zeruba::selection::screenCursor(), Qt::ArrowCursor);

    form.reset();
    // Once the window is destroyed both hooks are null again.
    EXPECT_FALSE(zeruba::selection::SyoriKidou);
    EXPECT_FALSE(zeruba::selection::HostQuery);
    // Runs the pending deleteLater deletions so the screens opened by the launches are freed
    // before the interaction is unset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    zeruba::platform::setInteraction(nullptr);
}

} // namespace
