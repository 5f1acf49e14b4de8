// The review of a finished game, one function a section; review() puts them in reply order.

#include "review.h"

#include "rng.h"
#include "scoring.h"
#include "view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace vtdev {

namespace {

constexpr int kEntryBars = 5;     // an entry is judged by the move over these bars
constexpr int kAfterBars = 10;    // an exit by the move over these bars after it
constexpr int kExitWindow = 5;    // the last exit, when flat at the end, by these bars
constexpr std::size_t kRecent = 10;  // recent games looked at for the same missteps
constexpr std::size_t kListed = 5;   // gaps listed; the rest are summed

json pct(double v) { return json(roundTo(v, 4)); }

// The move is a price move, flipped for a short: a 4 % fall after closing a short becomes +4 and
// reads early. Exactly 3 either way is still flat, and a side of 0 counts as long.
const char* verdictFor(double afterPct, int side) {
    // Positive side: the player was long; a rise afterwards means the exit came early.
    const double move = afterPct * (side >= 0 ? 1 : -1);
    if (move > 3) return "early";
    if (move < -3) return "good";
    return "flat";
}

std::pair<std::string, std::string> causeOf(const std::string& exit, double pnlPct) {
    if (exit == "stop") return {"stop_hit", "止损"};
    if (exit == "take") return {"take_hit", "止盈"};
    if (exit == "liq") return {"liquidated", "强平"};
    return pnlPct >= 0 ? std::make_pair(std::string("manual_win"), std::string("主动止盈"))
                       : std::make_pair(std::string("manual_loss"), std::string("主动认亏"));
}

const char* exitWhy(const std::string& exit) {
    return exit == "stop"   ? "价格碰到了你挂的止损价"
           : exit == "take" ? "价格碰到了你挂的止盈价"
           : exit == "liq"  ? "保证金不够，被强制平仓"
                            : "你自己下的单";
}

// The short name of a misstep, for its repeat line.
const char* missLabel(const std::string& kind) {
    if (kind == "early_entry") return "抢跑";
    if (kind == "late_entry") return "没跟上";
    if (kind == "no_stop") return "该走没走";
    if (kind == "early_exit") return "走早了";
    if (kind == "held_too_long") return "拿太久";
    return "其他";
}

}  // namespace

// Game indices shared by the sections. first is the bar just before play began, since the first
// played move runs from its close; last is the newest played bar and is included, while seriesEnd
// is one past the last bar with data. The game and instrument are held by reference and must
// outlive the Span.
struct Reviewer::Span {
    Span(const Game& game, const Instrument& instrument)
        : g(game), in(instrument), first(game.context - 1), last(game.cursor - 1),
          seriesEnd(std::min(game.seriesSize() - game.offset, game.cursor + game.tail)) {
        // Baseline for entries: the average 5-bar move from any bar of the played stretch.
        for (int k = first; k + kEntryBars <= last; ++k, ++baseN) baseSum += (closeAt(k + kEntryBars) / closeAt(k) - 1) * 100;
    }
    const Game& g;
    const Instrument& in;
    const int first, last;
    const int seriesEnd;  // game indices with data: the played bars and the tail after the settlement
    // Sum and count of the overlapping 5-bar moves, in percent. With first 59 and last 79 the
    // starts run from 59 to 74, so baseN is 16; it stays 0 when last is less than five bars after
    // first.
    double baseSum = 0;
    int baseN = 0;

    // Indices past the data are held at the final bar, so a caller that needs a true close must
    // check the range first. Only the upper end is clamped.
    double closeAt(int k) const { return g.bar(std::min(k, seriesEnd - 1)).c; }
    // Sets the five bars after the opening against the baseline, both turned to the player's side
    // so that a positive number is favourable for a short too. The move starts from the close of
    // the opening bar, not from the fill price.
    void judgeEntry(json& item, int openBar, int side, bool seeded) const {
        // The window must end within the played stretch; the tail is left out even when it has
        // data, which keeps the entry and its baseline on the same bars.
        if (openBar + kEntryBars <= last) {
            item["entry_pct"] = pct((closeAt(openBar + kEntryBars) / closeAt(openBar) - 1) * 100 * side);
            item["entry_base_pct"] = baseN ? pct(baseSum / baseN * side) : json();
        } else {
            item["entry_pct"] = nullptr;
            item["entry_base_pct"] = nullptr;
        }
        item["entry_bars"] = kEntryBars;
        item["entry_seeded"] = seeded;
    }
};

// Both ends are included and name the bars whose moves the two lived through differently, so the
// positions that matter are those at the closes one bar earlier.
struct Reviewer::Gap {
    int from, to;
    bool youIn;
    double impact;  // points the player's equity did against the rule's over the stretch
    std::string kind;
    // refI is the first rule action from the close before the gap to its end. yourI is the
    // player's latest own fill up to that end, which may be from long before the gap.
    std::optional<int> refI, yourI;
};

// The percentages are plain sums of one-bar moves, not compounded, so they need not match the
// equity curve. downOut is kept as a negative number.
struct Reviewer::InOut {
    double caught = 0, upOut = 0, downOut = 0, exposureSum = 0;
    int inBars = 0, outBars = 0, runs = 0;
    bool hadShort = false;
    const char* split = "flat";
};

struct Reviewer::AfterQuit {
    int bars = 0;
    int sideAtEnd = 0;
    json pct, verdict, exitVerdict;
};

json Reviewer::reasonLabel(const std::string& rid) const {
    if (rid.empty()) return nullptr;
    const json* r = catalogue_.reason(rid);
    return r ? (*r)["label"] : json(rid);
}

// Adds to judged and early without resetting them, so the caller starts both at zero. A trip with
// no bar after its close gets null verdicts and enters neither count.
json Reviewer::tripsJson(const Span& s, int& judged, int& early) const {
    json trips = json::array();
    for (const Trip& t : s.g.trips) {
        const int side = t.side == "long" ? 1 : -1;
        // Worked out from the two prices alone, with no fees taken off. A short opened at 100 and
        // closed at 90 gives (0.9 - 1) * 100 * -1 = 10.
        const double pnlPct = (t.closePrice / t.openPrice - 1) * 100 * side;
        json item = {{"side", t.side}, {"open_i", t.openBar}, {"close_i", t.closeBar}, {"qty", t.qty},
                     {"open_price", t.openPrice}, {"close_price", t.closePrice},
                     {"pnl", roundTo((t.closePrice - t.openPrice) * side * t.qty * s.in.multiplier, 2)},
                     {"pnl_pct", pct(pnlPct)}, {"hold_bars", t.closeBar - t.openBar}, {"exit", t.exit},
                     {"open_reason", reasonLabel(t.openReason)}, {"close_reason", reasonLabel(t.closeReason)}};
        // Played bars after the close count as well as the tail. With seriesEnd 100 and a close on
        // bar 95 four bars remain, so the window shrinks to 4; a close on bar 99 leaves nothing to
        // judge.
        const int afterBars = std::min(kAfterBars, s.seriesEnd - 1 - t.closeBar);
        if (afterBars > 0) {
            const double after = (s.closeAt(t.closeBar + afterBars) / t.closePrice - 1) * 100;
            // Starting from 0 keeps the best from going negative. It is turned to the player's
            // side, while after stays a raw price move because verdictFor applies the side itself.
            double best = 0;
            for (int k = 1; k <= afterBars; ++k) best = std::max(best, (s.closeAt(t.closeBar + k) / t.closePrice - 1) * 100 * side);
            item["after_pct"] = pct(after);
            item["best_pct"] = pct(best);
            item["after_bars"] = afterBars;
            item["exit_verdict"] = verdictFor(after, side);
            ++judged;
            if (item["exit_verdict"] == "early") ++early;
        } else {
            item["after_pct"] = nullptr;
            item["best_pct"] = nullptr;
            item["after_bars"] = 0;
            item["exit_verdict"] = nullptr;
        }
        s.judgeEntry(item, t.openBar, side, t.seeded);
        const auto [cause, label] = causeOf(t.exit, pnlPct);
        item["cause"] = cause;
        item["cause_label"] = label;
        item["why"] = exitWhy(t.exit);
        trips.push_back(std::move(item));
    }
    return trips;
}

// Lots are marked to the last played close, not to the tail. Their side is taken from the sign of
// the net position, so all of them share it.
json Reviewer::openLotsJson(const Span& s) const {
    json openLots = json::array();
    const double lastPrice = s.g.bar(s.last).c;
    for (const OpenLot& lot : s.g.lots) {
        const int side = s.g.qty >= 0 ? 1 : -1;
        const double pnlPct = (lastPrice / lot.price - 1) * 100 * side;
        json item = {{"side", side > 0 ? "long" : "short"}, {"open_i", lot.bar}, {"qty", lot.qty}, {"open_price", lot.price},
                     {"last_price", lastPrice}, {"pnl", roundTo((lastPrice - lot.price) * side * lot.qty * s.in.multiplier, 2)},
                     {"pnl_pct", pct(pnlPct)}, {"hold_bars", s.last - lot.bar}, {"open_reason", reasonLabel(lot.reason)}};
        s.judgeEntry(item, lot.bar, side, lot.seeded);
        item["cause"] = "still_open";
        item["cause_label"] = "结算时还拿着";
        item["why"] = "结算时这一仓没有平";
        openLots.push_back(std::move(item));
    }
    return openLots;
}

// In and out of the market, bar by bar.
Reviewer::InOut Reviewer::inAndOut(const Span& s) {
    const Game& g = s.g;
    InOut io;
    bool prevOutMoving = false;
    for (const Fill& f : g.fills) io.hadShort = io.hadShort || f.side == "short";
    // A bar's move belongs to the position held at the close before it, hence the k - 1 look-ups.
    // Starting at g.context makes the first move run from the close of Span's first.
    for (int k = g.context; k <= s.last; ++k) {
        const int pos = g.posAtClose[std::size_t(k - 1)];
        const double move = (g.bar(k).c / g.bar(k - 1).c - 1) * 100;
        if (pos != 0) {
            ++io.inBars;
            io.caught += move * (pos > 0 ? 1 : -1);
            io.exposureSum += g.exposureAtClose[std::size_t(k - 1)] * 100;
            prevOutMoving = false;
        } else {
            ++io.outBars;
            if (move > 0) io.upOut += move;
            else io.downOut += move;
            // Neighbouring moves above 1 % in size make one run, even when they differ in
            // direction. Moves of 1.5, 2, 0.2 and -1.3 while out give two runs; a bar in the
            // market also ends a run.
            if (std::fabs(move) > 1 && !prevOutMoving) ++io.runs;
            prevOutMoving = std::fabs(move) > 1;
        }
    }
    // Each direction must pass 2 points by itself, as the two sums do not cancel here: 3.5 up with
    // -1 down is missed, 3.5 with -4 is both.
    io.split = io.upOut > 2 && io.downOut < -2 ? "both" : io.upOut > 2 ? "missed" : io.downOut < -2 ? "dodged" : "flat";
    return io;
}

// The best or worst wave of the played stretch, and how much of it the player held.
json Reviewer::waveJson(const Span& s, bool best) {
    const Game& g = s.g;
    // One pass keeps the lowest close so far in lowAt, or the highest when the worst wave is
    // wanted, and measures each close against it. Closes of 10, 8, 12, 6, 8 give a best wave from
    // 8 to 12, +50 %, and a worst from 12 to 6, -50 %.
    int from = s.first, to = s.first, lowAt = s.first;
    double bestMove = 0;
    for (int k = s.first; k <= s.last; ++k) {
        const double c = g.bar(k).c;
        if (best ? c < g.bar(lowAt).c : c > g.bar(lowAt).c) lowAt = k;
        const double move = (c / g.bar(lowAt).c - 1) * 100;
        if (best ? move > bestMove : move < bestMove) bestMove = move, from = lowAt, to = k;
    }
    if (from == to) return nullptr;
    int held = 0;
    // The count starts at from + 1 because the wave's first bar only supplies the starting close;
    // a wave from 11 to 15 has four bars to hold.
    for (int k = from + 1; k <= to; ++k) held += g.posAtClose[std::size_t(k - 1)] != 0;
    return json{{"from_i", from}, {"to_i", to}, {"pct", pct(bestMove)}, {"held_bars", held},
                {"held_note", "这一段 " + std::to_string(to - from) + " 根里你拿了 " + std::to_string(held) + " 根"}};
}

// After the settlement, on the tail bars.
Reviewer::AfterQuit Reviewer::afterQuit(const Span& s) {
    const Game& g = s.g;
    AfterQuit a;
    a.bars = std::max(0, s.seriesEnd - 1 - s.last);
    a.sideAtEnd = g.qty > 0 ? 1 : g.qty < 0 ? -1 : 0;
    if (a.bars == 0) return a;
    const double after = (s.closeAt(s.seriesEnd - 1) / g.bar(s.last).c - 1) * 100;
    a.pct = pct(after);
    // A player still holding is judged by that position, one who ended flat by the side of the
    // last closed trip. With neither, only the price move is reported.
    int lastSide = a.sideAtEnd;
    int lastExit = -1;
    if (!g.trips.empty()) {
        lastExit = g.trips.back().closeBar;
        if (lastSide == 0) lastSide = g.trips.back().side == "long" ? 1 : -1;
    }
    if (lastSide != 0) {
        a.verdict = verdictFor(after, lastSide);
        // The range test keeps closeAt from clamping, which would judge the exit on fewer than
        // five bars. The window starts at the exit bar, so it can lie wholly within the played
        // stretch.
        if (a.sideAtEnd == 0 && lastExit >= 0 && lastExit + kExitWindow < s.seriesEnd)
            a.exitVerdict = verdictFor((s.closeAt(lastExit + kExitWindow) / s.closeAt(lastExit) - 1) * 100, lastSide);
    }
    return a;
}

// rule and ruleActions must come from one ruleCurve call on this game: rule[0] belongs to bar
// first, and the actions are in rising bar order. A curve shorter than the stretch yields no gaps,
// which keeps the indexing below in range.
std::vector<Reviewer::Gap> Reviewer::findGaps(const Game& g, const std::vector<double>& rule, const json& ruleActions) {
    const int first = g.context - 1, last = g.cursor - 1;
    if (last < first || rule.size() < std::size_t(last - first + 1)) return {};
    std::vector<bool> ruleIn(std::size_t(last - first + 1), false);
    {
        // Replays the actions into one flag per bar, the rule's position after that bar's close.
        // The index only moves forward, so an action out of order or before first would block
        // those behind it.
        bool in = false;
        std::size_t a = 0;
        for (int k = first; k <= last; ++k) {
            while (a < ruleActions.size() && ruleActions[a]["i"].get<int>() == k) {
                in = ruleActions[a]["action"] == "buy";
                ++a;
            }
            ruleIn[std::size_t(k - first)] = in;
        }
    }
    std::vector<Gap> gaps;
    for (int k = first + 1; k <= last;) {
        const bool you = g.posAtClose[std::size_t(k - 1)] != 0, ruleHeld = ruleIn[std::size_t(k - 1 - first)];
        if (you == ruleHeld) {
            ++k;
            continue;
        }
        // The position at the close of end decides bar end + 1, so the gap grows while both
        // standings stay as they were at its start.
        int end = k;
        while (end + 1 <= last && (g.posAtClose[std::size_t(end)] != 0) == you &&
               ruleIn[std::size_t(end - first)] == ruleHeld && you != ruleHeld)
            ++end;
        // Measured from the close before the gap. For bars 12 to 15 with first at 9, equity goes
        // from index 11 to 15 and the rule's curve from 2 to 6, since that curve starts at first.
        const double yours = (g.equityAtClose[std::size_t(end)] / g.equityAtClose[std::size_t(k - 1)] - 1) * 100;
        const double rules = (rule[std::size_t(end - first)] / rule[std::size_t(k - 1 - first)] - 1) * 100;
        Gap gap{k, end, you, yours - rules, "", std::nullopt, std::nullopt};
        for (const auto& a : ruleActions)
            if (a["i"].get<int>() >= k - 1 && a["i"].get<int>() <= end) {
                gap.refI = a["i"].get<int>();
                break;
            }
        for (const Fill& f : g.fills)
            if (f.kind != "seeded" && f.bar <= end) gap.yourI = f.bar;
        if (you) {
            const bool ruleEnteredLater = gap.refI && ruleActions.size() && std::any_of(ruleActions.begin(), ruleActions.end(), [&](const json& a) {
                return a["action"] == "buy" && a["i"].get<int>() > end;
            });
            gap.kind = ruleEnteredLater ? "early_entry" : yours >= 0 ? "held_too_long" : "no_stop";
        } else {
            // Here the player is out and the rule is in. A buy as the first action near the gap
            // means a missed entry; a sell, or no action, means the rule was already holding. If
            // the rule buys on bar 20 while the player is out, the gap starts at 21 with refI 20.
            const bool ruleJustBought = gap.refI && std::any_of(ruleActions.begin(), ruleActions.end(), [&](const json& a) {
                return a["action"] == "buy" && a["i"].get<int>() == *gap.refI;
            });
            gap.kind = ruleJustBought ? "late_entry" : "early_exit";
        }
        gaps.push_back(gap);
        k = end + 1;
    }
    return gaps;
}

// The largest gaps with the same missteps in the player's recent finished games before
// this one; `hidden` sums the impact of those not listed.
json Reviewer::gapsJson(const Game& g, const std::vector<const Game*>& ownerGames, const std::vector<Gap>& ranked,
                        double& hidden) const {
    std::vector<std::pair<const Game*, Gap>> recentMisses;
    std::size_t recentGames = 0;
    for (const Game* other : ownerGames) {
        // Relies on ownerGames being newest first, so the cap keeps the ten nearest. Games dropped
        // by the filter below do not use up a place.
        if (recentGames >= kRecent) break;
        if (other == &g || other->status != "finished" || other->finishedAt > g.finishedAt) continue;
        ++recentGames;
        json otherActions = json::array();
        std::string otherExit;
        const auto otherRule = scorer_.ruleCurve(*other, &otherActions, &otherExit);
        for (const Gap& x : findGaps(*other, otherRule, otherActions))
            if (x.impact <= -0.05) recentMisses.emplace_back(other, x);
    }
    auto repeatOf = [&](const Gap& x) -> json {
        if (x.impact > -0.05) return nullptr;
        json games = json::array();
        for (const auto& [other, miss] : recentMisses)
            if (miss.kind == x.kind)
                games.push_back(json{{"session_id", other->id}, {"kind", miss.kind}, {"impact_pct", pct(miss.impact)}, {"from_i", miss.from}});
        if (games.empty()) return nullptr;
        const int count = int(games.size()) + 1;
        return json{{"kind", x.kind}, {"label", missLabel(x.kind)}, {"count", count}, {"of", int(recentGames) + 1}, {"games", games}};
    };

    json gapList = json::array();
    hidden = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const Gap& x = ranked[i];
        // ranked must come sorted by size, largest first, for this cut to keep the right ones. The
        // rest are summed without sign, so a gain and a loss do not cancel.
        if (i >= kListed) {
            hidden += std::fabs(x.impact);
            continue;
        }
        gapList.push_back(json{{"from_i", x.from}, {"to_i", x.to}, {"bars", x.to - x.from + 1}, {"you_in", x.youIn},
                               {"impact_pct", pct(x.impact)}, {"kind", x.kind},
                               {"ref_i", x.refI ? json(*x.refI) : json()}, {"your_i", x.yourI ? json(*x.yourI) : json()},
                               {"repeat", repeatOf(x)}});
    }
    return gapList;
}

// The lesson of the game: the stretch that cost most against the rule, in words.
json Reviewer::lessonJson(const std::vector<Gap>& ranked) {
    static const std::map<std::string, std::string> heads = {
        {"early_entry", "抢跑了 —— 照规则还没买，你先买了"},
        {"late_entry", "没跟上 —— 照规则买了，你一直空着"},
        {"no_stop", "该走没走 —— 照规则出场那一刻你还亏着"},
        {"early_exit", "走早了 —— 照规则还在拿着，你先卖了"},
        {"held_too_long", "拿太久 —— 照规则出场那一刻你已经赚了"}};
    // ranked is in order of size, so the first negative entry is the costliest; gains above it are
    // passed over. With no loss the lesson is null.
    for (const Gap& x : ranked) {
        if (x.impact >= 0) continue;
        const auto head = heads.find(x.kind);
        // The map needs an entry for each kind findGaps can give, or a game whose costliest gap
        // has the new kind gets no lesson.
        if (head == heads.end()) break;
        char buf[64];
        std::snprintf(buf, sizeof(buf), "（第 %d–%d 根，差 %.2f 个点）", x.from, x.to, -x.impact);
        return json{{"key", "gap-" + x.kind}, {"text", "这一局差得最多的一段是" + head->second + buf}};
    }
    return json();
}

// Against the player's usual games.
json Reviewer::vsUsual(const Game& g, const std::vector<const Game*>& ownerGames) {
    std::vector<const Game*> usual;
    for (const Game* other : ownerGames)
        if (other != &g && other->status == "finished" && other->counted && other->score) usual.push_back(other);
    const json& sc = *g.score;
    auto avgOf = [&](const char* key) {
        double sum = 0;
        for (const Game* o : usual) sum += (*o->score)[key].get<double>();
        return usual.empty() ? 0.0 : sum / double(usual.size());
    };
    int usualWins = 0;
    for (const Game* o : usual) usualWins += (*o->score)["beat_benchmark"].get<bool>();
    json items = json::array();
    items.push_back(json{{"key", "return_pct"}, {"label", "收益"}, {"unit", "%"}, {"this", sc["return_pct"]}, {"usual", pct(avgOf("return_pct"))}});
    items.push_back(json{{"key", "open_count"}, {"label", "开仓"}, {"unit", "笔"}, {"this", double(sc["open_count"].get<int>())},
                         {"usual", pct(avgOf("open_count"))}});
    items.push_back(json{{"key", "holding_rate"}, {"label", "持仓率"}, {"unit", "%"}, {"this", sc["holding_rate"]},
                         {"usual", pct(avgOf("holding_rate"))}});
    const bool beat = sc["beat_benchmark"].get<bool>();
    return json{{"beat", {{"this", beat}, {"usual_wins", usualWins}, {"usual_n", int(usual.size())}}},
                {"n", int(usual.size())}, {"min", 5}, {"items", items},
                {"headline", usual.size() >= 5 ? json(beat ? "这一局比你平时打得好" : "这一局不如你平时") : json()},
                {"drill", {{"goal", "always_stop"}, {"title", "下一局：每笔都挂止损"}, {"why", "先把错了怎么走想清楚"},
                           {"action", {{"mode", g.mode->id}, {"goal", "always_stop"}, {"new", true}}}}}};
}

// Asks for the final judgement, so detail is filled in; done can still be null when the game gave
// nothing to judge. A goal the catalogue lacks keeps its id and gets an empty title.
json Reviewer::goalJson(const Game& g) const {
    if (!g.goal) return json();
    const json* gdef = catalogue_.goal(*g.goal);
    const json progress = scorer_.goalProgress(g, true);
    return json{{"id", *g.goal}, {"title", gdef ? (*gdef)["title"] : json("")}, {"done", progress["done"]}, {"detail", progress["detail"]}};
}

// The game must already be scored, as vsUsual reads its score without a check. The rule's curve is
// computed once here and feeds rule_curve, the gaps and by_rule, so these agree with each other.
json Reviewer::review(const Game& g, const std::vector<const Game*>& ownerGames) const {
    const Span s(g, market_.instrument(g.instrument));
    int judged = 0, early = 0;
    json trips = tripsJson(s, judged, early);
    const InOut io = inAndOut(s);
    const AfterQuit after = afterQuit(s);
    json tail = json::array();
    for (int k = g.cursor; k < s.seriesEnd && k < g.cursor + g.tail; ++k) tail.push_back(barJson(g, k, true));

    // Curves are ratios of the starting equity: 1 is where the game began.
    json equityCurve = json::array(), holdCurveJson = json::array(), ruleCurveJson = json::array();
    json ruleActions = json::array();
    std::string ruleExit;
    const auto rule = scorer_.ruleCurve(g, &ruleActions, &ruleExit);
    const double firstClose = g.bar(s.first).c;
    for (int k = s.first; k <= s.last; ++k) {
        equityCurve.push_back(roundTo(g.equityAtClose[std::size_t(k)] / g.startEquity, 6));
        holdCurveJson.push_back(roundTo(g.bar(k).c / firstClose, 6));
    }
    for (double v : rule) ruleCurveJson.push_back(roundTo(v / g.startEquity, 6));

    std::vector<Gap> gaps = findGaps(g, rule, ruleActions);
    // Sorted by size whatever the sign before anything is cut, as gapsJson lists the head and
    // lessonJson takes the first loss in this order.
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return std::fabs(a.impact) > std::fabs(b.impact); });
    gaps.erase(std::remove_if(gaps.begin(), gaps.end(), [](const Gap& x) { return std::fabs(x.impact) < 0.05; }), gaps.end());
    double hidden = 0;
    json gapList = gapsJson(g, ownerGames, gaps, hidden);

    const double ruleReturn = rule.size() >= 2 ? (rule.back() / rule.front() - 1) * 100 : 0;
    char byRuleText[160];
    std::snprintf(byRuleText, sizeof(byRuleText), "照规则做这一段：%+.2f%%", ruleReturn);

    json r;
    r["trips"] = std::move(trips);
    r["open_lots"] = openLotsJson(s);
    r["caught_pct"] = pct(io.caught);
    r["missed_pct"] = pct(io.upOut + io.downOut);
    r["in_bars"] = io.inBars;
    r["out_bars"] = io.outBars;
    r["avg_exposure"] = io.inBars ? pct(io.exposureSum / io.inBars) : json();
    r["had_short"] = io.hadShort;
    r["best_wave"] = waveJson(s, true);
    r["worst_wave"] = waveJson(s, false);
    r["after_quit_pct"] = after.pct;
    r["after_quit_bars"] = after.bars;
    r["missed_split"] = json{{"up_pct", pct(io.upOut)}, {"down_pct", pct(io.downOut)}, {"runs", io.runs}, {"can_short", g.mode->allowShort},
                             {"verdict", io.split}};
    r["after_quit_side"] = after.sideAtEnd;
    // Turned to the side held at the end, so a 4 % fall is +4 for a short. When the player ended
    // flat the raw move is kept.
    r["after_quit_side_pct"] = after.pct.is_null() ? json() : pct(after.pct.get<double>() * (after.sideAtEnd ? after.sideAtEnd : 1));
    r["after_quit_verdict"] = after.verdict;
    r["after_quit_exit_verdict"] = after.exitVerdict;
    r["exit_window_bars"] = kExitWindow;
    r["exit_judged"] = judged;
    r["exit_early"] = early;
    r["equity_curve"] = std::move(equityCurve);
    r["hold_curve"] = std::move(holdCurveJson);
    r["rule_curve"] = std::move(ruleCurveJson);
    r["tail_bars"] = std::move(tail);
    r["rule_actions"] = std::move(ruleActions);
    r["gaps"] = std::move(gapList);
    r["gap_total"] = int(gaps.size());
    r["gap_hidden_pp"] = pct(hidden);
    r["goal"] = goalJson(g);
    r["unit"] = g.mode->unit;
    r["lesson"] = lessonJson(gaps);
    r["vs_usual"] = vsUsual(g, ownerGames);
    r["by_rule"] = json{{"text", byRuleText}, {"return_pct", pct(ruleReturn)}, {"exit_kind", ruleExit}};
    return r;
}

}  // namespace vtdev
