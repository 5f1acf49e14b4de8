/*
 * Feeds JSON text to the readers of the lobby, training and tier models and checks the values that
 * come out, the fallbacks for absent keys and the wrong types that make a read fail. Cases go
 * through readAs, which gives the finished model, or readError, which gives the error text when
 * the read fails. Tier changes use a local helper instead, because their reader returns an
 * optional and throws. Filters are checked in the other direction, from struct to JSON text. The
 * tests share no state, so they can run in any order.
 */
#include "features/home/model/tier.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/training/model/train_filters.h"
#include "features/training/model/train_mode.h"
#include "features/training/model/train_week.h"
#include "features/training/reading.h"

#include <QHash>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// The name passed with the value only labels the document's root; it is not a key that gets looked
// up, so the texts below start directly at "from" and "to".
std::optional<TierChange> tierChange(const char* text) {
    const json::Json doc = json::parse(text);
    return TierChange::fromJson(json::Value(doc, "tier_change"));
}

// Anything but an object, or an object whose "from" or "to" is absent or not an object, reads as
// no change and does not throw.
TEST(TierChange, ShapesThatGiveNothing) {
    for (const char* text : {"null", "3", R"("up")", "[]", R"({"from": {}, "direction": "up"})",
                             R"({"from": {}, "to": "gold"})"})
        EXPECT_FALSE(tierChange(text)) << text;
}

// A fractional level is cut, not rounded: 2.9 becomes 2. The optional "require" stays unset on the
// tier that does not send it.
TEST(TierChange, ReadsBothTiersAndDirection) {
    const auto up = tierChange(R"({"from": {"key": "b", "label": "青铜", "level": 1},
        "to": {"key": "s", "label": "白银", "level": 2.9, "require": "净胜 3"}, "direction": "up"})");
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->up);
    EXPECT_EQ(up->from.label, "青铜");
    EXPECT_EQ(up->to.level, 2);
    EXPECT_EQ(up->to.require, "净胜 3");
    EXPECT_FALSE(up->from.require);

    // Only the exact lowercase "up" sets the flag. Another spelling or no direction still gives a
    // change, with the flag false, and empty tier objects are enough for that.
    EXPECT_FALSE(tierChange(R"({"from": {}, "to": {}, "direction": "UP"})")->up);
    EXPECT_FALSE(tierChange(R"({"from": {}, "to": {}})")->up);
}

// Once both tiers are objects, a field of the wrong type is an error and no longer counts as "no
// change".
TEST(TierChange, WrongTypeInsideATierFails) {
    for (const char* text : {R"({"from": {"label": 1}, "to": {}})", R"({"from": {}, "to": {"level": "2"}})",
                             R"({"from": {"key": 3}, "to": {}})"})
        EXPECT_THROW(tierChange(text), FormatError) << text;
}

// The swap count is cut to a whole number as well, 1.5 to 1, and a pattern in the action is enough
// to make the suggestion actionable.
TEST(TrainSuggestion, ReadsAndActs) {
    const auto s = readAs<TrainSuggestion>(R"({"kind": "pattern", "title": "练W底", "reason": "你最近常在这儿亏",
        "action": {"pattern": "w_bottom", "mode": "blind_a"}, "today_swapped": 1.5})");
    EXPECT_EQ(s.kind, "pattern");
    EXPECT_EQ(s.todaySwapped, 1);
    EXPECT_EQ(s.action["pattern"], "w_bottom");
    EXPECT_TRUE(s.canAct());

    // A null kind falls back to "none". An action that holds only "hold" is not empty, yet it
    // gives nothing to act on.
    const auto none = readAs<TrainSuggestion>(R"({"kind": null, "action": {"hold": true}})");
    EXPECT_EQ(none.kind, "none");
    EXPECT_FALSE(none.canAct());
    EXPECT_TRUE(readAs<TrainSuggestion>("{}").action.empty());

    for (const char* text : {R"({"title": 3})", R"({"action": []})", R"({"today_swapped": "1"})"})
        EXPECT_TRUE(readError<TrainSuggestion>(text)) << text;
}

// A printf format: %d takes the row number, and a literal percent sign added here would have to be
// doubled.
constexpr const char* kItem = R"({"session_id": "s%d", "mode": "blind_a", "mode_label": "A股盲盒",
    "status": "finished", "total_bars": 60, "cursor": 60, "created_at": "2024-05-01T09:00:00Z"})";

// The comma goes in front of every row but the first, so 0 gives "[]" and 2 gives rows s0 and s1
// with one comma between them.
std::string items(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i) s += ",";
        s += QString::asprintf(kItem, i).toStdString();
    }
    return s + "]";
}

// Without "total" the number of rows stands in, here 12. A sent total wins over the page size: two
// rows with 40.0 give 40.
TEST(HistoryFeed, TotalDefaultsToTheRowCount) {
    const auto f = readAs<HistoryFeed>(R"({"items": )" + items(12) + "}");
    EXPECT_EQ(f.records.size(), 12u);
    EXPECT_EQ(f.total, 12);
    EXPECT_EQ(f.records[11].sessionId, "s11");
    EXPECT_EQ(readAs<HistoryFeed>(R"({"items": )" + items(2) + R"(, "total": 40.0, "offset": 12})").total, 40);
    EXPECT_EQ(readAs<HistoryFeed>("{}").total, 0);
}

// Six entries leave two labels. The numeric mode, the bare string and the entry without a mode are
// skipped, "etf" without a label uses its own id, and the second "blind_a" replaces the label but
// keeps the first one's place.
TEST(HistoryFeed, ModeLabels) {
    const auto f = readAs<HistoryFeed>(R"({"modes": [{"mode": "blind_a", "label": "A股"}, {"mode": 5, "label": 6},
        "etf", {"mode": "etf"}, {"mode": "blind_a", "label": "A股盲盒"}, {"label": "x"}]})");
    ASSERT_EQ(f.modeLabels.size(), 2u);
    EXPECT_EQ(f.modeLabels[0], std::make_pair(QStringLiteral("blind_a"), QStringLiteral("A股盲盒")));
    EXPECT_EQ(f.modeLabels[1], std::make_pair(QStringLiteral("etf"), QStringLiteral("etf")));
}

// One bad row fails the whole page, and the error names the path to the missing key. A label of
// the wrong type fails too when its mode is a string, while the numeric mode above is skipped
// along with its label.
TEST(HistoryFeed, WrongShapesFailThePage) {
    const std::string badRow = R"({"items": [{"session_id": "s1", "mode": "blind_a", "status": "active",
        "total_bars": 60, "cursor": 0, "created_at": "2024-05-01"}]})";
    const auto err = readError<HistoryFeed>(badRow);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "items[0].mode_label: missing");
    for (const char* text : {R"({"items": {}})", R"({"items": [1]})", R"({"total": "12"})", R"({"offset": "0"})",
                             R"({"modes": {"blind_a": "A股"}})", R"({"modes": [{"mode": "x", "label": 5}]})"})
        EXPECT_TRUE(readError<HistoryFeed>(text)) << text;
}

// The pool size is cut to 80 and the unit is trimmed. Last week's theme keys sit flat in "last",
// beside its own "mine".
TEST(TrainWeek, ThemesNeedIdAndName) {
    const auto w = readAs<TrainWeek>(R"({"week": "2024-W18",
        "theme": {"id": "w_bottom", "name": "W底", "hint": "二次探底", "pool_size": 80.9, "unit": " 段 "},
        "mine": {"played": 2}, "last": {"id": "flag", "name": "旗形", "mine": {"played": 5}}})");
    ASSERT_TRUE(w.theme);
    EXPECT_EQ(w.theme->poolSize, 80);
    EXPECT_EQ(w.theme->unit, "段");
    EXPECT_EQ(w.mine.played, 2);
    ASSERT_TRUE(w.last);
    EXPECT_EQ(w.last->theme.name, "旗形");
    EXPECT_EQ(w.last->plays.played, 5);

    // An empty id or a missing name drops the block without an error, even with a wrongly typed
    // count inside it.
    const auto thin = readAs<TrainWeek>(R"({"theme": {"id": "", "name": "W底"}, "mine": "x",
        "last": {"id": "flag", "mine": {"played": "5"}}})");
    EXPECT_FALSE(thin.theme);
    EXPECT_EQ(thin.mine.played, 0);
    EXPECT_FALSE(thin.last);

    for (const char* text : {R"({"week": 18})", R"({"theme": {"id": "a", "name": 3}})",
                             R"({"last": {"id": "a", "name": "b", "hint": []}})"})
        EXPECT_TRUE(readError<TrainWeek>(text)) << text;
}

// 4.5 judged is cut to 4 and the absent third count becomes 0. A record that is not an object is
// left unset, but a numeric goal id fails.
TEST(StandingGoalSettings, RecordOnlyFromAnObject) {
    const auto s = readAs<StandingGoalSettings>(R"({"standing_goal": "cut_loss", "standing_goal_title": "止损",
        "standing_goal_record": {"done": 3, "judged": 4.5}})");
    EXPECT_EQ(s.id, "cut_loss");
    ASSERT_TRUE(s.record);
    EXPECT_EQ(*s.record, (StandingGoalRecord{3, 4, 0}));
    EXPECT_FALSE(readAs<StandingGoalSettings>(R"({"standing_goal_record": "3/4"})").record);
    EXPECT_TRUE(readError<StandingGoalSettings>(R"({"standing_goal": 1})"));
}

// Unset filters write no key at all, not null or false. Comparing the dumped text also pins the
// order of the keys.
TEST(TrainFilters, WritesOnlyWhatIsSet) {
    EXPECT_EQ(TrainFilters{}.toJson().dump(), "{}");
    EXPECT_TRUE(TrainFilters{}.isEmpty());

    TrainFilters hold;
    hold.hold = true;
    EXPECT_EQ(hold.toJson().dump(), R"({"hold":true})");
    EXPECT_FALSE(hold.isEmpty());

    TrainFilters all{2010, 2020, true, QStringLiteral("up"), true, QStringLiteral("loss")};
    EXPECT_EQ(all.toJson().dump(),
              R"({"year_from":2010,"year_to":2020,"exclude_st":true,"setup":"up","hold":true,"hold_pnl":"loss"})");
    TrainFilters same = all;
    EXPECT_EQ(same, all);
    EXPECT_EQ(qHash(same), qHash(all));
    // Clearing one year must change both equality and hash, or two different filters could pass
    // for the same one.
    same.yearTo.reset();
    EXPECT_NE(same, all);
    EXPECT_NE(qHash(same), qHash(all));
}

// A mode that says nothing is closed, T+1, unleveraged and daily. A numeric 0 is not accepted as
// false for "t_plus_one".
TEST(TrainMode, DefaultsAndRequiredKeys) {
    const auto m = readAs<TrainMode>(R"({"mode": "blind_a", "label": "A股盲盒", "lot_size": 100})");
    EXPECT_FALSE(m.ready);
    EXPECT_TRUE(m.tPlusOne);
    EXPECT_EQ(m.maxLeverage, 1.0);
    EXPECT_EQ(m.barFreq, "daily");
    EXPECT_FALSE(m.poolSize);
    for (const char* text : {R"({"label": "x"})", R"({"mode": "x", "label": "y", "lot_size": "100"})",
                             R"({"mode": "x", "label": "y", "t_plus_one": 0})"})
        EXPECT_TRUE(readError<TrainMode>(text)) << text;
}

// Unlike a history row, the pointer may lack its mode label, which then reads as empty.
TEST(ActivePointer, ReadsTheUnfinishedGame) {
    const auto p = readAs<ActivePointer>(R"({"session_id": "s1", "mode": "blind_a", "cursor": 12, "total_bars": 60,
        "played_bars": 10})");
    EXPECT_EQ(p.modeLabel, "");
    EXPECT_EQ(p.totalBars, 60);
    EXPECT_TRUE(readError<ActivePointer>(R"({"session_id": "s1", "mode": "blind_a", "cursor": 12})"));
    EXPECT_TRUE(readError<ActivePointer>(
        R"({"session_id": "s1", "mode": "blind_a", "cursor": 12, "total_bars": 60, "played_bars": "10"})"));
}

}  // namespace
}  // namespace vt
