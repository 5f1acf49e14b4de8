// The game as the app reads it: the session view, the history record, the data recipe and
// a day's minute bars.

#include "view.h"

#include "http.h"
#include "scoring.h"
#include "trading.h"
#include "rng.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vtdev {

namespace {

// Money is rounded to 2 decimals and percentages to 4. Both stay JSON numbers, so trailing zeros
// are not kept.
json money(double v) { return json(roundTo(v, 2)); }
json pct(double v) { return json(roundTo(v, 4)); }
json optText(const std::optional<std::string>& s) { return s ? json(*s) : json(); }

constexpr const char* kBarsMark = "@@vt-bars@@";
constexpr const char* kWarmupMark = "@@vt-warmup@@";

// Numbers written the way the JSON library writes them: shortest round-trip form,
// and a real number always shows a fraction or an exponent.
void appendReal(std::string& out, double v) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v);
    const std::string_view text(buf, std::size_t(res.ptr - buf));
    out += text;
    // A whole number gets ".0", so 12 is written as 12.0 while 1e+20 stays as it is. The "n" in
    // the set catches nan and inf, which must not get a fraction.
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

void appendInt(std::string& out, long long v) {
    // The longest long long takes 20 characters, sign included.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, std::size_t(res.ptr - buf));
}

// Appends bars to a list written without its brackets.
void appendBars(const Game& g, int from, int to, bool revealed, std::string& out) {
    const bool oi = g.mode->pool == "futures";
    // The base is bar 0 and not the first bar of the slice, so a bar's ratio is the same whichever
    // call writes it. With 4000 at bar 0, a value of 4100 gives 1.025. Zero stands for "no
    // benchmark" and leads to null.
    const double firstBench = g.mode->benchmark ? g.bar(0).bench : 0;
    for (int k = from; k < to; ++k) {
        const Bar& b = g.bar(k);
        if (!out.empty()) out += ',';  // after the bars already in the list
        out += "{\"i\":";
        appendInt(out, k);
        out += ",\"o\":";
        appendReal(out, b.o);
        out += ",\"h\":";
        appendReal(out, b.h);
        out += ",\"l\":";
        appendReal(out, b.l);
        out += ",\"c\":";
        appendReal(out, b.c);
        out += ",\"v\":";
        appendReal(out, b.v);
        out += ",\"a\":";
        appendReal(out, b.a);
        out += ",\"d\":";
        // Dates appear only in revealed text. A negative minute marks a bar without a time of day,
        // which gets the date alone.
        if (revealed) {
            out += '"';
            out += Market::dateText(b.date);
            if (b.minute >= 0) {
                out += ' ';
                out += Market::minuteText(b.minute);
            }
            out += '"';
        } else {
            out += "null";
        }
        out += ",\"x\":";
        if (b.bench > 0 && firstBench > 0) appendReal(out, roundTo(b.bench / firstBench, 6));
        else out += "null";
        out += ",\"g\":";
        appendInt(out, b.flags);
        out += ",\"e\":";
        // The extra value is reported for the futures pool alone; elsewhere the key stays, with
        // null.
        if (oi) appendReal(out, b.extra);
        else out += "null";
        out += '}';
    }
}

// Keeps the bars already written as text, so a step formats just the new ones. If the kept text
// covers bars 0 to 59 and to is 61, only bar 60 is appended. The brackets are added on output and
// left out of the kept text, so it can grow at its end.
void writeBars(const Game& g, Game::BarsText& kept, int from, int to, bool revealed, std::string& out) {
    // The kept text can be extended only if it came from the same series, offset, first bar and
    // reveal state, and does not already reach past to. Finishing a game changes revealed, which
    // forces a rewrite because the earlier bars hold null dates. Anything new that affects a bar's
    // text must be added to this test.
    const bool reusable = kept.series == g.series.get() && kept.offset == g.offset && kept.from == from &&
                          kept.to <= to && kept.revealed == revealed;
    if (!reusable) {
        kept.series = g.series.get();
        kept.offset = g.offset;
        kept.from = kept.to = from;
        kept.revealed = revealed;
        kept.text.clear();
    }
    // Starts at the old kept.to, so that value must be moved forward afterwards, not before.
    appendBars(g, kept.to, to, revealed, kept.text);
    kept.to = std::max(kept.to, to);
    out += '[';
    out += kept.text;
    out += ']';
}

}  // namespace

// Builds the same fields as appendBars, but as a json value. The two must change together. A
// default json is null, which is what d and x remain when the date is hidden or there is no
// benchmark.
json barJson(const Game& g, int k, bool revealed) {
    const Bar& b = g.bar(k);
    json d;
    if (revealed) {
        std::string text = Market::dateText(b.date);
        if (b.minute >= 0) text += " " + Market::minuteText(b.minute);
        d = text;
    }
    json x;
    if (b.bench > 0 && g.mode->benchmark) {
        const double first = g.bar(0).bench;
        if (first > 0) x = roundTo(b.bench / first, 6);
    }
    const bool oi = g.mode->pool == "futures";
    return json{{"i", k},       {"o", b.o}, {"h", b.h}, {"l", b.l}, {"c", b.c},           {"v", b.v},
                {"a", b.a},     {"d", d},   {"x", x},   {"g", int(b.flags)}, {"e", oi ? json(b.extra) : json()}};
}

// Dumps the view with marks in place of the two bar lists, then copies the text around them and
// writes the lists in between. This way the bars never become json values.
void GameViews::write(const Game& g, std::string& out) const {
    const std::string text = viewJson(g).dump();
    const bool finished = g.status == "finished";
    // The bar lists go in where the document holds their marks.
    const std::string barsNeedle = std::string("\"bars\":\"") + kBarsMark + "\"";
    // The search includes the key and its quotes. A note that contains the mark cannot match,
    // because quotes inside a JSON string are escaped.
    const std::string warmupNeedle = std::string("\"warmup\":\"") + kWarmupMark + "\"";
    const auto bars = text.find(barsNeedle);
    const auto warmup = text.find(warmupNeedle);
    // The splicing below copies from front to back, so it needs both marks with "bars" first.
    // Otherwise the dumped text goes out unchanged.
    if (bars == std::string::npos || warmup == std::string::npos || warmup < bars) {
        out += text;
        return;
    }
    out.append(text, 0, bars);
    out += "\"bars\":";
    // Ends before the cursor, so bars the player has not reached are left out. The warm-up list
    // below runs from -warmup up to, but not including, 0.
    writeBars(g, g.barsText, 0, g.cursor, finished, out);
    out.append(text, bars + barsNeedle.size(), warmup - bars - barsNeedle.size());
    out += "\"warmup\":";
    writeBars(g, g.warmupText, -g.warmup, 0, finished, out);
    out.append(text, warmup + warmupNeedle.size(), std::string::npos);
}

// The result holds marks instead of bar lists, so it is meant to go through write(). Values that
// would identify the instrument remain null until the game is finished.
json GameViews::viewJson(const Game& g) const {
    const Instrument& in = market_.instrument(g.instrument);
    const bool finished = g.status == "finished";
    const double last = Trader::lastClose(g);
    const double equity = trader_.equityAt(g, last);
    // The cursor also counts the context bars shown at the start: with context 60 and cursor 75,
    // 15 bars have been played.
    const int played = g.cursor - g.context;
    int holding = 0, heavy = 0;
    // Bar k reads entry k - 1 of both lists, so context must be at least 1, or the index would
    // wrap around. Exposure of exactly 0.7 already counts as heavy.
    for (int k = g.context; k < g.cursor; ++k) {
        if (g.posAtClose[std::size_t(k - 1)] != 0) ++holding;
        if (g.exposureAtClose[std::size_t(k - 1)] >= 0.7) ++heavy;
    }
    // Both pointers may be null, either because the game has no pattern or goal or because the
    // lookup gives none. Each use below tests for that.
    const PatternConfig* pattern = g.pattern ? catalogue_.pattern(*g.pattern) : nullptr;
    const json* goal = g.goal ? catalogue_.goal(*g.goal) : nullptr;
    const json progress = scorer_.goalProgress(g, finished);
    const bool leveraged = g.mode->maxLeverage > 1;

    json fills = json::array();
    for (const Fill& f : g.fills)
        fills.push_back(json{{"bar_index", f.bar}, {"side", f.side}, {"qty", f.qty}, {"price", f.price},
                             {"fee", roundTo(f.fee, 2)}, {"forced", f.forced}, {"kind", f.kind}});
    json minuteDays;
    // One flag per bar from 0 to the cursor, in the same order as the bars list. The value is null
    // instead of a list for minute games and for instruments without minute data.
    if (!g.mode->minute && in.minuteFrom > 0) {
        minuteDays = json::array();
        for (int k = 0; k < g.cursor; ++k) minuteDays.push_back(market_.hasMinutes(g.instrument, g.bar(k).day));
    }
    json prev;
    if (g.prev) {
        prev = *g.prev;
        // Hides the earlier game's name and code while this one is running, in line with the null
        // ts_code and display_name further down.
        if (!finished) prev["display_name"] = prev["ts_code"] = nullptr;
        // The note of the earlier game as it stands now: it may be written after the replay began.
        const Game* earlier = games_.find(prev.value("session_id", std::string()));
        // The live note is used only if the earlier game still exists and has the same owner;
        // otherwise the one stored in g.prev stands. A note removed since then becomes null.
        if (earlier && earlier->owner == g.owner) prev["note"] = earlier->note ? json(*earlier->note) : json();
    }

    json v;
    v["session_id"] = g.id;
    v["daily"] = g.daily;
    v["novelty"] = optText(g.novelty);
    // Null while a daily game is unfinished; other games show the flag at once.
    v["counted"] = g.daily && !finished ? json() : json(g.counted);
    v["mode"] = g.mode->id;
    v["mode_label"] = g.mode->label;
    v["status"] = g.status;
    v["cursor"] = g.cursor;
    v["total_bars"] = g.total;
    v["context_bars"] = g.context;
    v["initial_cash"] = money(g.initialCash);
    v["cash"] = money(g.cash);
    v["qty"] = g.qty;
    v["avg_cost"] = json(roundTo(g.avgCost, 4));
    v["sellable"] = trader_.sellable(g);
    v["equity"] = money(equity);
    v["margin_used"] = money(g.margin);
    // Cash times the leverage where the mode allows more than 1: 100000 at 10 gives 1000000. Other
    // modes report plain cash.
    v["available"] = money(leveraged ? g.cash * g.mode->maxLeverage : g.cash);
    v["max_leverage"] = json(double(g.mode->maxLeverage));
    v["last_close"] = json(last);
    v["lot_size"] = in.lot;
    v["unit"] = g.mode->unit;
    v["bar_unit"] = g.mode->barUnit;
    v["bar_freq"] = g.mode->minute ? "minute" : "daily";
    v["warmup_bars"] = g.warmup;
    v["allow_short"] = g.mode->allowShort;
    v["t_plus_one"] = g.mode->tPlusOne;
    v["bars"] = kBarsMark;
    v["fills"] = std::move(fills);
    v["warmup"] = kWarmupMark;
    // The instrument stays hidden until the game is over.
    v["ts_code"] = finished ? json(in.code) : json();
    v["display_name"] = finished ? json(in.name) : json();
    v["score"] = g.score ? *g.score : json();
    v["at_end"] = g.cursor >= g.total;
    v["holding_days"] = holding;
    // The played bars split into holding and looking: 15 played with 6 held leaves 9.
    v["look_days"] = played - holding;
    v["heavy_days"] = heavy;
    v["open_count"] = g.openCount;
    v["liquidation_count"] = g.liquidationCount;
    const auto liq = trader_.liquidationPrice(g);
    v["liquidation_price"] = liq ? json(*liq) : json();
    v["take_profit"] = g.takeProfit ? json(*g.takeProfit) : json();
    v["stop_loss"] = g.stopLoss ? json(*g.stopLoss) : json();
    v["has_benchmark"] = g.mode->benchmark && g.bar(0).bench > 0;
    // Kept between 0 and 10800 seconds, so a clock that ran backwards does not give a negative
    // time and a game left open for days shows three hours.
    v["elapsed_sec"] = int(std::min<long long>(std::max<long long>(0, g.lastActionAt - g.createdAt), 3 * 3600));
    // A finished game reports 0. Otherwise the second argument is true while the position is
    // short.
    v["max_buy_qty"] = finished ? 0 : trader_.maxOpenQty(g, g.qty < 0);
    v["extra_metric"] = g.mode->pool == "futures" ? json{{"key", "oi"}, {"label", "持仓量"}, {"unit", "手"}, {"precision", 0}} : json();
    v["hold_return_pct"] = pct(scorer_.holdReturnPct(g));
    v["played_bars"] = played;
    v["trial"] = false;
    v["tier_change"] = g.tierChange ? *g.tierChange : json();
    v["wallet_change"] = g.walletChange ? *g.walletChange : json();
    v["new_achievements"] = g.newAchievements;
    v["custom"] = g.custom;
    v["pattern"] = optText(g.pattern);
    v["pattern_name"] = pattern ? json(pattern->name) : json();
    v["signal_name"] = pattern ? json(pattern->signalName) : json();
    v["pattern_side"] = pattern ? json(pattern->side) : json();
    v["goal"] = optText(g.goal);
    v["goal_title"] = goal ? (*goal)["title"] : json();
    v["replay_of"] = optText(g.replayOf);
    v["prev"] = prev;
    v["note"] = optText(g.note);
    v["note_max"] = 60;
    // Goal progress is an object only when there is something to report, so its type is tested
    // before the keys are read. Both values are null otherwise.
    v["goal_progress"] = progress.is_object() ? progress["progress"] : json();
    v["goal_on_track"] = progress.is_object() ? progress["on_track"] : json();
    v["pattern_facts"] = g.patternFacts ? *g.patternFacts : json();
    v["start_equity"] = money(g.startEquity);
    v["redraws"] = g.redraws;
    v["minute_days"] = std::move(minuteDays);
    v["strategy"] = g.strategyId ? json{{"id", *g.strategyId}, {"name", g.strategyName.value_or("")}} : json();
    v["seeded_entry"] = g.seeded ? json{{"bar_index", g.seeded->bar}, {"price", g.seeded->price}, {"qty", g.seeded->qty}} : json();
    return v;
}

// The short form of a game, without bars or account figures. It follows the same rule as viewJson:
// name and code, and here also the finish time, are null until the game is finished.
json recordJson(const Game& g, const Market& market, const Catalogue& catalogue) {
    const Instrument& in = market.instrument(g.instrument);
    const bool finished = g.status == "finished";
    const PatternConfig* pattern = g.pattern ? catalogue.pattern(*g.pattern) : nullptr;
    // The seeded entry is not an order by the player, so a game whose fills are all of that kind
    // reports false.
    const bool hasOrders = std::any_of(g.fills.begin(), g.fills.end(), [](const Fill& f) { return f.kind != "seeded"; });
    return json{{"session_id", g.id},
                {"mode", g.mode->id},
                {"mode_label", g.mode->label},
                {"pattern_name", pattern ? json(pattern->name) : json()},
                {"status", g.status},
                {"total_bars", g.total},
                {"cursor", g.cursor},
                {"created_at", isoTime(g.createdAt)},
                {"display_name", finished ? json(in.name) : json()},
                {"ts_code", finished ? json(in.code) : json()},
                {"finished_at", finished ? json(isoTime(g.finishedAt)) : json()},
                {"score", g.score ? *g.score : json()},
                {"counted", g.counted},
                {"daily", g.daily},
                {"custom", g.custom},
                {"replay_of", optText(g.replayOf)},
                {"has_orders", hasOrders},
                {"archived", g.archived},
                {"note", optText(g.note)}};
}

json GameViews::dataRecipe(const Game& g) const {
    // Checked first because the recipe gives the instrument code and the real dates, which the
    // view hides until then.
    if (g.status != "finished") throw ruleRefusal("揭晓之后才能看数据配方", "not_finished");
    const Instrument& in = market_.instrument(g.instrument);
    // Same date text as in the bar lists. The window runs from bar 0 to total - 1; warm-up bars
    // lie before its start and are given as a count.
    auto stamp = [&](int k) {
        const Bar& b = g.bar(k);
        std::string text = Market::dateText(b.date);
        if (b.minute >= 0) text += " " + Market::minuteText(b.minute);
        return text;
    };
    return json{{"data_recipe",
                 {{"ts_code", in.code},
                  {"window", {{"start", stamp(0)}, {"end", stamp(g.total - 1)}, {"total_bars", g.total}, {"warmup_bars", g.warmup}}},
                  {"digest", g.digest},
                  {"game_digest", g.digest.substr(0, 16)},
                  {"adj_anchor", 1.0},
                  {"sampled_at", isoTime(g.createdAt)}}},
                {"consistent", true},
                {"note", "本地合成行情，按种子重建"}};
}

json GameViews::intraday(const Game& g, long long row) const {
    // With 120 warm-up bars and the cursor at 75, rows -120 to 74 are allowed and 75 is refused,
    // so minute data cannot reveal a coming day. The test also makes the later casts of row to int
    // lossless.
    if (row < -g.warmup || row >= g.cursor) throw ruleRefusal("还没走到这一天", "not_revealed");
    // The complete reply for "not available". The early returns below just fill in the reason, so
    // the same keys are present in each case.
    json base = {{"available", false}, {"reason", nullptr}, {"bar_index", row}, {"scale_label", ""},
                 {"ticks", json::array()}, {"prev_close", nullptr}, {"bars", json::array()}};
    if (g.mode->minute) {
        base["reason"] = "分钟局本身就是分钟线";
        return base;
    }
    const Bar& day = g.bar(int(row));
    if (!market_.hasMinutes(g.instrument, day.day)) {
        // Tells two cases apart: the instrument has minute data but not for this day, or it has
        // none at all.
        base["reason"] = market_.instrument(g.instrument).minuteFrom > 0 ? "这一天没有分钟数据" : "这个品种没有分钟线";
        return base;
    }
    const auto minutes = market_.minutes(g.instrument, day.day);
    json bars = json::array();
    for (const MinuteBar& m : minutes)
        bars.push_back(json{{"t", Market::minuteText(m.minute)}, {"o", m.o}, {"h", m.h}, {"l", m.l}, {"c", m.c}, {"v", m.v}, {"avg", m.avg}});
    base["available"] = true;
    base["scale_label"] = "1 分钟";
    // Positions count trading minutes and skip the midday break. So 120 carries both 11:30 and
    // 13:00, 180 is 14:00, and 239 is the last of 240 bars.
    base["ticks"] = json::array({json{{"at", 0}, {"label", "09:30"}}, json{{"at", 60}, {"label", "10:30"}},
                                 json{{"at", 120}, {"label", "11:30/13:00"}}, json{{"at", 180}, {"label", "14:00"}},
                                 json{{"at", 239}, {"label", "15:00"}}});
    // Offset plus row is the day's place in the series. With offset 120, row -120 is the very
    // first bar, the index becomes -1 and the previous close is null instead of a read before the
    // start. Row 0 with warm-up bars before it still finds its predecessor.
    const int prevIndex = g.offset + int(row) - 1;
    base["prev_close"] = prevIndex >= 0 ? json(g.bar(int(row) - 1).c) : json();
    base["bars"] = std::move(bars);
    return base;
}

}  // namespace vtdev
