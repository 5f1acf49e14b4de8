// Mutated replies for every reader: each must give a value or a FormatError, nothing else.

#include "features/home/model/tier.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"
#include "features/training/model/train_week.h"
#include "features/training/mutations.h"
#include "features/training/reading.h"

#include <functional>
#include <random>

namespace vt {
namespace {

using json::Json;

// One reader under test together with a reply it accepts. The name appears only in failure
// messages, where it tells which table row went wrong.
struct Reader {
    const char* name;
    const char* sample;
    // Returns nothing because the value itself doesn't matter here: what counts is whether the
    // call returns or which exception leaves it. That lets readers of unrelated types share one
    // table.
    std::function<void(const Json&)> read;
};

template <class T>
std::function<void(const Json&)> objReader() {
    // Adapts a model whose static fromJson takes a json::Obj. The wrapping happens inside the
    // lambda, so a document that can't be wrapped fails within the guarded call in the test, not
    // while the table is built.
    return [](const Json& doc) { (void)T::fromJson(json::Obj(doc)); };
}

// The samples fill in nested objects and arrays as well as the top level, because a mutation can
// only exercise a branch whose keys are there to be changed. When a reader learns a new key, its
// sample needs that key too. DataRecipeView and TierChange have lambdas of their own, since they
// take the raw document and a named json::Value instead of a json::Obj.
const Reader kReaders[] = {
    {"SessionView", R"({"session_id": "s1", "daily": false, "novelty": "unseen", "counted": true, "mode": "blind_a",
        "mode_label": "A股", "status": "finished", "cursor": 3, "total_bars": 3, "context_bars": 1,
        "initial_cash": 100000.0, "cash": 50000, "qty": 100, "avg_cost": 10.1, "sellable": 100, "equity": 101000,
        "available": 50000, "max_leverage": 1, "last_close": 10.2, "lot_size": 100, "bar_freq": "daily",
        "bars": [{"i": 0, "o": 10, "h": 10.5, "l": 9.8, "c": 10.2, "v": 1000, "a": 10200, "d": "2020-01-02",
                  "x": 3000.5, "g": 3, "e": 1.5}],
        "warmup": [{"i": -1, "o": 9.9, "h": 10.1, "l": 9.7, "c": 10}],
        "fills": [{"bar_index": 0, "side": "buy", "qty": 100, "price": 10.1, "fee": 5, "forced": false,
                   "kind": "manual"}],
        "score": {"return_pct": 1, "benchmark_return_pct": 0.5, "beat_benchmark": true, "win_rate": 1},
        "at_end": true, "liquidation_count": 0, "extra_metric": {"key": "oi", "label": "持仓", "precision": 0},
        "tier_change": {"from": {"key": "a", "label": "青铜", "level": 1}, "to": {"label": "白银", "level": 2},
                        "direction": "up"},
        "wallet_change": {"delta": 5, "balance": 10}, "new_achievements": [{"id": "a", "title": "首胜"}],
        "prev": {"session_id": "s0", "return_pct": 1, "note": "n"}, "note": "x", "note_max": 60,
        "pattern_facts": {"cond": "c", "vars": {"a": 1}, "labels": {"a": "甲"}}, "start_equity": 100000,
        "redraws": 1, "minute_days": [true, false], "strategy": {"id": "st", "name": "n"},
        "seeded_entry": {"bar_index": 0, "price": 10, "qty": 100}})",
     objReader<SessionView>()},
    {"SessionReview", R"({"trips": [{"side": "long", "open_i": 1, "close_i": 2, "exit_verdict": "good",
        "entry_pct": 1, "entry_seeded": false, "cause": "c", "why": "w"}],
        "open_lots": [{"open_i": 3, "last_price": 1}], "in_bars": 2, "out_bars": 1, "had_short": true,
        "best_wave": {"from_i": 0, "to_i": 2, "pct": 3}, "missed_split": {"up_pct": 1, "verdict": "both"},
        "after_quit_verdict": "early", "equity_curve": [1, 2], "hold_curve": [1, 2], "rule_curve": [1, 2],
        "tail_bars": [{"i": 4, "o": 1, "h": 1, "l": 1, "c": 1}], "rule_actions": [{"i": 1, "action": "buy"}],
        "gaps": [{"from_i": 1, "impact_pct": 1, "kind": "no_stop", "repeat": {"games": [{"session_id": "s"}]}}],
        "goal": {"id": "g", "title": "t", "done": true}, "lesson": {"key": "k", "text": "t"},
        "vs_usual": {"beat": {"this": true}, "n": 6, "items": [{"key": "k", "this": 1, "usual": 2}],
                     "drill": {"goal": "g", "action": {"mode": "m"}}},
        "by_rule": {"text": "t", "return_pct": 1, "exit_kind": "stop"}})",
     objReader<SessionReview>()},
    {"DataRecipeView", R"({"data_recipe": {"ts_code": "a", "digest": "d", "window": {"start": "s", "end": "e"},
        "adj_anchor": 1}, "consistent": true, "note": "n"})",
     [](const Json& doc) { (void)DataRecipeView::fromJson(doc); }},
    {"TrainMode", R"({"mode": "m", "label": "l", "ready": true, "lot_size": 100, "pool_size": 5,
        "max_leverage": 2})", objReader<TrainMode>()},
    {"ActivePointer", R"({"session_id": "s", "mode": "m", "mode_label": "l", "cursor": 1, "total_bars": 2,
        "played_bars": 1})", objReader<ActivePointer>()},
    {"TrainPattern", R"({"id": "p", "name": "n", "pool_size": 3, "unit": "段", "ready": true, "side": "exit",
        "verdict": {"edge_local_pp": 1, "edge_local_t": 2, "n_trades": 3, "market": "m"}})",
     objReader<TrainPattern>()},
    {"DailyQuestion", R"({"day": "d", "mode": "m", "play_bars": 3, "played": true, "session_id": "s",
        "my_rank": 1, "board": [{"rank": 1, "nickname": "n", "excess_pct": 1, "is_me": true}], "joined": 3,
        "streak": {"days": 2, "played_today": true}})", objReader<DailyQuestion>()},
    {"IntradayView", R"({"available": true, "reason": "r", "bar_index": 1, "ticks": [{"at": 0, "label": "l"}],
        "prev_close": 1, "bars": [{"t": "t", "o": 1, "c": 1, "v": 1, "avg": 1}]})", objReader<IntradayView>()},
    {"TrainReason", R"({"id": "i", "label": "l", "hint": "h", "side": "open"})", objReader<TrainReason>()},
    {"TrainGoal", R"({"id": "i", "title": "t", "why": "w"})", objReader<TrainGoal>()},
    {"TrainFocus", R"({"session_id": "s", "note": "n", "display_name": "d", "ts_code": "t", "since_games": 1})",
     objReader<TrainFocus>()},
    {"HistoryFeed", R"({"items": [{"session_id": "s", "mode": "m", "mode_label": "l", "status": "active",
        "total_bars": 2, "cursor": 1, "created_at": "2024-01-01", "score": {"return_pct": 1}, "note": "n"}],
        "total": 1, "offset": 0, "modes": [{"mode": "m", "label": "l"}]})", objReader<HistoryFeed>()},
    {"TrainSuggestion", R"({"kind": "mode", "title": "t", "reason": "r", "action": {"mode": "m"},
        "today_swapped": 1})", objReader<TrainSuggestion>()},
    {"TrainWeek", R"({"week": "w", "theme": {"id": "i", "name": "n", "pool_size": 3, "unit": "u"},
        "mine": {"played": 1}, "last": {"id": "i", "name": "n", "mine": {"played": 2}}})", objReader<TrainWeek>()},
    {"StandingGoalSettings", R"({"standing_goal": "g", "standing_goal_title": "t",
        "standing_goal_record": {"done": 1, "judged": 2, "streak": 1}})", objReader<StandingGoalSettings>()},
    {"TierChange", R"({"from": {"key": "a", "label": "l", "level": 1, "require": "r"}, "to": {"level": 2},
        "direction": "up"})",
     [](const Json& doc) { (void)TierChange::fromJson(json::Value(doc, "tier_change")); }},
};

TEST(ReaderFuzz, MutatedRepliesGiveAValueOrAFormatError) {
    // The fixed seed makes a run repeatable with the same standard library engine and mutation
    // code. The generator is shared by the whole table, so adding or moving a row changes the
    // mutations that later rows receive, and a failure may then appear in a reader nobody touched.
    std::mt19937 rng(20240501);
    for (const Reader& reader : kReaders) {
        // Parsed once for each reader and kept unchanged as the starting point of its rounds.
        const Json sample = json::parse(reader.sample);
        // The untouched sample has to be accepted first, otherwise later failures would say
        // nothing about the mutations. Being an ASSERT, it ends the whole test, so the rows after
        // a bad sample are not run.
        ASSERT_NO_THROW(reader.read(sample)) << reader.name << " rejects its own sample";
        int failures = 0;
        for (int round = 0; round < 600; ++round) {
            // mutate edits its argument in place, so each round works on a fresh copy. Without it
            // damage would pile up until nearly every document was refused at the first key.
            Json doc = sample;
            // Runs 1, 2, 3, 1 and so on, which gives 200 rounds for each count. Single changes
            // reach deep into an otherwise valid reply, while two or three test combinations.
            const int mutations = 1 + round % 3;
            for (int m = 0; m < mutations; ++m) test::mutate(doc, rng);
            try {
                // Returning normally is a good outcome as well: a mutation may hit a key that is
                // optional or read leniently.
                reader.read(doc);
            } catch (const FormatError&) {
                // The expected way to refuse a reply. This handler stands before the general one
                // because the first match wins, and a broader handler placed ahead could take
                // these as well.
                ++failures;
            } catch (const std::exception& e) {
                // Any other standard exception means an error slipped past the reader's own
                // checks. The dumped document is the input to replay, and the loop carries on, so
                // one run can report several.
                ADD_FAILURE() << reader.name << " threw " << e.what() << " for " << doc.dump();
            }
        }
        // Both outcomes must actually happen, or the mutations are not reaching the reader.
        EXPECT_GT(failures, 0) << reader.name;
        // 600 repeats the round limit of the loop above, so the two have to change together: with
        // more rounds, a healthy reader could exceed it.
        EXPECT_LT(failures, 600) << reader.name;
    }
}

}  // namespace
}  // namespace vt
