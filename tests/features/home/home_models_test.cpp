// The home page's records and rules as tables: tier, achievements, the board, the
// wallet, the verdict and bars of a profile, the guide, status row and daily card.

#include "app/router/locations.h"
#include "core/errors.h"
#include "features/home/model/achievements.h"
#include "features/home/model/home_report.h"
#include "features/home/model/home_texts.h"
#include "features/home/model/leaderboard.h"
#include "features/home/model/tier.h"
#include "features/home/model/wallet.h"
#include "features/home/state/home_locations.h"
#include "features/learn/model/learn_course.h"
#include "features/profile/model/train_profile.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_record.h"
#include "features/training/model/train_mode.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using json::Json;

// Parses the text as one JSON object and reads a T from it. Exceptions from fromJson pass through,
// which the wrong-shape tests rely on.
template <class T>
T read(const char* text) {
    const Json doc = json::parse(text);
    return T::fromJson(json::Obj(doc));
}

// The text is the change itself, with from, to and direction at the top level, not an object that
// holds it under tier_change.
std::optional<TierChange> tierChange(const char* text) {
    const Json doc = json::parse(text);
    return TierChange::fromJson(json::Value(doc, "tier_change"));
}

// extra is spliced in before the closing brace, so it must be empty or start with a comma. The
// base is a finished ten-bar game with no finish time, score or display name; each test adds the
// fields its rule looks at.
SessionRecord record(const QString& extra) {
    const QString text = QStringLiteral(R"({"session_id": "s1", "mode": "blind_a", "mode_label": "A股盲练", "status": "finished",
        "total_bars": 10, "cursor": 10, "created_at": "2026-06-01T08:00:00Z")") + extra + QStringLiteral("}");
    const Json doc = json::parse(text.toStdString());
    return SessionRecord::fromJson(json::Obj(doc));
}

// ---- tier ----

TEST(HomeTier, ReadsTheStatusWithItsDefaults) {
    // Missing keys are not errors: an empty object gives a default tier, no next rung and a line
    // that still reads as a sentence.
    const auto empty = read<TierStatus>("{}");
    EXPECT_EQ(empty.tier, TierView{});
    EXPECT_FALSE(empty.isProtected);
    EXPECT_EQ(empty.windowN, 0);
    EXPECT_FALSE(empty.next);
    EXPECT_TRUE(empty.tiers.empty());
    EXPECT_EQ(tierSheetLine(empty), "近 0 局净胜 +0 局");

    const auto s = read<TierStatus>(R"({"tier": {"key": "g", "label": "黄金", "level": 2.9}, "protected": true, "games": 31,
        "window": {"n": 20, "net": -3}, "next": {"label": "铂金", "level": 3, "require": "近 20 局净胜 8 局以上"},
        "tiers": [{"label": "青铜", "level": 0}, {"label": "金", "level": 2}, {"label": "铂金", "level": 3}]})");
    // A fractional level is cut, not rounded: 2.9 becomes 2.
    EXPECT_EQ(s.tier.level, 2);
    EXPECT_EQ(tierSheetLine(s), "近 20 局净胜 -3 局 · 保护期：再低一次就降 · 下一段「铂金」：近 20 局净胜 8 局以上");
    // The current rung is matched by level, not by label.
    EXPECT_EQ(tierRungOf(s.tiers[0], s), TierRung::below);
    // The status calls its tier 黄金 and the rung says 金, yet both have level 2, so this rung is the
    // current one.
    EXPECT_EQ(tierRungOf(s.tiers[1], s), TierRung::current);
    EXPECT_EQ(tierRungOf(s.tiers[2], s), TierRung::above);
    // A next that is not an object counts as no next rung instead of failing the reply. When it is
    // an object without require, the line simply ends after the colon.
    EXPECT_FALSE(read<TierStatus>(R"({"next": "铂金"})").next);
    EXPECT_EQ(tierSheetLine(read<TierStatus>(R"({"next": {"label": "铂金"}})")), "近 0 局净胜 +0 局 · 下一段「铂金」：");
}

// A missing key takes its default, but a key that is present with the wrong type throws: a list
// for window, a string in tiers, a number for a label or key, a number for the protected flag, a
// string for a count.
TEST(HomeTier, WrongShapesFailTheReply) {
    for (const char* text : {R"({"window": []})", R"({"tiers": ["青铜"]})", R"({"tier": {"label": 3}})", R"({"protected": 1})",
                             R"({"games": "3"})", R"({"tier": {"key": 1}})"}) {
        EXPECT_THROW(read<TierStatus>(text), FormatError) << text;
    }
}

// A move counts as a demotion only when the server says "down".
TEST(HomeTier, ChangeTextFollowsTheServersDirection) {
    // The direction is matched exactly. "UP", the number 1 and a missing direction all give the
    // neutral 段位变动 text, even when the labels themselves suggest a move down.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"from": {"label": "青铜"}, "to": {"label": "白银"}, "direction": "up"})", "升段 · 青铜 → 白银"},
        {R"({"from": {"label": "白银"}, "to": {"label": "青铜"}, "direction": "down"})", "降段 · 白银 → 青铜"},
        {R"({"from": {"label": "白银"}, "to": {"label": "青铜"}, "direction": "UP"})", "段位变动 · 白银 → 青铜"},
        {R"({"from": {"label": "白银"}, "to": {"label": "青铜"}, "direction": 1})", "段位变动 · 白银 → 青铜"},
        {R"({"from": {"label": "白银"}, "to": {"label": "青铜"}})", "段位变动 · 白银 → 青铜"},
    };
    for (const auto& [text, shown] : cases) {
        const auto c = tierChange(text);
        ASSERT_TRUE(c) << text;
        EXPECT_EQ(tierChangeText(*c), QString::fromUtf8(shown)) << text;
        EXPECT_FALSE(c->up && c->down);
    }
    // Without a to there is no change to show, although the direction is valid.
    EXPECT_FALSE(tierChange(R"({"from": {}, "direction": "up"})"));
}

// ---- achievements ----

constexpr const char* kBook = R"({"series": [
    {"key": "start", "title": "起步", "icon": "flag", "nodes": [
        {"node": "a", "title": "第一局", "session_id": "s1", "earned_at": "2026-06-01 10:00:00"},
        {"node": "b", "title": "十局", "done": 2, "need": 4}], "action": {"mode": "blind_a"}},
    {"key": "beat", "title": "跑赢", "icon": "trophy", "current": "x", "nodes": [
        {"node": "c", "title": "跑赢五次", "done": 3, "need": 4, "earned_at": "2026-06-01"}], "action": []},
    {"key": "all", "title": "全拿", "nodes": [{"node": "d", "title": "全拿", "session_id": "s9"}], "action": {"route": "learn"}}]})";

TEST(HomeAchievements, ReadsTheBookAndPicksTheNextGoal) {
    const auto book = read<AchievementBook>(kBook);
    ASSERT_EQ(book.series.size(), 3u);
    // Counts fall back to what the series hold.
    EXPECT_EQ(book.earned, 2);
    EXPECT_EQ(book.total, 4);
    // One earned node out of two is enough to light a series.
    EXPECT_TRUE(book.series[0].lit());
    // A node with a time but no game is not earned.
    EXPECT_FALSE(book.series[1].nodes[0].earned());
    // An action sent as an empty list reads as no action, not as a wrong shape.
    EXPECT_TRUE(book.series[1].action.empty());
    // 0.75 beats an earlier 0.5.
    ASSERT_EQ(book.next(), (AchievementPick{1, 0}));
    // A pick is a series index and a node index. 跑赢五次 already begins with its series title 跑赢 and
    // stands alone, while 十局 is shown with 起步 in front of it.
    EXPECT_EQ(achievementNextLine(book, *book.next()), "下一个：跑赢五次 · 3 / 4");
    EXPECT_EQ(achievementNextLine(book, AchievementPick{0, 1}), "下一个：起步 · 十局 · 2 / 4");

    // Counts in the reply are taken as sent, even with no series to back them; without nodes there
    // is no next goal either.
    const auto counts = read<AchievementBook>(R"({"earned": 7, "total": 9})");
    EXPECT_EQ(counts.earned, 7);
    EXPECT_EQ(counts.total, 9);
    EXPECT_FALSE(counts.next());
    // Three wrong shapes inside the book: a node that is a string, a numeric title and a need sent
    // as a string.
    EXPECT_THROW(read<AchievementBook>(R"({"series": [{"nodes": ["a"]}]})"), FormatError);
    EXPECT_THROW(read<AchievementBook>(R"({"series": [{"title": 3}]})"), FormatError);
    EXPECT_THROW(read<AchievementBook>(R"({"series": [{"nodes": [{"need": "4"}]}]})"), FormatError);
}

TEST(HomeAchievements, NextGoalRules) {
    struct Case {
        const char* series;
        std::optional<AchievementPick> next;
    };
    // The candidate with the highest done / need wins. In the third case need 0 gives no fraction,
    // so that node counts as -0.5 and loses to 0 / 3 = 0. In the fourth, 9 of 3 is past its need
    // but has no session_id, so it is still a candidate, while the earned node beside it is passed
    // over. When each node is earned there is no pick.
    const Case cases[] = {
        // Ties keep the earlier series.
        {R"([{"nodes": [{"done": 1, "need": 2}]}, {"nodes": [{"done": 2, "need": 4}]}])", AchievementPick{0, 0}},
        // Without a fraction a node counts as -0.5, which still beats no candidate.
        {R"([{"nodes": [{"title": "x"}]}])", AchievementPick{0, 0}},
        {R"([{"nodes": [{"need": 0, "done": 0}]}, {"nodes": [{"done": 0, "need": 3}]}])", AchievementPick{1, 0}},
        {R"([{"nodes": [{"session_id": "s"}, {"done": 9, "need": 3}]}])", AchievementPick{0, 1}},
        {R"([{"nodes": [{"session_id": "s"}]}, {"nodes": []}])", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"series": )") + c.series + "}";
        EXPECT_EQ(read<AchievementBook>(text.c_str()).next(), c.next) << c.series;
    }
}

TEST(HomeAchievements, ShelfRowsAndSheetColumns) {
    // Each entry holds the number of series, the most that fit in a row and the expected row
    // sizes. The number of rows is n / perRow rounded up, and the series are spread evenly with
    // the longer rows first: 9 at 4 needs three rows and gives 3, 3, 3 rather than 4, 4, 1, and 10
    // at 3 gives 3, 3, 2, 2. No series give no rows.
    const std::tuple<int, int, std::vector<int>> rows[] = {
        {7, 4, {4, 3}}, {10, 4, {4, 3, 3}}, {5, 5, {5}}, {0, 3, {}}, {7, 3, {3, 2, 2}}, {4, 4, {4}}, {11, 4, {4, 4, 3}},
        {9, 4, {3, 3, 3}}, {10, 3, {3, 3, 2, 2}}, {1, 6, {1}},
    };
    for (const auto& [n, perRow, expected] : rows) EXPECT_EQ(shelfRowsOf(n, perRow), expected) << n << " at " << perRow;
    // 400 px at scale 1: floor(412 / 64) = 6, at most the number of series.
    EXPECT_EQ(shelfPerRow(400, 52, 7), 6);
    EXPECT_EQ(shelfPerRow(400, 52, 3), 3);
    // At 10 px the formula gives floor(22 / 64) = 0, which is raised to 1 so that a row always
    // holds something.
    EXPECT_EQ(shelfPerRow(10, 52, 3), 1);
    // The sheet splits into two columns from 4 nodes and 720 px on; below either limit there is no
    // split. The first column takes the larger half, so 5 nodes give it 3.
    EXPECT_EQ(achievementFirstColumn(3, 800), std::nullopt);
    EXPECT_EQ(achievementFirstColumn(4, 719), std::nullopt);
    EXPECT_EQ(achievementFirstColumn(4, 720), 2);
    EXPECT_EQ(achievementFirstColumn(5, 900), 3);
}

TEST(HomeAchievements, NodeLinesAndPractice) {
    const auto book = read<AchievementBook>(kBook);
    // The time is cut at the space, leaving the date. The form with a T has no space and is shown
    // whole, as the fourth check of this test expects.
    EXPECT_EQ(achievementNodeLine(book.series[0].nodes[0]), "拿到于 2026-06-01");
    EXPECT_EQ(achievementNodeLine(book.series[0].nodes[1]), "2 / 4");
    // With a need of 0 there is no count worth showing, so the line says 还没到 instead of 0 / 0.
    EXPECT_EQ(achievementNodeLine(read<AchievementNode>(R"({"need": 0, "done": 0})")), "还没到");
    EXPECT_EQ(achievementNodeLine(read<AchievementNode>(R"({"session_id": "s", "earned_at": "2026-06-01T10:00:00Z"})")),
              "拿到于 2026-06-01T10:00:00Z");
    // Earned is decided by the session_id alone; with no time the line keeps its prefix and an
    // empty date.
    EXPECT_EQ(achievementNodeLine(read<AchievementNode>(R"({"session_id": "s"})")), "拿到于 ");

    // A mode opens a new training game and daily adds its own parameter, while a route leads to
    // the page of that name. An empty action gives no location.
    EXPECT_EQ(achievementTrainLocation(book.series[0].action), "/training?mode=blind_a&new=1");
    EXPECT_EQ(achievementTrainLocation(book.series[1].action), std::nullopt);
    EXPECT_EQ(achievementTrainLocation(book.series[2].action), "/learn");
    EXPECT_EQ(achievementTrainLocation(Json{{"route", "strategy"}}), "/strategy");
    EXPECT_EQ(achievementTrainLocation(Json{{"mode", "blind_a"}, {"daily", true}}), "/training?mode=blind_a&new=1&daily=1");
}

TEST(HomeAchievements, StreakLines) {
    struct Case {
        std::optional<int> daysAgo;
        std::optional<DailyStreak> streak;
        std::optional<QString> line;
        bool hot;
    };
    // DailyStreak holds the length of the run and whether today's game is already in it. When it
    // is there it decides, so a streak of 5 that includes today beats a last game 3 days ago. A
    // run still waiting for today announces its next day, 4 becoming 第 5 天, and a length of 0 or
    // below announces day 1. Without a streak the days since the last game decide: 0 is done, 1
    // can still go on, 6 starts again. With neither there is no line.
    const Case cases[] = {
        {std::nullopt, DailyStreak{0, false}, QStringLiteral("今天还没打 · 打了就是第 1 天"), false},
        {std::nullopt, DailyStreak{-2, false}, QStringLiteral("今天还没打 · 打了就是第 1 天"), false},
        {std::nullopt, DailyStreak{4, false}, QStringLiteral("今天还没打 · 打了就是第 5 天"), false},
        {3, DailyStreak{5, true}, QStringLiteral("连打 5 天"), true},
        {std::nullopt, DailyStreak{1, true}, QStringLiteral("连打第 1 天"), true},
        {std::nullopt, DailyStreak{0, true}, QStringLiteral("今天打过了"), true},
        {std::nullopt, std::nullopt, std::nullopt, false},
        {0, std::nullopt, QStringLiteral("今天打过了"), true},
        {1, std::nullopt, QStringLiteral("今天还没打 · 接着连"), false},
        {6, std::nullopt, QStringLiteral("今天还没打 · 连打重新开始"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streakLine(c.daysAgo, c.streak), c.line);
        // The hot look goes with having played today, not with the length of the run: 0 with today
        // is hot, 4 without today is not.
        EXPECT_EQ(streakIsHot(c.daysAgo, c.streak), c.hot);
    }
}

TEST(HomeAchievements, DaysSinceTheLastCountedGame) {
    const QDateTime now(QDate(2026, 6, 3), QTime(12, 0), Qt::UTC);
    // The first record finished today but is not counted, so it must not turn the answer into 0.
    // The third, from the day before, gives the expected 1.
    std::vector<SessionRecord> records{
        record(QStringLiteral(R"(, "counted": false, "finished_at": "2026-06-03T09:00:00Z")")),
        record(QStringLiteral(R"(, "finished_at": "not a time")")),
        record(QStringLiteral(R"(, "finished_at": "2026-06-02T09:00:00Z")")),
    };
    // The creation time is spoiled as well, because a valid one could stand in for the unreadable
    // finish time and date this record after all.
    records[1].createdAt = QStringLiteral("also not a time");
    EXPECT_EQ(lastGamesDaysAgo(records, now), 1);
    // With the only datable counted game gone, the answer is none rather than 0, which would claim
    // a game today.
    records.pop_back();
    EXPECT_EQ(lastGamesDaysAgo(records, now), std::nullopt);
}

// ---- board ----

TEST(HomeLeaderboard, ReadsTheBoard) {
    // An empty board still has its rules, a window of 30 days and 5 games to qualify, because the
    // lines for the player quote both.
    const auto empty = read<Leaderboard>("{}");
    EXPECT_EQ(empty.windowDays, 30);
    EXPECT_EQ(empty.minGames, 5);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_FALSE(empty.note || empty.me);
    // Without an entry for the player the line asks for a login.
    EXPECT_EQ(leaderMeLine(empty), "登录后你打完的局才会上榜。");

    // Lenient spots in one reply: a rank of 1.7 is cut to 1, a tier that is a plain string gives
    // no label, and a top-level me that is not an object gives no player entry.
    const auto b = read<Leaderboard>(R"({"rows": [{"rank": 1.7, "name": "阿泽", "games": 9, "net_wins": 3, "avg_excess_pct": 1.5,
        "tier": {"label": "白银"}, "achievements": 4, "me": true}, {"rank": 2, "name": "K线", "tier": "金"}], "total": 57,
        "me": "x"})");
    EXPECT_EQ(b.rows[0].rank, 1);
    EXPECT_EQ(b.rows[0].tierLabel, "白银");
    EXPECT_EQ(leaderRowDetail(b.rows[0]), "白银 · 成就 4 · 9 局");
    EXPECT_EQ(b.rows[1].tierLabel, std::nullopt);
    // Parts without a value are left out of the detail, so a row with no tier and no achievements
    // shows just its games.
    EXPECT_EQ(leaderRowDetail(b.rows[1]), "0 局");
    EXPECT_FALSE(b.me);
    // The rest is the total minus the listed rows: 57 - 2 = 55.
    EXPECT_EQ(leaderRestLine(b), "另有 55 人没列出来");
    // Unlike a tier or me of the wrong kind, a wrongly typed number, label or note throws, and so
    // does a row that is not an object.
    for (const char* text : {R"({"rows": [{"rank": "1"}]})", R"({"rows": [3]})", R"({"rows": [{"tier": {"label": 7}}]})",
                             R"({"rows": [{"avg_excess_pct": "1"}]})", R"({"note": 3})"}) {
        EXPECT_THROW(read<Leaderboard>(text), FormatError) << text;
    }
}

TEST(HomeLeaderboard, PlayersLine) {
    // The games still missing are min_games - games, 5 - 2 = 3 in the first case, with 5 as the
    // default minimum. The number is capped at 999, so 5000 - 2 shows as 999. A rank takes over
    // the whole line, whatever the game counts are.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"me": {"games": 2, "min_games": 5}})", "你近 30 天打了 2 局，再打 3 局上榜。"},
        {R"({"window_days": 7, "me": {"games": 0}})", "你近 7 天打了 0 局，再打 5 局上榜。"},
        {R"({"me": {"games": 2, "min_games": 5000}})", "你近 30 天打了 2 局，再打 999 局上榜。"},
        // Enough games without a rank is said as it is, never "再打 0 局".
        {R"({"me": {"games": 9, "min_games": 5}})", "你近 30 天打了 9 局，已经够 5 局，暂时还没有名次。"},
        {R"({"me": {"games": 5}})", "你近 30 天打了 5 局，已经够 5 局，暂时还没有名次。"},
        {R"({"me": {"rank": 4, "net_wins": 0}})", "你排第 4（净胜 0 局）。"},
        {R"({"me": {"rank": 4, "net_wins": 3}})", "你排第 4（净胜 +3 局）。"},
        {R"({"me": {"rank": 12, "net_wins": -2}})", "你排第 12（净胜 -2 局）。"},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(leaderMeLine(read<Leaderboard>(text)), QString::fromUtf8(line)) << text;
    EXPECT_EQ(signedCount(5), "+5");
    // Zero has no sign here, unlike in the tier line and the wallet, where it prints as +0.
    EXPECT_EQ(signedCount(0), "0");
    EXPECT_EQ(signedCount(-2), "-2");
    EXPECT_EQ(leaderCardRows(900), 5);
    EXPECT_EQ(leaderCardRows(899), 3);
    // When the rows already cover the total there is no line at all, not one that counts 0 people.
    EXPECT_EQ(leaderRestLine(read<Leaderboard>(R"({"rows": [{}, {}], "total": 2})")), std::nullopt);
}

// ---- wallet ----

WalletSummary wallet(const char* text) { return WalletSummary::fromJson(json::parse(text)); }

// Returns the field the parser complained about, or the marker <read> when the wallet was read.
// Any other exception type passes through and fails the test.
QString failedField(const char* text) {
    try {
        wallet(text);
    } catch (const WalletParseException& e) {
        return e.field();
    }
    return QStringLiteral("<read>");
}

TEST(HomeWallet, OnlyTheBalanceAndAwardsCanFailIt) {
    // The balance is checked before the awards, so where both are wrong the error names the
    // balance. Numbers must be whole: 12.0 is accepted as 12, 12.5 is not, and neither a string,
    // null nor a boolean passes for one. A log or rules of the wrong type does not stop the wallet
    // from being read.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "整份不是对象"},         {R"("x")", "整份不是对象"},
        {R"({"awards": 1})", "balance"},    {R"({"balance": 12.5, "awards": 1})", "balance"},
        {R"({"balance": "12", "awards": 1})", "balance"}, {R"({"balance": null, "awards": "x"})", "balance"},
        {R"({"balance": 12.0})", "awards"}, {R"({"balance": 1, "awards": true})", "awards"},
        {R"({"balance": 12.0, "awards": 0, "log": 3, "rules": {}})", "<read>"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(failedField(text), QString::fromUtf8(field)) << text;
    EXPECT_EQ(wallet(R"({"balance": 12.0, "awards": 3})").balance, 12);
    const WalletParseException e(QStringLiteral("balance"));
    EXPECT_EQ(e.text(), "爆竹账本读不懂：balance");
    // Not a program error: the retry rule treats it as a failed transfer.
    EXPECT_EQ(dynamic_cast<const ProgramError*>(static_cast<const std::exception*>(&e)), nullptr);
}

TEST(HomeWallet, RowsAndRulesAreSkippedNotFailed) {
    // Nine entries, of which four survive. Dropped are the fractional delta, the one without
    // before, those with an empty biz_type or an empty at, and the plain string. A missing or
    // numeric biz_id does not drop an entry.
    const auto w = wallet(R"({"balance": 8, "awards": 2, "log": [
        {"delta": 5, "biz_type": "settle", "biz_id": "g1", "at": "2026-06-01T10:00:00Z", "before": 0, "after": 5, "label": "  赢了  "},
        {"delta": 5.5, "biz_type": "settle", "biz_id": "g2", "at": "t", "before": 0, "after": 5},
        {"delta": 3, "biz_type": "settle", "biz_id": "g3", "at": "t", "after": 5},
        {"delta": 3, "biz_type": "", "biz_id": "g4", "at": "t", "before": 0, "after": 3},
        {"delta": 3, "biz_type": "x", "biz_id": "g5", "at": "", "before": 0, "after": 3},
        "row",
        {"delta": 0, "biz_type": "opening", "biz_id": 7, "at": "2026-06-01T10:00:00Z", "before": 0, "after": 0, "label": "   "},
        {"delta": -3, "biz_type": "settle", "at": "2026-06-01T10:00:00Z", "before": 3.0, "after": 0},
        {"delta": 2, "biz_type": "gift", "biz_id": "g1", "at": "2026-06-01T10:00:00Z", "before": 0, "after": 2}],
        "rules": ["  打完一局 +3  ", "   ", 4, "跑赢再 +2"]})");
    ASSERT_EQ(w.log.size(), 4u);
    // A label from the server is trimmed and used. When it is blank or absent the biz_type picks
    // the text, opening and settle having their own and the unknown gift falling back to 爆竹变动.
    const std::pair<QString, QString> labels[] = {
        {QStringLiteral("赢了"), QStringLiteral("+5")},
        {QStringLiteral("开局启动金"), QStringLiteral("+0")},
        {QStringLiteral("打完一局"), QStringLiteral("-3")},
        {QStringLiteral("爆竹变动"), QStringLiteral("+2")},
    };
    for (std::size_t i = 0; i < w.log.size(); ++i) {
        EXPECT_EQ(w.log[i].label(), labels[i].first);
        EXPECT_EQ(walletDeltaText(w.log[i].delta), labels[i].second);
    }
    // The numeric biz_id 7 reads as empty instead of costing the entry its place.
    EXPECT_TRUE(w.log[1].bizId.isEmpty());
    // Rules keep their outer spaces, unlike labels; blank ones and ones that are not strings are
    // left out.
    EXPECT_EQ(w.rules, (QStringList{QStringLiteral("  打完一局 +3  "), QStringLiteral("跑赢再 +2")}));
    // Two entries of one game get two keys.
    EXPECT_EQ(w.log[0].bizId, w.log[3].bizId);
    EXPECT_NE(walletRowKey(0), walletRowKey(3));
    // Having no awards gets its own sentence instead of a count of 0.
    EXPECT_EQ(walletAwardsLine(0), "还没有挣到过");
    EXPECT_EQ(walletAwardsLine(2), "一共挣了 2 笔");
}

// ---- verdict and bars ----

TrainProfile profile(const char* text) { return read<TrainProfile>(text); }

TEST(HomeVerdictRules, TableOfVerdicts) {
    struct Case {
        const char* profile;
        const char* big;
        const char* caption;
        const char* text;
        int tone;
    };
    // trend is a running total, so its last entry is the headline and its length the number of
    // games added up: [1, 0, 2] gives +2 over 3 games, not +3. Without a trend the headline is the
    // number of games played. The verdict takes a side from an excess_t of 2.0 up or, with a loss,
    // at -2.5; 1.99 or a missing value stays undecided with tone 0. Below the minimum, 5 unless
    // sent, a known average is added just as a hint.
    const Case cases[] = {
        {R"({"games": 30, "enough": true, "trend": [1, 0, 2], "overall": {"avg_excess_pct": 1.234, "excess_t": 2.0, "excess_games": 30}})",
         "+2 局", "跑赢「一直拿着」的净胜局 · 3 局累加",
         "30 局下来，平均每局比一直拿着多赚 1.23 个百分点，这个差距不是运气 —— 你的操作在加分。", 1},
        {R"({"games": 30, "enough": true, "trend": [-1, -2, -3.0], "overall": {"avg_excess_pct": -0.5, "excess_t": -2.5, "excess_games": 30}})",
         "-3 局", "跑赢「一直拿着」的净胜局 · 3 局累加",
         "30 局下来，平均每局比一直拿着少赚 0.50 个百分点，这个差距不是运气 —— 操作在减分，先看画像里「要改的」那一组。", -1},
        {R"({"games": 30, "enough": true, "trend": [-3], "overall": {"avg_excess_pct": -0.5, "excess_t": 1.99, "excess_games": 30}})",
         "-3 局", "跑赢「一直拿着」的净胜局 · 1 局累加",
         "30 局下来，还分不出高下：平均每局少赚 0.50 个百分点，差距还在运气范围里 —— 再多练几局才说得上。", 0},
        {R"({"games": 12, "enough": true, "overall": {"avg_excess_pct": -0.0, "excess_games": 12}})", "12 局", "打完的局",
         "12 局下来，还分不出高下：平均每局多赚 0.00 个百分点，差距还在运气范围里 —— 再多练几局才说得上。", 0},
        {R"({"games": 3, "enough": false})", "3 局", "打完的局", "只打了 3 局，至少 5 局才说得上。", 0},
        {R"({"games": 3, "enough": false, "min_games": 8, "overall": {"avg_excess_pct": 2, "excess_games": 2}})", "3 局", "打完的局",
         "只打了 3 局，至少 8 局才说得上。目前平均每局比一直拿着多赚 2.00 个百分点（2 局），先当参考。", 0},
        {R"({"games": 9, "enough": true, "trend": [0]})", "+0 局", "跑赢「一直拿着」的净胜局 · 1 局累加",
         "9 局里没有一局算得出「一直拿着」的对照 —— 开局就结算的局没有区间可比。", 0},
    };
    for (const Case& c : cases) {
        const HomeVerdict v = HomeVerdict::of(profile(c.profile));
        EXPECT_EQ(v.big, QString::fromUtf8(c.big)) << c.profile;
        EXPECT_EQ(v.caption, QString::fromUtf8(c.caption)) << c.profile;
        EXPECT_EQ(v.text, QString::fromUtf8(c.text)) << c.profile;
        EXPECT_EQ(v.tone, c.tone) << c.profile;
    }
}

TEST(HomeVerdictRules, RecentModeAndReasonBars) {
    // Two of the five records qualify. The second is not counted, the third has a beat_benchmark
    // that is not a boolean, and the fourth lacks the benchmark return.
    std::vector<SessionRecord> recent{
        record(QStringLiteral(R"(, "display_name": "平安银行", "score": {"return_pct": 2.0, "benchmark_return_pct": 3.5, "beat_benchmark": false})")),
        record(QStringLiteral(R"(, "counted": false, "score": {"return_pct": 2, "benchmark_return_pct": 1, "beat_benchmark": true})")),
        record(QStringLiteral(R"(, "score": {"return_pct": 2, "benchmark_return_pct": 1, "beat_benchmark": "yes"})")),
        record(QStringLiteral(R"(, "score": {"return_pct": 2, "beat_benchmark": true})")),
        record(QStringLiteral(R"(, "display_name": "", "score": {"return_pct": 5, "benchmark_return_pct": 1, "beat_benchmark": true})")),
    };
    const auto bars = recentBars(recent);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].label, "平安银行");
    // The value is the game's return minus the benchmark's: 2.0 - 3.5 = -1.5. The text states the
    // direction in words and prints the size without a sign.
    EXPECT_DOUBLE_EQ(bars[0].value, -1.5);
    EXPECT_EQ(bars[0].text, "跑输 1.50pp");
    // An empty display name falls back to the mode label.
    EXPECT_EQ(bars[1].label, "A股盲练");
    EXPECT_EQ(bars[1].text, "跑赢 4.00pp");
    // Twelve usable games still give ten bars.
    std::vector<SessionRecord> twelve(12, recent.back());
    EXPECT_EQ(recentBars(twelve).size(), 10u);

    const auto p = profile(R"({"games": 20, "enough": true,
        "by_mode": [{"mode": "blind_a", "mode_label": "A股盲练", "games": 12, "avg_excess_pct": 1.234, "excess_t": 2.04},
                    {"mode": "etf", "games": 3}, {"mode": "index", "games": 5, "avg_excess_pct": -0.5}],
        "by_reason": [{"reason": "突破", "trips": 12, "win_rate": 0.5, "win_rate_lo": 0.25, "win_rate_hi": 0.75}, {"reason": "x"}]})");
    const auto modes = modeBars(p);
    // The etf entry has no average excess and gets no bar. index has no mode_label, so its key
    // serves as the label, and with no excess_t its sub line is just the game count.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].text, "对一直拿着 +1.23pp");
    EXPECT_EQ(modes[0].sub, "12 局（t=+2.0）");
    EXPECT_EQ(modes[1].label, "index");
    EXPECT_EQ(modes[1].text, "对一直拿着 -0.50pp");
    EXPECT_EQ(modes[1].sub, "5 局");
    const auto reasons = reasonBars(p);
    // The reason without trips and rates is left out.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].text, "50%");
    EXPECT_EQ(reasons[0].sub, "12 笔 · 95% 区间 25%~75%");
    EXPECT_TRUE(reasons[0].accent);

    const auto charts = homeCharts(p, recent);
    ASSERT_EQ(charts.size(), 3u);
    // The title counts the bars drawn, 2, not the five records passed in.
    EXPECT_EQ(charts[0].title, "最近 2 局");
    EXPECT_TRUE(charts[0].isSigned);
    EXPECT_EQ(charts[2].key, "home-chart-reasons");
    // Excess returns can fall on either side of zero, so those bars are signed; win rates cannot.
    EXPECT_FALSE(charts[2].isSigned);
    EXPECT_TRUE(homeCharts(profile("{}"), {}).empty());
    EXPECT_DOUBLE_EQ(homeBarFraction(0, 0), 0);
    // Bars are scaled by the largest absolute value in the chart: 1.5 / 4.0 = 0.375, with the sign
    // dropped. The check above covers a chart of zeros, which must give 0 and not divide by it.
    EXPECT_DOUBLE_EQ(homeBarFraction(-1.5, homeBarsMaxAbs(bars)), 0.375);
}

// ---- guide, status row, daily card ----

TEST(HomeTexts, GuideStepsAndActions) {
    struct Case {
        GuideStage stage;
        bool signedIn;
        int games, need;
        std::vector<std::pair<bool, bool>> steps;  // done, active
        const char* sub;
        const char* key;
        const char* secondaryKey;
    };
    // The login step shows as done for a signed-in player even before the first game. The number
    // of games left is kept between 1 and 999: 7 of 5 still says 1, since this stage must not
    // announce 0, and 0 of 5000 says 999. An empty secondaryKey stands for no second button.
    const Case cases[] = {
        {GuideStage::firstGame, false, 0, 5, {{false, true}, {false, false}, {false, false}}, "两三分钟看到揭晓 · 不用登录", "home-first-game", ""},
        {GuideStage::firstGame, true, 0, 5, {{false, true}, {true, false}, {false, false}}, "两三分钟看到揭晓", "home-first-game", ""},
        {GuideStage::login, false, 0, 5, {{true, false}, {false, true}, {false, false}}, "一段新的真实行情，走到头自动揭晓", "home-next-game", "home-login"},
        {GuideStage::notEnough, true, 3, 5, {{true, false}, {true, false}, {false, true}}, "还差 2 局", "home-next-game", "home-secondary"},
        {GuideStage::notEnough, true, 7, 5, {{true, false}, {true, false}, {false, true}}, "还差 1 局", "home-next-game", "home-secondary"},
        {GuideStage::notEnough, true, 0, 5000, {{true, false}, {true, false}, {false, true}}, "还差 999 局", "home-next-game", "home-secondary"},
    };
    for (const Case& c : cases) {
        const auto steps = guideSteps(c.stage, c.signedIn, c.need);
        ASSERT_EQ(steps.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(steps[i].done, c.steps[i].first) << int(c.stage) << " step " << i;
            EXPECT_EQ(steps[i].active, c.steps[i].second) << int(c.stage) << " step " << i;
        }
        const GuideCta cta = guideCta(c.stage, c.signedIn, c.games, c.need);
        EXPECT_EQ(cta.sub, QString::fromUtf8(c.sub));
        EXPECT_EQ(cta.key, QString::fromUtf8(c.key));
        EXPECT_EQ(cta.secondary.has_value(), *c.secondaryKey != 0);
        // The key is compared just when there is a second button, as without one it has no
        // meaning.
        if (cta.secondary) {
            EXPECT_EQ(cta.secondaryKey, QString::fromUtf8(c.secondaryKey));
        }
    }
    EXPECT_EQ(guideSteps(GuideStage::notEnough, true, 8)[2].title, "打满 8 局");
    // Progress stops at 1 when more games were played than needed, and a need of 0 counts as
    // complete instead of dividing by zero.
    EXPECT_DOUBLE_EQ(guideProgress(7, 5), 1);
    EXPECT_DOUBLE_EQ(guideProgress(0, 0), 1);
    EXPECT_DOUBLE_EQ(guideProgress(2, 8), 0.25);
    EXPECT_EQ(guideProgressCount(3, 5), "已打 3 / 5 局");
    // The demo count is 20 * t rounded up and held at 20: 0.01 gives 0.2 and shows 1, 0.96 gives
    // 19.2 and shows 20, and 2 stays at 20.
    const std::pair<double, int> demo[] = {{0, 0}, {0.01, 1}, {0.5, 10}, {0.96, 20}, {1, 20}, {2, 20}};
    for (const auto& [t, n] : demo) EXPECT_EQ(guideDemoCount(t), n) << t;
}

TEST(HomeTexts, RecentSummaryHeadlines) {
    // Builds on record() and then overwrites the id and status, so extra should not try to set
    // them.
    auto game = [](const char* id, const char* status, const char* extra = "") {
        SessionRecord r = record(QString::fromUtf8(extra));
        r.sessionId = QString::fromLatin1(id);
        r.status = QString::fromLatin1(status);
        return r;
    };
    // The unfinished game the page offers separately. Its id a1 is what the summary compares with
    // the active games in the list.
    const ActivePointer pointer{QStringLiteral("a1"), QStringLiteral("blind_a"), QStringLiteral("A股盲练"), 3, 10};
    struct Case {
        std::vector<SessionRecord> recent;
        std::optional<ActivePointer> unfinished;
        const char* headline;
        const char* detail;
    };
    // Active games other than the pointer's are what the headline reports. With a1 alone active it
    // falls back to the number of games; with a1 and a2 it says 另有 1; with a2 alone, with or
    // without a pointer, it drops the 另. Any active game also sets the detail to the invitation to
    // play on. Otherwise the detail takes the latest finished game, passing over the abandoned one
    // that still counts in the headline, and leaves out the percentage when there is no score.
    const Case cases[] = {
        {{game("a1", "active"), game("f1", "finished")}, pointer, "打过 2 局", "点进去接着打，或回看已完成的 · A股盲练"},
        {{game("a1", "active"), game("a2", "active"), game("f1", "finished")}, pointer, "另有 1 局没打完", "点进去接着打，或回看已完成的 · A股盲练"},
        {{game("a2", "active"), game("f1", "finished")}, pointer, "有 1 局没打完", "点进去接着打，或回看已完成的 · A股盲练"},
        {{game("a2", "active")}, std::nullopt, "有 1 局没打完", "点进去接着打，或回看已完成的 · A股盲练"},
        {{game("f1", "finished", R"(, "display_name": "平安银行", "score": {"return_pct": 3.456})")}, std::nullopt, "打过 1 局",
         "最近：A股盲练 · 平安银行 +3.46%"},
        {{game("f1", "abandoned", R"(, "score": {"return_pct": -1})"), game("f2", "finished", R"(, "display_name": "万科")")},
         std::nullopt, "打过 2 局", "最近：A股盲练 · 万科"},
    };
    for (const Case& c : cases) {
        const RecentSummary s = recentSummary(c.recent, c.unfinished);
        EXPECT_EQ(s.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(s.detail, QString::fromUtf8(c.detail));
    }
    EXPECT_EQ(resumeTitle(pointer), "有一局没打完 · A股盲练");
    EXPECT_EQ(resumeProgress(pointer), "第 3 / 10 根");
}

TEST(HomeTexts, DailyCardStates) {
    struct Case {
        const char* question;
        bool signedIn;
        DailyCardState state;
        const char* crowd;
        const char* cta;
        const char* location;
    };
    // In these cases the ranked state goes with a signed-in player, a rank and 3 people joined;
    // the same rank with 2 people, or a player who is signed out, shows the crowd. The button
    // depends on the session instead: with a session_id it returns to that game, without one it
    // opens the daily question, as a first start or as another try.
    const Case cases[] = {
        {R"({"mode": "blind_a", "joined": 0})", false, DailyCardState::start, "今天还没人上榜", "开始今日一题 →", "/training?mode=blind_a&daily=1"},
        {R"({"mode": "blind_a", "played": true, "session_id": "s1", "my_rank": 1, "joined": 5})", false, DailyCardState::crowd,
         "今天已有 5 人打了", "回到今天这一局 →", "/training?session=s1"},
        {R"({"mode": "blind_a", "played": true, "my_rank": 2, "joined": 2})", true, DailyCardState::crowd, "今天已有 2 人打了", "再打一次 →",
         "/training?mode=blind_a&daily=1"},
        {R"({"mode": "blind_a", "played": true, "session_id": "s1", "my_rank": 2, "joined": 3})", true, DailyCardState::ranked,
         "今天已有 3 人打了", "回到今天这一局 →", "/training?session=s1"},
        {R"({"mode": "blind_a", "my_rank": 2, "joined": 3})", true, DailyCardState::ranked, "今天已有 3 人打了", "再打一次 →",
         "/training?mode=blind_a&daily=1"},
    };
    for (const Case& c : cases) {
        const auto q = read<DailyQuestion>(c.question);
        const DailyCardState s = dailyCardState(q, c.signedIn);
        EXPECT_EQ(s, c.state) << c.question;
        EXPECT_EQ(dailyCrowdLine(q), QString::fromUtf8(c.crowd));
        EXPECT_EQ(dailyCtaLabel(s, q), QString::fromUtf8(c.cta)) << c.question;
        EXPECT_EQ(dailyCtaRoute(q), QString::fromUtf8(c.location)) << c.question;
    }
    EXPECT_EQ(dailyRankLine(2, 3), "今日第 2 / 3");
    // The board shows three people, so 3 leaves no rest and 10 leaves 7.
    EXPECT_EQ(dailyBoardRest(3), std::nullopt);
    EXPECT_EQ(dailyBoardRest(10), "榜上还有 7 人");
    EXPECT_EQ(dailyExcessText(0), "+0.00pp");
    EXPECT_EQ(dailyExcessText(-1.5), "-1.50pp");
    EXPECT_EQ(dailyExcessText(2.345), "+2.35pp");
}

// ---- lesson card ----

TEST(HomeTexts, LessonCardCopy) {
    // The text is left open after total, and each tail adds its last keys and the closing brace.
    // Three of the four listed lessons are ready, l3 is not, and total counts 40 with the unlisted
    // ones.
    const char* course = R"({"stages": [
        {"key": "s1", "n": 1, "title": "认识市场", "lessons": [{"key": "l1", "title": "K线是什么", "ready": true}]},
        {"key": "s2", "n": 2, "title": "看懂趋势", "lessons": [{"key": "l2", "title": "均线", "ready": true}, {"key": "l3", "title": "量价", "ready": false}]},
        {"key": "s9", "n": 3, "title": "选修：期权", "lessons": [{"key": "l9", "title": "期权入门", "ready": true}]}],
        "total": 40)";
    struct Case {
        const char* tail;
        const char* title;
        const char* detail;
        const char* target;
        bool lesson;
    };
    // With nothing done the card invites to the first lesson and skips the stage. Later it names
    // the stage by number, except for one titled 选修, which shows that word instead of 第 3 阶段. A
    // next that is missing or matches no lesson leads to the route page, with 40 - 3 ready = 37
    // lessons still to come.
    const Case cases[] = {
        {R"(, "next": "l1", "done": 0})", "从第一课开始：K线是什么", "从认识市场到自己的战法，一共 40 课", "/learn/l1", true},
        {R"(, "next": "l2", "done": 5})", "接着学：第 2 阶段 · 均线", "读完 5 / 共 40 课", "/learn/l2", true},
        {R"(, "next": "l9", "done": 5})", "接着学：选修 · 期权入门", "读完 5 / 共 40 课", "/learn/l9", true},
        {R"(, "next": "nope", "done": 5})", "已上线的课都学完了", "另有 37 课还在制作中，做好了会出现在学习路线里", "/learn", false},
        {R"(, "done": 5})", "已上线的课都学完了", "另有 37 课还在制作中，做好了会出现在学习路线里", "/learn", false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(course) + c.tail;
        const auto copy = homeLearnCopy(read<LearnCourse>(text.c_str()));
        EXPECT_EQ(copy.title, QString::fromUtf8(c.title)) << c.tail;
        EXPECT_EQ(copy.detail, QString::fromUtf8(c.detail)) << c.tail;
        EXPECT_EQ(copy.target, QString::fromUtf8(c.target));
        EXPECT_EQ(copy.lesson, c.lesson);
    }
    // Both lessons are ready and total is 2, so none are left to announce and the detail says the
    // whole route has been read.
    const auto all = homeLearnCopy(read<LearnCourse>(R"({"stages": [{"key": "s", "n": 1, "title": "t", "lessons": [
        {"key": "a", "title": "A", "ready": true}, {"key": "b", "title": "B", "ready": true}]}], "total": 2})"));
    EXPECT_EQ(all.detail, "路线上的课都读完了");
}

}  // namespace
}  // namespace vt
