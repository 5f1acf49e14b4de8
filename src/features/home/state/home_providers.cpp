/*
 * Defines the four providers behind the player's standing, each a small coroutine that asks the
 * training repository for one reply. What a loader watches before it awaits decides when it runs
 * again: three share standingRepo for that, and the wallet sets its own triggers.
 */
#include "features/home/state/home_providers.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"
#include "services/auth_controller.h"

namespace vt {

namespace {

bool signedIn(const AuthState& s) { return s.status == AuthStatus::authenticated; }

// The first two calls are made for their subscriptions, not their results. Selecting only the
// signed-in flag keeps other changes of the auth state from causing a reload.
std::shared_ptr<TrainRepository> standingRepo(state::Ref& ref) {
    ref.watch(sessionsRevisionProvider);
    ref.select(authControllerProvider, signedIn);
    return ref.watch(trainRepositoryProvider);
}

// The ref is taken by value because the coroutine must not depend on the caller's reference, and
// the shared pointer keeps the repository alive across the await.
QCoro::Task<TierStatus> loadTier(state::Ref ref) {
    const auto repo = standingRepo(ref);
    co_return co_await repo->tier();
}

QCoro::Task<AchievementBook> loadAchievements(state::Ref ref) {
    const auto repo = standingRepo(ref);
    co_return co_await repo->achievements();
}

QCoro::Task<Leaderboard> loadLeaderboard(state::Ref ref) {
    const auto repo = standingRepo(ref);
    co_return co_await repo->leaderboard();
}

QCoro::Task<WalletSummary> loadWallet(state::Ref ref) {
    // The revision is part of the selected pair, so a change of it reloads the wallet even while
    // the player stays signed in.
    ref.select(authControllerProvider, [](const AuthState& s) { return std::make_pair(signedIn(s), s.revision); });
    const auto repo = ref.watch(trainRepositoryProvider);
    co_return co_await repo->wallet();
}

}  // namespace

const state::AsyncProvider<TierStatus> tierProvider =
    state::AsyncProvider<TierStatus>::make([](state::Ref& ref) { return loadTier(ref); }).autoDispose();

const state::AsyncProvider<AchievementBook> achievementsProvider =
    state::AsyncProvider<AchievementBook>::make([](state::Ref& ref) { return loadAchievements(ref); }).autoDispose();

const state::AsyncProvider<Leaderboard> leaderboardProvider =
    state::AsyncProvider<Leaderboard>::make([](state::Ref& ref) { return loadLeaderboard(ref); }).autoDispose();

const state::AsyncProvider<WalletSummary> walletProvider =
    state::AsyncProvider<WalletSummary>::make([](state::Ref& ref) { return loadWallet(ref); }).autoDispose();

}  // namespace vt
