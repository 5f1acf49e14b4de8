/*
 * Turns reads of the training server into shared providers that load again when something they
 * depend on changes. A provider's lambda passes its Ref to a load coroutine, which registers its
 * dependencies first and then awaits the result. Most loaders follow the login through
 * refetchOnAuthChange, and those whose data shifts with played games also watch
 * sessionsRevisionProvider. No loader catches exceptions, so whatever a repository call throws
 * leaves through the returned task.
 */
#include "features/training/state/training_providers.h"

#include "services/api_providers.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "services/auth_controller.h"

#include <QHashFunctions>

namespace vt {

namespace {

// Every status other than authenticated counts as signed out. It also serves as the selector in
// loadDaily, so it must depend on nothing but the state it is given.
bool signedIn(const AuthState& s) { return s.status == AuthStatus::authenticated; }

// Watching ties the caller to the repository: a new API client gives a new repository, and that in
// turn makes the loaders run again.
std::shared_ptr<TrainRepository> repositoryOf(state::Ref& ref) { return ref.watch(trainRepositoryProvider); }

// Takes the Ref by value, as the other loaders do: the coroutine can outlive the provider lambda
// that started it, and a reference to the lambda's argument could dangle after the first
// suspension.
QCoro::Task<StrategyBook> loadStrategyBook(state::Ref ref) {
    // Watches the whole account state, because the status itself decides below whether the server
    // is asked; refetchOnAuthChange follows only the signed-in flag and the revision and returns
    // nothing.
    const AuthState auth = ref.watch(authControllerProvider);
    // Each strategy carries the figures of the games played under it.
    ref.watch(sessionsRevisionProvider);
    const auto repo = repositoryOf(ref);
    // Comes after all the watches, so a signed-out result still has its dependencies registered
    // and is replaced by the real book after a login.
    if (!signedIn(auth)) co_return StrategyBook::empty();
    co_return co_await repo->listStrategies();
}

// Registers neither the login nor the session revision; only a new repository makes the catalogue
// load again.
QCoro::Task<StrategyBlocks> loadStrategyBlocks(state::Ref ref) {
    const auto repo = repositoryOf(ref);
    co_return co_await repo->strategyBlocks();
}

QCoro::Task<std::optional<ActivePointer>> loadActivePointer(state::Ref ref) {
    // Registered before the co_await, so the dependency exists even when the request fails and a
    // later login can still trigger another try.
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->activePointer();
}

// Does not test the login: the repository is asked signed in or out, and a login change only makes
// it ask again. The loaders of patterns, goals and reasons work the same way.
QCoro::Task<std::vector<TrainMode>> loadModes(state::Ref ref) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->listModes();
}

QCoro::Task<std::vector<TrainPattern>> loadPatterns(state::Ref ref) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->listPatterns();
}

QCoro::Task<std::vector<TrainGoal>> loadGoals(state::Ref ref) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->listGoals();
}

QCoro::Task<std::vector<TrainReason>> loadReasons(state::Ref ref, bool shortList) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->listReasons(shortList);
}

// The id is a copy held in the coroutine frame; a reference to the family's key might not stay
// valid until the repository has answered.
QCoro::Task<StrategyExamples> loadExamples(state::Ref ref, QString strategyId) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->strategyExamples(strategyId);
}

QCoro::Task<StrategyPractice> loadPractice(state::Ref ref, StrategyPracticeKey key) {
    refetchOnAuthChange(ref);
    const auto repo = repositoryOf(ref);
    // Mode and strategy id are both QString, so swapping them here would still compile.
    co_return co_await repo->strategyPractice(key.mode, key.pattern, key.strategyId);
}

QCoro::Task<TrainProfile> loadProfile(state::Ref ref) {
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->profile();
}

QCoro::Task<TrainProfile> loadProfileOf(state::Ref ref, QString family) {
    // The "all" entry takes its result from trainProfileProvider instead of asking the server a
    // second time. It registers no login or session dependency of its own, since loadProfile
    // already has both and a reload there reaches this entry through watchFuture.
    if (family == QLatin1String("all")) co_return co_await ref.watchFuture(trainProfileProvider);
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->profileOf(family);
}

QCoro::Task<std::vector<TrainNote>> loadNotes(state::Ref ref) {
    refetchOnAuthChange(ref);
    ref.watch(sessionsRevisionProvider);
    const auto repo = repositoryOf(ref);
    co_return co_await repo->listNotes();
}

QCoro::Task<std::optional<DailyQuestion>> loadDaily(state::Ref ref) {
    ref.watch(sessionsRevisionProvider);
    // The returned flag is dropped because the question is asked for signed in or out; the call is
    // here only for the dependency.
    ref.select(authControllerProvider, signedIn);
    const auto repo = repositoryOf(ref);
    DailyQuestion q = co_await repo->daily();
    // An empty mode marks an answer without a question. It becomes nullopt here, so readers of the
    // provider need not know that convention.
    if (q.mode.isEmpty()) co_return std::nullopt;
    co_return q;
}

}  // namespace

// Shared ownership matters to the loaders: each holds its own pointer across the co_await, so a
// repository that is replaced meanwhile lives until the running call is done.
const state::Provider<std::shared_ptr<TrainRepository>> trainRepositoryProvider =
    state::Provider<std::shared_ptr<TrainRepository>>::make(
        [](state::Ref& ref) { return std::make_shared<TrainRepository>(ref.watch(apiClientProvider)); });

void refetchOnAuthChange(state::Ref& ref) {
    // The two parts are compared together. Going from (true, 3) to (true, 4) counts as a change
    // although the player stays signed in, while a new message leaves the pair equal and causes no
    // reload.
    ref.select(authControllerProvider, [](const AuthState& s) { return std::make_pair(signedIn(s), s.revision); });
}

const state::AsyncProvider<StrategyBook> strategyBookProvider =
    state::AsyncProvider<StrategyBook>::make([](state::Ref& ref) { return loadStrategyBook(ref); });

const state::AsyncProvider<StrategyBlocks> strategyBlocksProvider =
    state::AsyncProvider<StrategyBlocks>::make([](state::Ref& ref) { return loadStrategyBlocks(ref); });

const state::AsyncProvider<std::optional<ActivePointer>> activePointerProvider =
    state::AsyncProvider<std::optional<ActivePointer>>::make([](state::Ref& ref) { return loadActivePointer(ref); });

const state::AsyncProvider<std::vector<TrainMode>> trainModesProvider =
    state::AsyncProvider<std::vector<TrainMode>>::make([](state::Ref& ref) { return loadModes(ref); });

const state::AsyncProvider<std::vector<TrainPattern>> trainPatternsProvider =
    state::AsyncProvider<std::vector<TrainPattern>>::make([](state::Ref& ref) { return loadPatterns(ref); });

const state::AsyncProvider<std::vector<TrainGoal>> trainGoalsProvider =
    state::AsyncProvider<std::vector<TrainGoal>>::make([](state::Ref& ref) { return loadGoals(ref); });

// The flag is the family key, so the lists for true and false are separate entries with separate
// requests.
const state::Family<bool, state::AsyncProvider<std::vector<TrainReason>>> reasonsProvider =
    state::Family<bool, state::AsyncProvider<std::vector<TrainReason>>>::make(
        [](state::Ref& ref, const bool& shortList) { return loadReasons(ref, shortList); });

const state::Family<QString, state::AsyncProvider<StrategyExamples>> strategyExamplesProvider =
    state::Family<QString, state::AsyncProvider<StrategyExamples>>::make(
        [](state::Ref& ref, const QString& id) { return loadExamples(ref, id); });

// Has to agree with operator==. The pattern goes in as its text plus a flag for its presence,
// because an absent pattern and an empty one are unequal keys but would otherwise feed the same
// input to the hash.
std::size_t qHash(const StrategyPracticeKey& key, std::size_t seed) noexcept {
    return qHashMulti(seed, key.mode, key.pattern.value_or(QString()), key.pattern.has_value(), key.strategyId);
}

const state::Family<StrategyPracticeKey, state::AsyncProvider<StrategyPractice>> strategyPracticeProvider =
    state::Family<StrategyPracticeKey, state::AsyncProvider<StrategyPractice>>::make(
        [](state::Ref& ref, const StrategyPracticeKey& key) { return loadPractice(ref, key); })
        .autoDispose();

const state::AsyncProvider<std::optional<DailyQuestion>> dailyQuestionProvider =
    state::AsyncProvider<std::optional<DailyQuestion>>::make([](state::Ref& ref) { return loadDaily(ref); })
        .autoDispose()
        .retry(nullptr);

const state::AsyncProvider<TrainProfile> trainProfileProvider =
    state::AsyncProvider<TrainProfile>::make([](state::Ref& ref) { return loadProfile(ref); });

const state::Family<QString, state::AsyncProvider<TrainProfile>> trainProfileOfProvider =
    state::Family<QString, state::AsyncProvider<TrainProfile>>::make(
        [](state::Ref& ref, const QString& family) { return loadProfileOf(ref, family); })
        .autoDispose();

const state::AsyncProvider<std::vector<TrainNote>> trainNotesProvider =
    state::AsyncProvider<std::vector<TrainNote>>::make([](state::Ref& ref) { return loadNotes(ref); });

// Loading and error are tested before the value, so a list left over from an earlier load is held
// back too while a reload runs or after it failed. The caller gets its own copy.
std::vector<TrainReason> reasonsOrEmpty(const state::Async<std::vector<TrainReason>>& value) {
    if (value.loading || value.hasError() || !value.value) return {};
    return *value.value;
}

}  // namespace vt
