/*
 * Shows one view at a time under the app bar, picked from the controller's state and the pattern
 * catalogue. Attaching to a scope sets up watches on the controller, the patterns and the modes;
 * their callbacks run refresh, which picks a view, builds it and hands it to show. User actions go
 * the other way: the buttons and the form call the controller, and its new state is read back in
 * refresh. The job id travels in both directions between state and location, through
 * writeJobToLocation and resumeFromLocation. Starting, resuming and recovering a job are put off
 * until the running handler has returned.
 */
#include "features/backtest/ui/backtest_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/router/location.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/progress_bar.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/api.h"
#include "features/backtest/ui/backtest_form.h"
#include "features/backtest/ui/backtest_result.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

// An empty key leaves the object name unset. The parent owns the label, so callers may drop the
// returned pointer.
VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle muted(double size = 12) { return VtTextStyle(size, 400, VtColor::textMuted); }

VtButton* focusButton(const QString& label, const QString& key, QWidget* parent) {
    auto* b = new VtButton(label, VtButtonKind::filled, parent);
    b->setObjectName(key);
    b->setStyleFn([](const QWidget* w) { return vtFocusButton(w).merge(vtTapTarget(w)); });
    return b;
}

// A failed request's message on a tinted strip. The text is cut at four lines, so a long message
// can't push the form far down.
class ErrorBar final : public QWidget {
public:
    ErrorBar(const QString& message, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("bt-error"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(12, 10, 12, 10);
        auto* t = text(message, VtTextStyle(13), this, QStringLiteral("bt-error-text"));
        t->setMaxLines(4);
        l->addWidget(t);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        // The colour is looked up at paint time, so a repaint after a palette change picks up the
        // new one.
        vtPaintDecoration(p, QRectF(rect()), VtDecoration{vtWithAlpha(pal.down, 0.12), VtSide{}, vtOf(this).brSm()});
    }
};

// Wraps a column in a centred frame and a vertical scroller. The scroll area owns the frame once
// setWidget has run, but has no parent itself: the caller must put it into a layout.
QScrollArea* scrolling(QWidget* column, const QString& key) {
    auto* frame = new VtPageFrame(column, 1040, Qt::AlignTop | Qt::AlignHCenter);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the background fill of the widget it receives on;
    // set earlier, the page colour would be covered.
    frame->setAutoFillBackground(false);
    return scroll;
}

// The location with `job` set to the id, or without it; the rest of the query stays.
QString withJob(const QString& location, const std::optional<QString>& job) {
    VtLocation loc = VtLocation::parse(location);
    VtQuery query;
    bool placed = false;
    for (const auto& [key, value] : loc.query.items()) {
        // The first `job` takes the new id at its place in the query and later ones are dropped.
        // With id 7, "?pattern=x&job=1&job=2" becomes "?pattern=x&job=7"; without an id both go
        // and only the pattern is left.
        if (key == QLatin1String("job")) {
            if (job && !job->isEmpty() && !placed) query.set(key, *job);
            placed = true;
            continue;
        }
        query.set(key, value);
    }
    // Reached with `placed` still false only when the query had no `job` at all, so the id goes at
    // the end.
    if (job && !job->isEmpty() && !placed) query.set(QStringLiteral("job"), *job);
    return VtLocation{loc.path, query}.toString();
}

}  // namespace

// Builds one fixed picture of the save status; a change of status needs a new bar, which the page
// makes by rebuilding its content view. The button is chosen in order: saved beats needsLogin, and
// needsLogin beats failed, so a failed save that needs a login offers the login and not a retry.
BacktestSaveBar::BacktestSaveBar(SaveRunStatus status, std::optional<QString> savedRunId, std::optional<QString> error,
                                 bool needsLogin, Actions a, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bt-save-bar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const bool saved = status == SaveRunStatus::saved;
    texts->addWidget(text(saved ? QStringLiteral("已保存到回测报告") : QStringLiteral("把这份报告存下来"), VtTextStyle(14, saved ? 600 : 500), this));
    texts->addWidget(text(saved ? QStringLiteral("以后从「回测报告」能翻回来，含它的完整参数与数字")
                                : QStringLiteral("存的是一份当时的报告，行情与样本没有冻结 —— 以后回看时要注意这一点"),
                          muted(), this));
    row->addLayout(texts, 1);
    VtButton* button = nullptr;
    if (saved) {
        button = new VtButton(QStringLiteral("看详情 →"), VtButtonKind::text, this);
        button->setObjectName(QStringLiteral("bt-save-open"));
        button->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
        // A saved status may come without an id; there is then nothing to open, so the button is
        // disabled.
        button->setEnabled(savedRunId.has_value());
        // The callback and the id are captured by value because the constructor's arguments are
        // gone by the time of the click.
        connect(button, &QAbstractButton::clicked, this, [onOpen = a.onOpen, savedRunId] {
            if (savedRunId && onOpen) onOpen(*savedRunId);
        });
    } else if (needsLogin) {
        button = focusButton(QStringLiteral("去登录"), QStringLiteral("bt-save-login"), this);
        connect(button, &QAbstractButton::clicked, this, [onLogin = a.onLogin] { if (onLogin) onLogin(); });
    } else if (status == SaveRunStatus::failed) {
        button = focusButton(QStringLiteral("重试"), QStringLiteral("bt-save-retry"), this);
        connect(button, &QAbstractButton::clicked, this, [onSave = a.onSave] { if (onSave) onSave(); });
    } else {
        button = focusButton(status == SaveRunStatus::saving ? QStringLiteral("保存中…") : QStringLiteral("保存这份报告"),
                             QStringLiteral("bt-save"), this);
        // Left for this branch are idle and saving. Disabling the button while saving keeps a
        // second tap from sending the same report again.
        button->setEnabled(status == SaveRunStatus::idle);
        connect(button, &QAbstractButton::clicked, this, [onSave = a.onSave] { if (onSave) onSave(); });
    }
    row->addWidget(button, 0, Qt::AlignVCenter);
    col->addLayout(row);
    // Tests the status alone, so the reason also appears above a login button when the failed save
    // needs one.
    if (status == SaveRunStatus::failed && error) {
        auto* e = text(*error, VtTextStyle(13), this, QStringLiteral("bt-save-error"));
        e->setMaxLines(4);
        col->addWidget(e);
    }
}

void BacktestSaveBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
}

// The scope may be null, as when the page is built before it has a place in the widget tree;
// showEvent then looks for one.
BacktestPage::BacktestPage(std::optional<QString> pattern, std::optional<QString> job, state::Scope* scope, QWidget* parent)
    : QWidget(parent), pattern_(std::move(pattern)), job_(std::move(job)) {
    setObjectName(QStringLiteral("backtest-page"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("形态回测"), QStringLiteral("/"), this);
    tweak_ = new VtButton(QStringLiteral("改参数再跑"), VtButtonKind::text, bar_);
    tweak_->setObjectName(QStringLiteral("bt-tweak"));
    tweak_->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
    tweak_->hide();
    connect(tweak_, &QAbstractButton::clicked, this, [this] {
        if (BacktestController* c = controller()) c->reset();
    });
    bar_->addAction(tweak_);
    col->addWidget(bar_);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(body_, 1);
    // Comes last because attach runs refresh at once, and refresh uses tweak_ and body_.
    if (scope) attach(*scope);
}

BacktestPage::~BacktestPage() = default;

void BacktestPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A page can be shown many times, but only the first show that finds a scope attaches; a
    // second attach would set up the watches again.
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Gives null before attach and while the controller's watch is not active. Callers test the result
// each time and don't keep the pointer.
BacktestController* BacktestPage::controller() {
    return scope_ && controller_.active() ? &scope_->notifier(backtestControllerProvider) : nullptr;
}

void BacktestPage::attach(state::Scope& scope) {
    scope_ = &scope;
    controller_ = scope.watch(backtestControllerProvider, [this] { refresh(); });
    patterns_ = scope.watch(trainPatternsProvider, [this] { refresh(); });
    modes_ = scope.watch(trainModesProvider, [this] { refresh(); });
    refresh();
    // Runs after the first refresh, so a view is already in place when the job from the location
    // is taken up.
    resumeFromLocation();
}

// Only a changed job has an effect at once. A changed pattern is stored and reaches the form the
// next time contentView builds one, so it doesn't disturb what is being edited.
void BacktestPage::setLocationArgs(std::optional<QString> pattern, std::optional<QString> job) {
    // Must be compared before the move below overwrites job_.
    const bool jobChanged = job != job_;
    pattern_ = std::move(pattern);
    job_ = std::move(job);
    if (jobChanged) resumeFromLocation();
}

void BacktestPage::resumeFromLocation() {
    if (!scope_ || !job_ || job_->isEmpty() || resumeQueued_) return;
    const BacktestUiState s = scope_->read(backtestControllerProvider);
    // The state already follows this job. This also ends the round trip when the page's own
    // location write comes back through setLocationArgs, which would otherwise resume a running
    // job.
    if (s.job && s.job->jobId == *job_) return;
    resumeQueued_ = true;
    // Waits for the event loop, so the controller isn't called from inside attach or a location
    // change. Requests made meanwhile collapse into one, and job_ is read when the timer fires: if
    // it went from A to B, only B is resumed. With the page as context, the timer does nothing
    // once the page is gone.
    QTimer::singleShot(0, this, [this] {
        resumeQueued_ = false;
        if (BacktestController* c = controller(); c && job_ && !job_->isEmpty()) c->resume(*job_);
    });
}

void BacktestPage::writeJobToLocation() {
    const BacktestUiState& s = shownState_;
    const std::optional<QString> id = s.job && !s.job->jobId.isEmpty() ? std::optional<QString>(s.job->jobId) : std::nullopt;
    // On a page opened with `job=abc` the state has no job yet, and followed_ is empty too, so
    // this returns and the id stays in the location for the resume. Once abc has been followed, a
    // state without a job differs from it and `job` is taken out.
    if (id == followed_) return;
    followed_ = id;
    VtRouter* router = VtRouter::of(this);
    // A page lying under another route must not rewrite the location, which then belongs to the
    // route on top.
    if (!router || !router->isTopRoute(this)) return;
    const QString now = router->location();
    const QString next = withJob(now, id);
    // Uses replace and not go, so a job id doesn't add a step to the history.
    if (next != now) router->replace(next);
}

// Swaps the body's single widget and takes over the new one through the layout. Callers build the
// new view first, then call this.
void BacktestPage::show(View view, QWidget* w) {
    if (current_) {
        body_->removeWidget(current_);
        // Deferred deletion, since the swap may be running inside a signal handler of a widget in
        // the old view.
        current_->deleteLater();
    }
    // contentView has already set form_ for the view being shown, so it is kept for content. For
    // other views the form is about to be deleted and the pointer must not outlive it.
    form_ = view == View::content ? form_ : nullptr;
    current_ = w;
    view_ = view;
    body_->addWidget(w, 1);
}

// Picks the view in order of priority: no patterns, stalled, running, content. Runs for a change
// in any of the three watched providers, so it has to tell a mere catalogue reload from a real
// change of state.
void BacktestPage::refresh() {
    if (!scope_) return;
    const auto patterns = scope_->read(trainPatternsProvider);
    const auto modes = scope_->read(trainModesProvider);
    const BacktestUiState s = scope_->read(backtestControllerProvider);
    tweak_->setVisible(s.job && s.job->result);
    // The old state is copied before it is overwritten, because the comparisons below need both.
    // shownState_ must be set before writeJobToLocation, which reads the id from it.
    const BacktestUiState before = shownState_;
    shownState_ = s;
    writeJobToLocation();

    // Tests the value, not the error: if a reload fails while an earlier list is still held, the
    // page goes on using that list.
    if (!patterns.value) {
        if (patterns.error) {
            if (view_ == View::failure && before == s) return;
            auto* card = new VtFailureCard(patterns.error, QStringLiteral("形态清单"), std::nullopt, patterns.loading,
                                           [this] { scope_->invalidate(trainPatternsProvider); });
            auto* wrap = new QWidget;
            auto* l = new QVBoxLayout(wrap);
            l->setContentsMargins(16, 32, 16, 16);
            l->addWidget(card);
            l->addStretch(1);
            show(View::failure, wrap);
        } else if (view_ != View::spinner) {
            auto* wrap = new QWidget;
            auto* l = new QVBoxLayout(wrap);
            l->addWidget(new VtSpinner(24, wrap), 0, Qt::AlignCenter);
            show(View::spinner, wrap);
        }
        return;
    }
    // Comes before the busy test, so a job that is both stalled and still marked as running shows
    // the query button and not a progress bar.
    if (s.stalled) {
        show(View::stalled, stalledView(s));
        return;
    }
    if (s.busy || s.running()) {
        show(View::progress, progressView(s));
        return;
    }
    const std::vector<TrainMode> modeList = modes.value ? *modes.value : std::vector<TrainMode>{};
    // Failed modes count as not loading: the form then gets an empty list and no longer waits.
    const bool modesLoading = !modes.value && !modes.error;
    // The form keeps what the player chose while the catalogues reload.
    const bool sameContent = view_ == View::content && before.error == s.error && before.job == s.job &&
                             before.lastRequest == s.lastRequest && before.saveStatus == s.saveStatus &&
                             before.savedRunId == s.savedRunId && before.saveError == s.saveError &&
                             before.saveNeedsLogin == s.saveNeedsLogin;
    if (sameContent) {
        // form_ is null while a report is shown, as contentView builds no form then.
        if (form_) form_->setCatalogues(*patterns.value, modeList, modesLoading);
        return;
    }
    // A change such as a new error builds the whole view again; the new form is seeded from
    // lastRequest. contentView runs before show, which relies on the form_ it sets.
    show(View::content, contentView(s));
    if (form_) form_->setCatalogues(*patterns.value, modeList, modesLoading);
}

// Builds either the save bar with the report or the request form, and sets form_ to match. The
// pattern list must have a value, since it is dereferenced below; refresh returns early without
// one.
QWidget* BacktestPage::contentView(const BacktestUiState& s) {
    auto* view = new QWidget;
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Placed outside the scroll area, so the message stays in sight while the form is scrolled.
    if (s.error) {
        auto* pad = new QWidget;
        auto* pl = new QVBoxLayout(pad);
        pl->setContentsMargins(0, 12, 0, 0);
        pl->addWidget(new ErrorBar(*s.error, pad));
        // Lined up with the column under it.
        outer->addWidget(new VtPageFrame(pad, 1040, Qt::AlignTop | Qt::AlignHCenter, std::nullopt, view));
    }
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 12, 0, 32);
    col->setSpacing(12);
    auto* runs = new VtButton(QStringLiteral("回测报告"), VtButtonKind::text, column);
    runs->setObjectName(QStringLiteral("bt-my-runs"));
    runs->setGlyph(icons::bookmarkBorder);
    runs->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
    connect(runs, &QAbstractButton::clicked, this, [this] {
        if (VtRouter* r = VtRouter::of(this)) r->go(QStringLiteral("/backtest/runs"));
    });
    col->addWidget(runs, 0, Qt::AlignLeft);
    if (s.job && s.job->result) {
        BacktestSaveBar::Actions a;
        QPointer<BacktestPage> self(this);
        a.onSave = [self] {
            if (self)
                if (BacktestController* c = self->controller()) c->saveCurrent();
        };
        a.onOpen = [self](const QString& id) {
            if (self)
                if (VtRouter* r = VtRouter::of(self)) r->go(VtRoute::savedRun(id));
        };
        // Copied because `s` refers to a state that may have changed by the time of the click.
        const QString jobId = s.job->jobId;
        // The login gets a return address: the job's own location, so the finished report can be
        // found again, or the plain page when the id is empty.
        a.onLogin = [self, jobId] {
            if (self)
                if (VtRouter* r = VtRouter::of(self))
                    r->go(loginLocationFor(jobId.isEmpty() ? QStringLiteral("/backtest") : backtestJobLocation(jobId)));
        };
        col->addWidget(new BacktestSaveBar(s.saveStatus, s.savedRunId, s.saveError, s.saveNeedsLogin, a, column));
        col->addWidget(new BacktestResult(*s.job->result, column));
        // The former form, if there was one, goes with the old view; a pointer left here would let
        // refresh call into it.
        form_ = nullptr;
    } else {
        QPointer<BacktestPage> self(this);
        // The form goes when the job starts: the request is sent after the tap is over.
        auto run = [self](json::Json request) {
            if (self)
                vtLater(self, [self, request] {
                    if (BacktestController* c = self->controller()) c->start(request);
                });
        };
        const auto patterns = scope_->read(trainPatternsProvider);
        const auto modes = scope_->read(trainModesProvider);
        form_ = new BacktestForm(*patterns.value, modes.value ? *modes.value : std::vector<TrainMode>{}, !modes.value && !modes.error,
                                 run, s.lastRequest, pattern_, column);
        col->addWidget(form_);
    }
    col->addStretch(1);
    outer->addWidget(scrolling(column, QStringLiteral("bt-scroll")), 1);
    return view;
}

QWidget* BacktestPage::progressView(const BacktestUiState& s) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("bt-progress"));
    auto* col = new QVBoxLayout(view);
    // With one part of stretch above and two below, the group sits a little high: 300 px to spare
    // gives 100 above and 200 below.
    col->addStretch(1);
    auto* bar = new VtProgressBar(view);
    bar->setObjectName(QStringLiteral("bt-progress-bar"));
    bar->setFixedSize(220, 6);
    const double progress = s.job ? s.job->progress : 0;
    // At 0.05 or less no value is passed, so 0.03 gives an empty optional while 0.4 is shown as
    // 0.4. Before the job exists, progress counts as 0.
    bar->setValue(progress > 0.05 ? std::optional<double>(progress) : std::nullopt);
    col->addWidget(bar, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto* phase = text(s.job ? s.job->phase : QStringLiteral("正在发起…"), VtTextStyle(15), view, QStringLiteral("bt-phase"));
    phase->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Keeps the line's height when the phase text is empty, so the note under it doesn't jump.
    phase->setMinimumHeight(20);
    col->addWidget(phase);
    col->addSpacing(6);
    auto* note = text(QStringLiteral("一次回测要扫十几年历史，通常几十秒"), muted(), view);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(note);
    col->addStretch(2);
    return view;
}

QWidget* BacktestPage::stalledView(const BacktestUiState& s) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("bt-stalled"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 48, 16, 32);
    col->setSpacing(8);
    col->addWidget(new VtIcon(icons::cloudOff, 28, VtColor::textMuted, column), 0, Qt::AlignHCenter);
    auto* msg = text(s.error.value_or(BacktestController::kStalled), VtTextStyle(15), column, QStringLiteral("bt-stalled-msg"));
    msg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(msg);
    auto* note = text(QStringLiteral("结果可能已经出来了 —— 重新查询一次就好"), muted(), column);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(note);
    col->addSpacing(8);
    auto* recover = focusButton(s.recovering ? QStringLiteral("查询中…") : QStringLiteral("重新查询"), QStringLiteral("bt-recover"), column);
    // The state decides whether another query is allowed; the label only tells that one is under
    // way.
    recover->setEnabled(s.canRecover());
    connect(recover, &QAbstractButton::clicked, this, [this] {
        // Recovering may replace this view, and the button with it, so it waits until the click
        // has been handled.
        vtLater(this, [this] {
            if (BacktestController* c = controller()) c->recover();
        });
    });
    col->addWidget(recover, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return scrolling(column, QStringLiteral("bt-stalled-scroll"));
}

}  // namespace vt
