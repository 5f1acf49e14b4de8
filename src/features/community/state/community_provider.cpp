/*
 * Loads the community groups through the training repository. Watching the repository provider
 * ties the result to it, and autoDispose drops the result once nothing watches it.
 */
#include "features/community/state/community_provider.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"

namespace vt {

const state::AsyncProvider<AppCommunity> communityProvider =
    state::AsyncProvider<AppCommunity>::make([](state::Ref& ref) -> QCoro::Task<AppCommunity> {
        const auto repository = ref.watch(trainRepositoryProvider);
        co_return co_await repository->community();
    }).autoDispose();

}  // namespace vt
