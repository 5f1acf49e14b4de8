#pragma once
// The saved back-test reports of the signed-in player: list, save, fetch, delete. Every
// argument is checked before anything is sent (ApiException 422).

#include "features/backtest/model/saved_runs.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vt {

class ApiClient;

class BacktestRunsRepository {
public:
    static constexpr int kPageSize = 20;

    explicit BacktestRunsRepository(std::shared_ptr<ApiClient> client);
    const std::shared_ptr<ApiClient>& client() const { return client_; }

    QCoro::Task<SavedBacktestRunPage> list(int offset) const;
    // The job must be a finished back-test of this player.
    QCoro::Task<SavedBacktestRunSummary> save(QString jobId) const;
    QCoro::Task<SavedBacktestRunDetail> detail(QString id) const;
    QCoro::Task<void> remove(QString id) const;

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace vt
