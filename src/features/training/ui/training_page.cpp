/*
 * Turns the state of one training session into what the page shows and does. attach connects the
 * page to a scope once, then startCurrentMode either waits on the preparation view or asks the
 * controller to start or resume a game. Results come back as state changes: onSessionChange plans
 * reactions from the old and new state, rebuilds the content, then carries the reactions out in
 * order. rebuild keeps one content view at a time and leaves the pointers to the other kinds null,
 * so callers test them first. Work that should wait until the current call has returned goes
 * through afterFrame.
 */
#include "features/training/ui/training_page.h"

#include "app/app_scope.h"
#include "app/back_button.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/text.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"
#include "features/training/state/how_to_play.h"
#include "features/training/ui/parts/reveal_sheet.h"
#include "features/training/ui/parts/training_header.h"
#include "features/training/ui/parts/training_shortcuts.h"
#include "features/training/ui/prep_view.h"
#include "features/training/ui/training_body.h"
#include "features/training/ui/training_fallbacks.h"
#include "features/training/ui/training_hotkeys.h"
#include "kline/chart/chart_controller.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int kNoticeMs = 1920;

// Reduces the session state to the plain values that planSessionReactions and trainingContentFor
// decide on, leaving the bars out. Without a view p.view stays empty. A missing redraw count
// becomes 0, the same default bindChartParams uses in its key.
PlanState planOf(const SessionUiState& s) {
    PlanState p;
    p.error = s.error;
    p.errorNeedsLogin = s.errorNeedsLogin;
    p.errorIsNotFound = s.errorIsNotFound;
    p.ruleHint = s.ruleHint;
    if (s.view) {
        const SessionView& v = *s.view;
        PlanGame g;
        g.id = v.sessionId;
        g.redraws = v.redraws.value_or(0);
        g.cursor = v.cursor;
        g.totalBars = v.totalBars;
        g.finished = v.isFinished();
        g.named = v.tsCode.has_value();
        g.playedBars = v.playedBars;
        g.fills.reserve(v.fills.size());
        for (const TrainFill& f : v.fills) g.fills.push_back({f.isAuto(), f.sideLabel()});
        p.view = std::move(g);
    }
    return p;
}

// Fire and forget: the controller reports every failure through its state.
QCoro::Task<> runStart(SessionController* c, SessionStart args) { co_await c->start(std::move(args)); }
// The arguments are taken by value so that they live in the coroutine's own frame; the caller's
// strings may be gone by the time the await continues.
QCoro::Task<> runResume(SessionController* c, QString id, std::optional<QString> lesson) {
    co_await c->resume(std::move(id), std::move(lesson));
}
QCoro::Task<> runFinish(SessionController* c) { co_await c->finish(); }

}  // namespace

TrainingPage::TrainingPage(TrainingPageArgs args, state::Scope* scope, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), prep_(args_.prep), noHint_(args_.noHint) {
    setObjectName(QStringLiteral("training-page"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    header_ = new TrainingHeader(this);
    layout_->addWidget(header_);
    if (scope) attach(*scope);
}

TrainingPage::~TrainingPage() {
    // Playback stops after the current work, once the page is really gone, unless the
    // scope went first.
    if (scope_) {
        // The timer belongs to qApp because one tied to this page would be dropped with it. The
        // lambda holds a weak handle and looks the scope up again when it runs.
        QTimer::singleShot(0, qApp, [scope = scope_->weak()] {
            if (state::Scope* s = scope.get()) s->notifier(playbackProvider).stop();
        });
    }
}

void TrainingPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A page gets a show event each time it reappears, but must attach only once or it would watch
    // the session twice. The lookup goes through the window, so it is made here and not in the
    // constructor.
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Runs fn on a later pass of the event loop. The timer has this page as its context, so a pending
// fn is dropped if the page is destroyed first; that is why the callbacks can capture a bare this.
void TrainingPage::afterFrame(std::function<void()> fn) {
    QTimer::singleShot(0, this, std::move(fn));
}

void TrainingPage::attach(state::Scope& scope) {
    scope_ = &scope;
    header_->attach(scope);
    controller_ = &scope.notifier(sessionControllerProvider);
    chart_ = scope.read(chartControllerProvider);
    session_ = scope.watch(sessionControllerProvider, [this](const SessionUiState& prev, const SessionUiState& next) {
        onSessionChange(prev, next);
    });
    // The strategy named by the route is looked up in the book, which may have no value yet when
    // the preparation view is built. Setting the choices again on a change lets the name appear
    // then.
    book_ = scope.watch(strategyBookProvider, [this] {
        if (prepView_) prepView_->setChoices(shownStrategy(), noHint_);
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && scope_) scope_->notifier(playbackProvider).stop();
    });
    rebuild();
    afterFrame([this] {
        pushNoHint();
        // A player quicker than the first frame has already begun from the prep view.
        if (!begun_) startCurrentMode();
    });
}

// Enters whatever the current args_ ask for; the first start, a retry, a restart by the route and
// the retry as guest all come through here. With args_.prep it stops at the preparation view and
// the player's choice goes on from there. Otherwise a non-empty session id is resumed, and without
// one a game is opened.
void TrainingPage::startCurrentMode() {
    applyEntryChartParams();
    if (args_.prep) {
        prep_ = true;
        rebuild();
        return;
    }
    // Cleared before the controller is asked, since rebuild passes prep_ to the choice of content
    // and the changes that follow must not be judged as still in preparation.
    if (prep_) {
        prep_ = false;
        rebuild();
    }
    if (args_.session && !args_.session->isEmpty()) {
        runResume(controller_, *args_.session, args_.lesson);
        return;
    }
    openNewSession(resumeActiveFor(args_));
}

void TrainingPage::retry() {
    // The failure would stay in front of the preparation view the route starts with.
    if (args_.prep) controller_->clearError();
    startCurrentMode();
}

void TrainingPage::openNewSession(bool resumeActive) {
    SessionStart s;
    s.mode = args_.mode;
    s.resumeActive = resumeActive;
    if (!args_.filters.isEmpty()) s.filters = args_.filters;
    s.pattern = args_.pat;
    s.goal = args_.goal;
    s.lesson = args_.lesson;
    s.strategyId = strategyId();
    s.daily = args_.daily;
    s.parkActive = true;
    runStart(controller_, std::move(s));
}

// begun_ is set first so that the start queued by attach, if still waiting, does not put the
// preparation view back over the game. Resuming is a separate callback of that view, so this one
// passes false for resumeActive.
void TrainingPage::beginFromPrep() {
    begun_ = true;
    prep_ = false;
    rebuild();
    openNewSession(false);
}

void TrainingPage::resumeFromPrep(const QString& sessionId) {
    begun_ = true;
    prep_ = false;
    rebuild();
    runResume(controller_, sessionId, args_.lesson);
}

// Three cases: a strategy the player picked gives its id, a deliberate choice of none gives
// nothing, and an untouched choice falls back to the route. strategyPicked_ is needed because an
// empty picked_ alone cannot tell the last two apart.
std::optional<QString> TrainingPage::strategyId() const {
    if (picked_) return picked_->id;
    if (strategyPicked_) return std::nullopt;
    return args_.strategy;
}

// Follows the same order as strategyId but needs the whole strategy for display. A route id that
// the book does not hold, or does not hold yet, shows as no choice, while strategyId still sends
// that id.
std::optional<TrainStrategy> TrainingPage::shownStrategy() const {
    if (picked_ || strategyPicked_) return picked_;
    if (!args_.strategy || args_.strategy->isEmpty() || !scope_) return std::nullopt;
    const auto book = scope_->read(strategyBookProvider);
    if (!book.value) return std::nullopt;
    if (const TrainStrategy* s = book.value->find(*args_.strategy)) return *s;
    return std::nullopt;
}

void TrainingPage::pickNoHint(bool value) {
    if (value == noHint_) return;
    noHint_ = value;
    pushNoHint();
    rebuild();
    VtRouter* router = VtRouter::of(this);
    if (!router) return;
    VtLocation loc = VtLocation::parse(router->location());
    VtQuery q;
    // Copies every key except nohint and then adds it back only when on, so turning it off removes
    // the key: mode=blind_a&nohint=1 becomes mode=blind_a.
    for (const auto& [k, v] : loc.query.items())
        if (k != QLatin1String("nohint")) q.set(k, v);
    if (value) q.set(QStringLiteral("nohint"), QStringLiteral("1"));
    loc.query = q;
    router->replace(loc.toString());
}

void TrainingPage::pushNoHint() {
    if (controller_) controller_->setNoHint(noHint_);
}

// Takes the chart choice from the link again at each start. Resetting both keys makes the next
// view push its preferences to the chart even if it is the same game as before.
void TrainingPage::applyEntryChartParams() {
    const ChartUrlParams params = ChartUrlParams::fromQuery(args_.query.items());
    scope_->notifier(indicatorPrefsProvider).applyTransient(params);
    bindKey_.reset();
    prefsKey_.reset();
    bindPending_ = params.isNotEmpty();
}

// Keeps the link's chart choice for one game, identified by session id and redraw count. For a
// link with a choice, the first view ("a", 0) takes the key and keeps the choice; after a redraw
// the key is ("a", 1), which differs, so the choice is cleared. The warmup and the clearing come
// before the push, so the chart receives the settled preferences.
void TrainingPage::bindChartParams(const SessionView& view) {
    auto& prefs = scope_->notifier(indicatorPrefsProvider);
    prefs.alignToWarmup(view.warmupBars);
    const GameKey key{view.sessionId, view.redraws.value_or(0)};
    if (bindPending_) {
        bindKey_ = key;
        bindPending_ = false;
    } else if (bindKey_ && *bindKey_ != key) {
        // The link's chart choice belongs to the first game it opened.
        bindKey_.reset();
        prefs.clearTransient();
    }
    // An empty prefsKey_ is unequal to any key, so the first view is pushed too. Further changes
    // within the same game are not, which leaves the chart alone between bars.
    if (prefsKey_ != key) {
        prefsKey_ = key;
        pushPrefsToChart(*scope_, *chart_, view.periods());
    }
}

void TrainingPage::writeSessionUrl(const QString& id) {
    VtRouter* router = VtRouter::of(this);
    if (!shouldWriteSessionUrl(id, writtenId_, args_, router != nullptr, router && router->isTopRoute(this))) return;
    // Recorded before the deferred write, so that another change arriving in between is already
    // compared with this id.
    writtenId_ = id;
    afterFrame([this, id] {
        // The router is looked up again because the page may have left it since the write was
        // queued. The fields are also read now, so noHint_ is the current choice.
        VtRouter* r = VtRouter::of(this);
        if (!r) return;
        TrainingSessionArgs a;
        a.filters = args_.filters;
        a.goal = args_.goal;
        a.lesson = args_.lesson;
        a.mode = args_.mode;
        a.noHint = noHint_;
        a.pattern = args_.pat;
        a.session = id;
        a.strategy = args_.strategy;
        r->replace(trainingSessionLocation(a));
    });
}

// The order matters. The facts are brought up to date before planning, and the facts that follow
// from the reactions are stored before any is carried out, so a reaction that changes the session
// again is planned against them. The rebuild comes before the reactions, which then act on a page
// already showing the new state.
void TrainingPage::onSessionChange(const SessionUiState& prev, const SessionUiState& next) {
    facts_.routeNamesSession = args_.session && !args_.session->isEmpty();
    facts_.authenticated = scope_->read(authControllerProvider).status == AuthStatus::authenticated;
    const auto reactions = planSessionReactions(planOf(prev), planOf(next), facts_);
    facts_ = afterReactions(facts_, reactions);
    rebuild();
    for (const Reaction& r : reactions) carryOut(r, next);
}

void TrainingPage::carryOut(const Reaction& r, const SessionUiState& next) {
    switch (r.kind) {
    case ReactionKind::bindChartParams:
        if (next.view) bindChartParams(*next.view);
        break;
    case ReactionKind::writeSessionUrl: writeSessionUrl(r.id); break;
    case ReactionKind::stopPlayback: scope_->notifier(playbackProvider).stop(); break;
    case ReactionKind::clearNotices: clearVtNotices(this); break;
    case ReactionKind::showNotice:
        if (r.loginAction) {
            // The notice may still hold this action after the page is gone, hence the QPointer.
            showVtNotice(this, r.text, kNoticeMs, VtNoticeAction{QStringLiteral("去登录"), [page = QPointer<TrainingPage>(this)] {
                                                                   if (!page) return;
                                                                   if (auto* router = VtRouter::of(page)) router->go(QStringLiteral("/login"));
                                                               }});
        } else {
            showVtNotice(this, r.text, kNoticeMs);
        }
        break;
    case ReactionKind::retryAsGuest: afterFrame([this] { startCurrentMode(); }); break;
    case ReactionKind::clearRuleHint: controller_->clearHint(); break;
    case ReactionKind::openReveal:
        if (next.view) showRevealSheet(this, *next.view, args_.lesson);
        break;
    case ReactionKind::finish: runFinish(controller_); break;
    case ReactionKind::howToPlayCheck: maybeShowHowToPlay(r.playedBars); break;
    case ReactionKind::dismissHowToPlay: dismissHowToPlay(); break;
    }
}

void TrainingPage::maybeShowHowToPlay(int playedBars) {
    // Only a game with no played bar qualifies. howToPlayTriggered_ is set before the deferred
    // part, so a second check in the same frame does not queue the strip twice.
    if (howToPlayTriggered_ || playedBars >= 1) return;
    if (howToPlaySeen(scope_->read(prefsProvider).get())) return;
    howToPlayTriggered_ = true;
    afterFrame([this] {
        howToPlayShown_ = true;
        facts_.howToPlayShown = true;
        rebuild();
    });
}

void TrainingPage::dismissHowToPlay() {
    if (!howToPlayShown_) return;
    // Saved as seen at once, while the strip is taken down a frame later: the call can come from
    // the strip's own callback in the body. Two dismissals may queue in the same frame, so the
    // deferred part tests the flag again.
    markHowToPlaySeen(scope_->read(prefsProvider));
    afterFrame([this] {
        if (!howToPlayShown_) return;
        howToPlayShown_ = false;
        facts_.howToPlayShown = false;
        rebuild();
    });
}

void TrainingPage::updateArgs(TrainingPageArgs next) {
    const std::optional<QString> shown =
        controller_ && controller_->state().view ? std::optional<QString>(controller_->state().view->sessionId) : std::nullopt;
    const RouteChange change = routeChangeFor(args_, next, shown);
    // routeChangeFor needs both the old and the new arguments, so they are replaced only after it.
    // The deferred calls below read args_ and therefore see the new ones.
    args_ = std::move(next);
    if (change.adoptNoHint) {
        noHint_ = args_.noHint;
        afterFrame([this] { pushNoHint(); });
    }
    if (!change.restart) return;
    // A restart forgets what belonged to the previous game: the ids already revealed or asked to
    // finish, and the player's strategy, so that the new route's strategy counts again.
    facts_.revealedId.reset();
    facts_.finishAskedId.reset();
    picked_.reset();
    strategyPicked_ = false;
    afterFrame([this] { startCurrentMode(); });
}

void TrainingPage::rebuild() {
    if (!scope_) return;
    // Read in place: the state carries a whole game of bars.
    const SessionUiState& s = controller_->state();
    const TrainingContent kind = trainingContentFor(planOf(s), prep_);
    header_->setState(kind == TrainingContent::body && s.view ? &*s.view : nullptr, noHint_);
    // contentBuilt_ covers the first call, where content_ already reads loading although no widget
    // exists. An error view takes its text in the constructor, so it is built anew each time; the
    // other kinds are kept while the kind stays the same.
    if (!contentBuilt_ || kind != content_ || kind == TrainingContent::error) {
        if (contentWidget_) {
            contentWidget_->hide();
            // Deleted later because rebuild may be running inside a callback of this very widget,
            // as when the preparation view's start calls beginFromPrep. It is hidden now so it
            // does not show beside its successor.
            contentWidget_->deleteLater();
        }
        delete shortcuts_;
        shortcuts_ = nullptr;
        body_ = nullptr;
        prepView_ = nullptr;
        contentWidget_ = nullptr;
        content_ = kind;
        contentBuilt_ = true;
        switch (kind) {
        case TrainingContent::notFound:
            contentWidget_ = new TrainingNotFoundView([this] { openNewSession(false); },
                                                      [this] {
                                                          if (auto* r = VtRouter::of(this)) r->go(QStringLiteral("/"));
                                                      },
                                                      this);
            break;
        case TrainingContent::error:
            contentWidget_ = new TrainingErrorView(s.error.value_or(QString()), s.errorNeedsLogin, [this] { retry(); },
                                                   [this] {
                                                       if (auto* r = VtRouter::of(this)) r->go(QStringLiteral("/login"));
                                                   },
                                                   this);
            break;
        case TrainingContent::prep: {
            PrepCallbacks cb;
            cb.onStrategy = [this](std::optional<TrainStrategy> st) {
                picked_ = std::move(st);
                strategyPicked_ = true;
                if (prepView_) prepView_->setChoices(shownStrategy(), noHint_);
            };
            cb.onBlind = [this](bool blind) { pickNoHint(blind); };
            cb.onStart = [this] { beginFromPrep(); };
            cb.onResume = [this](QString id) { resumeFromPrep(id); };
            prepView_ = new PrepView(*scope_, args_.mode, args_.pat, std::move(cb), this);
            contentWidget_ = prepView_;
            break;
        }
        case TrainingContent::loading: contentWidget_ = new TrainingLoadingView(this); break;
        case TrainingContent::body:
            body_ = new TrainingBody(*scope_, this);
            shortcuts_ = new TrainingShortcuts(*scope_, chart_, this);
            contentWidget_ = body_;
            break;
        }
        layout_->addWidget(contentWidget_, 1);
        contentWidget_->show();
    }
    if (prepView_) prepView_->setChoices(shownStrategy(), noHint_);
    if (body_ && s.view) {
        std::optional<int> strip;
        // The strip gets the number of bars after the context: 160 bars in total with 60 of
        // context give 100.
        if (howToPlayShown_) strip = s.view->totalBars - s.view->contextBars;
        body_->setHowToPlay(strip, [this] { dismissHowToPlay(); });
        body_->setState(*s.view, s.busy, s.errorNeedsLogin, noHint_);
        shortcuts_->setView(*s.view, s.busy);
    }
}

}  // namespace vt
