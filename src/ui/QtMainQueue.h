#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "controller/MainQueue.h"

namespace tarnwick {

/// The main queue of a Qt program: blocks run on the GUI thread through its event loop.
class QtMainQueue : public MainQueue {
public:
    explicit QtMainQueue(QObject* receiver) : receiver_(receiver) {}

    void post(std::function<void()> block) override {
        QPointer<QObject> receiver = receiver_;
        if (!receiver) return;
        QMetaObject::invokeMethod(receiver, std::move(block), Qt::QueuedConnection);
    }

private:
    QPointer<QObject> receiver_;
};

}  // namespace tarnwick
