// The app library's side of the plug-in channels, against the in-memory platform.

#include "core/platform/channels.h"
#include "core/platform/platform_adapter.h"
#include "support/async.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using platform::ChannelError;
using test::await;
using test::MemoryPlatform;
using test::SecureStoreFailure;

// Runs the task to its end and turns the outcome into a string, with "no error" for success, so
// both outcomes fit one comparison. Exceptions of other types pass through and fail the test.
template <class T>
QString errorCode(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const ChannelError& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

TEST(Channels, MissingChannelOrHostIsAMissingPlugin) {
    {
        // The constructor argument names the channels this platform leaves out, so a call to one
        // fails as if its plug-in had not been registered.
        MemoryPlatform platform({QString::fromLatin1(platform::kSecureStoreChannel)});
        EXPECT_EQ(errorCode(platform::SecureStoreChannel::remove(QStringLiteral("vt.auth_token"))), "missing-plugin");
        // The other channels still answer.
        EXPECT_EQ(errorCode(platform::PrefsChannel::remove(QStringLiteral("vt.theme_mode"))), "no error");
    }
    // Destroying the platform above must also take the host away. The next check depends on that:
    // with no host at all the caller gets the same code as for one missing channel.
    ASSERT_EQ(platform::host(), nullptr);
    EXPECT_EQ(errorCode(platform::WindowManagerChannel::show()), "missing-plugin");
}

TEST(Channels, SecureStoreReadsWritesAndRemoves) {
    MemoryPlatform platform;
    using Store = platform::SecureStoreChannel;
    EXPECT_EQ(await(Store::read(QStringLiteral("vt.auth_token"))), std::nullopt);
    await(Store::write(QStringLiteral("vt.auth_token"), QStringLiteral("t-1")));
    // The null string is written on purpose. Qt treats null and empty strings as equal, so the
    // read below shows that a value is present, not which of the two it is.
    await(Store::write(QStringLiteral("vt.refresh_token"), QString()));
    EXPECT_EQ(await(Store::read(QStringLiteral("vt.auth_token"))), QStringLiteral("t-1"));
    // An empty value is a value, not an absent one.
    EXPECT_EQ(await(Store::read(QStringLiteral("vt.refresh_token"))), QString());
    await(Store::remove(QStringLiteral("vt.auth_token")));
    // The second removal finds no key and must still succeed, so callers need not check for it
    // first.
    await(Store::remove(QStringLiteral("vt.auth_token")));
    EXPECT_EQ(await(Store::read(QStringLiteral("vt.auth_token"))), std::nullopt);
}

TEST(Channels, SecureStoreFailuresThrowWithoutTheValue) {
    // Both failures reach the caller as the same code, "unavailable"; a locked store cannot be
    // told from an absent one by the code.
    for (auto failure : {SecureStoreFailure::locked, SecureStoreFailure::unavailable}) {
        MemoryPlatform platform;
        platform.secrets.insert(QStringLiteral("vt.auth_token"), QStringLiteral("old"));
        platform.secureFailure = failure;
        try {
            await(platform::SecureStoreChannel::write(QStringLiteral("vt.auth_token"), QStringLiteral("s3cret-token")));
            // Reached when write() returns normally; without it a write that wrongly succeeded
            // would skip the checks in the handler unnoticed.
            ADD_FAILURE() << "write did not fail";
        } catch (const ChannelError& e) {
            EXPECT_EQ(e.code(), "unavailable");
            // The error text must not carry the value being written, because messages of
            // exceptions tend to end up in logs.
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos);
        }
        EXPECT_EQ(errorCode(platform::SecureStoreChannel::read(QStringLiteral("vt.auth_token"))), "unavailable");
        // The refused write leaves the earlier value in place.
        EXPECT_EQ(platform.secrets.value(QStringLiteral("vt.auth_token")), "old");
    }
}

TEST(Channels, PrefsKeepTypesAndReportFailedWrites) {
    MemoryPlatform platform;
    using Prefs = platform::PrefsChannel;
    await(Prefs::set(QStringLiteral("vt.order_pct"), 0.25));
    await(Prefs::set(QStringLiteral("vt.how_to_play_seen"), true));
    await(Prefs::set(QStringLiteral("vt.theme_mode"), QStringLiteral("dark")));
    await(Prefs::remove(QStringLiteral("vt.theme_mode")));
    // The removed key is asked for as well and is simply missing from the answer; it does not come
    // back with an empty value.
    const QVariantMap all = await(Prefs::getAll({QStringLiteral("vt.order_pct"), QStringLiteral("vt.how_to_play_seen"),
                                                 QStringLiteral("vt.theme_mode")}));
    EXPECT_EQ(all, (QVariantMap{{QStringLiteral("vt.order_pct"), 0.25}, {QStringLiteral("vt.how_to_play_seen"), true}}));

    platform.failPrefsWrites = true;
    EXPECT_EQ(errorCode(Prefs::set(QStringLiteral("vt.play_speed"), QStringLiteral("2x"))), "write-failed");
    // A refused write leaves no entry behind, not even for a key that did not exist before.
    EXPECT_FALSE(platform.prefs.contains(QStringLiteral("vt.play_speed")));
}

TEST(Channels, UrlLauncherOpensOnlyWebAndMailAddresses) {
    MemoryPlatform platform;
    using Launcher = platform::UrlLauncherChannel;
    EXPECT_TRUE(await(Launcher::launch(QUrl(QStringLiteral("https://example.com/a?b=1")))));
    // A refused address is an ordinary false, not an exception. The list checked at the end holds
    // the web address alone, so the file address never reached the platform.
    EXPECT_FALSE(await(Launcher::launch(QUrl(QStringLiteral("file:///etc/passwd")))));
    EXPECT_FALSE(await(Launcher::canLaunch(QUrl(QStringLiteral("javascript:alert(1)")))));
    EXPECT_EQ(platform.launchedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a?b=1"))});
}

TEST(Channels, ScreenReportsThePrimaryDisplay) {
    MemoryPlatform platform;
    // The second and fourth numbers differ and the last is a fraction, so mixing up the heights or
    // rounding the scale would show.
    platform.display = {2560, 1440, 2560, 1400, 1.5};
    EXPECT_EQ(await(platform::ScreenChannel::primaryDisplay()), (platform::DisplayInfo{2560, 1440, 2560, 1400, 1.5}));
}

TEST(PlatformAdapter, InitWindowAsksInOrder) {
    MemoryPlatform platform;
    EXPECT_TRUE(platformAdapter().isDesktop());
    EXPECT_FALSE(platformAdapter().isWeb());
    EXPECT_EQ(platformAdapter().platform(), QStringLiteral("linux"));
    // The window is prepared before it is shown and takes focus last. The two flags below check
    // the effect on the platform as well as the names of the calls.
    await(platformAdapter().initWindow());
    EXPECT_EQ(platform.methods(QString::fromLatin1(platform::kWindowManagerChannel)),
              (QStringList{"ensureInitialized", "waitUntilReadyToShow", "show", "focus"}));
    EXPECT_TRUE(platform.windowShown);
    EXPECT_TRUE(platform.windowFocused);
}

TEST(PlatformAdapter, InitWindowWaitsForEachStep) {
    MemoryPlatform platform;
    const QString wm = QString::fromLatin1(platform::kWindowManagerChannel);
    // Held calls are recorded when they arrive but not answered. With the first one unanswered,
    // the list stays at one entry, which shows that initWindow waits for each reply before sending
    // the next call.
    platform.hold(wm);
    auto task = platformAdapter().initWindow();
    EXPECT_EQ(platform.methods(wm), QStringList{"ensureInitialized"});
    platform.release(wm);
    await(std::move(task));
    // Release lets the remaining three steps through as well as the held one, making four.
    EXPECT_EQ(platform.methods(wm).size(), 4);
}

TEST(PlatformAdapter, BrightnessFailuresAreSwallowed) {
    {
        MemoryPlatform platform;
        await(platformAdapter().setWindowBrightness(platform::WindowBrightness::dark));
        EXPECT_EQ(platform.brightness, "dark");
    }
    // The first platform is gone by now, so the two do not compete for the single host. Here the
    // channel is missing, an error that the channel itself throws and the adapter has to absorb.
    MemoryPlatform without({QString::fromLatin1(platform::kWindowManagerChannel)});
    EXPECT_NO_THROW(await(platformAdapter().setWindowBrightness(platform::WindowBrightness::light)));
}

TEST(MemoryPlatform, HeldCallsRunInOrderOnRelease) {
    MemoryPlatform platform;
    const QString store = QString::fromLatin1(platform::kSecureStoreChannel);
    platform.hold(store);
    // A task starts running when it is created, so both calls are already queued before anything
    // awaits them.
    auto first = platform::SecureStoreChannel::write(QStringLiteral("k"), QStringLiteral("1"));
    auto second = platform::SecureStoreChannel::remove(QStringLiteral("k"));
    EXPECT_EQ(platform.waiting(store), 2);
    EXPECT_TRUE(platform.secrets.isEmpty());
    platform.release(store);
    await(std::move(first));
    await(std::move(second));
    // The order decides the outcome: had the removal run before the write, the key would still be
    // there.
    EXPECT_FALSE(platform.secrets.contains(QStringLiteral("k")));
    EXPECT_EQ(platform.methods(store), (QStringList{"write", "delete"}));
}

}  // namespace
}  // namespace vt
