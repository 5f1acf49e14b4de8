/*
 * Checks the memory of which lesson a session last used, from the stored JSON text to the
 * preference write. Decoding gives an ordered list of session and lesson pairs, and a pure update
 * returns a new list with the newest pair last and the oldest dropped past fifty. The provider's
 * memory object then saves that list and answers lookups, which decide the lesson when none is
 * asked for.
 */
#include "features/training/prefs_scope.h"
#include "features/training/state/session_lesson_memory.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::PrefsScope;

const char* kKey = "vt.session_lesson";

TEST(SessionLessonMemory, DecodesLeniently) {
    EXPECT_TRUE(decodeSessionLessons(std::nullopt).empty());
    EXPECT_TRUE(decodeSessionLessons(QStringLiteral("{oops")).empty());
    EXPECT_TRUE(decodeSessionLessons(QStringLiteral("[1]")).empty());
    // Two of the four entries survive, in stored order: the empty session id and the number 3 are
    // dropped, while an empty lesson is kept.
    const auto map = decodeSessionLessons(QStringLiteral(R"({"s1": "macd", "": "x", "s2": 3, "s3": ""})"));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0], std::make_pair(QStringLiteral("s1"), QStringLiteral("macd")));
    EXPECT_EQ(map[1], std::make_pair(QStringLiteral("s3"), QString()));
}

TEST(SessionLessonMemory, RemembersNewestLastAndKeepsFifty) {
    SessionLessons map;
    // Fills the list exactly to its limit with s0 to s49, so setting s0 again must move it to the
    // end and not add a fifty-first entry.
    for (int i = 0; i < 50; ++i) map = withSessionLesson(map, QStringLiteral("s%1").arg(i), QStringLiteral("boll"));
    map = withSessionLesson(map, QStringLiteral("s0"), QStringLiteral("macd"));
    ASSERT_EQ(map.size(), 50u);
    EXPECT_EQ(map.back(), std::make_pair(QStringLiteral("s0"), QStringLiteral("macd")));
    // The order is now s1 to s49, then s0. A new key makes 51, so s1 falls out and s2 leads.
    map = withSessionLesson(map, QStringLiteral("new"), QStringLiteral("kdj-rsi"));
    EXPECT_EQ(map.size(), 50u);
    EXPECT_EQ(map.front().first, QStringLiteral("s2"));
    EXPECT_EQ(withSessionLesson(map, QString(), QStringLiteral("x")), map);
}

TEST(SessionLessonMemory, RememberWritesThePreference) {
    PrefsScope s({{kKey, R"({"old": "boll"})"}});
    const auto memory = s.scope.read(sessionLessonMemoryProvider);
    test::await(memory.remember(QStringLiteral("g1"), QStringLiteral("macd")));
    EXPECT_EQ(s.platform.prefs.value(kKey).toString(), QStringLiteral(R"({"old":"boll","g1":"macd"})"));
    EXPECT_EQ(memory.lessonOf(QStringLiteral("g1")), QString("macd"));
    EXPECT_FALSE(memory.lessonOf(QString()));

    // Without a lesson nothing is written, so the stored text stays as it was.
    const auto before = s.platform.prefs.value(kKey);
    test::await(memory.remember(QStringLiteral("g2"), std::nullopt));
    EXPECT_EQ(s.platform.prefs.value(kKey), before);

    // An explicit lesson wins over the remembered one; an empty one falls back to memory, here
    // macd.
    EXPECT_EQ(resolveSessionLesson(QStringLiteral("g1"), memory, QStringLiteral("kdj-rsi")), QString("kdj-rsi"));
    EXPECT_EQ(resolveSessionLesson(QStringLiteral("g1"), memory, QString()), QString("macd"));

    // A failed write must not reach the caller as an exception.
    s.platform.failPrefsWrites = true;
    EXPECT_NO_THROW(test::await(memory.remember(QStringLiteral("g3"), QStringLiteral("boll"))));
}

}  // namespace
}  // namespace vt
