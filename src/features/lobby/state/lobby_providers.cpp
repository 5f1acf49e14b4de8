/*
 * Loads the data that the lobby and the home page share. Each loader first registers what it
 * depends on and then answers, so a change in a dependency runs it again from the top. History,
 * profile and suggestion return an empty value for a guest before any request is made. Pools and
 * the weekly theme are requested for guests too, and turn a failure into an empty value.
 */
#include "features/lobby/state/lobby_providers.h"

#include "core/error_text.h"
#include "core/net/api_client.h"
#include "services/auth_controller.h"
#include "features/training/data/train_repository.h"
#include "services/api_providers.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcLobby, "vt.lobby")

bool signedIn(const AuthState& s) { return s.status == AuthStatus::authenticated; }

QCoro::Task<std::vector<SessionRecord>> loadHistory(state::Ref ref) {
    // The dependencies are registered before the guest check. If they came after it, a guest's
    // empty answer would have nothing to reload it at sign-in.
    ref.watch(sessionsRevisionProvider);
    // Watches the whole account state, so a change that leaves the player signed in reloads too.
    const AuthState auth = ref.watch(authControllerProvider);
    const auto repo = ref.watch(trainRepositoryProvider);
    if (!signedIn(auth)) co_return std::vector<SessionRecord>{};
    co_return co_await repo->history();
}

QCoro::Task<std::optional<TrainProfile>> loadProfile(state::Ref ref) {
    ref.watch(sessionsRevisionProvider);
    const AuthState auth = ref.watch(authControllerProvider);
    const auto repo = ref.watch(trainRepositoryProvider);
    if (!signedIn(auth)) co_return std::nullopt;
    // A failure is not caught here and goes on to the provider, unlike in loadPools and loadWeek.
    co_return co_await repo->profile();
}

QCoro::Task<ModePools> loadPools(state::Ref ref) {
    // The result is unused: selecting the flag only makes the loader run again when it flips, and
    // not on other account changes.
    ref.select(authControllerProvider, signedIn);
    const auto client = ref.watch(apiClientProvider);
    try {
        const auto data = co_await client->get(QStringLiteral("/api/train/pool-facts"));
        co_return ModePools::fromFacts(data);
    } catch (const std::exception& e) {
        // The cards fall back to each mode's own pool size.
        qCInfo(lcLobby).noquote() << "pool facts unavailable:" << errorText(e);
        co_return ModePools{};
    }
}

QCoro::Task<std::optional<TrainSuggestion>> loadSuggestion(state::Ref ref) {
    ref.watch(sessionsRevisionProvider);
    const AuthState auth = ref.watch(authControllerProvider);
    const auto repo = ref.watch(trainRepositoryProvider);
    if (!signedIn(auth)) co_return std::nullopt;
    co_return co_await repo->suggestion();
}

QCoro::Task<std::optional<TrainWeek>> loadWeek(state::Ref ref) {
    ref.watch(sessionsRevisionProvider);
    // Guests get the theme as well, so the flag serves only as a reason to reload.
    ref.select(authControllerProvider, signedIn);
    const auto repo = ref.watch(trainRepositoryProvider);
    try {
        co_return co_await repo->fetchWeek();
    } catch (const std::exception& e) {
        qCInfo(lcLobby).noquote() << "week unavailable:" << errorText(e);
        // The page sees a failed request as a week without a theme; only the log tells them apart.
        co_return std::nullopt;
    }
}

}  // namespace

const state::AsyncProvider<std::vector<SessionRecord>> historyProvider =
    state::AsyncProvider<std::vector<SessionRecord>>::make([](state::Ref& ref) { return loadHistory(ref); }).autoDispose();

const state::AsyncProvider<std::optional<TrainProfile>> homeProfileProvider =
    state::AsyncProvider<std::optional<TrainProfile>>::make([](state::Ref& ref) { return loadProfile(ref); }).autoDispose();

// Made without autoDispose, so the pools stay when the last listener leaves.
const state::AsyncProvider<ModePools> modePoolsProvider =
    state::AsyncProvider<ModePools>::make([](state::Ref& ref) { return loadPools(ref); });

const state::AsyncProvider<std::optional<TrainSuggestion>> suggestionProvider =
    state::AsyncProvider<std::optional<TrainSuggestion>>::make([](state::Ref& ref) { return loadSuggestion(ref); })
        .autoDispose();

const state::AsyncProvider<std::optional<TrainWeek>> weekProvider =
    state::AsyncProvider<std::optional<TrainWeek>>::make([](state::Ref& ref) { return loadWeek(ref); }).autoDispose();

}  // namespace vt
