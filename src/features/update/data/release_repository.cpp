/*
 * Wraps the client from apiClientProvider in a shared ReleaseRepository for whoever reads the
 * provider, such as the update check.
 */
#include "features/update/data/release_repository.h"

#include "services/api_providers.h"

namespace vt {

const state::Provider<std::shared_ptr<ReleaseRepository>> releaseRepositoryProvider =
    state::Provider<std::shared_ptr<ReleaseRepository>>::make(
        [](state::Ref& ref) { return std::make_shared<ReleaseRepository>(ref.watch(apiClientProvider)); });

}  // namespace vt
