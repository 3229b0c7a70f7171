#include "app/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace tarnwick {

namespace {
const QString kKey = QStringLiteral("MainWindow/frame");
}

WindowFrame::WindowFrame(QQuickWindow* window) : QObject(window), window_(window) {
    QRect saved = QSettings().value(kKey).toRect();
    if (saved.isValid() && saved.width() >= window->minimumWidth() &&
        saved.height() >= window->minimumHeight()) {
        window->setGeometry(saved);
    } else if (QScreen* screen = window->screen()) {
        QRect frame(0, 0, window->width(), window->height());
        frame.moveCenter(screen->availableGeometry().center());
        window->setGeometry(frame);
    }
    QObject::connect(qApp, &QGuiApplication::aboutToQuit, this, [this] { save(); });
}

void WindowFrame::save() {
    if (saving_) QSettings().setValue(kKey, window_->geometry());
}

}  // namespace tarnwick
