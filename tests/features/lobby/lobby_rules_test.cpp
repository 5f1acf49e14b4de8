// The lobby's pure rules: pools and their labels, the mode tables, custom training, the
// cards' texts and the locations the lobby pushes.

#include "app/router/locations.h"
#include "features/lobby/model/custom_train.h"
#include "features/lobby/model/lobby_cards.h"
#include "features/lobby/model/mode_catalog.h"
#include "features/lobby/model/mode_pool.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/profile/model/train_profile.h"
#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::readAs;

// Keys left out take the reader's defaults, such as not ready and T+1, so each case spells out
// only what it depends on.
TrainMode modeOf(const char* json) { return readAs<TrainMode>(json); }

// Counts switch to 万 with one decimal at exactly 10000: 9999 stays as digits, while 12345 is
// 1.2345 万 and shows "1.2 万". A unit adds 个 before it, and a zero count is written out like any
// other.
TEST(PoolLabel, CountsAndUnits) {
    const struct {
        int count;
        const char* unit;
        const char* want;
    } cases[] = {
        {9999, "", "9999"}, {10000, "", "1.0 万"}, {12345, "", "1.2 万"}, {1234, "U", "1234 个U"}, {23456, "U", "2.3 万个U"},
        {0, "信号", "0 个信号"},
    };
    for (const auto& c : cases) EXPECT_EQ(patternPoolLabel(c.count, QString::fromUtf8(c.unit)), QString::fromUtf8(c.want)) << c.count;
}

// An absent count shows a dash and drops the unit, whereas a sent 23456.7 gives "2.3 万个U" with the
// unit trimmed. The covered range needs both its first and last date, so a first date alone leaves
// just the update part. Timestamps are cut to the day, shorter dates such as "2026-06" stay as
// they are, and an empty update date counts as none.
TEST(ModePool, CountAndCoverage) {
    const struct {
        const char* json;
        const char* count;
        std::optional<const char*> coverage;
    } cases[] = {
        {R"({"unit": "U"})", "—", std::nullopt},
        {R"({"candidates": 23456.7, "unit": " U "})", "2.3 万个U", std::nullopt},
        {R"({"candidates": 5, "first_date": "2010-01-04T00:00:00Z", "updated_at": "2026-06-30T15:30:00Z"})", "5",
         "更新 2026-06-30"},
        {R"({"candidates": 5, "first_date": "2010-01-04", "last_date": "2026-06", "updated_at": ""})", "5",
         "覆盖 2010-01-04 ~ 2026-06"},
        {R"({"candidates": 5, "first_date": "2010", "last_date": "2026-06-30", "updated_at": "2026-07-01"})", "5",
         "覆盖 2010 ~ 2026-06-30 · 更新 2026-07-01"},
    };
    for (const auto& c : cases) {
        const auto pool = readAs<ModePool>(c.json);
        EXPECT_EQ(pool.countLabel(), QString::fromUtf8(c.count)) << c.json;
        // Compared as optionals, so a pool with nothing to say must give no value, which differs
        // from an empty string.
        EXPECT_EQ(pool.coverage(), c.coverage ? std::optional<QString>(QString::fromUtf8(*c.coverage)) : std::nullopt) << c.json;
    }
}

// An entry that is not an object is skipped, but a wrongly typed field inside an object entry
// fails the whole read.
TEST(ModePools, SkipsOddEntriesAndFailsOnWrongTypes) {
    const auto facts = json::parse(R"({"pools": {"b": {"candidates": 1}, "x": 3, "a": {"unit": "只"}}})");
    const ModePools pools = ModePools::fromFacts(facts);
    ASSERT_EQ(pools.entries.size(), 2u);
    // Entries keep the order of the document, "b" before "a", and are not sorted by key.
    EXPECT_EQ(pools.entries[0].first, "b");
    EXPECT_EQ(pools.entries[1].first, "a");
    EXPECT_EQ(pools.find(QStringLiteral("a"))->unit, "只");
    EXPECT_EQ(pools.find(QStringLiteral("x")), nullptr);
    // A missing "pools", one that is an array, or a root that is no object all give an empty set
    // without throwing.
    for (const char* text : {R"({"pools": []})", R"({})", R"([])"}) EXPECT_TRUE(ModePools::fromFacts(json::parse(text)).empty()) << text;
    for (const char* text : {R"({"pools": {"a": {"candidates": "3"}}})", R"({"pools": {"a": {"unit": 3}}})",
                             R"({"pools": {"a": {"total": "3"}}})", R"({"pools": {"a": {"first_date": 2010}}})"})
        EXPECT_THROW(ModePools::fromFacts(json::parse(text)), FormatError) << text;
}

// Only what departs from the plain case becomes a rule: short selling, T+0 and leverage above 1. A
// leverage of exactly 1 adds nothing, while 5 gives "5× 杠杆".
TEST(ModeTables, RulesBlurbsAndAccents) {
    const struct {
        const char* json;
        const char* rules;
    } cases[] = {
        {R"({"mode": "blind_a", "label": "A"})", ""},
        {R"({"mode": "futures", "label": "F", "allow_short": true, "t_plus_one": false, "max_leverage": 5})", "可做空|T+0|5× 杠杆"},
        {R"({"mode": "x", "label": "X", "max_leverage": 1})", ""},
        {R"({"mode": "x", "label": "X", "max_leverage": 2})", "2× 杠杆"},
    };
    for (const auto& c : cases) EXPECT_EQ(modeRules(modeOf(c.json)).join(QLatin1Char('|')), QString::fromUtf8(c.rules)) << c.json;

    // Accents and blurbs come from a table keyed by mode id. An id outside it has no accent, so
    // callers have to handle the empty optional.
    EXPECT_EQ(modeAccent(QStringLiteral("blind_a")), 0x4A7DFFu);
    EXPECT_EQ(modeBlurb(QStringLiteral("minute")), QStringLiteral("日内节奏，一局四个交易日"));
    EXPECT_FALSE(modeAccent(QStringLiteral("crypto")));
    // A ready mode outside the table still gets a card: the blurb is empty and the label is just
    // the name, with no trailing comma.
    const TrainMode fresh = modeOf(R"({"mode": "crypto", "label": "币", "ready": true})");
    EXPECT_EQ(modeCardBlurb(fresh), "");
    EXPECT_EQ(modeCardLabel(fresh, true), "币");
    // For a closed mode the server's reason takes the place of the blurb and also ends up in the
    // label.
    const TrainMode closed = modeOf(R"({"mode": "opt", "label": "期权", "ready": false, "reason": "还在做"})");
    EXPECT_EQ(modeCardBlurb(closed), "还在做");
    EXPECT_EQ(modeCardLabel(closed, false), "期权，暂未开放：还在做");
    // The label strings together the name, the table's blurb and the rules. T+0 does not appear
    // because "t_plus_one" is absent and defaults to true.
    EXPECT_EQ(modeCardLabel(modeOf(R"({"mode": "futures", "label": "期货", "ready": true, "allow_short": true})"), true),
              "期货，商品与股指，练方向也练止损，可做空");
}

// A stable split, not a sort: B and C are ready and move ahead, and both groups keep the order
// they were sent in.
TEST(ModeTables, ReadyModesComeFirstInServerOrder) {
    const std::vector<TrainMode> modes{modeOf(R"({"mode": "A", "label": "A"})"), modeOf(R"({"mode": "B", "label": "B", "ready": true})"),
                                       modeOf(R"({"mode": "C", "label": "C", "ready": true})"), modeOf(R"({"mode": "D", "label": "D"})")};
    QStringList order;
    for (const TrainMode& m : modesInCardOrder(modes)) order << m.mode;
    EXPECT_EQ(order.join(QString()), "BCAD");
}

// A closed mode says so whatever pool or size it has. For a ready one the pool's own count label
// wins when there is a pool; otherwise the mode's pool size is used with "可出题", and a dash stands
// for an unknown size. Both counts are 12345 here, so the unit shows which source was taken.
TEST(ModeTables, PoolLines) {
    const ModePool pool = readAs<ModePool>(R"({"candidates": 12345, "unit": "只"})");
    const struct {
        const char* mode;
        bool withPool;
        const char* want;
    } cases[] = {
        {R"({"mode": "a", "label": "A", "ready": true, "pool_size": 12345})", true, "1.2 万个只"},
        {R"({"mode": "a", "label": "A", "ready": true, "pool_size": 12345})", false, "1.2 万 可出题"},
        {R"({"mode": "a", "label": "A", "ready": true})", false, "— 可出题"},
        {R"({"mode": "a", "label": "A", "pool_size": 3})", true, "暂未开放"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modePoolLine(modeOf(c.mode), c.withPool ? &pool : nullptr), QString::fromUtf8(c.want)) << c.mode << c.withPool;
}

// Repeated rows are not added up: mode "a" with 2 and then 7 games gives 7, not 9. A mode without
// a row gives no value, which is different from zero games.
TEST(ModeTables, GamesPerModeTakeTheLaterRow) {
    EXPECT_TRUE(modeGamesOf(std::nullopt).empty());
    const auto profile = readAs<TrainProfile>(R"({"by_mode": [{"mode": "a", "games": 2}, {"mode": "b", "games": 5},
        {"mode": "a", "games": 7}]})");
    const ModeGames games = modeGamesOf(profile);
    EXPECT_EQ(modeGamesFor(games, QStringLiteral("a")), 7);
    EXPECT_EQ(modeGamesFor(games, QStringLiteral("b")), 5);
    EXPECT_FALSE(modeGamesFor(games, QStringLiteral("c")));
}

// The order matters: the closed mode comes first so that the default choice has to step over it to
// "blind_a". The other two each restrict the filters in their own way, one by event sampling and
// one by minute bars.
std::vector<TrainMode> customModes() {
    return {modeOf(R"({"mode": "closed", "label": "关", "ready": false})"), modeOf(R"({"mode": "blind_a", "label": "A股", "ready": true})"),
            modeOf(R"({"mode": "limit_up", "label": "涨停板", "ready": true, "event_sampled": true})"),
            modeOf(R"({"mode": "minute", "label": "分钟线", "ready": true, "bar_freq": "minute"})")};
}

// The current year is passed in, so the results do not depend on the clock. With 2026 the fifth
// preset starts at 2026 - 3 = 2023 and the last one covers 2026 alone.
TEST(CustomTrain, Presets) {
    const auto presets = customTrainPresets(2026);
    ASSERT_EQ(presets.size(), 6u);
    EXPECT_EQ(presets[0].label, "2015 股灾");
    EXPECT_EQ(presets[4].label, "近三年");
    EXPECT_EQ(std::make_pair(presets[4].from, presets[4].to), std::make_pair(2023, 2026));
    EXPECT_EQ(std::make_pair(presets[5].from, presets[5].to), std::make_pair(2026, 2026));
}

// One object goes through the whole sequence, so each step starts from the choices the earlier
// ones left. Moving a step changes what the later checks see.
TEST(CustomTrain, ChoicesAndWhatTheyAllow) {
    CustomTrain t(customModes());
    EXPECT_EQ(t.choice().mode, "blind_a");
    EXPECT_TRUE(t.choice().excludeSt);
    EXPECT_EQ(t.startLabel(), "开始");
    const auto presets = customTrainPresets(2026);

    // Years and a trend are both set from here on, which makes the game unscored and gives the
    // lead that names both reasons.
    t.choosePreset(presets[0]);
    t.chooseTrend(QStringLiteral("up"));
    EXPECT_TRUE(t.unscored());
    EXPECT_EQ(t.startLabel(), "开始（不计分）");
    EXPECT_EQ(t.trendDescription(), QStringLiteral("开局这 60 根在涨 —— 练追趋势还是等回调"));
    EXPECT_TRUE(t.nonscoringLead()->startsWith(QStringLiteral("选了市况就知道这段是哪几年，挑了走势")));

    // An event-sampled mode drops only the trend.
    t.chooseMode(QStringLiteral("limit_up"));
    // Switching the mode itself clears the choice the new mode cannot use. The 2015 preset
    // survives, so the game stays unscored and the lead now speaks of the years only.
    EXPECT_FALSE(t.choice().setup);
    EXPECT_EQ(t.choice().yearFrom, 2015);
    EXPECT_FALSE(t.trendAllowed());
    EXPECT_EQ(t.unsupportedText(), QStringLiteral("涨停板是围绕「事件那一根」出题的 —— 用不上开局走势"));
    EXPECT_EQ(t.nonscoringLead(), QStringLiteral("选了市况就等于知道了这段是哪几年 —— 双盲没了，这一局"));

    // Minute bars drop both.
    t.chooseMode(QStringLiteral("minute"));
    // Checks three optionals at once: the expression is true as soon as one of them still holds a
    // value.
    EXPECT_FALSE(t.choice().yearFrom || t.choice().yearTo || t.choice().setup);
    EXPECT_EQ(t.unsupportedText(), QStringLiteral("分钟局按交易日切窗口 —— 市况与开局走势都用不上"));
    // With years and trend gone nothing gives the period away, so the plain start label returns.
    EXPECT_EQ(t.startLabel(), "开始");

    // Coming back does not restore what the minute mode cleared, so the preset below is chosen
    // from a clean state.
    t.chooseMode(QStringLiteral("blind_a"));
    t.choosePreset(presets[1]);
    EXPECT_TRUE(t.presetSelected(presets[1]));
    t.choosePreset(presets[1]);  // the selected one again clears it
    EXPECT_FALSE(t.choice().yearFrom);
    // Trends toggle the same way as presets: choosing "down" twice leaves none.
    t.chooseTrend(QStringLiteral("down"));
    t.chooseTrend(QStringLiteral("down"));
    EXPECT_FALSE(t.choice().setup);
    // Only a trend is set at this point, which gives the third wording of the lead.
    t.chooseTrend(QStringLiteral("range"));
    EXPECT_EQ(t.nonscoringLead(), QStringLiteral("开局是涨还是跌，本来是你自己要判的第一件事 —— 挑了走势就等于替你判了，这一局"));
}

// With no ready mode there is nothing to fall back on, so the mode and the result both stay empty
// and no location can be built.
TEST(CustomTrain, NoReadyModeGivesNoResult) {
    CustomTrain t({modeOf(R"({"mode": "closed", "label": "关"})")});
    EXPECT_FALSE(t.currentMode());
    EXPECT_FALSE(t.result());
}

// Starting values matter: ST exclusion is on by default, so "nost=1" appears unless a case turns
// it off, and then the key is dropped instead of being written as 0. Years, trend and hold add
// keys only when chosen. A preset of a single year writes it twice, as "from=2015&to=2015".
TEST(LobbyLocations, CustomTrainingQuery) {
    const auto presets = customTrainPresets(2026);
    const struct {
        std::function<void(CustomTrain&)> choose;
        const char* want;
    } cases[] = {
        {[&](CustomTrain& t) { t.choosePreset(presets[0]); }, "/training?mode=blind_a&from=2015&to=2015&nost=1"},
        {[](CustomTrain& t) { t.setExcludeSt(false); }, "/training?mode=blind_a"},
        {[](CustomTrain& t) { t.setHold(true); }, "/training?mode=blind_a&nost=1&hold=1"},
        {[](CustomTrain& t) { t.chooseTrend(QStringLiteral("up")); }, "/training?mode=blind_a&nost=1&setup=up"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, since choices would otherwise carry over into the next
        // query.
        CustomTrain t(customModes());
        c.choose(t);
        const auto result = t.result();
        ASSERT_TRUE(result);
        // Custom training leaves the profit-or-loss filter unset, even in the case that turns hold
        // on.
        EXPECT_FALSE(result->filters.holdPnl);
        EXPECT_EQ(customTrainLocation(*result), QString::fromUtf8(c.want));
    }
}

// Ids come from the server and may hold characters that mean something in a query. Unescaped,
// "x&session=1" would add a session parameter of its own; escaped, it remains the value of "mode".
// Spaces turn into "+" and other text into percent-coded UTF-8. An empty mode drops its key, and
// an action writes its known keys in a fixed order, a true flag as 1, and ignores "other".
TEST(LobbyLocations, ServerValuesStayOneValue) {
    const QString odd = QStringLiteral("x&session=1");
    const struct {
        QString got;
        const char* want;
    } cases[] = {
        {modeStartLocation(odd), "/training?mode=x%26session%3D1&new=1"},
        {customTrainLocation(CustomTrainResult{TrainFilters{}, odd}), "/training?mode=x%26session%3D1"},
        {patternTrainLocation(QStringLiteral("w b")), "/training?pat=w+b"},
        {patternBacktestLocation(QStringLiteral("a/b")), "/backtest?pattern=a%2Fb"},
        {goalTrainLocation(QStringLiteral("止损")), "/training?goal=%E6%AD%A2%E6%8D%9F"},
        {strategyTrainingLocation(QStringLiteral("s1"), QString()), "/training?strategy=s1&new=1"},
        {strategyTrainingLocation(QStringLiteral("s1"), QStringLiteral("etf")), "/training?mode=etf&strategy=s1&new=1"},
        {actionLocation(json::parse(R"({"goal": "g", "mode": "m&x", "daily": true, "other": 1})")), "/training?mode=m%26x&goal=g&daily=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

// An active game reopens in training with its session and mode, a finished one opens its review
// with the session alone, and an abandoned one leads nowhere, so its row has no location to push.
TEST(LobbyLocations, RecordTaps) {
    const auto record = [](const char* status) {
        return readAs<SessionRecord>(std::string(R"({"session_id": "a&b", "mode": "m x", "mode_label": "M", "status": ")") + status +
                                     R"(", "total_bars": 1, "cursor": 0, "created_at": ""})");
    };
    EXPECT_EQ(recordTapLocation(record("active")), QStringLiteral("/training?session=a%26b&mode=m+x"));
    EXPECT_EQ(recordTapLocation(record("finished")), QStringLiteral("/review?session=a%26b"));
    EXPECT_FALSE(recordTapLocation(record("abandoned")));
}

// The second argument of suggestionShows selects the home page. A "resume" suggestion shows in the
// lobby but not there, and kind "none" or an empty title hides the card in both places.
TEST(LobbyCards, SuggestionShows) {
    const auto s = [](const char* json) { return std::optional<TrainSuggestion>(readAs<TrainSuggestion>(json)); };
    const struct {
        std::optional<TrainSuggestion> s;
        bool lobby, home;
    } cases[] = {
        {std::nullopt, false, false},
        {s(R"({"kind": "none", "title": "x"})"), false, false},
        {s(R"({"kind": "pattern", "title": ""})"), false, false},
        {s(R"({"kind": "resume", "title": "接着打"})"), true, false},
        {s(R"({"kind": "pattern", "title": "练"})"), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggestionShows(c.s, false), c.lobby);
        EXPECT_EQ(suggestionShows(c.s, true), c.home);
    }
    // A count of zero gives no line at all instead of one that says 0.
    EXPECT_FALSE(suggestionSwapLine(readAs<TrainSuggestion>(R"({"today_swapped": 0})")));
    EXPECT_EQ(suggestionSwapLine(readAs<TrainSuggestion>(R"({"today_swapped": 2})")), QStringLiteral("今天已经换掉 2 局"));
    // A strategy alone does not make the action one the card can carry out.
    EXPECT_FALSE(readAs<TrainSuggestion>(R"({"action": {"strategy": "s"}})").canAct());
}

// The missing "mine" reads as zero games and is still written out. The pool size goes through the
// same shortening as the other pool labels, 23456 to "2.3 万".
TEST(LobbyCards, WeekLines) {
    const auto week = readAs<TrainWeek>(R"({"theme": {"id": "w", "name": "W底", "pool_size": 23456, "unit": "U"},
        "last": {"id": "f", "name": "旗形", "mine": {"played": 3}}})");
    EXPECT_EQ(weekMineLine(*week.theme, week.mine), "2.3 万个U · 本周你打了 0 局");
    EXPECT_EQ(weekLastLine(*week.last), "上周练的是「旗形」，你打了 3 局");
}

// B and D, which name no side, come ahead of the exit patterns A and C, and input order is kept
// within each pair.
TEST(LobbyCards, PatternRow) {
    std::vector<TrainPattern> items;
    for (const char* json : {R"({"id": "A", "name": "a", "side": "exit"})",
                             R"({"id": "B", "name": "b", "ready": true, "pool_size": 12, "unit": "信号"})",
                             R"({"id": "C", "name": "c", "side": "exit", "trainable": false})", R"({"id": "D", "name": "d", "trainable": false})"})
        items.push_back(readAs<TrainPattern>(json));
    QStringList order;
    for (const TrainPattern& p : patternsInRowOrder(items)) order << p.id;
    EXPECT_EQ(order.join(QString()), "BDAC");

    // The index refers to the list as it was read, not to the row order above. A has no pool yet,
    // so it cannot be tapped and is faded. C cannot be trained but still leads to a backtest, so
    // it keeps full opacity.
    const struct {
        int at;
        PatternTap tap;
        const char* text;
        double opacity;
    } cases[] = {
        {0, PatternTap::none, "还没建池", 0.45},
        {1, PatternTap::train, "12 个信号", 1.0},
        {2, PatternTap::backtest, "只能回测 · 点开去跑", 1.0},
    };
    for (const auto& c : cases) {
        const TrainPattern& p = items[static_cast<std::size_t>(c.at)];
        EXPECT_EQ(patternTap(p), c.tap) << p.id.toStdString();
        EXPECT_EQ(patternStateText(p).text, QString::fromUtf8(c.text)) << p.id.toStdString();
        EXPECT_EQ(patternOpacity(p), c.opacity) << p.id.toStdString();
    }
}

}  // namespace
}  // namespace vt
