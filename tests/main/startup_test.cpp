/*
 * Runs start-up and the app root against an in-memory platform, from stored preferences and login
 * tokens to the window's theme, title and location. Platform contents are put in place before the
 * stores open, because the stores load from them. Later changes go through a scope's notifiers;
 * where the router or the app root has to react, the scope is flushed and events are drained
 * before anything is checked. Tests that build an app root reset the shared theme host at the end,
 * since Stores does not.
 */
#include "app/app_root.h"
#include "app/nav_shell.h"
#include "app/router/router_provider.h"
#include "app/theme_mode.h"
#include "app/vt_app.h"
#include "core/platform/host_abi.h"
#include "design/notice.h"
#include "design/text.h"
#include "design/theme.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include "support/async.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// A scope over an in-memory platform, with the stores opened as start-up opens them.
struct Stores {
    // Declared first so that it is in place before the stores open and is still there when the
    // scope and the stores are destroyed.
    test::MemoryPlatform platform;
    // Shared because VtAppRoot takes the scope as a shared pointer. The reference below is an
    // alias to the same object and has to be declared after it.
    std::shared_ptr<state::Scope> owned = std::make_shared<state::Scope>();
    state::Scope& scope = *owned;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();

    // The order matters: the platform is filled first, then both stores load from it, and then the
    // providers are overridden so that readers of the scope get these loaded instances.
    explicit Stores(QVariantMap stored = {}, std::optional<QString> token = std::nullopt) {
        platform.prefs = stored;
        if (token) platform.secrets.insert(QString::fromLatin1(TokenStore::kAuthTokenKey), *token);
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
    }
    // Pending events run here while the platform, the scope and the stores are still alive.
    ~Stores() { test::drainEvents(); }
};

TEST(ThemeMode, PreferenceRoundTrip) {
    QVariantMap stored;
    {
        Stores s({{QStringLiteral("vt.theme_mode"), QStringLiteral("dark")}});
        EXPECT_EQ(s.scope.read(themeModeProvider), VtThemeMode::dark);
        auto& controller = s.scope.notifier(themeModeProvider);
        // The task is kept instead of awaited so that the mode can be read before the write is
        // known to have finished.
        auto writing = controller.set(VtThemeMode::light);
        // The mode changes at once; the preference follows.
        EXPECT_EQ(s.scope.read(themeModeProvider), VtThemeMode::light);
        test::await(std::move(writing));
        EXPECT_EQ(s.platform.prefs.value(QStringLiteral("vt.theme_mode")), QStringLiteral("light"));
        // A copy taken before the first platform goes away; the second Stores starts from it as a
        // restarted program would.
        stored = s.platform.prefs;
    }
    Stores again(stored);
    EXPECT_EQ(again.scope.read(themeModeProvider), VtThemeMode::light);
    test::await(again.scope.notifier(themeModeProvider).set(VtThemeMode::system));
    // Choosing system stores the word itself; it does not remove the key.
    EXPECT_EQ(again.platform.prefs.value(QStringLiteral("vt.theme_mode")), QStringLiteral("system"));
}

TEST(ThemeMode, WrongCaseIsSystemAndAFailedWriteKeepsTheMode) {
    Stores s({{QStringLiteral("vt.theme_mode"), QStringLiteral("Dark")}});
    EXPECT_EQ(s.scope.read(themeModeProvider), VtThemeMode::system);
    s.platform.failPrefsWrites = true;
    // An exception from the awaited task would fail the test here, so set() has to absorb the
    // refused write and keep the new mode in memory.
    test::await(s.scope.notifier(themeModeProvider).set(VtThemeMode::dark));
    EXPECT_EQ(s.scope.read(themeModeProvider), VtThemeMode::dark);
    EXPECT_EQ(s.platform.prefs.value(QStringLiteral("vt.theme_mode")), QStringLiteral("Dark"));
    // Setting the current mode writes nothing.
    s.platform.failPrefsWrites = false;
    // The count covers calls on every channel, not just the preference ones.
    const auto before = s.platform.calls.size();
    test::await(s.scope.notifier(themeModeProvider).set(VtThemeMode::dark));
    EXPECT_EQ(s.platform.calls.size(), before);
}

TEST(RouterHolder, FollowsTheAccountState) {
    // A stored token makes the account signed in from the start, so the router stays at / and does
    // not go to the login page.
    Stores s({}, QStringLiteral("token-1"));
    auto router = s.scope.read(routerProvider);
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    router->go(QStringLiteral("/history"));
    EXPECT_EQ(router->location(), QStringLiteral("/history"));

    test::await(s.scope.notifier(authControllerProvider).signOut());
    // The router learns of the sign-out through the scope, so the change is flushed and the queued
    // events run before the location is read.
    s.scope.flush();
    test::drainEvents();
    // The page being left travels in the query with its slash escaped, /history becoming
    // %2Fhistory, and the sign-in below returns to it.
    EXPECT_EQ(router->location(), QStringLiteral("/login?from=%2Fhistory"));

    test::await(s.scope.notifier(authControllerProvider).signIn(QStringLiteral("t2"), std::nullopt, std::nullopt));
    s.scope.flush();
    test::drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/history"));
    EXPECT_EQ(s.scope.read(routerProvider), router);  // built once
}

TEST(AppRoot, ThemeFollowsTheHolderAndTheWindowIsTold) {
    Stores s({{QStringLiteral("vt.theme_mode"), QStringLiteral("light")}});
    QWidget window;
    window.resize(1280, 800);
    // The window owns the root as its parent. It is declared after the stores, so the root is
    // destroyed before them.
    auto* root = new VtAppRoot(s.owned, &window);
    root->resize(window.size());
    window.show();
    test::drainEvents();
    EXPECT_EQ(vtPalette().name, QStringLiteral("复盘"));
    EXPECT_EQ(s.platform.brightness, QStringLiteral("light"));

    test::await(s.scope.notifier(themeModeProvider).set(VtThemeMode::dark));
    s.scope.flush();
    test::drainEvents();
    EXPECT_EQ(vtPalette().name, QStringLiteral("终端"));
    EXPECT_EQ(s.platform.brightness, QStringLiteral("dark"));
    // Two calls in total: one for the light theme at start and one for the change to dark. Showing
    // and laying out the window must not add more.
    EXPECT_EQ(s.platform.methods(QString::fromLatin1(platform::kWindowManagerChannel)).count(QStringLiteral("setBrightness")), 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("我的训练 · Vantle"));
    VtThemeHost::instance().reset();
}

// Without the keychain the login lasts this run only; the player hears it once.
TEST(AppRoot, AKeychainThatRefusesTheLoginIsToldOnce) {
    Stores s;
    // Set after Stores has loaded its tokens, so opening succeeds and it is the later sign-in that
    // meets the refusal.
    s.platform.secureFailure = test::SecureStoreFailure::unavailable;
    QWidget window;
    window.resize(1280, 800);
    auto* root = new VtAppRoot(s.owned, &window);
    root->resize(window.size());
    window.show();
    test::drainEvents();
    auto& auth = s.scope.notifier(authControllerProvider);
    test::await(auth.signIn(QStringLiteral("t1"), std::nullopt, QStringLiteral("r1")));
    test::drainEvents();
    QWidget* notice = currentVtNotice(root);
    ASSERT_NE(notice, nullptr);
    auto* text = notice->findChild<VtText*>(QStringLiteral("vt-notice-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), VtAppRoot::kSignInForThisRunOnly);
    // The refused write does not undo the login; the account counts as signed in for this run.
    EXPECT_EQ(s.scope.read(authControllerProvider).status, AuthStatus::authenticated);

    // The first notice is removed so that a notice found after the second sign-in could only be a
    // new one.
    clearVtNotices(root);
    test::await(auth.signIn(QStringLiteral("t2"), std::nullopt, QStringLiteral("r2")));
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(root), nullptr);
    VtThemeHost::instance().reset();
}

TEST(Startup, EntryOpensTheWindowThenTheStoresThenTheApp) {
    test::MemoryPlatform platform;
    platform.prefs.insert(QStringLiteral("vt.theme_mode"), QStringLiteral("dark"));
    platform.secrets.insert(QString::fromLatin1(TokenStore::kAuthTokenKey), QStringLiteral("token-1"));
    QWidget window;
    auto* content = new QWidget(&window);
    window.resize(1280, 800);
    content->resize(window.size());
    // The host hands the app both widgets: the window that the calls act on and the content widget
    // under which the app root appears.
    platform.host().window = &window;
    platform.host().content = content;
    window.show();

    // A return of 0 does not mean the app is up yet: the stores are opened asynchronously, so the
    // test spins until the root appears under the content widget.
    ASSERT_EQ(vt_app_main(&platform.host()), 0);
    ASSERT_TRUE(test::spinUntil([&] { return content->findChild<VtAppRoot*>() != nullptr; }));
    test::drainEvents();

    QStringList order;
    for (const auto& call : platform.calls) order << call.channel + QLatin1Char(':') + call.method;
    ASSERT_GE(order.size(), 6);
    EXPECT_EQ(order.mid(0, 4), (QStringList{"vt/window_manager:ensureInitialized", "vt/window_manager:waitUntilReadyToShow",
                                            "vt/window_manager:show", "vt/window_manager:focus"}));
    // The preference cache and the token load start together, after the window.
    EXPECT_TRUE(order.mid(4, 2).contains(QStringLiteral("vt/prefs:getAll")));
    // The token read may come fifth to seventh, which leaves room for one other call among the two
    // store requests.
    EXPECT_TRUE(order.mid(4, 3).contains(QStringLiteral("vt/secure_store:read")));
    EXPECT_EQ(vtPalette().name, QStringLiteral("终端"));
    EXPECT_EQ(platform.brightness, QStringLiteral("dark"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("我的训练 · Vantle"));
    auto* shell = content->findChild<VtNavShell*>();
    ASSERT_NE(shell, nullptr);
    // The window is 1280 wide, above the 600 at which the rail replaces the bar.
    EXPECT_TRUE(shell->railShown());
    VtThemeHost::instance().reset();
}

}  // namespace
}  // namespace vt
