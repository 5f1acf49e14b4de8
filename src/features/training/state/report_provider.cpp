/*
 * Loads the statistics report from the repository, fetching it again after a login change or a
 * bump of the sessions revision.
 */
#include "features/training/state/report_provider.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"

namespace vt {

namespace {

// ref is taken by value because the coroutine can outlive the caller's reference.
QCoro::Task<TrainReport> loadReport(state::Ref ref) {
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    const auto repo = ref.watch(trainRepositoryProvider);
    co_return co_await repo->fetchReport();
}

}  // namespace

const state::AsyncProvider<TrainReport> trainReportProvider =
    state::AsyncProvider<TrainReport>::make([](state::Ref& ref) { return loadReport(ref); });

}  // namespace vt
