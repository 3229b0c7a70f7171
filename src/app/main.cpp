// The desktop entry point: one window over one controller that scans at once.
#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "app/WindowFrame.h"
#include "controller/UninstallerViewModel.h"
#include "platform/DisplayText.h"
#include "platform/RootArgument.h"
#include "platform/SystemError.h"
#include "platform/SystemRoot.h"
#include "process/ShellCommandRunner.h"
#include "ui/QtMainQueue.h"
#include "ui/SymbolGlyphs.h"
#include "ui/TarnwickBridge.h"

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

using namespace tarnwick;

namespace {

constexpr const char* kNoDisplay = "no display: set DISPLAY or WAYLAND_DISPLAY, or use the tarnwick command";

/// Whether one of `flags` is among the arguments before "--".
bool hasFlag(int argc, char** argv, std::initializer_list<std::string_view> flags) {
    for (int at = 1; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (argument == "--") return false;
        for (std::string_view flag : flags)
            if (argument == flag) return true;
    }
    return false;
}

bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// Whether the toolkit has somewhere to show the window: a display server named in the
/// environment, or a platform the caller chose itself (-platform, QT_QPA_PLATFORM).
bool displayNamed(int argc, char** argv) {
    return setInEnvironment("DISPLAY") || setInEnvironment("WAYLAND_DISPLAY") ||
           setInEnvironment("QT_QPA_PLATFORM") || hasFlag(argc, argv, {"-platform", "--platform"});
}

QtMessageHandler toolkitMessageHandler = nullptr;

/// The toolkit ends the process with abort() when its display cannot be reached; a console user
/// gets one line and exit status 1 instead of a core dump.
void endQuietlyWithoutADisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
        std::fprintf(stderr, "tarnwick-gui: %s\n", kNoDisplay);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (toolkitMessageHandler) toolkitMessageHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the toolkit starts its threads: every later lookup reads the root without a lock.
    // What is left of the arguments is the toolkit's.
    RootArgument root = takeRootArgument(argc, argv);
    if (root.error) {
        std::fprintf(stderr, "tarnwick-gui: %s\n", root.error->c_str());
        return 2;
    }
    if (root.folder) {
        if (auto error = setSystemRoot(*root.folder)) {
            std::fprintf(stderr, "tarnwick-gui: --root: %s\n", displayEscaped(*error).c_str());
            return 2;
        }
    }
    if (hasFlag(argc, argv, {"--help", "-h"})) {
        std::printf(
            "Usage: tarnwick-gui [--root DIR] [Qt options]\n\n"
            "The Tarnwick window: finds the AI tooling installed for this user and removes what you pick, "
            "safely.\n\n  --root DIR     %s.\n  -V, --version  print the version and exit.\n",
            kRootOptionHelp);
        return 0;
    }
    if (hasFlag(argc, argv, {"--version", "-V"})) {
        std::printf("tarnwick-gui %s\n", TARNWICK_VERSION);
        return 0;
    }
    if (!displayNamed(argc, argv)) {
        std::fprintf(stderr, "tarnwick-gui: %s\n", kNoDisplay);
        return 1;
    }
    toolkitMessageHandler = qInstallMessageHandler(endQuietlyWithoutADisplay);

    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    // Docks and task switchers match the window to tarnwick.desktop through these two.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tarnwick"), QIcon(QStringLiteral(":/icons/tarnwick-256.png"))));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    SymbolGlyphs::loadFont();

    WindowFrame* frame = nullptr;
    UninstallerViewModel::Configuration configuration;
    auto runner = std::make_shared<ShellCommandRunner>();
    configuration.commandRunner = runner;
    configuration.catalogue = ApplicationCatalogue::forThisMachine(runner);
    configuration.forgetWindowFrames = [&frame] {
        if (frame) frame->stopSaving();
    };
    // What the window ran from is gone: nothing of it may run on (no exit handlers, no destructors).
    configuration.exitProcess = [](int status) { _exit(status); };
    std::shared_ptr<UninstallerViewModel> controller;
    try {
        controller = UninstallerViewModel::create(std::make_shared<QtMainQueue>(&application), configuration);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "tarnwick-gui: %s\n", threadStartFailure(error).c_str());
        return 1;
    }
    TarnwickBridge bridge(controller);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("bridge"), QVariant::fromValue(&bridge)}});
    engine.load(QUrl(QStringLiteral("qrc:/Tarnwick/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window) frame = new WindowFrame(window);
    // Closing during an operation: the controller, destroyed on the way out, asks the operation to
    // stop and waits for it to reach its next cancellation point, so no work outlives main.
    return application.exec();
}
