// Async holders: loading / data / error, reloads, stale answers, retries, refresh and
// waiting on another holder's future.

#include "fixtures.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vt::state {
namespace {

using namespace std::chrono_literals;
using harness::FakeServer;
using harness::serverProvider;
using vt::test::drainEvents;

// Async builds are coroutines without captures: they reach the server through a holder.
QCoro::Task<int> fetchNumber(Ref& ref) {
    FakeServer* server = ref.read(serverProvider);
    // The computation stays suspended here until the test calls answer(i) or fail(i), where i is
    // the position of this fetch among all fetches of the test. That lets a test choose the order
    // in which replies arrive.
    co_return co_await server->fetch("number");
}

// The provider is a shared description and the state belongs to a Scope, so each test starts with
// an empty holder although all of them use this constant.
inline const auto numberProvider = AsyncProvider<int>::make(fetchNumber);

// The null error is part of the comparison: a state equal to loading() or data() carries no error
// from an earlier try.
Async<int> loading(std::optional<int> value = std::nullopt) { return {value, nullptr, true}; }
Async<int> data(int value) { return {value, nullptr, false}; }

class AsyncTest : public ::testing::Test {
protected:
    AsyncTest() { scope.overrideWith(serverProvider, &server); }

    // The retry rule of the app: 300, 600 and 1200 ms, then give up.
    static std::optional<std::chrono::milliseconds> appRule(int retryCount, std::exception_ptr) {
        // Counts start at 0, so 300 << 2 gives the 1200 ms wait after the third failure, and the
        // fourth failure arrives with count 3 and ends the tries.
        if (retryCount >= 3) return std::nullopt;
        return std::chrono::milliseconds(300 << retryCount);
    }

    // Members are destroyed in reverse order, so the scope goes first, while the server and the
    // clock its holders use still exist. Keep scope last.
    vt::test::ScopedManualClock time;
    FakeServer server;
    Scope scope;
};

TEST_F(AsyncTest, LoadsThenHoldsDataAndKeepsItWhileReloading) {
    std::vector<Async<int>> seen;
    auto w = scope.watch(numberProvider, [&](const Async<int>& v) { seen.push_back(v); });
    EXPECT_EQ(scope.read(numberProvider), loading());
    ASSERT_EQ(server.count(), 1u);

    server.answer(0, 1);
    // The new state can be read as soon as the answer is in, before events are drained.
    EXPECT_EQ(scope.read(numberProvider), data(1));
    drainEvents();

    scope.invalidate(numberProvider);
    drainEvents();
    EXPECT_EQ(scope.read(numberProvider), loading(1)) << "the old data stays while the new one loads";
    server.answer(1, 2);
    drainEvents();

    // The first loading state is not in the list: a watcher hears of changes, not of the state it
    // starts with.
    EXPECT_EQ(seen, (std::vector<Async<int>>{data(1), loading(1), data(2)}));
}

TEST_F(AsyncTest, FailedReloadKeepsDataAndReloadOverErrorKeepsTheError) {
    EXPECT_EQ(scope.read(numberProvider), loading());
    // With a watcher in place an invalidated holder computes again by itself, which is why call 1
    // exists below without another read().
    auto w = scope.watch(numberProvider, [] {});
    server.answer(0, 5);
    scope.invalidate(numberProvider);
    drainEvents();
    server.fail(1, "down");

    // No retry rule is set, so this one failure is final: loading ends, and the old value stands
    // next to the new error.
    auto failed = scope.read(numberProvider);
    EXPECT_EQ(failed.value, 5);
    EXPECT_EQ(harness::errorText(failed.error), "down");
    EXPECT_FALSE(failed.loading);

    scope.invalidate(numberProvider);
    drainEvents();
    auto again = scope.read(numberProvider);
    EXPECT_TRUE(again.loading);
    EXPECT_EQ(again.value, 5);
    EXPECT_EQ(harness::errorText(again.error), "down");

    server.answer(2, 6);
    EXPECT_EQ(scope.read(numberProvider), data(6)) << "success clears the error";
}

TEST_F(AsyncTest, AnswerOfAReplacedComputationIsDropped) {
    // Static, so that the lambda can use it without a capture. A coroutine lambda keeps its
    // captures in the closure object, not in the coroutine frame, and they could be gone when it
    // resumes.
    static std::vector<bool> aliveAfterWait;
    aliveAfterWait.clear();
    const auto tracked = AsyncProvider<int>::make([](Ref& ref) -> QCoro::Task<int> {
        FakeServer* server = ref.read(serverProvider);
        const int v = co_await server->fetch();
        // A replaced computation still runs to its end; alive() tells it that its result will no
        // longer be used.
        aliveAfterWait.push_back(ref.alive());
        co_return v;
    });
    auto w = scope.watch(tracked, [] {});
    scope.invalidate(tracked);
    drainEvents();
    ASSERT_EQ(server.count(), 2u);

    // Answered in reverse: the current computation gets 20 first, then the replaced one gets 10,
    // which must not overwrite it. The flags are therefore true, then false.
    server.answer(1, 20);
    server.answer(0, 10);  // late answer of the first computation
    drainEvents();

    EXPECT_EQ(scope.read(tracked), data(20));
    EXPECT_EQ(aliveAfterWait, (std::vector<bool>{true, false}));
}

TEST_F(AsyncTest, AnswerAfterDisposeIsDropped) {
    const auto page = AsyncProvider<int>::make(fetchNumber).autoDispose();
    auto w = scope.watch(page, [] {});
    // This was the sole watcher, so the autoDispose holder goes away once events are drained,
    // while its fetch is still open at the server.
    w.reset();
    drainEvents();
    // exists() looks without building; the second check below relies on that.
    EXPECT_FALSE(scope.exists(page));
    server.answer(0, 1);  // nothing left to hold it
    drainEvents();
    EXPECT_FALSE(scope.exists(page));
}

TEST_F(AsyncTest, RetryRuleSchedulesRetriesShowingLoadingWithTheLastError) {
    std::vector<int> counts;
    // Wraps the app's rule to record the count passed in for each failure.
    scope.setRetry([&counts](int retryCount, std::exception_ptr e) {
        counts.push_back(retryCount);
        return appRule(retryCount, e);
    });
    auto w = scope.watch(numberProvider, [] {});

    // Each try fails; the holder waits 300, 600, 1200 ms and then gives up.
    const std::vector<std::chrono::milliseconds> waits{300ms, 600ms, 1200ms};
    // Round i fails call i and checks both sides of the wait. For i = 0, one call is known after
    // 299 ms and a second starts at 300 ms.
    for (std::size_t i = 0; i < waits.size(); ++i) {
        server.fail(i, "try " + std::to_string(i));
        const auto waiting = scope.read(numberProvider);
        EXPECT_TRUE(waiting.loading) << i;
        EXPECT_EQ(harness::errorText(waiting.error), "try " + std::to_string(i));
        time.clock.advance(waits[i] - 1ms);
        EXPECT_EQ(server.count(), i + 1) << "not before " << waits[i].count() << " ms";
        time.clock.advance(1ms);
        EXPECT_EQ(server.count(), i + 2);
    }
    // The fourth failure asks the rule with count 3 and gets no delay, so the error becomes final
    // and no timer is left.
    server.fail(3, "last");

    const auto final = scope.read(numberProvider);
    EXPECT_FALSE(final.loading);
    EXPECT_EQ(harness::errorText(final.error), "last");
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(time.clock.pending(), 0);
}

TEST_F(AsyncTest, RetryThatSucceedsClearsTheErrorAndStartsTheCountAgain) {
    std::vector<int> counts;
    scope.setRetry([&counts](int retryCount, std::exception_ptr e) {
        counts.push_back(retryCount);
        return appRule(retryCount, e);
    });
    auto w = scope.watch(numberProvider, [] {});
    server.fail(0);
    time.clock.advance(300ms);
    server.answer(1, 9);
    EXPECT_EQ(scope.read(numberProvider), data(9));

    scope.invalidate(numberProvider);
    drainEvents();
    server.fail(2);
    // The second failure again reports 0, not 1, because a success came between them.
    EXPECT_EQ(counts, (std::vector<int>{0, 0}));
}

TEST_F(AsyncTest, ProviderRuleReplacesTheScopeRule) {
    scope.setRetry(appRule);
    // A null rule is still a rule of the provider's own: it switches retries off here instead of
    // falling back to the scope's rule.
    const auto never = AsyncProvider<int>::make(fetchNumber).retry(nullptr);
    const auto quick = AsyncProvider<int>::make(fetchNumber).retry([](int retryCount, std::exception_ptr) {
        return retryCount == 0 ? std::optional(10ms) : std::nullopt;
    });
    auto w1 = scope.watch(never, [] {});
    auto w2 = scope.watch(quick, [] {});
    // Calls are numbered across both holders in the order they were watched: 0 belongs to never, 1
    // to quick.
    server.fail(0);
    server.fail(1);
    EXPECT_FALSE(scope.read(never).loading);
    EXPECT_TRUE(scope.read(quick).loading);

    // 10 ms is enough, so the scope's 300 ms rule was not used for this holder.
    time.clock.advance(10ms);
    ASSERT_EQ(server.count(), 3u);
    server.fail(2);
    EXPECT_FALSE(scope.read(quick).loading);
    EXPECT_EQ(time.clock.pending(), 0);
}

TEST_F(AsyncTest, FamilyRetryRuleAndNoRuleMeansNoRetry) {
    const auto plain = AsyncProvider<int>::make(fetchNumber);
    // The rule is set on the family and applies to the members made from it, such as family(1)
    // below.
    const auto family = Family<int, AsyncProvider<int>>::make([](Ref& ref, int) { return fetchNumber(ref); })
                            .retry([](int, std::exception_ptr) { return std::optional(5ms); });
    auto w1 = scope.watch(plain, [] {});
    auto w2 = scope.watch(family(1), [] {});
    server.fail(0);
    server.fail(1);
    EXPECT_FALSE(scope.read(plain).loading) << "a scope without a rule never retries";
    EXPECT_TRUE(scope.read(family(1)).loading);
    time.clock.advance(5ms);
    // Two first tries and the family member's retry; plain adds none.
    EXPECT_EQ(server.count(), 3u);
}

TEST_F(AsyncTest, PendingRetryIsCancelledByInvalidateAndByDispose) {
    scope.setRetry(appRule);
    const auto page = AsyncProvider<int>::make(fetchNumber).autoDispose();
    auto w = scope.watch(page, [] {});
    server.fail(0);
    EXPECT_EQ(time.clock.pending(), 1);

    // Invalidating starts a new computation, so the waiting retry has to be cancelled, or its
    // timer would later start one more fetch.
    scope.invalidate(page);
    drainEvents();
    EXPECT_EQ(time.clock.pending(), 0);
    ASSERT_EQ(server.count(), 2u);
    server.fail(1);
    EXPECT_EQ(time.clock.nextDueInMs(), 300) << "a fresh computation starts counting again";

    // Dropping the watcher while a retry is pending: disposal must take the timer with it, or it
    // would fire for a holder that is gone.
    w.reset();
    drainEvents();
    EXPECT_FALSE(scope.exists(page));
    EXPECT_EQ(time.clock.pending(), 0);
}

TEST_F(AsyncTest, RefreshWaitsForTheNewValueThroughRetries) {
    scope.setRetry(appRule);
    EXPECT_EQ(scope.read(numberProvider), loading());
    server.answer(0, 1);

    auto task = scope.refresh(numberProvider);
    // refresh() starts the new computation at once, with no need to drain events first.
    ASSERT_EQ(server.count(), 2u);
    // The task does not end with this failure, since a retry is due; it ends with the value of
    // call 2, 300 ms later.
    server.fail(1);
    time.clock.advance(300ms);
    server.answer(2, 2);
    EXPECT_EQ(vt::test::await(std::move(task)), 2);

    auto failing = scope.refresh(numberProvider);
    // Calls 3 to 6 are the first try and its three retries. 1200 ms covers the longest wait, and a
    // new call stays open until the next round fails it, so at most one starts per round. After
    // call 6 the rule gives up and nothing more starts.
    for (std::size_t i = 3; i < 7; ++i) {
        server.fail(i, "final");
        time.clock.advance(1200ms);
    }
    EXPECT_EQ(server.count(), 7u);
    try {
        vt::test::await(std::move(failing));
        FAIL() << "expected the final error";
    } catch (const harness::ServerError& e) {
        EXPECT_STREQ(e.what(), "final");
    }
}

TEST_F(AsyncTest, RefreshKeepsAnAutoDisposeHolderAliveWhileItWaits) {
    const auto page = AsyncProvider<int>::make(fetchNumber).autoDispose();
    // There is no watcher, so the pending refresh is what keeps the holder. Once the task is done,
    // draining events disposes of it.
    auto task = scope.refresh(page);
    drainEvents();
    EXPECT_TRUE(scope.exists(page));
    server.answer(0, 4);
    EXPECT_EQ(vt::test::await(std::move(task)), 4);
    drainEvents();
    EXPECT_FALSE(scope.exists(page));
}

TEST_F(AsyncTest, WaitOnAHolderEndsWithDisposedErrorWhenTheScopeCloses) {
    // Held by pointer so that the scope can be destroyed while the task is still waiting.
    auto closing = std::make_unique<Scope>();
    closing->overrideWith(serverProvider, &server);
    auto task = closing->refresh(numberProvider);
    closing.reset();
    // The fetch is never answered, so without this error the wait would not end.
    EXPECT_THROW(vt::test::await(std::move(task)), DisposedError);
}

// ---- one async holder waiting on another ----

std::vector<std::string> g_builds;

QCoro::Task<int> fetchPlusOne(Ref& ref) {
    // Recorded before the wait, so the list counts how often the computation started, not how
    // often it finished.
    g_builds.push_back("plusOne");
    // Does two things: waits for the value and follows the holder. A new computation of
    // numberProvider starts this one again, while the awaited one settling does not.
    const int n = co_await ref.watchFuture(numberProvider);
    co_return n + 1;
}
inline const auto plusOneProvider = AsyncProvider<int>::make(fetchPlusOne);

TEST_F(AsyncTest, WatchFutureWaitsForTheValueAndFollowsNewComputations) {
    // The list is global and other tests build this provider too, so it has to be emptied first.
    g_builds.clear();
    auto w = scope.watch(plusOneProvider, [] {});
    EXPECT_EQ(scope.read(plusOneProvider), loading());
    server.answer(0, 1);
    drainEvents();
    EXPECT_EQ(scope.read(plusOneProvider), data(2));
    EXPECT_EQ(g_builds.size(), 1u) << "the awaited holder settling is no reason to start again";

    scope.invalidate(numberProvider);
    drainEvents();
    // The 2 is this holder's own old result, 1 + 1, kept while it waits for the new number.
    EXPECT_EQ(scope.read(plusOneProvider), loading(2));
    server.answer(1, 10);
    drainEvents();
    EXPECT_EQ(scope.read(plusOneProvider), data(11));
    EXPECT_EQ(g_builds.size(), 2u);
}

TEST_F(AsyncTest, WatchFutureHandsOnTheFinalError) {
    // fetchPlusOne does not catch anything, so the error thrown by its co_await becomes the error
    // of its own holder.
    auto w = scope.watch(plusOneProvider, [] {});
    server.fail(0, "no number");
    drainEvents();
    const auto v = scope.read(plusOneProvider);
    EXPECT_FALSE(v.loading);
    EXPECT_EQ(harness::errorText(v.error), "no number");
}

TEST_F(AsyncTest, SyncHolderDerivedFromAnAsyncOneFollowsEveryState) {
    const auto label = Provider<std::string>::make([](Ref& ref) {
        // watch() hands over the whole Async state, not a future, so the label is built again when
        // loading, value or error changes.
        const auto n = ref.watch(numberProvider);
        // The value is checked first, so a reload shows the old number with a mark instead of
        // going back to "loading".
        if (n.hasValue()) return std::to_string(*n.value) + (n.loading ? "…" : "");
        return std::string(n.hasError() ? "error" : "loading");
    });
    auto w = scope.watch(label, [] {});
    EXPECT_EQ(scope.read(label), "loading");
    server.answer(0, 3);
    drainEvents();
    EXPECT_EQ(scope.read(label), "3");
    scope.invalidate(numberProvider);
    drainEvents();
    EXPECT_EQ(scope.read(label), "3…");
}

TEST_F(AsyncTest, OverrideWithValueOrBuild) {
    const auto pinned = AsyncProvider<int>::make(fetchNumber);
    // A fixed value replaces the build: the holder has data at the first read and fetches nothing.
    scope.overrideWith(pinned, 42);
    EXPECT_EQ(scope.read(pinned), data(42));
    EXPECT_EQ(server.count(), 0u);

    const auto family = Family<int, AsyncProvider<int>>::make([](Ref& ref, int) { return fetchNumber(ref); });
    // Overrides this one member; family(3) keeps the family's build. The coroutine never suspends,
    // so its value is there at the first read.
    scope.overrideWith(family(2), [](Ref&) -> QCoro::Task<int> { co_return 2; });
    EXPECT_EQ(scope.read(family(2)), data(2));
    EXPECT_EQ(scope.read(family(3)), loading());
}

// ---- reload on login ----

struct AuthState {
    bool signedIn = false;
    // Goes up on sign-in and on sign-out, but not when just the message changes.
    int revision = 0;
    std::string message;
    bool operator==(const AuthState&) const = default;
};

class AuthController final : public Notifier<AuthState> {
public:
    AuthState build(Ref&) override { return {}; }
    void signIn() { setState({true, state().revision + 1, ""}); }
    void signOut(std::string message) { setState({false, state().revision + 1, std::move(message)}); }
    void say(std::string message) { setState({state().signedIn, state().revision, std::move(message)}); }
};
inline const auto authProvider = NotifierProvider<AuthController>::make();

void refetchOnAuthChange(Ref& ref) {
    // Called for the subscription; the result is not needed. The revision has to be in the pair: a
    // sign-in and sign-out go from (false, 0) through (true, 1) to (false, 2), and the flag alone
    // would end where it began.
    ref.select(authProvider, [](const AuthState& s) { return std::pair(s.signedIn, s.revision); });
}

QCoro::Task<int> fetchModes(Ref& ref) {
    refetchOnAuthChange(ref);
    FakeServer* server = ref.read(serverProvider);
    // read() does not subscribe to the whole state. Using watch() here would refetch on a mere
    // change of message.
    const bool signedIn = ref.read(authProvider).signedIn;
    co_return co_await server->fetch(signedIn ? "account" : "guest");
}
inline const auto modesProvider = AsyncProvider<int>::make(fetchModes);

TEST_F(AsyncTest, LoginChangesRefetchAndAnswersOfAnEarlierLoginAreDropped) {
    auto w = scope.watch(modesProvider, [] {});
    server.answer(0, 1);
    auto& auth = scope.notifier(authProvider);

    auth.say("hello");  // not the sign-in pair: nothing to fetch
    drainEvents();
    EXPECT_EQ(server.count(), 1u);

    // Events are drained after each change so that both start a fetch of their own: call 1 for the
    // account, call 2 for the guest.
    auth.signIn();
    drainEvents();
    auth.signOut("登录已过期，请重新扫码");
    drainEvents();
    ASSERT_EQ(server.count(), 3u);
    EXPECT_EQ(server.calls[1]->what, "account");
    EXPECT_EQ(server.calls[2]->what, "guest");
    EXPECT_EQ(scope.read(modesProvider), loading(1));

    server.answer(1, 100);  // the account's answer comes after its sign-out
    drainEvents();
    // Had the 100 been accepted, a signed-out user would see the account's data. The guest value
    // from call 0 stays until call 2 is answered.
    EXPECT_EQ(scope.read(modesProvider), loading(1));
    server.answer(2, 2);
    drainEvents();
    EXPECT_EQ(scope.read(modesProvider), data(2));
}

}  // namespace
}  // namespace vt::state
