#pragma once
// A clock that only moves when a test says so.

#include "core/time/clock.h"

#include <map>
#include <memory>

namespace vt::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000);
    ~ManualClock() override;

    qint64 nowMs() const override { return now_; }
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // Moves time forward, firing due timers in order (each at its own due time).
    void advance(std::chrono::milliseconds by);
    void setNowMs(qint64 ms) { now_ = ms; }
    // Timers still waiting.
    int pending() const { return static_cast<int>(timers_.size()); }
    // Delay until the next timer, or -1.
    qint64 nextDueInMs() const;

private:
    qint64 now_;
    // Handles may outlive the clock in a failing test; they must not touch it then.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    quint64 seq_ = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> timers_;
    friend class ManualTimerHandle;
};

// Installs a ManualClock as the app clock for the life of the object.
class ScopedManualClock {
public:
    ScopedManualClock() { setAppClock(&clock); }
    ~ScopedManualClock() { setAppClock(nullptr); }
    ManualClock clock;
};

}  // namespace vt::test
