#pragma once
// Automatic bar-by-bar play and the size of the next order, both remembered in the
// preference store.

#include "core/time/clock.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vt {

class Prefs;

// The time between two automatic steps; x2 is the slowest, x025 the fastest.
enum class PlaySpeed { x025, x05, x1, x15, x2 };

int intervalMs(PlaySpeed speed);
QString playSpeedLabel(PlaySpeed speed);  // "0.5s"
QString playSpeedName(PlaySpeed speed);   // "x05", the stored form
std::optional<PlaySpeed> playSpeedFromName(const QString& name);
inline constexpr PlaySpeed kPlaySpeeds[] = {PlaySpeed::x025, PlaySpeed::x05, PlaySpeed::x1, PlaySpeed::x15, PlaySpeed::x2};

struct PlaybackState {
    bool playing = false;
    PlaySpeed speed = PlaySpeed::x05;

    bool operator==(const PlaybackState&) const = default;
};

std::size_t qHash(const PlaybackState& s, std::size_t seed = 0) noexcept;

class PlaybackController : public state::Notifier<PlaybackState> {
public:
    using Tick = std::function<QCoro::Task<>()>;

    PlaybackState build(state::Ref& ref) override;

    // Plays one tick per interval; ticks do not wait for each other (the session
    // controller drops a step that would overlap another operation).
    void start(Tick tick);
    void stop();
    QCoro::Task<> setSpeed(PlaySpeed speed, Tick tick);

private:
    void arm();
    void fire();

    std::unique_ptr<TimerHandle> timer_;
    Tick tick_;
    std::shared_ptr<Prefs> prefs_;
};

inline const auto playbackProvider = state::NotifierProvider<PlaybackController>::make();

class OrderPctController : public state::Notifier<double> {
public:
    static constexpr double kMin = 0.05;
    static constexpr double kMax = 1.0;

    double build(state::Ref& ref) override;
    // Clamped into [kMin, kMax]; an unchanged value writes nothing.
    QCoro::Task<> set(double x);

private:
    std::shared_ptr<Prefs> prefs_;
};

inline const auto orderPctProvider = state::NotifierProvider<OrderPctController>::make();

// A counter every list of games watches: bumped when a game is opened, finished or replayed.
class SessionsRevision : public state::Notifier<int> {
public:
    int build(state::Ref&) override { return 0; }
    int bump() {
        setState(state() + 1);
        return state();
    }
};

inline const auto sessionsRevisionProvider = state::NotifierProvider<SessionsRevision>::make();

}  // namespace vt
