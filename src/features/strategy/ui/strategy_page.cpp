/*
 * Runs the strategy page: it joins the server's book with the local strategies, shows the result
 * and carries out what the tiles ask for. attach() runs once, when a scope is known, and builds
 * the scrolling view and the two watches; each change then goes through refresh(), which may
 * replace the whole library body. The actions are coroutines that outlive a click, so they take
 * strategies by value and check a QPointer after each wait before touching the page. Tile actions
 * share busy_, while the app-bar button has newBusy_ for itself.
 */
#include "features/strategy/ui/strategy_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/model/local_strategies.h"
#include "features/strategy/state/local_strategies.h"
#include "features/strategy/state/strategy_actions.h"
#include "features/strategy/ui/strategy_edit.h"
#include "features/strategy/ui/strategy_library.h"
#include "features/strategy/ui/strategy_spec_sheet.h"
#include "features/strategy/ui/strategy_stat_line.h"
#include "features/training/state/training_providers.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

// True only when the confirm button closed the dialog; an answer that is not valid counts as a no.
QCoro::Task<bool> confirmArchive(QWidget* context, QString name) {
    auto* text = new VtText(QStringLiteral("「%1」不再出现在可选列表里，按它练过的那些局的统计还在（这一层不可撤销）。").arg(name),
                            VtTextStyle(14, 400, VtColor::textMuted));
    auto* cancel = new VtButton(QStringLiteral("再想想"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("strategy-archive-cancel"));
    auto* confirm = new VtButton(QStringLiteral("归档"), VtButtonKind::filled);
    confirm->setObjectName(QStringLiteral("strategy-archive-confirm"));
    auto* frame = new DialogFrame(QStringLiteral("归档这个战法？"), text, {cancel, confirm});
    frame->setObjectName(QStringLiteral("strategy-archive-dialog"));
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    const QVariant answer = co_await showVtDialog(context, frame);
    co_return answer.isValid() && answer.toBool();
}

// Saves a draft and leaves the new id in the shared slot for create() to read. The returned bool
// tells the editor whether it may close. As a free coroutine it keeps its arguments in its own
// frame through the wait, which the captures of a lambda would not do.
QCoro::Task<bool> sendNew(state::Scope* scope, std::shared_ptr<std::optional<QString>> id, StrategyErrorFn onError,
                          StrategyDraft draft) {
    *id = co_await saveNewStrategy(*scope, std::move(draft), std::move(onError));
    co_return id->has_value();
}

QCoro::Task<> reloadBook(state::Scope* scope) { co_await scope->refresh(strategyBookProvider); }

}  // namespace

StrategyPage::StrategyPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-page"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("战法"), std::nullopt, this);
    newButton_ = new VtButton(QStringLiteral("写一个战法"), VtButtonKind::filled, bar_);
    newButton_->setObjectName(QStringLiteral("strategy-new"));
    newButton_->setStyleFn([](const QWidget* w) { return vtTonalButton(w).merge(vtTapTarget(w)); });
    connect(newButton_, &QAbstractButton::clicked, this, [this] { newStrategy(); });
    bar_->addAction(newButton_);
    col->addWidget(bar_);
    if (scope) attach(*scope);
}

StrategyPage::~StrategyPage() = default;

// With no scope given to the constructor, each show looks for one until it is found; once scope_
// is set the page is not attached again.
void StrategyPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Null before attach() and whenever the async view shows something other than a library body.
StrategyLibraryBody* StrategyPage::body() const {
    return async_ ? qobject_cast<StrategyLibraryBody*>(async_->current()) : nullptr;
}

void StrategyPage::attach(state::Scope& scope) {
    // Set first, because the callbacks created below and refresh() all read scope_.
    scope_ = &scope;
    VtAsyncView::Options o;
    o.what = QStringLiteral("战法");
    o.onRetry = [this] { scope_->invalidate(strategyBookProvider); };
    async_ = new VtAsyncView(o);
    auto* frame = new VtPageFrame(async_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    // The page scrolls as a whole, so that it can be pulled to reload, loaded or not.
    refresh_ = new VtPullRefresh([this] { return reloadBook(scope_); });
    refresh_->setObjectName(QStringLiteral("strategy-scroll"));
    refresh_->setWidget(frame);
    layout()->addWidget(refresh_);
    book_ = scope.watch(strategyBookProvider, [this] { refresh(); });
    locals_ = scope.watch(localStrategiesProvider, [this] { refresh(); });
    // Fills the view from the present state at once, without waiting for a change to be reported.
    refresh();
}

void StrategyPage::refresh() {
    auto book = scope_->read(strategyBookProvider);
    if (!book.value) {
        // Without a value there is no body to build, so the builder only returns null.
        async_->setValue(book, [](const StrategyBook&) -> QWidget* { return nullptr; });
        return;
    }
    const LocalStrategyList locals = scope_->read(localStrategiesProvider);
    // A reload that has not answered yet changes nothing on screen.
    if (book.loading && body() && locals == shownLocals_) return;
    // Remembered so that the check above can tell a bare reload from a local change: a strategy
    // saved while the server list is loading still rebuilds the body.
    shownLocals_ = locals;
    // The merged book is immutable and shared, because the tile factories of the body keep using
    // it after this call returns.
    auto merged = std::make_shared<const StrategyBook>(bookWithLocalStrategies(std::move(*book.value), locals.list()));
    StrategyTileActions actions;
    actions.onTrain = [this](const TrainStrategy& s) { train(s); };
    actions.onCopy = [this](const TrainStrategy& s) { newFromTemplate(s); };
    actions.onEdit = [this](const TrainStrategy& s) { edit(s); };
    actions.onArchive = [this](const TrainStrategy& s) { archive(s); };
    actions.onOpen = [this](const TrainStrategy& s) {
        if (VtRouter* router = VtRouter::of(this)) router->push(strategyDetailLocation(s.id));
    };
    actions.onDetails = [this](const TrainStrategy& s, std::optional<int> minN) { showStrategyStatDetails(this, s, minN); };
    // Passing busy_ keeps the buttons hidden when the book changes in the middle of an action.
    async_->showData(new StrategyLibraryBody(std::move(merged), actions, busy_));
}

void StrategyPage::setBusy(bool busy) {
    busy_ = busy;
    if (StrategyLibraryBody* b = body()) b->setBusy(busy);
}

void StrategyPage::toast(const QString& message) { strategySay(this, message); }

void StrategyPage::train(const TrainStrategy& s) {
    // A strategy without a spec has no mode of its own, and none is passed on.
    const std::optional<QString> mode = s.spec ? s.spec->mode : std::nullopt;
    if (VtRouter* router = VtRouter::of(this)) router->push(strategyTrainingLocation(s.id, mode));
}

QCoro::Task<> StrategyPage::newStrategy() { return create(nullptr); }

// Takes a copy because a refresh during the wait can destroy the tile the strategy came from. The
// pointer given to create() stays valid, since this frame waits until create() is done.
QCoro::Task<> StrategyPage::newFromTemplate(TrainStrategy strategy) {
    TrainStrategy tmpl = std::move(strategy);
    co_await create(&tmpl);
}

// A new strategy from scratch (the app-bar button, with its own busy flag) or from a
// template (a tile, with the body's). The editor stays open until the server took it.
QCoro::Task<> StrategyPage::create(TrainStrategy* tmpl) {
    const bool fromBar = tmpl == nullptr;
    // Each entry point tests only its own flag, so a running tile action does not block the
    // app-bar button, nor the other way round.
    if (!scope_ || (fromBar ? newBusy_ : busy_)) co_return;
    QPointer<StrategyPage> self(this);
    if (fromBar) {
        newBusy_ = true;
        newButton_->setEnabled(false);
    } else {
        setBusy(true);
    }
    // Stays empty when the editor is closed without a successful save. It is shared with the save
    // function, which fills it through sendNew().
    auto id = std::make_shared<std::optional<QString>>();
    state::Scope* scope = scope_;
    StrategyErrorFn onError = [self](const QString& m) {
        if (self) self->toast(m);
    };
    StrategySaveFn save = [scope, id, onError](StrategyDraft draft) { return sendNew(scope, id, onError, std::move(draft)); };
    // Every argument is built before the wait: a converted temporary inside co_await is
    // freed twice by this compiler.
    std::optional<TrainStrategy> editing;
    std::optional<TrainStrategy> seed = tmpl ? std::optional<TrainStrategy>(*tmpl) : std::nullopt;
    co_await showStrategySpecSheet(this, std::move(editing), std::move(seed), std::move(save));
    // The page may be gone after the wait, and its flags and buttons with it, so nothing of it is
    // touched before this test.
    if (!self) co_return;
    if (fromBar) {
        newBusy_ = false;
        newButton_->setEnabled(true);
    } else {
        setBusy(false);
    }
    // The sheet's own result is not used: only a stored id proves that the server accepted the
    // strategy.
    if (*id) openStrategyDetail(this, **id);
}

QCoro::Task<> StrategyPage::edit(TrainStrategy strategy) {
    if (!scope_ || busy_) co_return;
    QPointer<StrategyPage> self(this);
    setBusy(true);
    StrategyErrorFn onError = [self](const QString& m) {
        if (self) self->toast(m);
    };
    co_await editStrategy(this, std::move(strategy), std::move(onError));
    if (self) self->setBusy(false);
}

QCoro::Task<> StrategyPage::archive(TrainStrategy strategy) {
    if (!scope_ || busy_) co_return;
    QPointer<StrategyPage> self(this);
    const bool yes = co_await confirmArchive(this, strategy.name);
    // busy_ is tested again because it is not set while the question is open, so another action
    // may have started in the meantime.
    if (!self || !yes || busy_) co_return;
    setBusy(true);
    StrategyErrorFn onError = [self](const QString& m) {
        if (self) self->toast(m);
    };
    const bool done = co_await archiveStrategy(*scope_, strategy.id, std::move(onError));
    if (!self) co_return;
    setBusy(false);
    // The name comes from the coroutine's own copy, which is still there after the tile has been
    // rebuilt.
    if (done) toast(QStringLiteral("已归档 · ") + strategy.name);
}

}  // namespace vt
