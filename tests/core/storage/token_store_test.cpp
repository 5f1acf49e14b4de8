/*
 * Covers the store that keeps the auth and refresh tokens in memory and mirrors them to the
 * platform's secure store. A revision number names the current identity: replaceIdentity and clear
 * raise it at once, and save must pass the revision it started from or its tokens are dropped.
 * Memory changes when a method is called, while the secure writes are queued and run in order.
 * When the secure store fails, memory stays in force for this run.
 */
#include "core/platform/channels.h"
#include "core/storage/token_store.h"

#include "support/async.h"
#include "support/log_capture.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

const QString kSecure = QString::fromLatin1(platform::kSecureStoreChannel);
const QString kAuth = QStringLiteral("vt.auth_token");
const QString kRefresh = QStringLiteral("vt.refresh_token");

TEST(TokenStore, LoadReadsBothTokensOrNeither) {
    struct Case {
        const char* what;
        QMap<QString, QString> secrets;
        test::SecureStoreFailure failure;
        std::optional<QString> token;
        std::optional<QString> refresh;
    };
    // The locked case has both secrets in place and must still give neither, so a failed read
    // looks like being signed out.
    const Case cases[] = {
        {"both", {{kAuth, "a"}, {kRefresh, "r"}}, test::SecureStoreFailure::none, QStringLiteral("a"), QStringLiteral("r")},
        {"token only", {{kAuth, "a"}}, test::SecureStoreFailure::none, QStringLiteral("a"), std::nullopt},
        {"locked keychain", {{kAuth, "a"}, {kRefresh, "r"}}, test::SecureStoreFailure::locked, std::nullopt, std::nullopt},
        {"no keychain", {}, test::SecureStoreFailure::unavailable, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        test::MemoryPlatform platform;
        platform.secrets = c.secrets;
        platform.secureFailure = c.failure;
        TokenStore store;
        EXPECT_FALSE(store.loaded());
        test::await(store.load());
        // loaded() says that the attempt is over, not that tokens were found: it turns true after
        // a failure as well.
        EXPECT_TRUE(store.loaded()) << c.what;
        EXPECT_EQ(store.token(), c.token) << c.what;
        EXPECT_EQ(store.refreshToken(), c.refresh) << c.what;
        // Loading does not count as a change of identity, so a save made after it starts from
        // revision 0.
        EXPECT_EQ(store.revision(), 0) << c.what;
    }
}

// A refused write leaves the player signed in now and signed out at the next start:
// the failure is logged by its kind (never with a token) and told once.
TEST(TokenStore, ARefusedWriteIsLoggedByKindAndToldOnce) {
    test::MemoryPlatform platform;
    platform.secureFailure = test::SecureStoreFailure::locked;
    TokenStore store;
    int told = 0;
    store.setOnWriteFailed([&told] { ++told; });
    test::LogCapture log;
    test::await(store.replaceIdentity(QStringLiteral("secret-token"), QStringLiteral("secret-refresh")));
    EXPECT_EQ(store.token(), QStringLiteral("secret-token"));  // memory holds for this run
    EXPECT_EQ(told, 1);
    // Passing the current revision matters: a stale one would be dropped before the secure store
    // is asked, and no second failure would happen.
    test::await(store.save(QStringLiteral("secret-token-2"), store.revision(), QStringLiteral("secret-refresh-2")));
    test::await(store.clear());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(platform.secrets.isEmpty());
    // Three refused calls give three lines, one for each call and not for each key. The size is
    // asserted because the next line takes the first entry.
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("unavailable"))) << log.all().toStdString();
    // The four test tokens all contain "secret", so one search covers them.
    EXPECT_FALSE(log.all().contains(QStringLiteral("secret"))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("locked"))) << log.all().toStdString();  // the store's own text stays out
}

TEST(TokenStore, SaveKeepsTokensOfTheCurrentIdentityOnly) {
    test::MemoryPlatform platform;
    TokenStore store;
    test::await(store.replaceIdentity(QStringLiteral("t1"), QStringLiteral("r1")));
    ASSERT_EQ(store.revision(), 1);

    // The login raised the revision to 1, so this result of a refresh begun at 0 belongs to an
    // earlier identity and must change neither memory nor the store.
    test::await(store.save(QStringLiteral("stale"), 0, QStringLiteral("r-stale")));
    EXPECT_EQ(store.token(), QStringLiteral("t1"));
    EXPECT_EQ(platform.secrets.value(kAuth), QStringLiteral("t1"));

    // An empty refresh token keeps the one there is, in memory and in the store.
    test::await(store.save(QStringLiteral("t2"), 1, QString()));
    EXPECT_EQ(store.token(), QStringLiteral("t2"));
    EXPECT_EQ(store.refreshToken(), QStringLiteral("r1"));
    EXPECT_EQ(platform.secrets, (QMap<QString, QString>{{kAuth, "t2"}, {kRefresh, "r1"}}));

    test::await(store.save(QStringLiteral("t3"), 1, QStringLiteral("r3"), QStringLiteral("site")));
    EXPECT_EQ(platform.secrets, (QMap<QString, QString>{{kAuth, "t3"}, {kRefresh, "r3"}}));
    // Saving renews the tokens of the same identity, so the revision stays and other saves under
    // way remain valid.
    EXPECT_EQ(store.revision(), 1);
}

TEST(TokenStore, AWriteQueuedBeforeALogoutIsSkipped) {
    test::MemoryPlatform platform;
    TokenStore store;
    // Holding the channel keeps the three calls below queued together, which lets the logout
    // overtake the save before its write starts.
    platform.hold(kSecure);
    auto login = store.replaceIdentity(QStringLiteral("t1"), QStringLiteral("r1"));
    // Revision 1 is already current, although the login's own write has not finished.
    auto save = store.save(QStringLiteral("t2"), 1, QStringLiteral("r2"));
    EXPECT_EQ(store.token(), QStringLiteral("t2"));  // memory first
    // The save was valid when queued. Its revision is checked again when its turn comes, and by
    // then it is 2, so the write is skipped.
    auto clear = store.clear();
    EXPECT_EQ(store.revision(), 2);
    EXPECT_FALSE(store.token());
    EXPECT_FALSE(store.refreshToken());

    platform.release(kSecure);
    test::await(std::move(login));
    test::await(std::move(save));
    test::await(std::move(clear));
    EXPECT_TRUE(platform.secrets.isEmpty());
    // The login deletes the old refresh token before it writes the new one: should that last write
    // fail, no token of an earlier identity is left behind.
    QStringList order;
    for (const auto& call : platform.calls)
        if (call.channel == kSecure) order << call.method + QLatin1Char(' ') + call.args.value(QStringLiteral("key")).toString();
    // The login's writes, no write of the save, then the logout's deletions.
    EXPECT_EQ(order, (QStringList{"write vt.auth_token", "delete vt.refresh_token", "write vt.refresh_token",
                                  "delete vt.auth_token", "delete vt.refresh_token"}));
}

TEST(TokenStore, ANewLoginReplacesTheRefreshToken) {
    test::MemoryPlatform platform;
    TokenStore store;
    test::await(store.replaceIdentity(QStringLiteral("t1"), QStringLiteral("r1")));
    // An empty refresh token means the opposite of what it means to save: r1 belonged to the
    // earlier identity, so it is removed from memory and the store.
    test::await(store.replaceIdentity(QStringLiteral("t2"), QString()));
    EXPECT_EQ(store.revision(), 2);
    EXPECT_EQ(store.token(), QStringLiteral("t2"));
    EXPECT_FALSE(store.refreshToken());
    EXPECT_EQ(platform.secrets, (QMap<QString, QString>{{kAuth, "t2"}}));
}

TEST(TokenStore, SecureStoreFailuresLeaveMemoryInCharge) {
    test::MemoryPlatform platform;
    platform.secureFailure = test::SecureStoreFailure::unavailable;
    TokenStore store;
    test::await(store.replaceIdentity(QStringLiteral("t1"), QStringLiteral("r1")));
    // Leaving the refresh token out keeps r1, just as passing an empty one does.
    test::await(store.save(QStringLiteral("t2"), 1));
    EXPECT_EQ(store.token(), QStringLiteral("t2"));
    EXPECT_EQ(store.refreshToken(), QStringLiteral("r1"));
    // Signing out must empty memory even when the secure store cannot be reached.
    test::await(store.clear());
    EXPECT_FALSE(store.token());
    EXPECT_TRUE(platform.secrets.isEmpty());
}

}  // namespace
}  // namespace vt
