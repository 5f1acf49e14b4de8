#pragma once
// The holders below the saved-report pages: the repository, the paged list with its
// controller, and one saved report per id.

#include "features/backtest/model/saved_runs.h"
#include "state/state.h"

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class BacktestRunsRepository;

struct SavedRunsState {
    std::vector<SavedBacktestRunSummary> items;
    bool loading = true;
    bool loadingMore = false;
    bool hasMore = false;
    std::exception_ptr error;      // the first page failed
    std::exception_ptr moreError;  // the last next page failed

    // loading / hasMore keep their value when not given; error can only be cleared.
    SavedRunsState copyWith(bool loadingMore, std::optional<bool> loading = std::nullopt,
                            std::optional<bool> hasMore = std::nullopt, std::exception_ptr moreError = nullptr,
                            bool clearError = false, bool clearMoreError = false) const;
    bool operator==(const SavedRunsState&) const = default;
};

class SavedRunsController final : public state::Notifier<SavedRunsState> {
public:
    SavedRunsState build(state::Ref& ref) override;

    // The first page again; nothing while any load runs.
    QCoro::Task<> refresh();
    // The next page, when the server said there is one.
    QCoro::Task<> loadMore();
    // A report deleted on the server leaves the list now, and stays out of any page
    // that arrives later.
    void forget(const QString& id);

private:
    QCoro::Task<> load(bool reset);

    int generation_ = 0;
    int inFlight_ = 0;
    QSet<QString> deleted_;
};

extern const state::Provider<std::shared_ptr<BacktestRunsRepository>> backtestRunsRepositoryProvider;
extern const state::NotifierProvider<SavedRunsController> savedRunsControllerProvider;
extern const state::Family<QString, state::AsyncProvider<SavedBacktestRunDetail>> savedRunDetailProvider;

}  // namespace vt
