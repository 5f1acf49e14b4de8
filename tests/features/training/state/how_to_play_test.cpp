/*
 * Checks the three lines of the how-to-play text and the stored flag that says it was seen. The
 * flag is read from and written to an in-memory store, whose writes can be made to fail.
 */
#include "core/storage/prefs.h"
#include "features/training/prefs_scope.h"
#include "features/training/state/how_to_play.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::PrefsScope;

TEST(HowToPlay, Lines) {
    const auto lines = howToPlayLines(80);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, QStringLiteral("这是什么"));
    // The bar count passed in, 80, goes into the third line.
    EXPECT_EQ(lines[1].second, QStringLiteral("点「观望 →」往前走一根，看好就买入。"));
    EXPECT_EQ(lines[2].second, QStringLiteral("走完 80 根自动揭晓，看你跑没跑赢「一直拿着」。"));
}

TEST(HowToPlay, SeenFromTheStore) {
    const struct {
        const char* name;
        QVariantMap stored;
        bool seen;
    } cases[] = {
        {"never stored", {}, false},
        {"stored true", {{"vt.how_to_play_seen", true}}, true},
        {"stored false", {{"vt.how_to_play_seen", false}}, false},
        {"a value of another type counts as seen", {{"vt.how_to_play_seen", QStringLiteral("yes")}}, true},
    };
    for (const auto& c : cases) {
        PrefsScope env(c.stored);
        EXPECT_EQ(howToPlaySeen(env.prefs.get()), c.seen) << c.name;
    }
    // Without a store the text counts as already seen.
    EXPECT_TRUE(howToPlaySeen(nullptr));
}

TEST(HowToPlay, MarkingStoresItAndSwallowsAFailure) {
    PrefsScope env;
    test::await(markHowToPlaySeen(env.prefs));
    EXPECT_TRUE(howToPlaySeen(env.prefs.get()));
    EXPECT_EQ(env.platform.prefs.value(QStringLiteral("vt.how_to_play_seen")), QVariant(true));

    PrefsScope failing;
    // Writes start to fail after the store has opened, so it is the marking itself that meets the
    // error and must not pass it on.
    failing.platform.failPrefsWrites = true;
    EXPECT_NO_THROW(test::await(markHowToPlaySeen(failing.prefs)));
}

}  // namespace
}  // namespace vt
