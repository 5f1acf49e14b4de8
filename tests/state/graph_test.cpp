// Plain providers, controllers, families and how changes travel between them.

#include "fixtures.h"
#include "state/shared_optional.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vt::state {
namespace {

using vt::test::drainEvents;

// Runs providers, controllers and families inside a Scope and checks when each is built, rebuilt
// and reported. A watch or read creates a holder, setState changes a controller's value, and
// drainEvents gives the event loop the turn in which watched dependants recompute and watchers are
// told. Reads between those turns have to be up to date already. Providers are constants of the
// file while their values live in a Scope, so the fixture's new Scope starts each test with fresh
// counters; the build log g_builds is shared and must be cleared.
class Counter : public Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    // The new value can be read back as soon as setState returns; only the notification of
    // watchers waits for the event loop.
    int bump() {
        setState(state() + 1);
        return state();
    }
    void set(int v) { setState(v); }
};

inline const auto counterProvider = NotifierProvider<Counter>::make();
// Same controller class, but a separate holder: a scope keeps one Counter for each provider, so
// one can be at 2 while the other is at 5.
inline const auto otherCounterProvider = NotifierProvider<Counter>::make();

// A state that counts its copies, as a stand-in for a big one.
struct Tally {
    // One count for the whole process, so a test zeroes it right before the stretch it measures.
    static inline int copies = 0;
    int value = 0;
    Tally() = default;
    explicit Tally(int v) : value(v) {}
    Tally(const Tally& o) : value(o.value) { ++copies; }
    // Must be declared: with a copy constructor written by hand the compiler adds no move
    // constructor, and moves would quietly fall back to copies and raise the count.
    Tally(Tally&&) = default;
    Tally& operator=(const Tally& o) {
        value = o.value;
        ++copies;
        return *this;
    }
    Tally& operator=(Tally&&) = default;
    bool operator==(const Tally& o) const { return value == o.value; }
};

class TallyController : public Notifier<Tally> {
public:
    Tally build(Ref&) override { return Tally(0); }
    // Passes a temporary, so the new state can be moved all the way into the holder; the test of
    // watchers expects no copy on this path.
    void set(int v) { setState(Tally(v)); }
};

inline const auto tallyProvider = NotifierProvider<TallyController>::make();

// Build log shared by the providers below; each test clears it.
std::vector<std::string> g_builds;

// ref.watch both reads the counter and makes this provider depend on it, so a bump from 0 to 1
// makes the next read give 2.
inline const auto doubledProvider = Provider<int>::make([](Ref& ref) {
    g_builds.push_back("doubled");
    return ref.watch(counterProvider) * 2;
});

inline const auto parityProvider = Provider<std::string>::make([](Ref& ref) {
    g_builds.push_back("parity");
    // Depends on the derived bool and not on the number: going from 0 to 2 leaves it true and
    // causes no build, while 2 to 3 flips it and does.
    return ref.select(counterProvider, [](int n) { return n % 2 == 0; }) ? std::string("even") : std::string("odd");
});

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override { g_builds.clear(); }
    Scope scope;
};

TEST_F(GraphTest, ComputesOnFirstReadAndCaches) {
    // exists only looks and does not create, otherwise the log below could not tell which call
    // built the holder.
    EXPECT_FALSE(scope.exists(doubledProvider));
    EXPECT_EQ(scope.read(doubledProvider), 0);
    EXPECT_EQ(scope.read(doubledProvider), 0);
    EXPECT_TRUE(scope.exists(doubledProvider));
    // Nobody read the counter directly; the build of doubledProvider created it through ref.watch.
    EXPECT_TRUE(scope.exists(counterProvider));
    EXPECT_EQ(g_builds, (std::vector<std::string>{"doubled"}));
}

TEST_F(GraphTest, MustOverrideProviderThrowsItsMessageUntilOverridden) {
    const auto prefs = Provider<int>::mustOverride("prefsProvider 必须在 main() 里 override");
    try {
        scope.read(prefs);
        FAIL() << "expected UnimplementedError";
    } catch (const UnimplementedError& e) {
        EXPECT_STREQ(e.what(), "prefsProvider 必须在 main() 里 override");
    }

    // Overrides belong to one scope. A second Scope is used so that the override is in place
    // before anything there asks for the provider.
    Scope app;
    app.overrideWith(prefs, 7);
    EXPECT_EQ(app.read(prefs), 7);
    // Too late once the holder exists.
    EXPECT_THROW(app.overrideWith(prefs, 8), ProgramError);
}

TEST_F(GraphTest, OverrideWithBuildFunctionAndControllerFactory) {
    // Replaces only the starting value; bump and set are inherited, so the fake still works
    // wherever a Counter is expected.
    class FakeCounter final : public Counter {
    public:
        int build(Ref&) override { return 40; }
    };
    // Overriding the dependant before its dependency is fine because neither has been built yet.
    // The result 140 is 40 + 100 and so needs both overrides; with the real doubling it would be
    // 80.
    scope.overrideWith(doubledProvider, [](Ref& ref) { return ref.watch(counterProvider) + 100; });
    scope.overrideWith(counterProvider, [] { return std::make_unique<FakeCounter>(); });
    EXPECT_EQ(scope.read(doubledProvider), 140);
    EXPECT_EQ(scope.read(counterProvider), 40);
}

TEST_F(GraphTest, ReadAfterChangeNeverSeesStaleValue) {
    // Two levels above the counter, so a read has to notice a change that reached it only through
    // doubledProvider: 1 becomes 2, then 4.
    const auto quadrupled = Provider<int>::make([](Ref& ref) { return ref.watch(doubledProvider) * 2; });
    auto w = scope.watch(quadrupled, [] {});
    EXPECT_EQ(scope.read(quadrupled), 0);
    scope.notifier(counterProvider).bump();
    // No turn of the event loop yet: a read recomputes whatever is out of date below it.
    EXPECT_EQ(scope.read(quadrupled), 4);
    EXPECT_EQ(scope.read(doubledProvider), 2);
}

TEST_F(GraphTest, WatchedDependantsRecomputeOncePerTurnInCreationOrder) {
    // Two dependants of both counters, created in the order b, a.
    const auto b = Provider<int>::make([](Ref& ref) {
        g_builds.push_back("b");
        return ref.watch(counterProvider) + ref.watch(otherCounterProvider);
    });
    // Reads the counters in the opposite order to b, so the expected build order cannot come from
    // the order of the watch calls inside the builds.
    const auto a = Provider<int>::make([](Ref& ref) {
        g_builds.push_back("a");
        return ref.watch(otherCounterProvider) - ref.watch(counterProvider);
    });
    int bCalls = 0;
    int aCalls = 0;
    auto wb = scope.watch(b, [&] { ++bCalls; });
    auto wa = scope.watch(a, [&] { ++aCalls; });
    // Both watches have just built their providers and logged it; only the recomputing is of
    // interest from here.
    g_builds.clear();

    // Three changes to two sources in one turn. They end at counter 2 and other 5, which gives b =
    // 2 + 5 = 7 and a = 5 - 2 = 3, with one build and one callback for each.
    scope.notifier(counterProvider).bump();
    scope.notifier(otherCounterProvider).set(5);
    scope.notifier(counterProvider).bump();
    EXPECT_TRUE(g_builds.empty()) << "recomputing waits for the event loop";
    drainEvents();

    EXPECT_EQ(g_builds, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(bCalls, 1);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(scope.read(b), 7);
    EXPECT_EQ(scope.read(a), 3);
}

TEST_F(GraphTest, DiamondRecomputesTheJoinOnceWithConsistentInputs) {
    const auto left = Provider<int>::make([](Ref& ref) { return ref.watch(counterProvider) + 1; });
    const auto right = Provider<int>::make([](Ref& ref) { return ref.watch(counterProvider) * 10; });
    // Static, so the lambda can use it without a capture; it is cleared next because it would keep
    // its pairs if the test ran twice in one process.
    static std::vector<std::pair<int, int>> seen;
    seen.clear();
    // Captures copies of the two providers. A copy names the same holder as the original, so join
    // shares left and right with other users in the scope.
    const auto join = Provider<int>::make([left, right](Ref& ref) {
        const int l = ref.watch(left);
        const int r = ref.watch(right);
        seen.emplace_back(l, r);
        return l + r;
    });
    auto w = scope.watch(join, [] {});
    scope.notifier(counterProvider).set(3);
    drainEvents();
    // With the counter at 3 the inputs are 3 + 1 = 4 and 3 * 10 = 30. A pair such as {4, 0} would
    // mean that join ran while one side was still old.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {4, 30}}));
}

TEST_F(GraphTest, WatchCallbackFormsAndEqualityFilter) {
    std::vector<int> nexts;
    std::vector<std::pair<int, int>> pairs;
    int bare = 0;
    // The callback's parameters choose what it is told: the next value, the previous and next
    // values, or nothing.
    auto w1 = scope.watch(counterProvider, [&](const int& next) { nexts.push_back(next); });
    auto w2 = scope.watch(counterProvider, [&](const int& prev, const int& next) { pairs.emplace_back(prev, next); });
    auto w3 = scope.watch(counterProvider, [&] { ++bare; });
    auto& counter = scope.notifier(counterProvider);

    counter.bump();
    counter.bump();
    drainEvents();  // one notification with the latest value
    counter.bump();
    counter.set(2);  // back to what listeners last saw: nothing to tell
    drainEvents();
    counter.set(5);
    // Dropped while the change to 5 is still waiting for its turn, so this watcher must miss it:
    // bare stays at 1 while the other two are told of 5.
    w3.reset();
    drainEvents();

    EXPECT_EQ(nexts, (std::vector<int>{2, 5}));
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 2}, {2, 5}}));
    EXPECT_EQ(bare, 1);
}

TEST_F(GraphTest, WatchersGetTheValueItselfNotCopies) {
    std::vector<std::pair<const Tally*, const Tally*>> seen;
    std::vector<std::pair<int, int>> pairs;
    auto w1 = scope.watch(tallyProvider, [&](const Tally& prev, const Tally& next) {
        // Stores addresses and not values, since a copy made on the way to the callback would have
        // another address even though it compares equal.
        seen.emplace_back(&prev, &next);
        pairs.emplace_back(prev.value, next.value);
    });
    // The -1 marks entries of this watcher, so the shared list also shows that w1 is told before
    // w2 in each turn.
    auto w2 = scope.watch(tallyProvider, [&](const Tally& next) { pairs.emplace_back(-1, next.value); });
    auto& tally = scope.notifier(tallyProvider);
    // Zeroed after the watches are set up, so copies made while creating the holder do not count,
    // only those made by set and notify.
    Tally::copies = 0;

    tally.set(1);
    drainEvents();
    tally.set(2);
    drainEvents();

    EXPECT_EQ(Tally::copies, 0);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 1}, {-1, 1}, {1, 2}, {-1, 2}}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, seen[0].second);  // the value told as new is the one told as old next time
    // state() returns a reference to the stored value, and the callback received that very object.
    EXPECT_EQ(seen[1].second, &tally.state());
}

TEST(SharedOptionalTest, CopiesShareTheValueAndReplacingOneLeavesTheOthers) {
    Tally::copies = 0;
    SharedOptional<Tally> a = Tally(7);
    SharedOptional<Tally> b = a;
    EXPECT_EQ(&*a, &*b);
    EXPECT_EQ(Tally::copies, 0);

    // Assigning gives b a value of its own. Had it written through the shared one, a would read 8
    // as well.
    b = Tally(8);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(b->value, 8);

    // Each pair is compared in both directions to show that equality is symmetric. The second row
    // holds two separate Tally objects, so comparing addresses alone would fail it.
    const struct {
        const char* name;
        SharedOptional<Tally> left, right;
        bool equal;
    } cases[] = {
        {"shared", a, a, true},
        {"equal values apart", Tally(7), Tally(7), true},
        {"different values", a, b, false},
        {"empty and empty", std::nullopt, std::nullopt, true},
        {"empty and a value", std::nullopt, a, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.name;
        EXPECT_EQ(c.right == c.left, c.equal) << c.name;
    }
    EXPECT_TRUE(a == Tally(7));
    EXPECT_FALSE(SharedOptional<Tally>() == Tally(7));
    // Turning it into a std::optional gives an independent copy, unlike the sharing between
    // SharedOptional objects.
    const std::optional<Tally> copy = a;
    EXPECT_EQ(copy->value, 7);
}

TEST_F(GraphTest, SelectRecomputesOnlyWhenTheDerivedValueChanges) {
    std::vector<bool> evens;
    auto w = scope.watch(parityProvider, [](const std::string&) {});
    // With a selector the callback gets the derived value and is called only when that changes,
    // whatever the counter does in between.
    auto ws = scope.watch(counterProvider, [](int n) { return n % 2 == 0; }, [&](bool even) { evens.push_back(even); });
    auto& counter = scope.notifier(counterProvider);
    // Drops the entry of the first build, so that the log holds rebuilds only.
    g_builds.clear();

    counter.set(2);  // still even
    drainEvents();
    EXPECT_TRUE(g_builds.empty());
    counter.set(3);
    drainEvents();
    counter.set(5);
    drainEvents();
    counter.set(6);
    drainEvents();

    // The steps 2, 3, 5, 6 change parity twice, at 3 and at 6, so there are two builds and the
    // watcher hears false, then true.
    EXPECT_EQ(g_builds, (std::vector<std::string>{"parity", "parity"}));
    EXPECT_EQ(scope.read(parityProvider), "even");
    EXPECT_EQ(evens, (std::vector<bool>{false, true}));
}

TEST_F(GraphTest, InvalidateRecomputesWatchedHoldersAtOnceAndOthersOnNextRead) {
    int builds = 0;
    // Returns its own build number, so the value read tells how often it ran.
    const auto watched = Provider<int>::make([&builds](Ref&) { return ++builds; });
    int lazyBuilds = 0;
    const auto lazy = Provider<int>::make([&lazyBuilds](Ref&) { return ++lazyBuilds; });
    auto w = scope.watch(watched, [] {});
    EXPECT_EQ(scope.read(lazy), 1);

    scope.invalidate(watched);
    scope.invalidate(lazy);
    drainEvents();
    // Nobody read the watched provider after it was invalidated; its watch was enough to get it
    // built again. The lazy one stays at one build until the read below asks for it.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(lazyBuilds, 1);
    EXPECT_EQ(scope.read(lazy), 2);

    const auto never = Provider<int>::make([](Ref&) { return 0; });
    scope.invalidate(never);  // not made: nothing to do
    EXPECT_FALSE(scope.exists(never));
}

TEST_F(GraphTest, ErrorOfABuildIsRethrownToReadersAndClearsOnRecompute) {
    const auto strict = Provider<int>::make([](Ref& ref) {
        const int n = ref.watch(counterProvider);
        if (n == 0) throw std::runtime_error("zero");
        return 100 / n;
    });
    // Does not catch anything: the error of strict passes through ref.watch and becomes the error
    // of this build too.
    const auto dependant = Provider<int>::make([strict](Ref& ref) { return ref.watch(strict) + 1; });
    int calls = 0;
    // Watching a provider whose build fails does not throw; the error comes out when the value is
    // read.
    auto w = scope.watch(dependant, [&] { ++calls; });
    EXPECT_THROW(scope.read(dependant), std::runtime_error);

    scope.notifier(counterProvider).set(4);
    drainEvents();
    EXPECT_EQ(scope.read(dependant), 26);
    // The first error was not reported as a change. The one call is for the step from the error to
    // 100 / 4 + 1 = 26.
    EXPECT_EQ(calls, 1);
}

TEST_F(GraphTest, CycleIsAProgramError) {
    // A provider can capture only one that already exists, so the loop is closed through this
    // function, which is filled in once first has been made.
    static std::function<int(Ref&)> second;
    const auto first = Provider<int>::make([](Ref& ref) { return second(ref); });
    second = [first](Ref& ref) { return ref.watch(first); };
    EXPECT_THROW(scope.read(first), ProgramError);
}

// ---- controllers ----

struct Prefs {
    std::string speed;
    bool operator==(const Prefs&) const = default;
};
inline const auto prefsProvider = Provider<Prefs>::mustOverride("prefs");
class PrefsHolder final : public Notifier<Prefs> {
public:
    Prefs build(Ref&) override { return {"x05"}; }
    void set(std::string speed) { setState({std::move(speed)}); }
};
inline const auto prefsHolderProvider = NotifierProvider<PrefsHolder>::make();

struct Playback {
    bool playing = false;
    std::string speed;
    // Equality over all fields is what lets a repeated start() count as no change.
    bool operator==(const Playback&) const = default;
};

// The controller object outlives its builds. Its two counters are plain members for that reason:
// they would fall back to zero if a rebuild made a new object.
class PlaybackController final : public Notifier<Playback> {
public:
    Playback build(Ref& ref) override {
        ++builds;
        // Registered anew by each build and run before the next one, so cleanups stays one behind
        // builds while the controller lives.
        ref.onDispose([this] { ++cleanups; });
        // Watching the speed ties this state to it: a new speed runs build again, which also sets
        // playing back to false.
        return {false, ref.watch(prefsHolderProvider).speed};
    }
    // Carries the current speed over, because setState replaces the whole state.
    void start() { setState({true, state().speed}); }
    int builds = 0;
    int cleanups = 0;
};
inline const auto playbackProvider = NotifierProvider<PlaybackController>::make();

TEST_F(GraphTest, ControllerSurvivesRebuildsAndNotifiesOnlyOnRealChange) {
    std::vector<Playback> seen;
    auto w = scope.watch(playbackProvider, [&](const Playback& p) { seen.push_back(p); });
    auto& controller = scope.notifier(playbackProvider);

    controller.start();
    controller.start();  // same state: replaced only when different
    drainEvents();
    scope.notifier(prefsHolderProvider).set("x1");  // rebuild: back to stopped with the new speed
    drainEvents();

    EXPECT_EQ(&scope.notifier(playbackProvider), &controller);
    EXPECT_EQ(controller.builds, 2);
    EXPECT_EQ(controller.cleanups, 1) << "the first build's onDispose runs before the second";
    // Two starts give one entry, and the new speed gives the second with playing off again.
    EXPECT_EQ(seen, (std::vector<Playback>{{true, "x05"}, {false, "x1"}}));
}

TEST_F(GraphTest, ListenFromABuildIsReplacedOnRebuildAndClosable) {
    static std::vector<int> heard;
    static Subscription sub;
    heard.clear();
    const auto listener = Provider<int>::make([](Ref& ref) {
        // Packs both values into one number: 0 to 3 is recorded as 3, and 3 to 4 would be 304. A
        // leftover listener would show up as a second 3.
        sub = ref.listen(counterProvider, [](const int& prev, const int& next) { heard.push_back(prev * 100 + next); });
        // Watched only so the test can force a rebuild without touching the counter that is
        // listened to.
        return ref.watch(otherCounterProvider);
    });
    auto w = scope.watch(listener, [] {});

    scope.notifier(otherCounterProvider).bump();  // rebuilds: the old listener goes, a new one comes
    drainEvents();
    scope.notifier(counterProvider).set(3);
    drainEvents();
    EXPECT_EQ(heard, (std::vector<int>{3})) << "one listener, not two";

    EXPECT_TRUE(sub.active());
    sub.close();
    EXPECT_FALSE(sub.active());
    scope.notifier(counterProvider).set(4);
    drainEvents();
    // Without the close, 304 would have been added here.
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(GraphTest, WatchHandleCanBeDroppedFromItsOwnCallback) {
    // Declared before the callback is made so that the lambda can refer to it and let go of the
    // very watch that is calling it.
    Watch w;
    int calls = 0;
    w = scope.watch(counterProvider, [&] {
        ++calls;
        w.reset();
    });
    scope.notifier(counterProvider).bump();
    drainEvents();
    scope.notifier(counterProvider).bump();
    drainEvents();
    EXPECT_EQ(calls, 1);
}

// ---- families ----

struct PracticeKey {
    std::string mode;
    std::optional<std::string> pattern;
    int strategy = 0;
    bool operator==(const PracticeKey&) const = default;
};
std::size_t qHash(const PracticeKey& k, std::size_t seed) {
    // Collisions are harmless because operator== has the last word. The cast to an unsigned type
    // comes before the shift, so a negative strategy is well defined too.
    return std::hash<std::string>{}(k.mode) ^ (std::hash<std::string>{}(k.pattern.value_or("")) << 1) ^
           (static_cast<std::size_t>(k.strategy) << 2) ^ seed;
}

TEST_F(GraphTest, FamilyMembersAreIdentifiedByArgumentValue) {
    // The four families share this count, so the total shows how many distinct arguments were
    // built.
    static int builds = 0;
    builds = 0;
    const auto byName = Family<QString, Provider<QString>>::make([](Ref&, const QString& id) {
        ++builds;
        return id + "!";
    });
    const auto byNumber = Family<int, Provider<int>>::make([](Ref&, int n) {
        ++builds;
        return n * 2;
    });
    const auto byText = Family<std::string, Provider<std::size_t>>::make([](Ref&, std::string s) {
        ++builds;
        return s.size();
    });
    const auto byKey = Family<PracticeKey, Provider<int>>::make([](Ref&, const PracticeKey& k) {
        ++builds;
        return k.strategy;
    });

    EXPECT_EQ(scope.read(byName(QStringLiteral("a"))), "a!");
    // Same text from another QString: the match is by content, not by shared storage.
    EXPECT_EQ(scope.read(byName(QString("a"))), "a!");
    EXPECT_EQ(scope.read(byName(QStringLiteral("b"))), "b!");
    EXPECT_EQ(scope.read(byNumber(3)), 6);
    EXPECT_EQ(scope.read(byNumber(3)), 6);
    EXPECT_EQ(scope.read(byText("abc")), 3u);
    EXPECT_EQ(scope.read(byText(std::string("abc"))), 3u);
    EXPECT_EQ(scope.read(byKey({"blind_a", std::nullopt, 7})), 7);
    EXPECT_EQ(scope.read(byKey({"blind_a", std::nullopt, 7})), 7);
    EXPECT_EQ(scope.read(byKey({"blind_a", "hammer", 7})), 7);
    // Ten reads but six builds: two names, one number, one text, and two keys that differ only in
    // pattern.
    EXPECT_EQ(builds, 6);
    EXPECT_TRUE(scope.exists(byKey({"blind_a", "hammer", 7})));
    EXPECT_FALSE(scope.exists(byKey({"etf", "hammer", 7})));
}

class Hindsight final : public Notifier<std::optional<int>> {
public:
    explicit Hindsight(const QString& session) : session(session) {}
    std::optional<int> build(Ref&) override { return std::nullopt; }
    // The same bar again clears the choice and another bar replaces it. From empty, 42 gives 42,
    // 42 again gives nothing, then 7 gives 7. An empty state never equals a bar.
    std::optional<int> toggle(int bar) {
        // The bar is wrapped in an optional because nullopt and a plain int have no common type
        // for the two branches.
        setState(state() == bar ? std::nullopt : std::optional<int>(bar));
        return state();
    }
    QString session;
};

TEST_F(GraphTest, NotifierFamilyMakesOneControllerPerArgument) {
    // No factory is passed: the family constructs each controller from its argument, which is why
    // Hindsight takes the session.
    const auto hindsight = Family<QString, NotifierProvider<Hindsight>>::make();
    auto& a = scope.notifier(hindsight(QStringLiteral("s1")));
    EXPECT_EQ(a.session, "s1");
    EXPECT_EQ(a.toggle(42), 42);
    EXPECT_EQ(a.toggle(42), std::nullopt);
    a.toggle(7);
    EXPECT_EQ(&scope.notifier(hindsight(QStringLiteral("s1"))), &a);
    EXPECT_EQ(scope.read(hindsight(QStringLiteral("s1"))), 7);
    // Another argument has its own controller, so the 7 chosen for s1 does not show here.
    EXPECT_EQ(scope.read(hindsight(QStringLiteral("s2"))), std::nullopt);
}

TEST_F(GraphTest, RefreshOfAPlainProviderRecomputesAndAnswers) {
    int builds = 0;
    const auto p = Provider<int>::make([&builds](Ref&) { return ++builds; });
    EXPECT_EQ(scope.read(p), 1);
    // The cached 1 is not good enough for refresh: it builds again, and awaiting it gives the new
    // value.
    EXPECT_EQ(vt::test::await(scope.refresh(p)), 2);
    const auto broken = Provider<int>::mustOverride("nope");
    EXPECT_THROW(vt::test::await(scope.refresh(broken)), UnimplementedError);
}

}  // namespace
}  // namespace vt::state
