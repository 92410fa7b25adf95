#include "app/Program.h"

#include "app/Form1.h"
#include "controls/QtInteraction.h"
#include "platform/ImmediateExit.h"
#include "platform/Locale.h"
#include "platform/NamedMutex.h"
#include "platform/ScriptedInteraction.h"
#include "platform/TerminationSignals.h"
#include "selection/Processes.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSocketNotifier>

#include <memory>
#include <string>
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

// A termination signal is a close from outside (platform/TerminationSignals.h); it is
// read in the message loop, so one that arrives during start-up takes effect once the
// loop runs.
void watchTerminationSignals(platform::TerminationSignals& requests, TForm1& form, QObject* owner) {
    auto* notifier = new QSocketNotifier(requests.fd(), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, &requests] {
        if (requests.received() != 0) {
            form.closeFromOutside();
        }
    });
}

// The Windows font names of the screens resolve to the IPA Gothic fonts.
void substituteFonts() {
    QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
    QFont::insertSubstitution("ＭＳ ゴシック", "IPAGothic");
    QFont::insertSubstitution("MS PGothic", "IPAPGothic");
    QFont::insertSubstitution("MS Gothic", "IPAGothic");
}

} // namespace

int runProgram(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits the mask. Kept for the
    // life of the process (never destroyed): a request that arrives while the program
    // ends must not cut its end short. Without it the signals keep their default action.
    // Held by a static pointer, so that it stays reachable (no leak) to the very end.
    static platform::TerminationSignals* requests = nullptr;
    try {
        requests = new platform::TerminationSignals();
    } catch (const std::system_error&) {
    }
    // The arguments as the caller gave them, before Qt takes its own options out.
    std::vector<std::string> arguments(argv + 1, argv + argc);

    QApplication application(argc, argv);
    // After the application object, which sets the locale itself: data folders with
    // Japanese names attach only under a UTF-8 character type.
    platform::ensureUtf8Locale();
    substituteFonts();
    QFont font("ＭＳ Ｐゴシック");
    font.setPixelSize(13);
    QApplication::setFont(font);

    std::unique_ptr<platform::Interaction> interaction = platform::ScriptedInteraction::fromEnvironment();
    if (!interaction) {
        interaction = std::make_unique<controls::QtInteraction>();
    }
    platform::setInteraction(interaction.get());

    // 1.-3. A refused copy never reads its command line: it neither disables nor
    // answers a caller.
    for (const MutexRule& rule : kMutexRules) {
        if (platform::NamedMutex::isHeld(rule.name)) {
            platform::showInfo(rule.message);
            return kExitRefused;
        }
    }
    // 4. The test above and this creation are not atomic; a copy that loses the race
    // is refused the same way.
    std::unique_ptr<platform::NamedMutex> own = platform::NamedMutex::create(kOwnMutex);
    if (!own) {
        platform::showInfo(kMutexRules[2].message);
        return kExitRefused;
    }
    QApplication::setApplicationName("zeruba-rendo");
    QApplication::setApplicationDisplayName(kApplicationTitle);

    // The processes register themselves before the main window exists.
    selection::registerProcesses();
    auto form = std::make_unique<TForm1>(arguments);
    platform::setImmediateExitHandler([&form] { form.reset(); });
    // From here on a termination signal is a close from outside; it takes effect once
    // the message loop runs.
    if (requests != nullptr) {
        watchTerminationSignals(*requests, *form, &application);
    }
    try {
        form->FormCreate();
    } catch (const ImmediateExitRequest&) {
        const int code = form->resultCode();
        form.reset();
        return code;
    }

    // 5.
    if (!form->InitializeApplication()) {
        QApplication::processEvents();
        const int code = form->resultCode();
        form.reset();
        return code;
    }
    QApplication::processEvents();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form->move(screen->availableGeometry().center() - form->rect().center());
    }
    form->show();
    QApplication::exec();

    // 6.
    const int code = form->resultCode();
    platform::setImmediateExitHandler(nullptr);
    form.reset();
    platform::setInteraction(nullptr);
    return code;
}

} // namespace zeruba::app
