/*
 * Loads the release manifest through the training repository. Watching the repository provider
 * ties the result to it, and autoDispose drops it when unwatched.
 */
#include "features/download/state/release_manifest.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"

namespace vt {

const state::AsyncProvider<AppRelease> releaseManifestProvider =
    state::AsyncProvider<AppRelease>::make([](state::Ref& ref) -> QCoro::Task<AppRelease> {
        const auto repository = ref.watch(trainRepositoryProvider);
        co_return co_await repository->release();
    }).autoDispose();

}  // namespace vt
