#include "features/training/state/review_providers.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"

namespace vt {

namespace {

QCoro::Task<SessionView> loadSession(state::Ref ref, QString id) {
    const auto repo = ref.watch(trainRepositoryProvider);
    co_return co_await repo->getSession(id);
}

QCoro::Task<SessionReview> loadReview(state::Ref ref, QString id) {
    const auto repo = ref.watch(trainRepositoryProvider);
    co_return co_await repo->review(id);
}

QCoro::Task<DataRecipeView> loadRecipe(state::Ref ref, QString id) {
    const auto repo = ref.watch(trainRepositoryProvider);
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
