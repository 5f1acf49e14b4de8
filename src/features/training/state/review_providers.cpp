#include "features/training/state/review_providers.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"

namespace vt {

namespace {

// A game read under one login may be missing under the next until the guest's games have
// moved into the account; the move bumps the sessions revision, so a miss is read again.
std::shared_ptr<TrainRepository> gameRepository(state::Ref& ref) {
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    return ref.watch(trainRepositoryProvider);
}

QCoro::Task<SessionView> loadSession(state::Ref ref, QString id) {
    const auto repo = gameRepository(ref);
    co_return co_await repo->getSession(id);
}

QCoro::Task<SessionReview> loadReview(state::Ref ref, QString id) {
    const auto repo = gameRepository(ref);
    co_return co_await repo->review(id);
}

QCoro::Task<DataRecipeView> loadRecipe(state::Ref ref, QString id) {
    const auto repo = gameRepository(ref);
    co_return co_await repo->dataRecipe(id);
}

}  // namespace

const state::Family<QString, state::AsyncProvider<SessionView>> reviewSessionProvider =
    state::Family<QString, state::AsyncProvider<SessionView>>::make(
        [](state::Ref& ref, const QString& id) { return loadSession(ref, id); })
        .autoDispose();

const state::Family<QString, state::AsyncProvider<SessionReview>> reviewProvider =
    state::Family<QString, state::AsyncProvider<SessionReview>>::make(
        [](state::Ref& ref, const QString& id) { return loadReview(ref, id); })
        .autoDispose();

const state::Family<QString, state::AsyncProvider<DataRecipeView>> dataRecipeProvider =
    state::Family<QString, state::AsyncProvider<DataRecipeView>>::make(
        [](state::Ref& ref, const QString& id) { return loadRecipe(ref, id); })
        .autoDispose();

}  // namespace vt
