// The desktop entry point: one window over one controller that scans at once.
#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/WindowFrame.h"
#include "cli/RootArgument.h"
#include "controller/UninstallerViewModel.h"
#include "platform/DisplayText.h"
#include "platform/SystemError.h"
#include "platform/SystemRoot.h"
#include "ui/QtMainQueue.h"
#include "ui/SymbolGlyphs.h"
#include "ui/TarnwickBridge.h"

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

using namespace tarnwick;

namespace {

bool asksForHelp(int argc, char** argv) {
    for (int at = 1; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (argument == "--") return false;
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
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
    if (asksForHelp(argc, argv)) {
        std::printf(
            "Usage: tarnwick-gui [--root DIR] [Qt options]\n\n"
            "The Tarnwick window: finds the AI tooling installed for this user and removes what you pick, "
            "safely.\n\n  --root DIR  %s.\n",
            kRootOptionHelp);
        return 0;
    }

    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    SymbolGlyphs::loadFont();

    WindowFrame* frame = nullptr;
    UninstallerViewModel::Configuration configuration;
    configuration.forgetWindowFrames = [&frame] {
        if (frame) frame->stopSaving();
    };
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
