#pragma once

#include <QQuickWindow>

namespace tarnwick {

/// Restores the window's frame saved under "MainWindow", or centres it on first start, and saves
/// the frame when the window closes unless saving was turned off (after a self-uninstall began).
class WindowFrame : public QObject {
public:
    explicit WindowFrame(QQuickWindow* window);
    void stopSaving() { saving_ = false; }
    void save();

private:
    QQuickWindow* window_;
    bool saving_ = true;
};

}  // namespace tarnwick
