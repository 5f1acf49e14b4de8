/*
 * Exercises the preference cache and the guest id kept in it against a platform store held in
 * memory. Prefs::open() reads the store once into the cache; getters then answer from memory, and
 * setters change memory first and send the write over the prefs channel. The tests hold or fail
 * that channel to tell the two steps apart. ensureGuestId builds on this: it reuses a usable
 * stored id, replaces a damaged one after a copy is made, and leaves the store alone when the read
 * failed.
 */
#include "core/errors.h"
#include "core/platform/channels.h"
#include "core/storage/guest_id.h"
#include "core/storage/prefs.h"

#include "support/async.h"
#include "support/memory_platform.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vt {
namespace {

const QString kPrefs = QString::fromLatin1(platform::kPrefsChannel);

TEST(Prefs, OpenLoadsOnlyAllowedKeys) {
    // Nothing hands the platform to Prefs, so it must exist before open() sends its read; declared
    // first, it also outlives the prefs.
    test::MemoryPlatform platform;
    platform.prefs = {{QStringLiteral("vt.theme_mode"), QStringLiteral("dark")},
                      {QStringLiteral("vt.order_pct"), 0.25},
                      {QStringLiteral("vt.update_last_check"), qint64(1700000000123)},
                      {QStringLiteral("vt.how_to_play_seen"), true},
                      {QStringLiteral("vt.auth_token"), QStringLiteral("never-here")}};
    const auto prefs = test::await(Prefs::open());

    // Adding or removing an allowed key means changing this count too, so the list cannot grow
    // unnoticed.
    EXPECT_EQ(Prefs::allowList().size(), 21);
    EXPECT_EQ(prefs->getString(QStringLiteral("vt.theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(prefs->getDouble(QStringLiteral("vt.order_pct")), 0.25);
    // The value does not fit in 32 bits, so this also checks that the 64-bit number comes back
    // whole.
    EXPECT_EQ(prefs->getInt(QStringLiteral("vt.update_last_check")), 1700000000123);
    EXPECT_EQ(prefs->getBool(QStringLiteral("vt.how_to_play_seen")), true);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vt.play_speed")));
    // A value of another type than asked reads as absent.
    EXPECT_EQ(prefs->getString(QStringLiteral("vt.order_pct")), std::nullopt);
    EXPECT_EQ(prefs->getBool(QStringLiteral("vt.theme_mode")), std::nullopt);
    // A fraction is not rounded to an integer: 0.25 reads as absent, not as 0.
    EXPECT_EQ(prefs->getInt(QStringLiteral("vt.order_pct")), std::nullopt);
    // Tokens live in the secure store only.
    EXPECT_THROW(prefs->getString(QStringLiteral("vt.auth_token")), ArgumentError);
}

TEST(Prefs, KeysOutsideTheListAreRefusedAtOnce) {
    test::MemoryPlatform platform;
    // Made without open(), so no read is sent and the empty call list at the end proves that a
    // refused key does not reach the channel.
    Prefs prefs;
    const QString key = QStringLiteral("vt.refresh_token");
    EXPECT_THROW(prefs.containsKey(key), ArgumentError);
    // The returned task is not awaited: the exception has to come from the call itself, or a
    // caller that drops the task would miss it.
    EXPECT_THROW(prefs.setString(key, QStringLiteral("x")), ArgumentError);
    EXPECT_THROW(prefs.setBool(QStringLiteral("theme_mode"), true), ArgumentError);
    EXPECT_THROW(prefs.remove(key), ArgumentError);
    EXPECT_TRUE(platform.methods(kPrefs).isEmpty());
}

TEST(Prefs, WritesChangeMemoryAtOnceAndTheStoreInTheBackground) {
    test::MemoryPlatform platform;
    platform.prefs = {{QStringLiteral("vt.chart_sub"), QStringLiteral("macd")}};
    const auto prefs = test::await(Prefs::open());
    // The hold comes after open(), which needs an answer on the same channel to finish.
    platform.hold(kPrefs);

    auto write = prefs->setString(QStringLiteral("vt.play_speed"), QStringLiteral("fast"));
    auto removal = prefs->remove(QStringLiteral("vt.chart_sub"));
    EXPECT_EQ(prefs->getString(QStringLiteral("vt.play_speed")), QStringLiteral("fast"));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vt.chart_sub")));
    // The getters above already see the new state, while the store still lacks the key because its
    // write is held.
    EXPECT_FALSE(platform.prefs.contains(QStringLiteral("vt.play_speed")));

    // Awaiting before the release would wait for answers that are being held back.
    platform.release(kPrefs);
    test::await(std::move(write));
    test::await(std::move(removal));
    EXPECT_EQ(platform.prefs.value(QStringLiteral("vt.play_speed")), QStringLiteral("fast"));
    EXPECT_FALSE(platform.prefs.contains(QStringLiteral("vt.chart_sub")));
}

TEST(Prefs, AFailedWriteKeepsTheValueForThisRun) {
    test::MemoryPlatform platform;
    platform.failPrefsWrites = true;
    Prefs prefs;
    // The failure arrives through the awaited task, after the cache took the value, so the caller
    // can react and the setting still works until the app closes.
    EXPECT_THROW(test::await(prefs.setDouble(QStringLiteral("vt.order_pct"), 0.5)), platform::ChannelError);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("vt.order_pct")), 0.5);
}

TEST(Prefs, AnUnreadableStoreGivesAnEmptyCache) {
    // Naming the channel here makes its read fail. open() still returns usable prefs, and
    // readFailed() tells this apart from a store that is merely empty.
    test::MemoryPlatform platform({kPrefs});
    const auto prefs = test::await(Prefs::open());
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("vt.theme_mode")));
    EXPECT_TRUE(prefs->readFailed());
}

// The guest id is who owns the guest's games: after a read that failed, the id may still
// be in the store, so a new one lasts this run and is never written over it.
TEST(GuestId, AfterAFailedReadANewIdIsNotStored) {
    const QString stored = QStringLiteral("0123456789abcdef0123456789abcdef");
    test::MemoryPlatform platform;
    platform.prefs.insert(QStringLiteral("vt.guest_id"), stored);
    platform.failPrefsReads = true;
    const auto prefs = test::await(Prefs::open());
    platform.failPrefsReads = false;  // the store is back, and writes would go through
    const QString id = ensureGuestId(*prefs);
    EXPECT_NE(id, stored);
    EXPECT_EQ(ensureGuestId(*prefs), id);  // one id for the whole run
    // A write started in the background would reach the store only now, so the checks below would
    // prove nothing without this.
    test::drainEvents();
    EXPECT_EQ(platform.prefs.value(QStringLiteral("vt.guest_id")), stored);
    EXPECT_FALSE(platform.methods(kPrefs).contains(QStringLiteral("set")));
}

// An id that cannot be sent as a header would fail every call for good: it is damaged,
// so the store keeps a copy of what it held and a new id takes its place.
TEST(GuestId, KeptWhenUsableOtherwiseCopiedAsideAndMadeAnew) {
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    struct Case {
        const char* what;
        QVariant stored;
        bool kept;
    };
    // An id needs at least 16 characters from a limited ASCII set. The last case has exactly 16
    // characters, so it fails for its characters and not its length; the number fails for its
    // type, although its digits would be long enough.
    const Case cases[] = {
        {"16 characters", QStringLiteral("abcdefghijklmnop"), true},
        {"32 hex digits", QStringLiteral("0123456789abcdef0123456789abcdef"), true},
        {"15 characters", QStringLiteral("abcdefghijklmno"), false},
        {"not a text", 12345678901234567LL, false},
        {"nothing stored", QVariant(), false},
        {"spaces and marks", QStringLiteral("bad guest id with spaces!!"), false},
        {"padding in the middle", QStringLiteral("abcdefgh=ijklmnopq"), false},
        {"a line break", QStringLiteral("abcdefghijklmnop\r\nX-Other: 1"), false},
        {"not ASCII", QStringLiteral("访客访客访客访客访客访客访客访客"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryPlatform platform;
        // An invalid QVariant stands for a key that is missing, which must not be treated as
        // damage.
        if (c.stored.isValid()) platform.prefs.insert(QStringLiteral("vt.guest_id"), c.stored);
        const auto prefs = test::await(Prefs::open());
        const QString id = ensureGuestId(*prefs);
        test::drainEvents();
        if (c.kept) {
            EXPECT_EQ(id, c.stored.toString());
            // A usable id causes no copy, so the copy marks real damage.
            EXPECT_FALSE(platform.damagedPrefs);
            continue;
        }
        EXPECT_TRUE(hex32.match(id).hasMatch());
        EXPECT_EQ(ensureGuestId(*prefs), id);  // made once, then kept
        test::drainEvents();
        EXPECT_EQ(platform.prefs.value(QStringLiteral("vt.guest_id")), id);
        // The copy was made before the new id was written.
        if (c.stored.isValid()) {
            // Stops here when there is no copy, because the next line reads through the optional.
            // The copy holds the value in its stored type, so the number stays a number.
            ASSERT_TRUE(platform.damagedPrefs);
            EXPECT_EQ(platform.damagedPrefs->value(QStringLiteral("vt.guest_id")), c.stored);
        } else {
            EXPECT_FALSE(platform.damagedPrefs);
        }
    }
    test::MemoryPlatform platform;
    // Neither cache was opened, so b cannot pick up the id made for a; two equal ids would mean
    // they are not random.
    Prefs a, b;
    EXPECT_NE(ensureGuestId(a), ensureGuestId(b));
}

}  // namespace
}  // namespace vt
