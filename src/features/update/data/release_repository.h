#pragma once
// Reads the release manifest for the update check.

#include "features/training/data/train_repository.h"
#include "features/update/model/app_release.h"
#include "state/state.h"

#include <memory>

namespace vt {

class ApiClient;

class ReleaseRepository {
public:
    explicit ReleaseRepository(std::shared_ptr<ApiClient> client) : repository_(std::move(client)) {}

    // GET "/api/app/release", the same request the download page makes.
    QCoro::Task<AppRelease> release() const { return repository_.release(); }

private:
    TrainRepository repository_;
};

// On the app's one client.
extern const state::Provider<std::shared_ptr<ReleaseRepository>> releaseRepositoryProvider;

}  // namespace vt
