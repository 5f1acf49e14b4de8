/*
 * Turns the player's moves into server calls and folds each reply into the chart and the screen
 * state. An operation first passes beginRun, which refuses it while another is busy; it then
 * builds an action task that calls the repository and draws the reply, and completeRun awaits that
 * task and publishes the new view or the failure. The operations share the choices remembered for
 * the next draw, the id of a game whose view is known to be old, and a flag telling whether the
 * sessions revision was bumped. The controller can be disposed during a wait, so members are
 * touched again only after a check that it is still alive.
 */
#include "features/training/state/session_controller.h"

#include "core/error_text.h"
#include "core/net/failure_policy.h"
#include "features/strategy/model/strategy_levels.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/strategy_execution.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/playback.h"
#include "features/training/state/reason_pick.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/state/training_providers.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcGame, "vt.training")

// Thrown inside an action that finds its controller gone after a wait; caught by the run.
struct Dropped : std::exception {
    const char* what() const noexcept override { return "game controller gone"; }
};

// Belongs after a wait and before the next use of a member. The exception carries control past the
// rest of the action to completeRun, which then ends without setting any state.
void ensureAlive(const state::Ref& ref) {
    if (!ref.alive()) throw Dropped{};
}

// A failure after which the server may well have carried the request out: the reply could
// not be read, the connection went before it came, or the login changed while it was out
// and its answer was dropped. Any other status of 400 or more is the server's own refusal.
bool replyMayBeLost(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StaleSessionException&) {
        return true;
    } catch (const ApiException& e) {
        // A missing status or one below 400 leaves the outcome open: 200 gives true and leads to a
        // reread, 422 gives false and the shown view is still believed.
        return !e.status() || *e.status() < 400;
    } catch (...) {
        return true;
    }
}

// The wait for the reply was given up: the server may carry the request out after any
// read of ours.
bool mayLandLater(const std::exception_ptr& error) {
    // Narrower than replyMayBeLost: after a timeout even a successful reread does not settle the
    // matter, so completeRun keeps staleId_ set. After other doubtful failures one good reread is
    // enough.
    try {
        std::rethrow_exception(error);
    } catch (const TimedOutException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
        return QString::fromUtf8(SessionController::kGenericError);
    }
}

// With 120 bars and from at 118 the last two come back. From at 120 or beyond gives an empty
// vector and keeps the iterator from passing the end.
std::vector<KlineBar> barsFrom(const std::vector<KlineBar>& bars, std::size_t from) {
    if (from >= bars.size()) return {};
    return {bars.begin() + static_cast<std::ptrdiff_t>(from), bars.end()};
}

}  // namespace

// Unset fields of Changes keep the old value, and a clear flag wins over a new value for the same
// field. Setting an error alone leaves the two error flags as they were, so they are right only
// because beginRun has cleared them or the caller passes them too.
SessionUiState SessionUiState::copyWith(const Changes& c) const {
    SessionUiState s = *this;
    if (c.busy) s.busy = *c.busy;
    if (c.clearError) {
        s.error.reset();
        s.errorNeedsLogin = false;
        s.errorIsNotFound = false;
    } else {
        if (c.error) s.error = c.error;
        if (c.errorNeedsLogin) s.errorNeedsLogin = *c.errorNeedsLogin;
        if (c.errorIsNotFound) s.errorIsNotFound = *c.errorIsNotFound;
    }
    if (c.clearHint) {
        s.ruleHint.reset();
    } else if (c.ruleHint) {
        s.ruleHint = c.ruleHint;
    }
    return s;
}

const state::Provider<std::shared_ptr<VtChartController>> chartControllerProvider =
    state::Provider<std::shared_ptr<VtChartController>>::make([](state::Ref& ref) {
        auto chart = std::make_shared<VtChartController>();
        const IndicatorPrefs prefs = ref.read(indicatorPrefsProvider);
        chart->applyPrefs(prefs.candleStyle, prefs.mode, {prefs.overlays.begin(), prefs.overlays.end()}, prefs.params,
                          prefs.period, prefs.priceAxis, {prefs.subs.begin(), prefs.subs.end()});
        // The hook holds its own shared pointer, so the chart object still exists when dispose is
        // called on it.
        ref.onDispose([chart] { chart->dispose(); });
        return chart;
    }).autoDispose();

const state::NotifierProvider<SessionController> sessionControllerProvider =
    state::NotifierProvider<SessionController>::make().autoDispose();

SessionUiState SessionController::build(state::Ref& ref) {
    repo_ = ref.watch(trainRepositoryProvider);
    // Watching the chart also keeps this auto-disposed provider alive for as long as the
    // controller draws on it.
    chart_ = ref.watch(chartControllerProvider);
    // The levels do not depend on the preferences, only their visibility does, so the stored marks
    // are shown or hidden without being computed again.
    ref.listen(indicatorPrefsProvider, [this] {
        if (state().view) applyStrategyMarks();
    });
    // Ends the watch that refreshPointer may have started, so the pointer is not held beyond the
    // life of this controller.
    ref.onDispose([this] {
        if (pointerSubscription_) pointerSubscription_->close();
        pointerSubscription_.reset();
    });
    // The book may arrive after a game was drawn, when its levels were computed without one.
    // levelsView_ still holds that game, so they can be computed again here.
    ref.listen(strategyBookProvider, [this](const state::Async<StrategyBook>& book) {
        if (book.hasValue() && state().view) {
            recomputeStrategyLevels();
            applyStrategyMarks();
        }
    });
    return {};
}

// The busy test and the setting of the flag have no wait between them, so two quick calls cannot
// both pass. A caller that gets true must go on to completeRun, which takes the flag down again.
bool SessionController::beginRun() {
    if (state().busy) return false;
    // Reset before the action starts, since completeRun reads it to learn whether this very run
    // bumped the revision.
    revisionBumped_ = false;
    SessionUiState::Changes c;
    c.busy = true;
    c.clearError = true;
    c.clearHint = true;
    setState(state().copyWith(c));
    return true;
}

// The task and the ref are taken by value, so this coroutine's frame owns them through every
// suspension.
QCoro::Task<> SessionController::completeRun(QCoro::Task<SessionView> action, state::Ref ref, Aftermath aftermath) {
    std::optional<SessionView> view;
    std::exception_ptr error;
    try {
        view.emplace(co_await std::move(action));
    } catch (const Dropped&) {
        co_return;
    } catch (...) {
        // Stored for later because C++ forbids co_await inside a catch block, and the failure path
        // may have to read the game again.
        error = std::current_exception();
    }
    // An ordinary failure can also arrive after the controller was disposed, so the check covers
    // the error path as well as success.
    if (!ref.alive()) co_return;
    if (view) {
        // The view now published comes straight from the server, whether of the same game or
        // another, so no earlier doubt applies to it.
        staleId_.reset();
        // Starts from the defaults: busy falls to false and any error or hint is gone. copyWith
        // would not do here, as it cannot replace the view.
        SessionUiState next;
        next.view = std::move(view);
        setState(std::move(next));
        // A bumped revision has already sent the pointer for a new answer.
        if (!revisionBumped_) refreshPointerIfStale(*state().view);
        co_return;
    }
    // There is no new view to compare the pointer with, so it is fetched again unconditionally.
    if (aftermath == Aftermath::gameOpened) refreshPointer();
    if (aftermath == Aftermath::gameChanged && state().view && replyMayBeLost(error)) {
        // The server may have moved on: show the game as it has it, with the failure.
        const QString id = state().view->sessionId;
        std::optional<SessionView> fresh;
        // If this read fails too, its own error is swallowed: the first failure is reported below
        // over the old view, and staleId_ makes the next move read before it acts.
        try {
            auto reread = rereadAction(id, ref);
            fresh.emplace(co_await std::move(reread));
        } catch (const Dropped&) {
            co_return;
        } catch (...) {
        }
        if (!ref.alive()) co_return;
        if (fresh) {
            // A request still on its way may yet move the game: the next move reads it first.
            if (mayLandLater(error)) staleId_ = id;
            else staleId_.reset();
            SessionUiState next;
            next.view = std::move(fresh);
            next.error = failureText(error);
            setState(std::move(next));
            if (!revisionBumped_) refreshPointerIfStale(*state().view);
            co_return;
        }
        staleId_ = id;
    }
    // Rethrown to sort it by type. Both branches go through copyWith, so a failed move leaves the
    // game on screen.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        SessionUiState::Changes c;
        c.busy = false;
        // A rule hint is said over a game; with none on screen the refusal is the failure
        // itself, or the screen would wait for a game that is not coming.
        if (e.status() == 422 && state().view) {
            c.ruleHint = e.message();
        } else {
            c.error = e.message();
            c.errorIsNotFound = e.status() == 404;
            c.errorNeedsLogin = e.status() == 401;
        }
        setState(state().copyWith(c));
    } catch (...) {
        // Not the server's refusal: a reply of the wrong shape, or our own fault.
        qCWarning(lcGame).noquote() << "game action failed:" << errorText(std::current_exception());
        SessionUiState::Changes c;
        c.busy = false;
        c.error = QString::fromUtf8(kGenericError);
        setState(state().copyWith(c));
    }
}

// Every action is made into a named task before it is awaited, and no coroutine is called
// with a temporary argument inside a co_await: GCC 12 may destroy such a temporary twice.

QCoro::Task<> SessionController::run(OpenAction action, Aftermath aftermath) {
    // A refused operation must return before the action is called, because the action itself
    // already changes remembered choices such as lastFilters_.
    if (!beginRun()) co_return;
    const auto ref = this->ref();
    // A QCoro task starts running when it is called, so the request may be on its way before
    // completeRun awaits it.
    auto task = action(ref);
    co_await completeRun(std::move(task), ref, aftermath);
}

// A move on a stale view is not sent after the reread: the player chose it looking at an old
// position, so they see the new one and choose again. In that case the reread's own completeRun
// has already taken busy down.
QCoro::Task<> SessionController::onShownGame(GameCall call, ChartSync sync) {
    if (!state().view || !beginRun()) co_return;
    const auto ref = this->ref();
    auto stale = rereadIfStale(ref);
    if (co_await std::move(stale)) co_return;
    auto action = applied(repo_, std::move(call), state().view->sessionId, sync, ref);
    co_await completeRun(std::move(action), ref, Aftermath::gameChanged);
}

// The repository, the call and the id are held by value in this frame. The call receives
// references to them, and these must stay valid until the reply is in, even if the controller goes
// first.
QCoro::Task<SessionView> SessionController::applied(std::shared_ptr<TrainRepository> repo, GameCall call, QString id,
                                                    ChartSync sync, state::Ref ref) {
    auto reply = call(*repo, id);
    SessionView view = co_await std::move(reply);
    ensureAlive(ref);
    switch (sync) {
    case ChartSync::bars: syncChart(view); break;
    case ChartSync::marks: syncMarks(view); break;
    // Used by finish and replay. Unlike the other two cases it stops playback, through resetChart.
    case ChartSync::whole:
        bumpSessionsRevision();
        resetChart(view);
        break;
    }
    co_return view;
}

QCoro::Task<> SessionController::start(SessionStart args) {
    return run(
        [this, args](state::Ref ref) {
            // Remembered before the request, so the filters survive a failed opening. Pattern,
            // goal, lesson and strategy are stored only once startAction has accepted the reply.
            lastFilters_ = args.filters;
            return startAction(args, ref);
        },
        Aftermath::gameOpened);
}

// The first matching branch decides the request: daily wins over redraw and sends the mode alone,
// and a redraw with a strategy id has its own call. Only the last branch passes on resumeActive
// and parkActive.
QCoro::Task<SessionView> SessionController::startAction(SessionStart a, state::Ref ref) {
    const auto repo = repo_;
    SessionView view;
    if (a.daily) {
        view = co_await repo->createDailySession(a.mode);
    } else if (a.redraw && a.strategyId) {
        view = co_await repo->createStrategyRedrawSession(a.mode, a.filters, a.pattern, a.goal, *a.strategyId);
    } else if (a.redraw) {
        view = co_await repo->createRedrawSession(a.mode, a.filters, a.pattern, a.goal);
    } else {
        OpenOptions options;
        options.filters = a.filters;
        options.goal = a.goal;
        options.parkActive = a.parkActive;
        options.pattern = a.pattern;
        options.strategyId = a.strategyId;
        view = co_await repo->open(a.mode, a.resumeActive, options);
    }
    ensureAlive(ref);
    // The reply is held against what was asked. A game lacking the requested holding or pattern
    // counts as a failure, thrown before the chart is drawn or the choices below are overwritten.
    if (a.filters && a.filters->hold && !view.seededEntry)
        throw ApiException(QStringLiteral("服务端暂不支持带仓开局，请稍后重试"));
    if (a.pattern && view.pattern != a.pattern)
        throw ApiException(QStringLiteral("服务端暂不支持形态训练，请稍后重试"));

    // What was asked wins; otherwise the view's own value is taken, so the next draw can follow a
    // game that was opened without naming a pattern or goal.
    lastPattern_ = a.pattern ? a.pattern : view.pattern;
    lastGoal_ = a.goal ? a.goal : view.goal;
    lastLesson_ = a.lesson;
    const auto memory = ref.read(sessionLessonMemoryProvider);
    // This is another wait, hence the second alive check. Failures of the storage are swallowed
    // inside remember, so they cannot spoil an opening that the server has granted.
    co_await memory.remember(view.sessionId, a.lesson);
    ensureAlive(ref);
    if (a.strategyId) {
        lastStrategyId_ = a.strategyId;
    } else if (view.strategy) {
        lastStrategyId_ = view.strategy->id;
    } else {
        // Without this reset newGame would draw for the strategy of an earlier game.
        lastStrategyId_.reset();
    }
    bumpSessionsRevision();
    resetChart(view);
    co_return view;
}

// Reading a game leaves nothing behind on the server, so a failure needs neither a reread nor a
// new pointer.
QCoro::Task<> SessionController::resume(QString sessionId, std::optional<QString> lesson) {
    return run([this, sessionId, lesson](state::Ref ref) { return resumeAction(sessionId, lesson, ref); },
               Aftermath::none);
}

// Pattern, goal, strategy and lesson are overwritten even with empty values, while lastFilters_
// keeps those of the last start. With no revision bump, completeRun checks the pointer against the
// resumed game.
QCoro::Task<SessionView> SessionController::resumeAction(QString sessionId, std::optional<QString> lesson,
                                                         state::Ref ref) {
    const auto repo = repo_;
    SessionView view = co_await repo->getSession(sessionId);
    ensureAlive(ref);
    lastPattern_ = view.pattern;
    lastGoal_ = view.goal;
    lastStrategyId_ = view.strategy ? std::optional<QString>(view.strategy->id) : std::nullopt;
    lastLesson_ = lesson;
    const auto memory = ref.read(sessionLessonMemoryProvider);
    co_await memory.remember(sessionId, lesson);
    ensureAlive(ref);
    resetChart(view);
    co_return view;
}

QCoro::Task<> SessionController::step(int n) {
    return onShownGame([n](TrainRepository& repo, const QString& id) { return repo.step(id, n); }, ChartSync::bars);
}

// The reply goes through syncChart, so bars that come with the fill are revealed; when there are
// none, just the marks move.
QCoro::Task<> SessionController::order(std::optional<double> pct, TradeSide side, std::optional<int> qty,
                                       std::optional<QString> reason) {
    OrderRequest request;
    request.side = side;
    request.qty = qty;
    request.pct = pct;
    request.reason = std::move(reason);
    return onShownGame([request](TrainRepository& repo, const QString& id) { return repo.order(id, request); },
                       ChartSync::bars);
}

// The bars of the reply are not compared with the chart, only the marks are rebuilt from it.
QCoro::Task<> SessionController::setBracket(std::optional<double> stopLoss, std::optional<double> takeProfit) {
    return onShownGame(
        [stopLoss, takeProfit](TrainRepository& repo, const QString& id) {
            return repo.setBracket(id, stopLoss, takeProfit);
        },
        ChartSync::marks);
}

QCoro::Task<> SessionController::finish() {
    return onShownGame([](TrainRepository& repo, const QString& id) { return repo.finish(id); }, ChartSync::whole);
}

// Works from the given id with no game on screen, so it goes through run and skips the stale
// check, yet shares applied with the moves.
QCoro::Task<> SessionController::replay(QString sessionId) {
    return run(
        [this, sessionId](state::Ref ref) {
            return applied(repo_, [](TrainRepository& repo, const QString& id) { return repo.replay(id); }, sessionId,
                           ChartSync::whole, ref);
        },
        Aftermath::gameOpened);
}

QCoro::Task<> SessionController::newGame(QString mode) {
    // The settle and the new draw run under one busy flag: no playback step reaches the
    // game being settled, and the settle never happens without the draw that follows it.
    return run([this, mode](state::Ref ref) { return newGameAction(mode, state().view, ref); }, Aftermath::gameOpened);
}

QCoro::Task<SessionView> SessionController::newGameAction(QString mode, std::optional<SessionView> shown,
                                                          state::Ref ref) {
    const auto repo = repo_;
    std::optional<SessionView> settled;
    // A game with 3 bars played is settled first; one with 0 bars, or one already finished, goes
    // straight to the draw.
    if (shown && !shown->isFinished() && shown->playedBars > 0) {
        try {
            settled = co_await repo->finish(shown->sessionId);
        } catch (...) {
            // Settling is best effort; the new draw goes ahead either way.
        }
        // Stands outside the try, where the catch-all would swallow Dropped and the draw would go
        // on for a controller that is gone.
        ensureAlive(ref);
    }
    SessionStart next;
    next.mode = std::move(mode);
    next.filters = lastFilters_;
    next.goal = lastGoal_;
    next.lesson = lastLesson_;
    next.pattern = lastPattern_;
    next.strategyId = lastStrategyId_;
    // Makes startAction take one of the redraw calls, the strategy one when lastStrategyId_ is
    // set.
    next.redraw = true;
    try {
        auto opening = startAction(next, ref);
        // Awaited inside the try, so a failed opening reaches the handlers below before it leaves
        // this coroutine.
        co_return co_await std::move(opening);
    } catch (const Dropped&) {
        throw;
    } catch (...) {
        // The old game is finished on the server now; show it so, with the failure.
        if (settled && ref.alive()) {
            // The copy still has busy set. completeRun clears it when the rethrown failure arrives
            // and adds the message over the settled game.
            SessionUiState s = state();
            s.view = *settled;
            setState(std::move(s));
            bumpSessionsRevision();
            resetChart(*settled);
        }
        throw;
    }
}

QCoro::Task<SessionView> SessionController::rereadAction(QString id, state::Ref ref) {
    const auto repo = repo_;
    SessionView view = co_await repo->getSession(id);
    ensureAlive(ref);
    // Needs a shown view, which both callers have checked. A game that turns out to be finished is
    // redrawn whole as after finish; otherwise only the difference is applied.
    if (view.isFinished() && !state().view->isFinished()) {
        bumpSessionsRevision();
        resetChart(view);
    } else {
        syncChart(view);
    }
    co_return view;
}

QCoro::Task<bool> SessionController::rereadIfStale(state::Ref ref) {
    if (!staleId_ || state().view->sessionId != *staleId_) co_return false;
    auto reread = rereadAction(*staleId_, ref);
    // Run with Aftermath::none, so a failure here is reported without another reread and staleId_
    // stays set for the next move. Success clears it.
    co_await completeRun(std::move(reread), ref);
    co_return true;
}

void SessionController::setNoHint(bool value) {
    if (value == noHint_) return;
    noHint_ = value;
    if (state().view) applyStrategyMarks();
}

void SessionController::clearHint() {
    SessionUiState::Changes c;
    c.clearHint = true;
    setState(state().copyWith(c));
}

void SessionController::clearError() {
    SessionUiState::Changes c;
    c.clearError = true;
    setState(state().copyWith(c));
}

void SessionController::bumpSessionsRevision() {
    revisionBumped_ = true;
    ref().notifier(sessionsRevisionProvider).bump();
}

void SessionController::refreshPointerIfStale(const SessionView& view) {
    const auto& ref = this->ref();
    // Reading would create a pointer that nobody has asked for yet.
    if (!ref.exists(activePointerProvider)) return;
    const auto pointer = ref.read(activePointerProvider);
    if (pointer.loading && !pointer.hasValue()) return;
    // No refresh is needed when the pointer already names this game. One that names another game,
    // or none, falls through.
    if (pointer.value && *pointer.value && (*pointer.value)->sessionId == view.sessionId) return;
    refreshPointer();
}

void SessionController::refreshPointer() {
    const auto& ref = this->ref();
    if (!ref.exists(activePointerProvider)) return;
    // Keep the pointer watched so it fetches again at once.
    if (!pointerSubscription_) pointerSubscription_ = ref.listen(activePointerProvider, [] {});
    ref.invalidate(activePointerProvider);
}

void SessionController::resetChart(const SessionView& view) {
    const auto& ref = this->ref();
    ref.notifier(reasonPickProvider).clear();
    if (ref.exists(playbackProvider)) ref.notifier(playbackProvider).stop();
    chart_->setExtraMetric(view.extraMetric);
    chart_->setPeriods(view.periods());
    chart_->setWarmup(view.warmup);
    chart_->reset(view.bars);
    // A view without minute days passes an empty list, so those of the previous game do not
    // linger.
    chart_->setMinuteDays(view.minuteDays.value_or(std::vector<bool>{}));
    syncMarks(view);
    syncStrategyLevels(view);
}

// Compares by count alone, so the view must be of the game already drawn. With 100 bars on the
// chart, 103 in the view reveal the last three, 100 move only the marks, and 95 force a reset and
// new levels.
void SessionController::syncChart(const SessionView& view) {
    // Raw bars against raw bars: in week and month views the chart has fewer rows than bars.
    const std::size_t shown = chart_->source().bars().size();
    const bool replaced = shown > view.bars.size();
    if (shown < view.bars.size()) {
        chart_->reveal(barsFrom(view.bars, shown));
    } else if (replaced) {
        chart_->reset(view.bars);
    }
    // Marks go on after the bars, so a fill on a newly revealed bar lands on its own row.
    syncMarks(view);
    if (replaced) syncStrategyLevels(view);
}

void SessionController::syncMarks(const SessionView& view) {
    VtPositionMarks marks;
    // A closed position has no cost line: qty 0 leaves the cost unset whatever avgCost says. A
    // negative qty passes the test.
    if (view.qty != 0 && view.avgCost > 0) marks.cost = view.avgCost;
    marks.takeProfit = view.takeProfit;
    marks.stopLoss = view.stopLoss;
    for (const auto& f : view.fills)
        marks.fills.push_back({f.barIndex, f.price, f.isBuySide(), f.forced, f.markLabel()});
    chart_->setPositionMarks(marks);
}

void SessionController::syncStrategyLevels(const SessionView& view) {
    // A copy is kept because the strategy book can change later, when the listener in build has no
    // view to hand over.
    levelsView_ = view;
    recomputeStrategyLevels();
    applyStrategyMarks();
}

void SessionController::recomputeStrategyLevels() {
    // Cleared ahead of the early return, so no marks of an earlier game remain.
    strategyMarks_.clear();
    if (!levelsView_) return;
    const auto book = ref().read(strategyBookProvider);
    // Null until the book has a value. It points into the local book, which must stay in scope
    // through the loop.
    const StrategyBook* current = book.value ? &*book.value : nullptr;
    for (const auto& level : sessionStrategyLevels(*levelsView_, current))
        strategyMarks_.push_back({level.price, level.label});
}

void SessionController::applyStrategyMarks() {
    // Hiding sends an empty list and leaves strategyMarks_ intact, so the marks return without
    // being computed again.
    chart_->setStrategyMarks(stratMarksOn() ? strategyMarks_ : std::vector<VtStrategyMark>{});
}

bool SessionController::stratMarksOn() const {
    // Wins over the stored preference. When that preference cannot be read, the marks are shown.
    if (noHint_) return false;
    try {
        return ref().read(indicatorPrefsProvider).showStrategyLevels;
    } catch (...) {
        return true;
    }
}

}  // namespace vt
