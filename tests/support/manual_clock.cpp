/*
 * Timers wait in a map ordered by due time, then by order of scheduling, and run only inside
 * advance(). Destroying a handle cancels its timer, or does nothing if it has fired.
 */
#include "support/manual_clock.h"

namespace vt::test {

class ManualTimerHandle final : public TimerHandle {
public:
    ManualTimerHandle(ManualClock* clock, std::pair<qint64, quint64> key, std::shared_ptr<bool> alive)
        : clock_(clock), key_(key), clockAlive_(std::move(alive)) {}
    ~ManualTimerHandle() override {
        if (*clockAlive_) clock_->timers_.erase(key_);
    }

private:
    ManualClock* clock_;
    std::pair<qint64, quint64> key_;
    std::shared_ptr<bool> clockAlive_;
};

ManualClock::ManualClock(qint64 startMs) : now_(startMs) {}

ManualClock::~ManualClock() { *alive_ = false; }

std::unique_ptr<TimerHandle> ManualClock::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    const auto key = std::make_pair(now_ + std::max<qint64>(0, delay.count()), seq_++);
    timers_.emplace(key, std::move(fn));
    return std::make_unique<ManualTimerHandle>(this, key, alive_);
}

void ManualClock::advance(std::chrono::milliseconds by) {
    const qint64 target = now_ + by.count();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto it = timers_.begin();
        now_ = it->first.first;
        // Moved out and erased before the call, so the callback may schedule or cancel timers. At
        // 0, a 10 ms timer that schedules another 10 ms one fires both in advance(20).
        auto fn = std::move(it->second);
        timers_.erase(it);
        fn();
    }
    now_ = target;
}

qint64 ManualClock::nextDueInMs() const {
    return timers_.empty() ? -1 : timers_.begin()->first.first - now_;
}

}  // namespace vt::test
