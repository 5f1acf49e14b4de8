// When holders go away: auto-dispose from the event loop, keep-alive, onDispose, the
// end of the scope, and refs used after their holder went.

#include "fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt::state {
namespace {

using vt::test::drainEvents;

// Checks when a Scope lets its holders go and what handles do once their holder or scope is gone.
// Builds and onDispose callbacks write to g_log, so a test can compare the exact order of creation
// and disposal. Dropping the last user of an autoDispose holder only makes it due, and drainEvents
// runs the event loop that removes it; holders without autoDispose stay until their Scope is
// destroyed. The log is shared by the tests, so the fixture clears it before each one.
std::vector<std::string> g_log;

// Leaves one "build" and later one "dispose" in the log per computation, so a holder that was
// silently made again shows up as a second "build".
class Tracked final : public Notifier<int> {
public:
    int build(Ref& ref) override {
        g_log.push_back("build");
        ref.onDispose([] { g_log.push_back("dispose"); });
        return 0;
    }
};

inline const auto pageProvider = NotifierProvider<Tracked>::make().autoDispose();

// Empty unless a test sets it, and checked before the call, since a Kept holder can also go when
// no test is interested.
std::function<void()> g_onClose;

// Kept for the scope's whole life; tells g_onClose when it goes.
class Kept final : public Notifier<int> {
public:
    int build(Ref& ref) override {
        ref.onDispose([] {
            if (g_onClose) g_onClose();
        });
        return 0;
    }
};
inline const auto keptProvider = NotifierProvider<Kept>::make();

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    Scope scope;
};

TEST_F(LifecycleTest, AutoDisposeWaitsForTheEventLoop) {
    auto w = scope.watch(pageProvider, [] {});
    w.reset();
    // Nothing uses the holder any more, yet it is still there: a new user in the same turn can
    // take it over.
    EXPECT_TRUE(scope.exists(pageProvider)) << "disposal is deferred";
    drainEvents();
    EXPECT_FALSE(scope.exists(pageProvider));
    EXPECT_EQ(g_log, (std::vector<std::string>{"build", "dispose"}));
}

TEST_F(LifecycleTest, ReWatchedInTheSameTurnIsKept) {
    auto w = scope.watch(pageProvider, [] {});
    auto& controller = scope.notifier(pageProvider);
    // A value that build does not produce, so a holder that was disposed and made again would be
    // caught reading 0.
    controller.setState(5);
    // The right side is evaluated first, so the new watch exists before the assignment releases
    // the old one.
    w = scope.watch(pageProvider, [] {});  // page switch: old handle goes, new one comes
    drainEvents();
    EXPECT_TRUE(scope.exists(pageProvider));
    EXPECT_EQ(&scope.notifier(pageProvider), &controller);
    EXPECT_EQ(scope.read(pageProvider), 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"build"}));
}

TEST_F(LifecycleTest, HolderOnlyReadIsDisposedAfterTheTurnAndMadeAgainOnNextRead) {
    // A read creates the holder but does not keep it, so it lasts only until the event loop runs.
    EXPECT_EQ(scope.read(pageProvider), 0);
    drainEvents();
    EXPECT_FALSE(scope.exists(pageProvider));
    EXPECT_EQ(scope.read(pageProvider), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"build", "dispose", "build"}));
}

TEST_F(LifecycleTest, DependencyChainGoesWithItsLastDependant) {
    const auto inner = Provider<int>::make([](Ref& ref) {
                           ref.onDispose([] { g_log.push_back("inner gone"); });
                           return 1;
                       }).autoDispose();
    // Holds inner through ref.watch alone; the test never watches inner itself.
    const auto outer = Provider<int>::make([inner](Ref& ref) {
                           ref.onDispose([] { g_log.push_back("outer gone"); });
                           return ref.watch(inner) + 1;
                       }).autoDispose();
    auto w = scope.watch(outer, [] {});
    drainEvents();
    EXPECT_TRUE(scope.exists(inner)) << "kept by its dependant";
    w.reset();
    drainEvents();
    EXPECT_FALSE(scope.exists(outer));
    EXPECT_FALSE(scope.exists(inner));
    // The dependant goes first, and only its going leaves inner without a user. One drain covers
    // both steps.
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer gone", "inner gone"}));
}

TEST_F(LifecycleTest, ListenersKeepAHolderAndClosingThemLetsItGo) {
    static Subscription sub;
    // Not autoDispose, so it stays without a watcher, and its listener is what keeps pageProvider
    // in place.
    const auto owner = Provider<int>::make([](Ref& ref) {
        sub = ref.listen(pageProvider, [] {});
        return 0;
    });
    EXPECT_EQ(scope.read(owner), 0);  // owner itself is kept alive
    drainEvents();
    EXPECT_TRUE(scope.exists(pageProvider));
    scope.invalidate(owner);
    EXPECT_EQ(scope.read(owner), 0);  // the rebuild drops the old listener and makes a new one
    drainEvents();
    EXPECT_TRUE(scope.exists(pageProvider));
    // A single "build" shows that pageProvider survived the exchange of listeners during the
    // rebuild of owner.
    EXPECT_EQ(g_log, (std::vector<std::string>{"build"}));
    sub.close();
    drainEvents();
    EXPECT_FALSE(scope.exists(pageProvider));
}

TEST_F(LifecycleTest, KeepAliveLinkHoldsUntilClosedOrRecomputed) {
    // Overwritten by each build, so it refers to the latest computation; the test copies it below
    // to hold on to an older one.
    static KeepAliveLink link;
    static int builds = 0;
    builds = 0;
    const auto cached = Provider<int>::make([](Ref& ref) {
                            link = ref.keepAlive();
                            return ++builds;
                        }).autoDispose();
    EXPECT_EQ(scope.read(cached), 1);
    drainEvents();
    EXPECT_TRUE(scope.exists(cached));

    link.close();
    drainEvents();
    EXPECT_FALSE(scope.exists(cached));

    // A link belongs to the computation that took it.
    EXPECT_EQ(scope.read(cached), 2);
    // A copy of the link from build 2, left open on purpose while build 3 takes its own.
    KeepAliveLink first = link;
    scope.invalidate(cached);
    EXPECT_EQ(scope.read(cached), 3);
    link.close();  // the new computation's link
    drainEvents();
    // Gone although first was never closed: the recompute had already ended the hold of build 2.
    EXPECT_FALSE(scope.exists(cached));
    first.close();  // harmless after the fact
}

TEST_F(LifecycleTest, KeptAliveHoldersLiveUntilTheScopeEndsNewestFirst) {
    const auto older = Provider<int>::make([](Ref& ref) {
        ref.onDispose([] { g_log.push_back("older"); });
        return 1;
    });
    const auto newer = Provider<int>::make([](Ref& ref) {
        ref.onDispose([] { g_log.push_back("newer"); });
        return 2;
    });
    {
        Scope local;
        // Creates older before newer is read, which fixes the order that the end of the scope must
        // reverse.
        auto w = local.watch(older, [] {});
        w.reset();
        EXPECT_EQ(local.read(newer), 2);
        drainEvents();
        EXPECT_TRUE(local.exists(older));
        EXPECT_TRUE(g_log.empty());
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"newer", "older"}));
}

TEST_F(LifecycleTest, WatchOutlivingItsScopeIsHarmless) {
    // Declared outside the block so that it is still there after the scope has been destroyed.
    Watch w;
    {
        Scope local;
        w = local.watch(pageProvider, [] {});
    }
    EXPECT_FALSE(w.active());
    w.reset();
}

// Work that waits holds its scope weakly: it finds the scope as long as it lives, and
// nothing once it began to close, also from inside its holders' disposal.
TEST_F(LifecycleTest, AWeakScopeIsEmptyOnceTheScopeCloses) {
    WeakScope weak;
    EXPECT_EQ(weak.get(), nullptr);
    // A marker that is neither null nor a real scope, and is never followed. If the hook did not
    // run it would keep this value, so nullptr at the end proves that the hook ran and found no
    // scope.
    Scope* seenWhileClosing = reinterpret_cast<Scope*>(1);
    {
        auto local = std::make_unique<Scope>();
        weak = local->weak();
        EXPECT_EQ(weak.get(), local.get());
        // Called only to create the holder; without it no onDispose would be registered and the
        // hook would stay silent.
        local->notifier(keptProvider);
        g_onClose = [&] { seenWhileClosing = weak.get(); };
        local.reset();
    }
    // The hook refers to locals of this test, so it must not outlive them.
    g_onClose = nullptr;
    EXPECT_EQ(seenWhileClosing, nullptr);
    EXPECT_EQ(weak.get(), nullptr);
}

class Saver final : public Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    // What a controller does around a wait: copy the ref first, check it after.
    Ref before() const { return ref(); }
};
inline const auto saverProvider = NotifierProvider<Saver>::make().autoDispose();

TEST_F(LifecycleTest, RefIsDeadAfterDisposeAndRefusesUse) {
    Ref ref;
    {
        auto w = scope.watch(saverProvider, [] {});
        // Takes a copy of the controller's ref, as code would before a wait, so that it can be
        // asked after the controller is gone.
        ref = scope.notifier(saverProvider).before();
        EXPECT_TRUE(ref.alive());
    }
    drainEvents();
    EXPECT_FALSE(ref.alive());
    // A dead ref throws on use; it does not create pageProvider or drop the callback unnoticed.
    // Hence the check of alive() first.
    EXPECT_THROW(ref.read(pageProvider), ProgramError);
    EXPECT_THROW(ref.onDispose([] {}), ProgramError);
    EXPECT_FALSE(Ref().alive());
}

TEST_F(LifecycleTest, ControllerRefStaysAliveAcrossRebuildsAndExistsSeesOthers) {
    class Watcher final : public Notifier<int> {
    public:
        int build(Ref& ref) override { return ref.watch(pageProvider); }
    };
    const auto watcher = NotifierProvider<Watcher>::make();
    auto w = scope.watch(watcher, [] {});
    // Taken before the rebuild on purpose: it belongs to the controller and not to one
    // computation.
    const Ref ref = scope.notifier(watcher).ref();
    scope.notifier(pageProvider).setState(3);
    drainEvents();
    EXPECT_EQ(scope.read(watcher), 3);
    EXPECT_TRUE(ref.alive());
    EXPECT_TRUE(ref.exists(pageProvider));
    // Asking does not create it, and nothing in this test has used saverProvider.
    EXPECT_FALSE(ref.exists(saverProvider));
}

// A controller that follows another holder from one of its methods: the listener lives
// as long as the controller, across its rebuilds, and goes with it.
class Follower final : public Notifier<int> {
public:
    int build(Ref& ref) override {
        ref.watch(saverProvider);
        return 0;
    }
    void follow() {
        // Uses the controller's own ref, not the one passed to build, so a rebuild leaves the
        // listener alone. The check keeps a second call from replacing a listener that still
        // works.
        if (!sub_.active()) sub_ = ref().listen(pageProvider, [] {});
        // Also tied to the controller, so it runs once the controller goes and not before the next
        // build. It is outside the check above, so a further follow() would register it again.
        ref().onDispose([] { g_log.push_back("follower gone"); });
    }

private:
    Subscription sub_;
};
inline const auto followerProvider = NotifierProvider<Follower>::make().autoDispose();

TEST_F(LifecycleTest, ListenerMadeOutsideBuildLivesAsLongAsTheController) {
    auto w = scope.watch(followerProvider, [] {});
    scope.notifier(followerProvider).follow();
    scope.invalidate(saverProvider);
    drainEvents();  // the follower rebuilt; its listener and callback stay
    EXPECT_TRUE(scope.exists(pageProvider));
    // No "follower gone" yet, and no second "build" of pageProvider, so both the callback and the
    // listener came through.
    EXPECT_EQ(g_log, (std::vector<std::string>{"build"}));

    w.reset();
    drainEvents();
    EXPECT_FALSE(scope.exists(followerProvider));
    // pageProvider loses its last listener only when the follower goes, so it gets a further run
    // of the event loop to be disposed in.
    drainEvents();
    EXPECT_FALSE(scope.exists(pageProvider));
    EXPECT_EQ(g_log, (std::vector<std::string>{"build", "follower gone", "dispose"}));
}

}  // namespace
}  // namespace vt::state
