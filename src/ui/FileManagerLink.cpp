#include "ui/FileManagerLink.h"

#include <QStringList>
#include <QUrl>
#include <thread>
#ifdef TARNWICK_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

#include "platform/PathText.h"

namespace tarnwick {

namespace {

void openFolder(const std::string& path, std::shared_ptr<const CommandExecuting> runner) {
    std::thread([folder = parentOf(path), runner = std::move(runner)] {
        // Fixed arguments, no shell; the child's search path is the runner's own.
        (void)runner->run("/usr/bin/env", {"xdg-open", folder}, 30);
    }).detach();
}

}  // namespace

void showInFileManager(const std::string& path, std::shared_ptr<const CommandExecuting> runner) {
#ifndef TARNWICK_HAS_DBUS
    openFolder(path, std::move(runner));
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder(path, std::move(runner));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QString uri = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [watcher, path, runner = std::move(runner)]() mutable {
                         if (watcher->isError()) openFolder(path, std::move(runner));
                         watcher->deleteLater();
                     });
#endif
}

}  // namespace tarnwick
