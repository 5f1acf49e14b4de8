/*
 * Checks two small lookups: the route behind the daily question's button and the icon code for an
 * achievement, where an empty or unknown name gets the fallback.
 */
#include "app/router/locations.h"
#include "features/home/model/achievement_icon.h"
#include "features/training/model/catalog.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(RevealLinks, DailyQuestionLocation) {
    DailyQuestion open;
    open.mode = QStringLiteral("blind_a");
    EXPECT_EQ(dailyCtaRoute(open), QStringLiteral("/training?mode=blind_a&daily=1"));
    DailyQuestion played = open;
    played.played = true;
    // The space shows that the id is encoded for the query, as "s+1".
    played.sessionId = QStringLiteral("s 1");
    EXPECT_EQ(dailyCtaRoute(played), QStringLiteral("/training?session=s+1"));
    // Played but without a session id there is nothing to open, so the route starts the question
    // again.
    played.sessionId.reset();
    EXPECT_EQ(dailyCtaRoute(played), QStringLiteral("/training?mode=blind_a&daily=1"));
}

TEST(RevealLinks, AchievementIconFallsBackToTheStar) {
    EXPECT_EQ(achievementIcon(QStringLiteral("trophy")), 0xEA23u);
    EXPECT_EQ(achievementIcon(QStringLiteral("school")), 0xE80Cu);
    EXPECT_EQ(achievementIcon(QString()), 0xF06Fu);
    EXPECT_EQ(achievementIcon(QStringLiteral("unknown")), 0xF06Fu);
}

}  // namespace
}  // namespace vt
