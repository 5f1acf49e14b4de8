/*
 * Feeds reply texts to the TrainProfile reader and compares the fields or the error that comes
 * back. readAs is used where the document must read and readError where it must fail, so together
 * they fix the line between tolerated and refused input. Missing fields take defaults and some odd
 * values are softened, but a wrong type in a structural field rejects the whole document. The last
 * test covers excessNote, which works on plain numbers without a profile.
 */
#include "features/profile/model/train_profile.h"
#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// An absent field is no error. The default win rate range is 0 to 1, the widest possible, so that
// an unknown rate claims no precision.
TEST(TrainProfile, EmptyObjectGivesTheDefaults) {
    const auto p = readAs<TrainProfile>("{}");
    EXPECT_EQ(p.games, 0);
    EXPECT_FALSE(p.enough);
    EXPECT_EQ(p.minGames, 5);
    EXPECT_EQ(p.minTrendGames, 2);
    EXPECT_EQ(p.winRateLo, 0);
    EXPECT_EQ(p.winRateHi, 1);
    EXPECT_TRUE(p.habits.empty() && p.trend.empty() && p.byMode.empty() && p.byReason.empty());
    EXPECT_FALSE(p.improvement || p.next || p.redraws || p.questionSplit);
    // A null overall block has to equal a missing one in all fields.
    EXPECT_EQ(readAs<TrainProfile>(R"({"overall": null})"), p);
}

TEST(TrainProfile, ReadsTheRowsTheHomeAndLobbyUse) {
    // Counts arrive with fractions and are cut, 12.9 to 12 and 7.6 to 7, while trend values keep
    // theirs.
    const auto p = readAs<TrainProfile>(R"({"games": 12.9, "enough": true, "trend": [1, 2.5],
        "overall": {"avg_excess_pct": 1.25, "excess_t": 2.1, "excess_games": 9},
        "by_mode": [{"mode": "blind_a", "games": 7.6, "avg_excess_pct": -0.5}, {"mode": "etf"}, {}],
        "by_reason": [{"reason": "突破", "trips": 4}],
        "by_exit_reason": [{"reason": "止损"}],
        "by_goal": [{"goal": "cut_loss", "recent": [true, "x", null, false]}],
        "improvement": {"all": null, "by_pattern": {"w": {"n": 3}}, "by_mode": {"blind_a": {"n": 1}}},
        "next": {"pattern": "w_bottom"}, "redraws": {"total": 3, "fast_sec": 5},
        "question_split": {"same": {"games": 2, "net": -1}}})");
    EXPECT_EQ(p.games, 12);
    EXPECT_EQ(p.trend, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(p.avgExcessPct, 1.25);
    EXPECT_EQ(p.excessGames, 9);
    ASSERT_EQ(p.byMode.size(), 3u);
    EXPECT_EQ(p.byMode[0].games, 7);
    // A row without a label shows its mode key. The goal title and the next pattern's name further
    // down fall back in the same way.
    EXPECT_EQ(p.byMode[1].modeLabel, "etf");
    EXPECT_EQ(p.byMode[2].modeLabel, "");
    EXPECT_EQ(p.byReason[0].winRateHi, 1);
    // The upper bound defaults to 0 for exit reasons but to 1 for entry reasons just above, so the
    // two can't share a default.
    EXPECT_EQ(p.byExitReason[0].hi, 0);
    EXPECT_EQ(p.byGoal[0].title, "cut_loss");
    // Entries that aren't booleans become empty places and aren't removed, which keeps the others
    // at their position in the sequence.
    EXPECT_EQ(p.byGoal[0].recent, (std::vector<std::optional<bool>>{true, std::nullopt, std::nullopt, false}));
    ASSERT_TRUE(p.improvement);
    // A null overall improvement gives default values and doesn't discard the patterns beside it.
    EXPECT_EQ(p.improvement->all.n, 0);
    EXPECT_EQ(p.improvement->byPattern.front().first, "w");
    EXPECT_EQ(p.next->name, "w_bottom");
    EXPECT_EQ(p.redraws->fastSec, 5);
    EXPECT_EQ(p.questionSplit->sameNet, -1);
    EXPECT_EQ(p.questionSplit->selfGames, 0);
}

// Habits tolerate more than other rows. An unknown verdict word becomes info, and a blank headline
// or unusable drill is left out.
TEST(TrainProfile, HabitsReadLoosely) {
    const auto p = readAs<TrainProfile>(R"({"habits": [
        {"verdict": "bad", "headline": "  ", "drill": {"title": "x", "action": {}}},
        {"verdict": "warn", "headline": " 追高 ", "drill": {"title": " 练止损 ", "why": 3, "action": {"mode": "blind_a"}}},
        {"headline": 5, "drill": {"title": " ", "action": {"mode": "a"}}}]})");
    ASSERT_EQ(p.habits.size(), 3u);
    EXPECT_EQ(p.habits[0].verdict, HabitVerdict::info);
    EXPECT_FALSE(p.habits[0].headline);
    // The first drill has a title but an empty action, the third an action but a blank title, and
    // a drill needs both.
    EXPECT_FALSE(p.habits[0].drill);
    EXPECT_EQ(p.habits[1].verdict, HabitVerdict::warn);
    // Blankness is tested on trimmed text, but what is stored keeps its spaces.
    EXPECT_EQ(p.habits[1].headline, " 追高 ");
    ASSERT_TRUE(p.habits[1].drill);
    EXPECT_EQ(p.habits[1].drill->title, " 练止损 ");
    EXPECT_EQ(p.habits[1].drill->why, "");
    EXPECT_FALSE(p.habits[2].headline || p.habits[2].drill);
    EXPECT_EQ(p.habits[2].unit, "局");
}

// The verdict shows the border: the unknown word "bad" is tolerated above, while the number 3
// fails the document.
TEST(TrainProfile, WrongTypesFailTheDocument) {
    for (const char* text : {R"({"games": "12"})", R"({"trend": [1, null]})", R"({"overall": []})", R"({"improvement": 3})",
                             R"({"habits": [{"verdict": 3}]})", R"({"by_mode": ["blind_a"]})",
                             R"({"by_reason": [{"drill_action": "x"}]})", R"({"by_goal": [{"recent": "x"}]})",
                             R"({"improvement": {"by_pattern": {"w": 1}}})", R"({"family": 3})",
                             R"({"question_split": {"self": []}})"})
        EXPECT_TRUE(readError<TrainProfile>(text)) << text;
}

TEST(TrainProfile, ExcessNote) {
    // A single game is dismissed whatever its t, here 3.0. From there a t of -2.0 is clear enough
    // to need no note and 1.2 isn't. Without an excess, just the count is given, and a missing t
    // gets its own words.
    const struct {
        int games;
        std::optional<double> t;
        bool has;
        const char* want;
    } cases[] = {
        {1, 3.0, true, "1 局，说不上话"}, {8, -2.0, true, ""},  {8, 1.2, true, "8 局还分不出"},
        {8, 1.2, false, "8 局"},        {8, std::nullopt, true, "8 局，算不出显著性"},
    };
    for (const auto& c : cases) EXPECT_EQ(excessNote(c.games, c.t, c.has), QString::fromUtf8(c.want)) << c.games;
}

}  // namespace
}  // namespace vt
