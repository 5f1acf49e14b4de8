// The secure-store plug-in against a real secret service. scripts/test provides one
// (a private session bus with an unlocked keyring) and insists on it through
// VT_REQUIRE_KEYRING; elsewhere the test is skipped.

#include "plugins/plugins.h"
#include "support/async.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

#include <gtest/gtest.h>

namespace vt::runner {
namespace {

using test::await;

bool secretServiceRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

TEST(SecureStoreKeychain, WritesReadsAndDeletesInTheKeychain) {
    if (!secretServiceRunning()) {
        if (qEnvironmentVariableIsSet("VT_REQUIRE_KEYRING")) FAIL() << "scripts/test started no secret service";
        GTEST_SKIP() << "no secret service on the session bus";
    }
    // A service of its own so a developer's real entries are never touched.
    auto store = makeSecureStorePlugin(QStringLiteral("VantleTests"));
    const QString key = QStringLiteral("vt.auth_token.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto call = [&](const char* method, QVariantMap args) {
        args.insert(QStringLiteral("key"), key);
        return await(store->invoke(QString::fromLatin1(method), args));
    };

    EXPECT_FALSE(call("read", {}).isValid());
    call("write", {{"value", QStringLiteral("token-1 ü")}});
    EXPECT_EQ(call("read", {}), QVariant(QStringLiteral("token-1 ü")));
    call("write", {{"value", QStringLiteral("token-2")}});
    EXPECT_EQ(call("read", {}), QVariant(QStringLiteral("token-2")));
    call("delete", {});
    EXPECT_FALSE(call("read", {}).isValid());
    EXPECT_NO_THROW(call("delete", {}));
}

TEST(SecureStoreKeychain, BadCallsFailBeforeReachingTheKeychain) {
    auto store = makeSecureStorePlugin(QStringLiteral("VantleTests"));
    const struct {
        const char* method;
        QVariantMap args;
        const char* code;
    } cases[] = {
        {"read", {}, "bad-args"},
        {"read", {{"key", ""}}, "bad-args"},
        {"write", {{"key", "k"}}, "bad-args"},
        {"list", {{"key", "k"}}, "unknown-method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        try {
            await(store->invoke(QString::fromLatin1(c.method), c.args));
            ADD_FAILURE() << "no error";
        } catch (const platform::ChannelError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

}  // namespace
}  // namespace vt::runner
