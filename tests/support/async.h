#pragma once
// Running coroutines and the event loop from a test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace vt::test {

namespace detail {

// QCoro's waitFor never leaves its loop when the task throws, so the error is
// caught here and handed back as a value.
template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

}  // namespace detail

// Blocks until the task finishes (the event loop runs meanwhile); rethrows its error.
template <class T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::settleVoid(std::move(task), &error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        QCoro::waitFor(detail::settle(std::move(task), &value, &error));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

// Processes posted events and deferred deletes until nothing is left to do.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs the event loop until pred() is true or the limit passes: generous, as a loaded
// machine (or a sanitizer build) may take many seconds over what is done in one here.
// For real I/O only; timers in tests go through ManualClock.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 30'000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace vt::test
