/*
 * Loads saved reports page by page into one list, and single reports by id. Building the list
 * controller queues a first load; refresh and loadMore go through the same load, which lets one
 * request run at a time and merges its page into the state. generation_ tells a current reply from
 * an outdated one, and deleted_ filters every page that arrives.
 */
#include "features/backtest/state/saved_runs_state.h"

#include "features/backtest/data/backtest_runs_repository.h"
#include "features/training/state/training_providers.h"
#include "services/api_providers.h"
#include "services/auth_controller.h"

#include <QTimer>

#include <algorithm>

namespace vt {

namespace {

// Both parameters are taken by value: the coroutine outlives the provider callback, whose
// arguments are references.
QCoro::Task<SavedBacktestRunDetail> loadDetail(state::Ref ref, QString id) {
    const auto repo = ref.watch(backtestRunsRepositoryProvider);
    co_return co_await repo->detail(id);
}

}  // namespace

const state::Provider<std::shared_ptr<BacktestRunsRepository>> backtestRunsRepositoryProvider =
    state::Provider<std::shared_ptr<BacktestRunsRepository>>::make(
        [](state::Ref& ref) { return std::make_shared<BacktestRunsRepository>(ref.watch(apiClientProvider)); });

const state::NotifierProvider<SavedRunsController> savedRunsControllerProvider =
    state::NotifierProvider<SavedRunsController>::make().autoDispose();

const state::Family<QString, state::AsyncProvider<SavedBacktestRunDetail>> savedRunDetailProvider =
    state::Family<QString, state::AsyncProvider<SavedBacktestRunDetail>>::make(
        [](state::Ref& ref, const QString& id) { return loadDetail(ref, id); })
        .autoDispose();

SavedRunsState SavedRunsState::copyWith(bool loadingMore_, std::optional<bool> loading_, std::optional<bool> hasMore_,
                                        std::exception_ptr moreError_, bool clearError, bool clearMoreError) const {
    SavedRunsState s = *this;
    s.loadingMore = loadingMore_;
    if (loading_) s.loading = *loading_;
    if (hasMore_) s.hasMore = *hasMore_;
    if (clearError) s.error = nullptr;
    // A null moreError_ keeps the old error, so removing it takes clearMoreError, which wins over
    // a new one.
    if (clearMoreError) s.moreError = nullptr;
    else if (moreError_) s.moreError = moreError_;
    return s;
}

SavedRunsState SavedRunsController::build(state::Ref& ref) {
    refetchOnAuthChange(ref);
    // A load begun before this build must not refuse the reload; its reply is dropped by
    // its generation.
    inFlight_ = 0;
    const state::Ref r = this->ref();
    // Deferred because load reads and sets the state, which exists only once build has returned.
    // The copied ref guards the bare this.
    QTimer::singleShot(0, [this, r] {
        if (r.alive()) load(true);
    });
    return SavedRunsState{};
}

QCoro::Task<> SavedRunsController::refresh() { return load(true); }

QCoro::Task<> SavedRunsController::loadMore() { return load(false); }

void SavedRunsController::forget(const QString& id) {
    // Recorded even if the row is not in the list, since a page under way may still bring it.
    deleted_.insert(id);
    SavedRunsState s = state();
    const auto before = s.items.size();
    s.items.erase(std::remove_if(s.items.begin(), s.items.end(), [&](const SavedBacktestRunSummary& r) { return r.id == id; }),
                  s.items.end());
    if (s.items.size() != before) setState(std::move(s));
}

QCoro::Task<> SavedRunsController::load(bool reset) {
    if (inFlight_ != 0) co_return;
    const SavedRunsState& now = state();
    if (!reset && !(now.hasMore && !now.loading && !now.loadingMore)) co_return;
    const int generation = ++generation_;
    inFlight_ = generation;
    const state::Ref ref = this->ref();
    const int revision = ref.read(authControllerProvider).revision;
    // A reset turns loading on and clears hasMore and error, but keeps the old rows until the
    // reply. A next page turns loadingMore on and clears only moreError.
    setState(state().copyWith(!reset, reset, reset ? std::optional<bool>(false) : std::nullopt, nullptr, reset, !reset));
    // Counts the rows held now: with 20 loaded and one forgotten, the next page starts at 19.
    const int offset = reset ? 0 : int(state().items.size());
    std::optional<SavedBacktestRunPage> page;
    std::exception_ptr failure;
    try {
        const auto repo = ref.read(backtestRunsRepositoryProvider);
        page = co_await repo->list(offset);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ref.alive()) co_return;
    const bool current = generation == generation_;
    // Rows fetched under an earlier login revision are not shown; a failure is shown whatever the
    // revision.
    if (current && (failure || ref.read(authControllerProvider).revision == revision)) {
        if (page) {
            std::vector<SavedBacktestRunSummary> rows = reset ? std::vector<SavedBacktestRunSummary>{} : state().items;
            QSet<QString> seen;
            for (const auto& r : rows) seen.insert(r.id);
            for (auto& r : page->items) {
                // Offsets shift when a report is added ahead of the rows held, so a page can
                // repeat one of them.
                if (seen.contains(r.id) || deleted_.contains(r.id)) continue;
                seen.insert(r.id);
                rows.push_back(std::move(r));
            }
            SavedRunsState next;
            next.items = std::move(rows);
            next.loading = false;
            next.hasMore = page->hasMore;
            setState(std::move(next));
        } else if (reset) {
            SavedRunsState next;
            next.loading = false;
            next.error = failure;
            setState(std::move(next));
        } else {
            // Rows and hasMore stay, so loadMore can try the same page again.
            setState(state().copyWith(false, std::nullopt, std::nullopt, failure));
        }
    }
    // If a rebuild let load 4 start while load 3 was out, the reply to 3 must not clear 4's mark.
    if (inFlight_ == generation) inFlight_ = 0;
}

}  // namespace vt
