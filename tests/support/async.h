#pragma once
// Running coroutines and the event loop from a test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vt::test {

// Blocks until the task finishes (the event loop runs meanwhile); rethrows its error.
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Processes posted events and deferred deletes until nothing is left to do.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs the event loop until pred() is true or the (generous) limit passes.
// For real I/O only; timers in tests go through ManualClock.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace vt::test
