/*
 * Loads the history list page by page and runs archive and delete on its games. A load takes a
 * request from the list, reports the change, fetches the page and hands the reply back with that
 * same request, so the list can decide whether it still applies. Watches on the games' revision
 * and on the repository start the first page again. Running loads and actions hold the shared
 * inner state only weakly, so destroying the controller does not wait for them.
 */
#include "features/lobby/state/history_feed.h"

#include "features/lobby/model/history_feed.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"

namespace vt {

QCoro::Task<int> HistoryActions::setArchived(QString sessionId, bool archived) const {
    // The copy lives in the coroutine's frame, so the bump after the wait does not go through
    // `this`, which may be gone by then.
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    co_await repo->archiveSession(sessionId, archived);
    // Reached only when the server call did not throw, so a failed call leaves the revision alone.
    co_return ref.notifier(sessionsRevisionProvider).bump();
}

QCoro::Task<int> HistoryActions::remove(QString sessionId) const {
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    co_await repo->deleteSession(sessionId);
    co_return ref.notifier(sessionsRevisionProvider).bump();
}

const state::Provider<HistoryActions> historyActionsProvider =
    state::Provider<HistoryActions>::make([](state::Ref& ref) { return HistoryActions(ref); });

struct HistoryFeedController::Inner {
    state::Scope& scope;
    std::function<void()> onChange;
    HistoryList list;
    int revision = 0;  // the last revision the list has answered

    void changed() const {
        if (onChange) onChange();
    }
};

namespace {

using Inner = HistoryFeedController::Inner;

// The inner state goes with the screen; a reply that comes after it is dropped.
QCoro::Task<> runPage(std::weak_ptr<Inner> weak, HistoryPageRequest request) {
    // Holds the repository through the wait, while the inner state is let go and may die in the
    // meantime.
    std::shared_ptr<TrainRepository> repo;
    if (auto inner = weak.lock()) repo = inner->scope.read(trainRepositoryProvider);
    if (!repo) co_return;
    HistoryQuery q;
    q.filter = request.criteria.filter;
    q.includeArchived = request.criteria.managing;
    q.mode = request.criteria.mode;
    q.offset = request.offset;
    std::optional<HistoryFeed> feed;
    std::exception_ptr error;
    try {
        feed = co_await repo->historyPage(std::move(q));
    } catch (...) {
        error = std::current_exception();
    }
    const auto inner = weak.lock();
    if (!inner) co_return;
    // A reply the list turns down, by returning false, changes nothing and is not reported.
    const bool applied = feed ? inner->list.apply(request, *feed) : inner->list.fail(request, error);
    if (applied) inner->changed();
}

}  // namespace

// The revision read here counts as already answered, so only a different one triggers a load.
HistoryFeedController::HistoryFeedController(state::Scope& scope, std::function<void()> onChange)
    : inner_(std::make_shared<Inner>(Inner{scope, std::move(onChange), {}, scope.read(sessionsRevisionProvider)})) {
    revision_ = scope.watch(sessionsRevisionProvider, [this](int revision) {
        // A revision this list already answered (its own action) loads nothing again.
        if (revision == inner_->revision) return;
        // Noted before the load starts, so the same number coming again does not start a second
        // one.
        inner_->revision = revision;
        loadFirst();
    });
    repository_ = scope.watch(trainRepositoryProvider, [this] { loadFirst(); });
}

HistoryFeedController::~HistoryFeedController() = default;

const HistoryList& HistoryFeedController::list() const { return inner_->list; }

QCoro::Task<> HistoryFeedController::loadFirst() {
    const HistoryPageRequest request = inner_->list.startFirst();
    // Runs before the request goes out, so the screen can show that the list is loading.
    inner_->changed();
    return runPage(inner_, request);
}

QCoro::Task<> HistoryFeedController::loadMore() {
    const auto request = inner_->list.startMore();
    // With no request to make, the caller still gets a task to await; it ends at once and reports
    // no change.
    if (!request) return []() -> QCoro::Task<> { co_return; }();
    inner_->changed();
    return runPage(inner_, *request);
}

QCoro::Task<> HistoryFeedController::setFilter(QString filter) {
    inner_->list.setFilter(filter);
    return loadFirst();
}

QCoro::Task<> HistoryFeedController::setMode(std::optional<QString> mode) {
    inner_->list.setMode(std::move(mode));
    return loadFirst();
}

QCoro::Task<> HistoryFeedController::toggleManaging() {
    inner_->list.setManaging(!inner_->list.criteria().managing);
    return loadFirst();
}

void HistoryFeedController::toggleUntouched() {
    inner_->list.toggleUntouched();
    inner_->changed();
}

namespace {

// `archive` picks the call: true archives, false restores, none deletes. The revision that comes
// back is noted as answered, so the watch ignores it from then on; a failed call throws before
// that.
QCoro::Task<> runAction(std::weak_ptr<Inner> weak, state::Scope* scope, QString sessionId, std::optional<bool> archive) {
    const HistoryActions actions = scope->read(historyActionsProvider);
    const int revision = archive ? co_await actions.setArchived(sessionId, *archive) : co_await actions.remove(sessionId);
    if (auto inner = weak.lock()) inner->revision = revision;
}

}  // namespace

QCoro::Task<> HistoryFeedController::setArchived(QString sessionId, bool archived) {
    return runAction(inner_, &inner_->scope, std::move(sessionId), archived);
}

QCoro::Task<> HistoryFeedController::remove(QString sessionId) {
    return runAction(inner_, &inner_->scope, std::move(sessionId), std::nullopt);
}

}  // namespace vt
