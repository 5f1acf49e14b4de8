/*
 * Drives automatic play with a timer in which each firing arms the next, and keeps the play speed
 * and order size in the preference store. start holds the step callback and arms the timer, fire
 * rearms it and launches the step, and stop drops both. Speed and size changes are published
 * before they are written, so a failed write is logged and the new value stays in use.
 */
#include "features/training/state/playback.h"

#include "core/error_text.h"
#include "services/storage_providers.h"

#include <QDebug>
#include <QHashFunctions>

#include <algorithm>
#include <chrono>
#include <exception>

namespace vt {

namespace {

const QString kPlaySpeedKey = QStringLiteral("vt.play_speed");
const QString kOrderPctKey = QStringLiteral("vt.order_pct");

// A tick runs on its own; its failure must not escape into the timer.
QCoro::Task<> runTick(PlaybackController::Tick tick) {
    try {
        // The step runs from this coroutine's own copy of the callback, so stop clearing tick_
        // does not destroy it while it is suspended.
        co_await tick();
    } catch (const std::exception& e) {
        qWarning().noquote() << "playback step failed:" << errorText(e);
    }
}

}  // namespace

int intervalMs(PlaySpeed speed) {
    switch (speed) {
    case PlaySpeed::x025: return 250;
    case PlaySpeed::x05: return 500;
    case PlaySpeed::x1: return 1000;
    case PlaySpeed::x15: return 1500;
    case PlaySpeed::x2: return 2000;
    }
    // Reached only by a value outside the enum; equals the interval of the default speed, x05.
    return 500;
}

QString playSpeedLabel(PlaySpeed speed) {
    switch (speed) {
    case PlaySpeed::x025: return QStringLiteral("0.25s");
    case PlaySpeed::x05: return QStringLiteral("0.5s");
    case PlaySpeed::x1: return QStringLiteral("1s");
    case PlaySpeed::x15: return QStringLiteral("1.5s");
    case PlaySpeed::x2: return QStringLiteral("2s");
    }
    return {};
}

// These names are what the store holds; after a rename, a saved old name is no longer recognized
// and build falls back to x05.
QString playSpeedName(PlaySpeed speed) {
    switch (speed) {
    case PlaySpeed::x025: return QStringLiteral("x025");
    case PlaySpeed::x05: return QStringLiteral("x05");
    case PlaySpeed::x1: return QStringLiteral("x1");
    case PlaySpeed::x15: return QStringLiteral("x15");
    case PlaySpeed::x2: return QStringLiteral("x2");
    }
    return {};
}

// Searches kPlaySpeeds, so a new speed must be listed there before its stored name can be read
// back.
std::optional<PlaySpeed> playSpeedFromName(const QString& name) {
    for (PlaySpeed s : kPlaySpeeds)
        if (playSpeedName(s) == name) return s;
    return std::nullopt;
}

std::size_t qHash(const PlaybackState& s, std::size_t seed) noexcept {
    return qHashMulti(seed, s.playing, static_cast<int>(s.speed));
}

PlaybackState PlaybackController::build(state::Ref& ref) {
    prefs_ = ref.watch(prefsProvider);
    // The timer's callback captures this, so it must not outlive the controller.
    ref.onDispose([this] {
        timer_.reset();
        tick_ = nullptr;
    });
    const auto stored = prefs_->getString(kPlaySpeedKey);
    return {false, stored ? playSpeedFromName(*stored).value_or(PlaySpeed::x05) : PlaySpeed::x05};
}

void PlaybackController::start(Tick tick) {
    // Dropping the old timer first keeps a restart from leaving two schedules. The state is set
    // before arm, which reads the speed from it; the first step comes after one full interval.
    timer_.reset();
    tick_ = std::move(tick);
    setState({true, state().speed});
    arm();
}

void PlaybackController::arm() {
    timer_ = appClock().schedule(std::chrono::milliseconds(intervalMs(state().speed)), [this] { fire(); });
}

void PlaybackController::fire() {
    // The next firing is set before the tick runs: a slow step never delays the schedule.
    arm();
    if (!state().playing || !tick_) return;
    runTick(tick_);
}

void PlaybackController::stop() {
    timer_.reset();
    tick_ = nullptr;
    // After disposal the timer and callback are still released, but the state is not touched.
    if (!ref().alive()) return;
    if (state().playing) setState({false, state().speed});
}

QCoro::Task<> PlaybackController::setSpeed(PlaySpeed speed, Tick tick) {
    if (speed == state().speed) co_return;
    setState({state().playing, speed});
    // A restart begins a full new interval: switching to x2 800 ms into a 1000 ms wait puts the
    // next step 2000 ms after the switch. When paused, tick is unused.
    if (state().playing) start(std::move(tick));
    const auto prefs = prefs_;
    const QString name = playSpeedName(speed);
    try {
        co_await prefs->setString(kPlaySpeedKey, name);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("保存播放速度失败: ") + errorText(std::current_exception());
    }
}

double OrderPctController::build(state::Ref& ref) {
    prefs_ = ref.watch(prefsProvider);
    const auto v = prefs_->getDouble(kOrderPctKey);
    // Written as !(*v > 0) so that NaN also gives the default. A stored 1.2 gives 0.5, while 0.02
    // passes and is raised to 0.05 below.
    if (!v || !(*v > 0) || *v > kMax) return 0.5;
    // A size below the minimum can only come from an older or edited store; it is held
    // to the same floor as a size set now.
    return std::max(*v, kMin);
}

QCoro::Task<> OrderPctController::set(double x) {
    const double v = std::clamp(x, kMin, kMax);
    // Compared after clamping, so asking for 3 when the size is already 1.0 writes nothing.
    if (v == state()) co_return;
    setState(v);
    const auto prefs = prefs_;
    try {
        co_await prefs->setDouble(kOrderPctKey, v);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("保存下单比例失败: ") + errorText(std::current_exception());
    }
}

}  // namespace vt
