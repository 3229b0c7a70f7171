// The desktop entry point: one window over one controller that scans at once.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

#include "app/WindowFrame.h"
#include "controller/UninstallerViewModel.h"
#include "ui/QtMainQueue.h"
#include "ui/TarnwickBridge.h"

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

using namespace tarnwick;

namespace {

void loadSymbolFont() {
    if (QFontDatabase::families().contains(QStringLiteral("Material Icons"))) return;
    for (const char* path : {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
                             "/usr/local/share/fonts/MaterialIcons-Regular.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromUtf8(path)) >= 0) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadSymbolFont();

    WindowFrame* frame = nullptr;
    UninstallerViewModel::Configuration configuration;
    configuration.forgetWindowFrames = [&frame] {
        if (frame) frame->stopSaving();
    };
    auto controller = UninstallerViewModel::create(std::make_shared<QtMainQueue>(&application), configuration);
    TarnwickBridge bridge(controller);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("bridge"), QVariant::fromValue(&bridge)}});
    engine.load(QUrl(QStringLiteral("qrc:/Tarnwick/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window) frame = new WindowFrame(window);
    int status = application.exec();
    // An operation still running on the worker would race the process's static destructors:
    // the window frame is saved by now, so leave at once instead.
    if (controller->isBusy()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
