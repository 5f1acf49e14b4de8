/*
 * Checks how the login state follows the token store through start-up, sign-in, sign-out and
 * forced logout. Each environment joins an in-memory platform, a token store and a provider scope,
 * and start() must run before the controller is used, because reading the store's provider without
 * an override throws. The tests then compare the controller's state with the store and with the
 * secrets left on the platform. The last number in a state counts the login changes, so it shows
 * whether a call had an effect.
 */
#include "core/errors.h"
#include "core/platform/channels.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include "support/async.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

const QString kSecure = QString::fromLatin1(platform::kSecureStoreChannel);

// A scope over a token store on an in-memory secure store.
struct Env {
    // Serves the store, loaded from the given secrets unless told otherwise.
    void start(QMap<QString, QString> secrets, bool load = true) {
        // The secrets must be in place before load() reads them. Skipping the load leaves the
        // status unknown even when a token is stored.
        platform.secrets = std::move(secrets);
        if (load) test::await(store->load());
        scope.overrideWith(tokenStoreProvider, store);
    }
    AuthController& auth() { return scope.notifier(authControllerProvider); }
    AuthState state() { return scope.read(authControllerProvider); }

    test::MemoryPlatform platform;
    std::shared_ptr<TokenStore> store = std::make_shared<TokenStore>();
    // Declared last and so destroyed first, while the store and the platform still exist.
    state::Scope scope;
};

class AuthControllerTest : public ::testing::Test, protected Env {};

TEST_F(AuthControllerTest, FirstStateFollowsTheStore) {
    struct Case {
        const char* what;
        QMap<QString, QString> secrets;
        bool load;
        AuthStatus status;
    };
    // A refresh token alone does not count as being logged in.
    const Case cases[] = {
        {"not loaded", {{"vt.auth_token", "t"}}, false, AuthStatus::unknown},
        {"a token", {{"vt.auth_token", "t"}}, true, AuthStatus::authenticated},
        {"no token", {{"vt.refresh_token", "r"}}, true, AuthStatus::unauthenticated},
    };
    for (const auto& c : cases) {
        Env fresh;
        fresh.start(c.secrets, c.load);
        EXPECT_EQ(fresh.state(), (AuthState{c.status, std::nullopt, 0})) << c.what;
    }
}

// The first two sign-ins are identical, yet they must give two states, numbered 1 and 2. The third
// brings no refresh token, and the old "r" must go with it.
TEST_F(AuthControllerTest, SignInPrefersTheProductTokenAndEverySignInIsANewState) {
    start({});
    std::vector<AuthState> seen;
    auto watch = scope.watch(authControllerProvider, [&](const AuthState& s) { seen.push_back(s); });

    test::await(auth().signIn(QStringLiteral("site"), QStringLiteral("vt"), QStringLiteral("r")));
    test::drainEvents();
    EXPECT_EQ(store->token(), QStringLiteral("vt"));
    EXPECT_EQ(platform.secrets.value(QStringLiteral("vt.refresh_token")), QStringLiteral("r"));
    test::await(auth().signIn(QStringLiteral("site"), QStringLiteral("vt"), QStringLiteral("r")));
    test::drainEvents();
    test::await(auth().signIn(QStringLiteral("site-only"), std::nullopt, std::nullopt));
    test::drainEvents();
    EXPECT_EQ(store->token(), QStringLiteral("site-only"));
    EXPECT_FALSE(store->refreshToken());

    // Three and not four: the watch does not report the state from before the first sign-in.
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], (AuthState{AuthStatus::authenticated, std::nullopt, i + 1}));

    test::await(auth().signOut());
    EXPECT_EQ(state(), (AuthState{AuthStatus::unauthenticated, std::nullopt, 4}));
    EXPECT_TRUE(platform.secrets.isEmpty());
}

TEST_F(AuthControllerTest, ForcedLogoutActsOnceAndAtOnce) {
    start({{"vt.auth_token", "t"}, {"vt.refresh_token", "r"}});
    ASSERT_EQ(state().status, AuthStatus::authenticated);

    // Holding the channel keeps the deletions waiting, so the checks that follow see only what the
    // call did before it first had to wait.
    platform.hold(kSecure);
    auto first = auth().markUnauthorized();
    // Forgotten and moved before the secure store has deleted anything.
    EXPECT_FALSE(store->token());
    EXPECT_EQ(store->revision(), 1);
    const AuthState expired{AuthStatus::unauthenticated, QStringLiteral("登录已过期，请重新扫码"), 1};
    EXPECT_EQ(state(), expired);
    EXPECT_EQ(platform.secrets.size(), 2);

    // The second call comes while the first is still unfinished, and the revision must stay at 1.
    auto second = auth().markUnauthorized();
    EXPECT_EQ(store->revision(), 1);
    // Must come before the awaits, since the first call cannot finish while its deletions are
    // held.
    platform.release(kSecure);
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(state(), expired);
    EXPECT_TRUE(platform.secrets.isEmpty());
}

TEST_F(AuthControllerTest, StoresMustBeOverriddenByMain) {
    // A scope of its own, without the override that start() would add.
    state::Scope bare;
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {[&] { bare.read(prefsProvider); }, "prefsProvider 必须在 main() 里 override"},
        {[&] { bare.read(tokenStoreProvider); }, "tokenStoreProvider 必须在 main() 里 override"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.message << ": read without an override";
        } catch (const UnimplementedError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace vt
