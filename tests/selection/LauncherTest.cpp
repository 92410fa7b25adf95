// The named process launcher with registered test screens: lookup by name, the
// interface error, the hourglass guard and its reset on every path, the parameter
// lines a screen receives, the screens' lifetime, the host's question before a modal
// run, and the screens of other modules that are not part of this program.

#include "platform/ScriptedInteraction.h"
#include "selection/DataSentakuParams.h"
#include "selection/Hooks.h"
#include "selection/ISyoriKidou.h"
#include "selection/OutsideScreens.h"
#include "selection/Processes.h"
#include "selection/ScreenCursor.h"
#include "selection/SyoriKidou.h"
#include "selection/SyoriRegistry.h"
#include "selection/TBSDI.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zeruba::selection;
using launcher::SyoriKidou;
using zeruba::platform::MsgButton;
using zeruba::platform::MsgKind;
using zeruba::platform::RecordedRequest;
using zeruba::platform::ScriptedInteraction;

// The text shown for a name that is not registered, or for a class that lacks ISyoriKidou; the
// launcher shows it as an Error with only Ok.
const std::string kInterfaceError =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。";

// What the test screens saw; reset before every test.
struct ScreenLog {
    // Return gives result straight from Execute, and the two Throw values throw in SetParams or in
    // Execute. RunModal shows the screen modally and closes it with result from a zero-delay
    // timer.
    enum class Behaviour { Return, ThrowInSetParams, ThrowInExecute, RunModal };
    Behaviour behaviour = Behaviour::Return;
    int result = 1;
    // Makes the constructor call setCreationFailed, which drives the initialisation-failure path.
    bool creationFails = false;

    int created = 0;
    int destroyed = 0;
    // QPointer turns null when its screen is deleted, so tests can tell that a screen was freed
    // without touching a dangling pointer.
    QPointer<TBSDI> last;
    std::vector<QPointer<TBSDI>> instances;
    std::vector<std::string> params;
    bool executed = false;
    bool modal = false;
    // BlankCursor marks "not recorded"; the tests expect WaitCursor here once SetParams has run.
    Qt::CursorShape cursorInSetParams = Qt::BlankCursor;
    Qt::CursorShape cursorInExecute = Qt::BlankCursor;
    bool shownModally = false;
};
// A global, because the registry builds screens with no arguments, so they can only report through
// shared state.
ScreenLog screenLog;

class TLaunchTestScreen : public TBSDI, public ISyoriKidou {
public:
    TLaunchTestScreen() {
        setWindowTitle("テスト処理");
        ++screenLog.created;
        screenLog.last = this;
        screenLog.instances.emplace_back(this);
        if (screenLog.creationFails) {
            setCreationFailed();
        }
    }
    ~TLaunchTestScreen() override { ++screenLog.destroyed; }

    // The cursor and lines are recorded before anything can throw, so the failure paths are
    // observed too. Reading the keys as a real screen would makes an out-of-range type throw
    // ESyoriTypeRange here, before Execute. manualFree and formStyle are then handed to the TBSDI
    // base.
    void SetParams(const ParamList& params) override {
        screenLog.params = params.lines();
        screenLog.cursorInSetParams = screenCursor();
        applyDataSentakuParams(params, m_params);
        setManualFree(m_params.manualFree);
        applyFormStyle(m_params.formStyle);
        if (screenLog.behaviour == ScreenLog::Behaviour::ThrowInSetParams) {
            throw std::runtime_error("set params failed");
        }
    }

    std::int32_t Execute(bool modal) override {
        screenLog.executed = true;
        screenLog.modal = modal;
        screenLog.cursorInExecute = screenCursor();
        switch (screenLog.behaviour) {
        case ScreenLog::Behaviour::ThrowInExecute:
            throw std::runtime_error("execute failed");
        case ScreenLog::Behaviour::RunModal: {
            // A refused modal run returns -1 without showing the screen.
            if (modalRunRefused()) {
                return -1;
            }
            const int result = screenLog.result;
            // The zero-delay timer fires only once showModalCentred's modal loop runs; it records
            // whether the screen is visible and modal, then closes it with result, which
            // showModalCentred returns.
            QTimer::singleShot(0, this, [this, result] {
                screenLog.shownModally = isVisible() && isModal();
                done(result);
            });
            return showModalCentred();
        }
        default:
            return screenLog.result;
        }
    }

private:
    DataSentakuParams m_params;
};

// A registered screen class that does not implement the process interface.
class TNoInterfaceScreen : public TBSDI {
public:
    TNoInterfaceScreen() { ++screenLog.created; }
    ~TNoInterfaceScreen() override { ++screenLog.destroyed; }
};

// Two more classes for the registry's own rules.
class TFirstScreen : public TBSDI {};
// TFirstScreen and TSecondScreen are used only in the SyoriRegistry tests, which build their own
// registry.
class TSecondScreen : public TBSDI {};

void flushDeferredDeletes() {
    // Runs pending deleteLater deletions right away, so screens that free themselves that way are
    // gone before the counts are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Frees the test screens that are still alive (launched modeless, or left by an exception).
void freeScreens() {
    flushDeferredDeletes();
    // Screens already freed have null QPointers here, and deleting null does nothing, so each live
    // screen is deleted exactly once.
    for (const QPointer<TBSDI>& screen : screenLog.instances) {
        delete screen.data();
    }
    screenLog.instances.clear();
}

class Launcher : public ::testing::Test {
protected:
    // Registration happens once for the suite because the registry keeps its names across tests;
    // registerProcesses adds nothing the second time.
    static void SetUpTestSuite() {
        RegisterSyoriClass<TLaunchTestScreen>("LaunchTestScreen");
        RegisterSyoriClass<TNoInterfaceScreen>("NoInterfaceScreen");
        registerProcesses();
    }

    // Every test starts with a fresh log, the scripted interaction, no host hook and the arrow
    // cursor; a wait cursor left from an earlier test would make every launch refuse.
    void SetUp() override {
        screenLog = ScreenLog();
        zeruba::platform::setInteraction(&ui);
        HostQuery = nullptr;
        setScreenCursor(Qt::ArrowCursor);
    }

    // Puts back the same state and frees any screens left open by modeless launches or by
    // exceptions.
    void TearDown() override {
        zeruba::platform::setInteraction(nullptr);
        HostQuery = nullptr;
        setScreenCursor(Qt::ArrowCursor);
        freeScreens();
    }

    ScriptedInteraction ui;
};

TEST_F(Launcher, AnEmptyNameLaunchesNothingAndShowsNothing) {
    // An empty name returns -1 with no message, unlike an unknown name.
    EXPECT_EQ(SyoriKidou("", 1, "SyoriType=3"), -1);
    EXPECT_EQ(screenLog.created, 0);
    EXPECT_TRUE(ui.recorded().empty());
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
}

TEST_F(Launcher, AnUnregisteredNameShowsTheInterfaceError) {
    EXPECT_EQ(SyoriKidou("VeDuravIdi", 1, "DataPath=/data/0001\rDataListRec=1\rPHandle=0"), -1);
    ASSERT_EQ(ui.recorded().size(), 1u);
    const RecordedRequest& shown = ui.recorded().front();
    EXPECT_EQ(shown.message.kind, MsgKind::Error);
    EXPECT_EQ(shown.message.buttons, MsgButton::Ok);
    EXPECT_EQ(shown.message.text, kInterfaceError);
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
}

// The launcher creates the instance, finds no ISyoriKidou, frees it and shows the interface error,
// so created and destroyed are both 1.
TEST_F(Launcher, AClassWithoutTheInterfaceIsFreedAfterTheInterfaceError) {
    EXPECT_EQ(SyoriKidou("NoInterfaceScreen", 1, ""), -1);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{kInterfaceError});
    EXPECT_EQ(screenLog.created, 1);
    EXPECT_EQ(screenLog.destroyed, 1);
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
}

// Each pass frees the previous screen and resets the log, and the screen's result 2 comes back
// unchanged. A name that only begins with the registered one is not found.
TEST_F(Launcher, NamesAreFoundWithoutRegardToLetterCase) {
    for (const char* name : {"LaunchTestScreen", "launchtestscreen", "LAUNCHTESTSCREEN"}) {
        freeScreens();
        screenLog = ScreenLog();
        screenLog.result = 2;
        EXPECT_EQ(SyoriKidou(name, 1, ""), 2) << name;
        EXPECT_EQ(screenLog.created, 1) << name;
    }
    EXPECT_TRUE(ui.recorded().empty());
    EXPECT_EQ(SyoriKidou("LaunchTestScreen2", 1, ""), -1);
}

// Mode 1 runs modally and every other mode, including negative ones, runs modeless. CRLF and LF
// both split lines, and the launcher appends FormStyle=2 for a modal run and FormStyle=0
// otherwise. Because the first line of a name wins, a caller's own FormStyle line overrides this
// one.
TEST_F(Launcher, ModeOneIsModalEveryOtherModeModelessWithItsFormStyleLine) {
    struct Case {
        int mode;
        bool modal;
        const char* formStyleLine;
    };
    const Case cases[] = {
        {1, true, "FormStyle=2"}, {0, false, "FormStyle=0"}, {2, false, "FormStyle=0"}, {-1, false, "FormStyle=0"}};
    for (const Case& c : cases) {
        freeScreens();
        screenLog = ScreenLog();
        EXPECT_EQ(SyoriKidou("LaunchTestScreen", c.mode, "SyoriType=3\r\nJyokenSet=1\nDataVerMajor=15"), 1);
        EXPECT_TRUE(screenLog.executed) << c.mode;
        EXPECT_EQ(screenLog.modal, c.modal) << c.mode;
        const std::vector<std::string> expected = {"SyoriType=3", "JyokenSet=1", "DataVerMajor=15", c.formStyleLine};
        EXPECT_EQ(screenLog.params, expected) << c.mode;
    }
}

TEST_F(Launcher, ALaunchWhileTheHourglassShowsDoesNothing) {
    // A wait cursor already showing counts as a launch under way. SyoriKidou then returns -1, even
    // for an unregistered name, without creating a screen, showing a message or touching the
    // cursor.
    setScreenCursor(Qt::WaitCursor);
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "SyoriType=3"), -1);
    EXPECT_EQ(SyoriKidou("VeDuravIdi", 1, ""), -1);
    EXPECT_EQ(screenLog.created, 0);
    EXPECT_TRUE(ui.recorded().empty());
    // The launch under way keeps its hourglass.
    EXPECT_EQ(screenCursor(), Qt::WaitCursor);
}

// The hourglass must be up by SetParams. The arrow comes back, with no override cursor left,
// whether the launch returns or throws. The modeless launch at the end proves the guard was reset.
TEST_F(Launcher, TheHourglassShowsDuringTheLaunchAndTheDefaultCursorComesBackOnEveryPath) {
    using Behaviour = ScreenLog::Behaviour;
    struct Case {
        const char* what;
        Behaviour behaviour;
        std::string params;
        bool throws;
    };
    const Case cases[] = {
        {"normal return", Behaviour::Return, "SyoriType=3", false},
        {"exception in SetParams", Behaviour::ThrowInSetParams, "SyoriType=3", true},
        {"exception in Execute", Behaviour::ThrowInExecute, "SyoriType=3", true},
        {"type out of range", Behaviour::Return, "SyoriType=9", true},
    };
    for (const Case& c : cases) {
        freeScreens();
        screenLog = ScreenLog();
        screenLog.behaviour = c.behaviour;
        bool threw = false;
        try {
            SyoriKidou("LaunchTestScreen", 1, c.params);
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.what;
        // Holds even for the out-of-range type, because the screen records the cursor before
        // applyDataSentakuParams throws.
        EXPECT_EQ(screenLog.cursorInSetParams, Qt::WaitCursor) << c.what;
        EXPECT_EQ(screenCursor(), Qt::ArrowCursor) << c.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
        // The next launch is not taken for one still under way.
        screenLog.behaviour = Behaviour::Return;
        EXPECT_EQ(SyoriKidou("LaunchTestScreen", 0, ""), 1) << c.what;
    }
}

TEST_F(Launcher, TheOutOfRangeTypePassesToTheCallerAndTheRefusedScreenIsFreed) {
    // ESyoriTypeRange passes through SyoriKidou to the caller. By then the screen was created,
    // never executed, and already freed.
    try {
        SyoriKidou("LaunchTestScreen", 1, "SyoriType=9");
        FAIL() << "no exception";
    } catch (const ESyoriTypeRange& e) {
        EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
    }
    EXPECT_FALSE(screenLog.executed);
    EXPECT_EQ(screenLog.created, 1);
    EXPECT_EQ(screenLog.destroyed, 1);
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);

    // A processing type that is not a number is ignored.
    screenLog = ScreenLog();
    // SyoriType=x leaves the default type, so the launch goes on and returns 1.
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "SyoriType=x"), 1);
    EXPECT_TRUE(screenLog.executed);
}

TEST_F(Launcher, AModalRunShowsTheScreenReturnsItsResultAndTheScreenFreesItself) {
    screenLog.behaviour = ScreenLog::Behaviour::RunModal;
    screenLog.result = 3;
    // The 3 comes from done(3) inside the modal run. Destroyed is 1 and last is null with no
    // deferred deletes flushed, so the screen is freed before SyoriKidou returns.
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "SyoriType=3"), 3);
    EXPECT_TRUE(screenLog.shownModally);
    EXPECT_EQ(screenLog.destroyed, 1);
    EXPECT_TRUE(screenLog.last.isNull());
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
}

// With ManualFree=1 the screen is only hidden after its modal run and survives deferred deletes;
// TearDown frees it.
TEST_F(Launcher, WithManualFreeTheCallerFreesTheScreen) {
    screenLog.behaviour = ScreenLog::Behaviour::RunModal;
    screenLog.result = 1;
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "JyokenSet=1\rManualFree=1"), 1);
    flushDeferredDeletes();
    ASSERT_FALSE(screenLog.last.isNull());
    EXPECT_TRUE(screenLog.last->isHidden());
    EXPECT_EQ(screenLog.destroyed, 0);
}

TEST_F(Launcher, AScreenStillOpenWhenTheApplicationEndsIsFreedThen) {
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 0, "JyokenSet=1\rManualFree=1"), 1);
    ASSERT_FALSE(screenLog.last.isNull());
    // A modeless ManualFree screen stays open until the application's aboutToQuit signal, invoked
    // directly here, makes the launcher schedule it for deletion.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    flushDeferredDeletes();
    EXPECT_TRUE(screenLog.last.isNull());
    EXPECT_EQ(screenLog.destroyed, 1);
}

// Before a modal run the host hook is asked with code 10. A non-zero answer cancels the launch
// with -1 and a Warning that has a Yes button, and the screen is still freed. A null hook or
// hostQueryAnswersZero lets the run go ahead.
TEST_F(Launcher, AModalRunAsksTheHostAboutOtherOpenProcesses) {
    struct Case {
        const char* what;
        THostQueryProc hook;
        int result;
    };
    int askedCode = 0;
    const Case cases[] = {
        {"no host hook", nullptr, 1},
        {"the wizard's hook", hostQueryAnswersZero, 1},
        {"a host with an open process",
         [&askedCode](int code, const std::string&) {
             askedCode = code;
             return 1;
         },
         -1},
    };
    for (const Case& c : cases) {
        freeScreens();
        screenLog = ScreenLog();
        screenLog.behaviour = ScreenLog::Behaviour::RunModal;
        ui.clear();
        HostQuery = c.hook;
        EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "SyoriType=3"), c.result) << c.what;
        EXPECT_EQ(screenLog.shownModally, c.result == 1) << c.what;
        if (c.result == 1) {
            EXPECT_TRUE(ui.recorded().empty()) << c.what;
        } else {
            ASSERT_EQ(ui.recorded().size(), 1u) << c.what;
            EXPECT_EQ(ui.recorded()[0].message.kind, MsgKind::Warning);
            EXPECT_EQ(ui.recorded()[0].message.buttons, MsgButton::Yes);
            EXPECT_EQ(ui.recorded()[0].message.text,
                      "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。");
            EXPECT_EQ(askedCode, 10);
        }
        flushDeferredDeletes();
        EXPECT_TRUE(screenLog.last.isNull()) << c.what;
    }
}

// The failure text begins with the window title set in the constructor. The launch returns -1
// without a modal show, and the screen is freed through deferred deletion.
TEST_F(Launcher, AScreenWhoseCreationFailedSaysSoWithItsCaption) {
    screenLog.behaviour = ScreenLog::Behaviour::RunModal;
    screenLog.creationFails = true;
    EXPECT_EQ(SyoriKidou("LaunchTestScreen", 1, "SyoriType=3"), -1);
    EXPECT_FALSE(screenLog.shownModally);
    ASSERT_EQ(ui.recorded().size(), 1u);
    EXPECT_EQ(ui.recorded()[0].message.kind, MsgKind::Error);
    EXPECT_EQ(ui.recorded()[0].message.buttons, MsgButton::Yes);
    EXPECT_EQ(ui.recorded()[0].message.text, "テスト処理画面の初期化に失敗しました。\r処理を終了します。");
    flushDeferredDeletes();
    EXPECT_EQ(screenLog.destroyed, 1);
}

// These four names, launched modal or modeless, each show an Information message captioned with
// their own name and return -1, leaving the arrow cursor. After the flush, no TOutsideScreen is
// left among the top-level widgets.
TEST_F(Launcher, ScreensOfOtherModulesSayTheyAreNotPartOfThisProgram) {
    const std::pair<const char*, const char*> cases[] = {
        {"QdDataTusin", "データ通信"},
        {"QdTusinSettei", "通信設定"},
        {"QdMeetingToolSetting", "Web会議設定"},
        {"WebMenuL", "ログインユーザー"},
    };
    for (const auto& [name, caption] : cases) {
        for (int mode : {1, 0}) {
            ui.clear();
            EXPECT_EQ(SyoriKidou(name, mode, ""), -1) << name;
            ASSERT_EQ(ui.recorded().size(), 1u) << name;
            const auto& shown = ui.recorded()[0].message;
            EXPECT_EQ(shown.kind, MsgKind::Information) << name;
            EXPECT_EQ(shown.caption, caption) << name;
            EXPECT_EQ(shown.text, std::string("「") + caption + "」はこのプログラムには含まれていません。") << name;
            EXPECT_EQ(screenCursor(), Qt::ArrowCursor) << name;
        }
    }
    // Each closed itself after its message and is freed.
    flushDeferredDeletes();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(dynamic_cast<TOutsideScreen*>(widget), nullptr) << widget->windowTitle().toStdString();
    }
}

// Registering a class again under another name is ignored, so "Second" creates nothing. Another
// class may take "FIRST", equal to "First" except for case: names() lists both, but lookup returns
// the earlier one. An empty name creates nothing.
TEST(SyoriRegistry, AClassRegisteredTwiceKeepsItsFirstName) {
    TSyoriRegistry registry;
    registry.RegisterSyoriClass(syoriClassOf<TFirstScreen>(), "First");
    registry.RegisterSyoriClass(syoriClassOf<TFirstScreen>(), "Second");
    registry.RegisterSyoriClass(syoriClassOf<TSecondScreen>(), "FIRST");
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"First", "FIRST"}));
    EXPECT_EQ(registry.CreateSyoriByName("Second"), nullptr);
    // The first of two equal names wins.
    const std::unique_ptr<TBSDI> first = registry.CreateSyoriByName("first");
    EXPECT_NE(dynamic_cast<TFirstScreen*>(first.get()), nullptr);
    EXPECT_EQ(registry.CreateSyoriByName(""), nullptr);
}

// A second registerProcesses leaves the names unchanged, and each of the other modules' names
// appears exactly once.
TEST(SyoriRegistry, ThisProgramRegistersItsProcessesOnce) {
    registerProcesses();
    const std::vector<std::string> before = syoriRegistry().names();
    registerProcesses();
    EXPECT_EQ(syoriRegistry().names(), before);
    for (const char* name : {"QdDataTusin", "QdTusinSettei", "QdMeetingToolSetting", "WebMenuL"}) {
        EXPECT_EQ(std::count(before.begin(), before.end(), name), 1) << name;
    }
    // No module of this program registers the process the data selection screen starts
    // for a new data folder.
    EXPECT_EQ(std::count(before.begin(), before.end(), "VeDuravIdi"), 0);
}

} // namespace
