#pragma once
// Time and timers behind one interface, so retries, playback and polling can be
// driven by a manual clock in tests.

#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace vt {

// Cancels its timer when destroyed.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Runs fn once after delay on the UI thread, unless the handle is gone first.
    virtual std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    // co_await clock.sleep(d): resumes after d. Destroying the waiting coroutine cancels it.
    struct SleepAwaiter {
        Clock* clock;
        std::chrono::milliseconds delay;
        std::unique_ptr<TimerHandle> timer;
        bool await_ready() const noexcept { return delay.count() <= 0; }
        void await_suspend(std::coroutine_handle<> h) {
            timer = clock->schedule(delay, [h] { h.resume(); });
        }
        void await_resume() noexcept {}
    };
    SleepAwaiter sleep(std::chrono::milliseconds delay) { return SleepAwaiter{this, delay, nullptr}; }
};

// Wall clock and QTimer.
Clock& systemClock();

// The clock the app uses; the system clock unless a test set another.
Clock& appClock();
void setAppClock(Clock* clock);  // nullptr restores the system clock

}  // namespace vt
