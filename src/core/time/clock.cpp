#include "core/time/clock.h"

#include <QTimer>

namespace vt {
namespace {

// Destroying the context object cancels the pending single shot; the shot's own
// state outlives a handle destroyed from inside the callback.
class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> fn) {
        QTimer::singleShot(delay, Qt::PreciseTimer, &context_, std::move(fn));
    }

private:
    QObject context_;
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override {
        return std::make_unique<QtTimerHandle>(delay, std::move(fn));
    }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Clock& appClock() { return g_clock ? *g_clock : systemClock(); }

void setAppClock(Clock* clock) { g_clock = clock; }

}  // namespace vt
