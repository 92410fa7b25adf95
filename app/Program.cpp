#include "app/Program.h"

#include "app/Form1.h"
#include "config/BuildInfo.h"
#include "controls/QtInteraction.h"
#include "controls/ScreenTexts.h"
#include "controls/TerminationWatch.h"
#include "controls/Translations.h"
#include "platform/ImmediateExit.h"
#include "platform/Locale.h"
#include "platform/NamedMutex.h"
#include "platform/ScriptedInteraction.h"
#include "platform/TerminationSignals.h"
#include "selection/Processes.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zeruba::app {

namespace {

struct MutexRule {
    const char* name;
    const char* message;
};

constexpr MutexRule kMutexRules[] = {
    {"ZEPHORA000", "PALVEX財務が起動しています。同時に起動することは出来ません。"},
    {"ZEPHORA_TOOLS", "PALVEX財務ツールが起動しています。同時に起動することは出来ません。"},
    {"ZERUBA_RENDO", "アプリケーションは既に起動しています。"},
};
constexpr const char* kOwnMutex = "ZERUBA_RENDO";

// Takes the installed interaction back when the entry routine returns, before the
// interaction itself is freed.
struct InteractionInstalled {
    InteractionInstalled() = default;
    InteractionInstalled(const InteractionInstalled&) = delete;
    InteractionInstalled& operator=(const InteractionInstalled&) = delete;
    ~InteractionInstalled() { platform::setInteraction(nullptr); }
};

} // namespace

int runProgram(int argc, char** argv) {
    // "--version" as the only argument is answered before anything else, without a screen
    // and beside a running copy. It is no caller handshake: a handshake's first field is a
    // number, so every handshake keeps its meaning.
    if (argc == 2 && std::string_view(argv[1]) == kVersionOption) {
        std::fputs(config::versionText("zeruba-rendo").c_str(), stdout);
        return 0;
    }
    // Before any thread exists, so that every thread inherits the mask. Kept for the
    // life of the process (never destroyed): a request that arrives while the program
    // ends must not cut its end short. Without it the signals keep their default action.
    // Held by a static pointer, so that it stays reachable (no leak) to the very end.
    static platform::TerminationSignals* requests = nullptr;
    try {
        requests = new platform::TerminationSignals();
    } catch (const std::system_error& e) {
        // The program still runs; a termination request then ends it the default way.
        std::fprintf(stderr, "zeruba-rendo: termination requests are not watched: %s\n", e.what());
    }
    // The arguments as the caller gave them, before Qt takes its own options out.
    std::vector<std::string> arguments(argv + 1, argv + argc);

    QApplication application(argc, argv);
    // From here on every event loop sees a termination request, the message boxes of the
    // start-up included; one that came earlier is waiting on the descriptor.
    std::unique_ptr<controls::TerminationWatch> watch;
    if (requests != nullptr) {
        watch = std::make_unique<controls::TerminationWatch>(*requests);
    }
    // After the application object, which sets the locale itself: data folders with
    // Japanese names attach only under a UTF-8 character type.
    platform::ensureUtf8Locale();
    controls::UseProgramFonts();
    controls::installJapaneseTranslations();

    std::unique_ptr<platform::Interaction> interaction;
    if (std::unique_ptr<platform::ScriptedInteraction> scripted = platform::ScriptedInteraction::fromEnvironment()) {
        if (watch) {
            scripted->setHoldHandler([&watch] { watch->waitForRequest(); });
        }
        interaction = std::move(scripted);
    } else {
        interaction = std::make_unique<controls::QtInteraction>();
    }
    platform::setInteraction(interaction.get());
    const InteractionInstalled installed;

    std::unique_ptr<TForm1> form;
    if (watch) {
        watch->onRequest = [&form] {
            if (form) {
                form->closeFromOutside();
            }
        };
    }
    auto requested = [&watch] {
        QApplication::processEvents();
        return watch && watch->requested() != 0;
    };

    // A refused copy never reads its command line: it neither disables nor answers a
    // caller.
    for (const MutexRule& rule : kMutexRules) {
        if (platform::NamedMutex::isHeld(rule.name)) {
            platform::showInfo(rule.message);
            return kExitRefused;
        }
    }
    // The test above and this creation are not atomic; a copy that loses the race is
    // refused the same way.
    std::unique_ptr<platform::NamedMutex> own = platform::NamedMutex::create(kOwnMutex);
    if (!own) {
        platform::showInfo(kMutexRules[2].message);
        return kExitRefused;
    }
    QApplication::setApplicationName("zeruba-rendo");
    QApplication::setApplicationDisplayName(kApplicationTitle);

    // The processes register themselves before the main window exists.
    selection::registerProcesses();
    form = std::make_unique<TForm1>(arguments);
    platform::setImmediateExitHandler([&form] { form.reset(); });
    // The window's end answers the caller; it runs once, here or in the immediate exit.
    auto finish = [&form] {
        const int code = form->resultCode();
        platform::setImmediateExitHandler(nullptr);
        form.reset();
        return code;
    };
    try {
        form->FormCreate();
    } catch (const ImmediateExitRequest&) {
        return finish();
    }
    // A request during the start-up (its message boxes closed, or none shown) ends the
    // program before it goes further: nothing was done.
    if (requested()) {
        form->setResultCode(ResultCode::Cancelled);
        return finish();
    }

    if (!form->InitializeApplication()) {
        QApplication::processEvents();
        return finish();
    }
    if (requested()) {
        form->setResultCode(ResultCode::Cancelled);
        return finish();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form->move(screen->availableGeometry().center() - form->rect().center());
    }
    form->show();
    QApplication::exec();
    return finish();
}

} // namespace zeruba::app
