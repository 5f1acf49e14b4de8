// After a game: the review with trips and curves, the data recipe, and a day's minute bars.

#include "game.h"

#include "http.h"
#include "rng.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vtdev {

namespace {

json pct(double v) { return json(roundTo(v, 4)); }

const char* verdictFor(double afterPct, int side) {
    // Positive side: the player was long; a rise afterwards means the exit came early.
    const double move = afterPct * (side >= 0 ? 1 : -1);
    if (move > 3) return "early";
    if (move < -3) return "good";
    return "flat";
}

}  // namespace

json GameStore::review(const std::string& owner, const std::string& id) {
    Game& g = own(owner, id);
    if (g.status != "finished") throw ruleRefusal("这一局还没结束，结算之后才有复盘", "not_finished");
    const Instrument& in = market_.instrument(g.instrument);
    const int first = g.context - 1, last = g.cursor - 1;
    // Game indices with data: the played bars and the tail after the settlement.
    const int seriesEnd = std::min(g.seriesSize() - g.offset, g.cursor + g.tail);
    auto closeAt = [&](int k) { return g.bar(std::min(k, seriesEnd - 1)).c; };
    const std::string unit = g.mode->unit;
    auto reasonLabel = [&](const std::string& rid) -> json {
        if (rid.empty()) return nullptr;
        const json* r = catalogue_.reason(rid);
        return r ? (*r)["label"] : json(rid);
    };

    // Baseline for entries: the average 5-bar move from any bar of the played stretch.
    constexpr int kEntryBars = 5, kAfterBars = 10;
    double baseSum = 0;
    int baseN = 0;
    for (int k = first; k + kEntryBars <= last; ++k, ++baseN) baseSum += (closeAt(k + kEntryBars) / closeAt(k) - 1) * 100;
    const json entryBase = baseN ? pct(baseSum / baseN) : json();

    auto entryJudge = [&](json& item, int openBar, int side, bool seeded) {
        if (openBar + kEntryBars <= last) {
            item["entry_pct"] = pct((closeAt(openBar + kEntryBars) / closeAt(openBar) - 1) * 100 * side);
            item["entry_base_pct"] = baseN ? pct(baseSum / baseN * side) : json();
        } else {
            item["entry_pct"] = nullptr;
            item["entry_base_pct"] = nullptr;
        }
        item["entry_bars"] = kEntryBars;
        item["entry_seeded"] = seeded;
    };
    auto causeOf = [](const std::string& exit, double pnlPct) -> std::pair<std::string, std::string> {
        if (exit == "stop") return {"stop_hit", "止损"};
        if (exit == "take") return {"take_hit", "止盈"};
        if (exit == "liq") return {"liquidated", "强平"};
        return pnlPct >= 0 ? std::make_pair(std::string("manual_win"), std::string("主动止盈"))
                           : std::make_pair(std::string("manual_loss"), std::string("主动认亏"));
    };

    json trips = json::array();
    int judged = 0, early = 0;
    for (const Trip& t : g.trips) {
        const int side = t.side == "long" ? 1 : -1;
        const double pnlPct = (t.closePrice / t.openPrice - 1) * 100 * side;
        json item = {{"side", t.side}, {"open_i", t.openBar}, {"close_i", t.closeBar}, {"qty", t.qty},
                     {"open_price", t.openPrice}, {"close_price", t.closePrice},
                     {"pnl", roundTo((t.closePrice - t.openPrice) * side * t.qty * in.multiplier, 2)},
                     {"pnl_pct", pct(pnlPct)}, {"hold_bars", t.closeBar - t.openBar}, {"exit", t.exit},
                     {"open_reason", reasonLabel(t.openReason)}, {"close_reason", reasonLabel(t.closeReason)}};
        const int afterBars = std::min(kAfterBars, seriesEnd - 1 - t.closeBar);
        if (afterBars > 0) {
            const double after = (closeAt(t.closeBar + afterBars) / t.closePrice - 1) * 100;
            double best = 0;
            for (int k = 1; k <= afterBars; ++k) best = std::max(best, (closeAt(t.closeBar + k) / t.closePrice - 1) * 100 * side);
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
        entryJudge(item, t.openBar, side, t.seeded);
        const auto [cause, label] = causeOf(t.exit, pnlPct);
        item["cause"] = cause;
        item["cause_label"] = label;
        item["why"] = t.exit == "stop"   ? "价格碰到了你挂的止损价"
                      : t.exit == "take" ? "价格碰到了你挂的止盈价"
                      : t.exit == "liq"  ? "保证金不够，被强制平仓"
                                         : "你自己下的单";
        trips.push_back(std::move(item));
    }

    json openLots = json::array();
    const double lastPrice = g.bar(last).c;
    for (const OpenLot& lot : g.lots) {
        const int side = g.qty >= 0 ? 1 : -1;
        const double pnlPct = (lastPrice / lot.price - 1) * 100 * side;
        json item = {{"side", side > 0 ? "long" : "short"}, {"open_i", lot.bar}, {"qty", lot.qty}, {"open_price", lot.price},
                     {"last_price", lastPrice}, {"pnl", roundTo((lastPrice - lot.price) * side * lot.qty * in.multiplier, 2)},
                     {"pnl_pct", pct(pnlPct)}, {"hold_bars", last - lot.bar}, {"open_reason", reasonLabel(lot.reason)}};
        entryJudge(item, lot.bar, side, lot.seeded);
        item["cause"] = "still_open";
        item["cause_label"] = "结算时还拿着";
        item["why"] = "结算时这一仓没有平";
        openLots.push_back(std::move(item));
    }

    // In and out of the market, bar by bar.
    double caught = 0, upOut = 0, downOut = 0, exposureSum = 0;
    int inBars = 0, outBars = 0, runs = 0;
    bool hadShort = false, prevOutMoving = false;
    for (const Fill& f : g.fills) hadShort = hadShort || f.side == "short";
    for (int k = g.context; k <= last; ++k) {
        const int pos = g.posAtClose[std::size_t(k - 1)];
        const double move = (g.bar(k).c / g.bar(k - 1).c - 1) * 100;
        if (pos != 0) {
            ++inBars;
            caught += move * (pos > 0 ? 1 : -1);
            exposureSum += g.exposureAtClose[std::size_t(k - 1)] * 100;
            prevOutMoving = false;
        } else {
            ++outBars;
            if (move > 0) upOut += move;
            else downOut += move;
            if (std::fabs(move) > 1 && !prevOutMoving) ++runs;
            prevOutMoving = std::fabs(move) > 1;
        }
    }
    const char* split = upOut > 2 && downOut < -2 ? "both" : upOut > 2 ? "missed" : downOut < -2 ? "dodged" : "flat";

    // Best and worst waves of the played stretch.
    auto wave = [&](bool best) -> json {
        int from = first, to = first, lowAt = first;
        double bestMove = 0;
        for (int k = first; k <= last; ++k) {
            const double c = g.bar(k).c;
            if (best ? c < g.bar(lowAt).c : c > g.bar(lowAt).c) lowAt = k;
            const double move = (c / g.bar(lowAt).c - 1) * 100;
            if (best ? move > bestMove : move < bestMove) bestMove = move, from = lowAt, to = k;
        }
        if (from == to) return nullptr;
        int held = 0;
        for (int k = from + 1; k <= to; ++k) held += g.posAtClose[std::size_t(k - 1)] != 0;
        return json{{"from_i", from}, {"to_i", to}, {"pct", pct(bestMove)}, {"held_bars", held},
                    {"held_note", "这一段 " + std::to_string(to - from) + " 根里你拿了 " + std::to_string(held) + " 根"}};
    };

    // After the settlement, on the tail bars.
    const int afterQuitBars = std::max(0, seriesEnd - 1 - last);
    const int sideAtEnd = g.qty > 0 ? 1 : g.qty < 0 ? -1 : 0;
    json afterQuitPct, afterQuitVerdict, afterQuitExitVerdict;
    constexpr int kExitWindow = 5;
    if (afterQuitBars > 0) {
        const double after = (closeAt(seriesEnd - 1) / lastPrice - 1) * 100;
        afterQuitPct = pct(after);
        int lastSide = sideAtEnd;
        int lastExit = -1;
        if (!g.trips.empty()) {
            lastExit = g.trips.back().closeBar;
            if (lastSide == 0) lastSide = g.trips.back().side == "long" ? 1 : -1;
        }
        if (lastSide != 0) {
            afterQuitVerdict = verdictFor(after, lastSide);
            if (sideAtEnd == 0 && lastExit >= 0 && lastExit + kExitWindow < seriesEnd)
                afterQuitExitVerdict = verdictFor((closeAt(lastExit + kExitWindow) / closeAt(lastExit) - 1) * 100, lastSide);
        }
    }
    json tail = json::array();
    for (int k = g.cursor; k < seriesEnd && k < g.cursor + g.tail; ++k) tail.push_back(barJson(g, k, true));

    // Curves and the gaps against the rule.
    json equityCurve = json::array(), holdCurveJson = json::array(), ruleCurveJson = json::array();
    json ruleActions = json::array();
    std::string ruleExit;
    const auto rule = ruleCurve(g, &ruleActions, &ruleExit);
    // Curves are ratios of the starting equity: 1 is where the game began.
    const double firstClose = g.bar(first).c;
    for (int k = first; k <= last; ++k) {
        equityCurve.push_back(roundTo(g.equityAtClose[std::size_t(k)] / g.startEquity, 6));
        holdCurveJson.push_back(roundTo(g.bar(k).c / firstClose, 6));
    }
    for (double v : rule) ruleCurveJson.push_back(roundTo(v / g.startEquity, 6));

    std::vector<bool> ruleIn(std::size_t(last - first + 1), false);
    {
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
    struct Gap {
        int from, to;
        bool youIn;
        double impact;
        std::string kind;
        std::optional<int> refI, yourI;
    };
    std::vector<Gap> gaps;
    for (int k = first + 1; k <= last;) {
        const bool you = g.posAtClose[std::size_t(k - 1)] != 0, ruleHeld = ruleIn[std::size_t(k - 1 - first)];
        if (you == ruleHeld) {
            ++k;
            continue;
        }
        int end = k;
        while (end + 1 <= last && (g.posAtClose[std::size_t(end)] != 0) == you &&
               ruleIn[std::size_t(end - first)] == ruleHeld && you != ruleHeld)
            ++end;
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
            const bool ruleJustBought = gap.refI && std::any_of(ruleActions.begin(), ruleActions.end(), [&](const json& a) {
                return a["action"] == "buy" && a["i"].get<int>() == *gap.refI;
            });
            gap.kind = ruleJustBought ? "late_entry" : "early_exit";
        }
        gaps.push_back(gap);
        k = end + 1;
    }
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return std::fabs(a.impact) > std::fabs(b.impact); });
    gaps.erase(std::remove_if(gaps.begin(), gaps.end(), [](const Gap& x) { return std::fabs(x.impact) < 0.05; }), gaps.end());
    constexpr std::size_t kListed = 5;
    json gapList = json::array();
    double hidden = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const Gap& x = gaps[i];
        if (i >= kListed) {
            hidden += std::fabs(x.impact);
            continue;
        }
        gapList.push_back(json{{"from_i", x.from}, {"to_i", x.to}, {"bars", x.to - x.from + 1}, {"you_in", x.youIn},
                               {"impact_pct", pct(x.impact)}, {"kind", x.kind},
                               {"ref_i", x.refI ? json(*x.refI) : json()}, {"your_i", x.yourI ? json(*x.yourI) : json()},
                               {"repeat", nullptr}});
    }

    // Against the player's usual games.
    std::vector<const Game*> usual;
    for (const Game* other : gamesOf(owner))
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
    json vsUsual = {{"beat", {{"this", beat}, {"usual_wins", usualWins}, {"usual_n", int(usual.size())}}},
                    {"n", int(usual.size())}, {"min", 5}, {"items", items},
                    {"headline", usual.size() >= 5 ? json(beat ? "这一局比你平时打得好" : "这一局不如你平时") : json()},
                    {"drill", {{"goal", "always_stop"}, {"title", "下一局：每笔都挂止损"}, {"why", "先把错了怎么走想清楚"},
                               {"action", {{"mode", g.mode->id}, {"goal", "always_stop"}, {"new", true}}}}}};

    const double ruleReturn = rule.size() >= 2 ? (rule.back() / rule.front() - 1) * 100 : 0;
    char byRuleText[160];
    std::snprintf(byRuleText, sizeof(byRuleText), "照规则做这一段：%+.2f%%", ruleReturn);

    // The lesson of the game: the stretch that cost most against the rule, in words.
    json lesson;
    for (const Gap& x : gaps) {
        if (x.impact >= 0) continue;
        static const std::map<std::string, std::string> heads = {
            {"early_entry", "抢跑了 —— 照规则还没买，你先买了"},
            {"late_entry", "没跟上 —— 照规则买了，你一直空着"},
            {"no_stop", "该走没走 —— 照规则出场那一刻你还亏着"},
            {"early_exit", "走早了 —— 照规则还在拿着，你先卖了"},
            {"held_too_long", "拿太久 —— 照规则出场那一刻你已经赚了"}};
        const auto head = heads.find(x.kind);
        if (head == heads.end()) break;
        char buf[64];
        std::snprintf(buf, sizeof(buf), "（第 %d–%d 根，差 %.2f 个点）", x.from, x.to, -x.impact);
        lesson = json{{"key", "gap-" + x.kind}, {"text", "这一局差得最多的一段是" + head->second + buf}};
        break;
    }

    json goalJson;
    if (g.goal) {
        const json* gdef = catalogue_.goal(*g.goal);
        const json progress = goalProgress(g, true);
        goalJson = json{{"id", *g.goal}, {"title", gdef ? (*gdef)["title"] : json("")}, {"done", progress["done"]}, {"detail", progress["detail"]}};
    }

    json r;
    r["trips"] = std::move(trips);
    r["open_lots"] = std::move(openLots);
    r["caught_pct"] = pct(caught);
    r["missed_pct"] = pct(upOut + downOut);
    r["in_bars"] = inBars;
    r["out_bars"] = outBars;
    r["avg_exposure"] = inBars ? pct(exposureSum / inBars) : json();
    r["had_short"] = hadShort;
    r["best_wave"] = wave(true);
    r["worst_wave"] = wave(false);
    r["after_quit_pct"] = afterQuitPct;
    r["after_quit_bars"] = afterQuitBars;
    r["missed_split"] = json{{"up_pct", pct(upOut)}, {"down_pct", pct(downOut)}, {"runs", runs}, {"can_short", g.mode->allowShort}, {"verdict", split}};
    r["after_quit_side"] = sideAtEnd;
    r["after_quit_side_pct"] = afterQuitPct.is_null() ? json() : pct(afterQuitPct.get<double>() * (sideAtEnd ? sideAtEnd : 1));
    r["after_quit_verdict"] = afterQuitVerdict;
    r["after_quit_exit_verdict"] = afterQuitExitVerdict;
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
    r["goal"] = goalJson;
    r["unit"] = unit;
    r["lesson"] = lesson;
    r["vs_usual"] = std::move(vsUsual);
    r["by_rule"] = json{{"text", byRuleText}, {"return_pct", pct(ruleReturn)}, {"exit_kind", ruleExit}};
    return r;
}

json GameStore::dataRecipe(const std::string& owner, const std::string& id) {
    Game& g = own(owner, id);
    if (g.status != "finished") throw ruleRefusal("揭晓之后才能看数据配方", "not_finished");
    const Instrument& in = market_.instrument(g.instrument);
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

json GameStore::intraday(const std::string& owner, const std::string& id, long long row) {
    Game& g = own(owner, id);
    if (row < -g.warmup || row >= g.cursor) throw ruleRefusal("还没走到这一天", "not_revealed");
    json base = {{"available", false}, {"reason", nullptr}, {"bar_index", row}, {"scale_label", ""},
                 {"ticks", json::array()}, {"prev_close", nullptr}, {"bars", json::array()}};
    if (g.mode->minute) {
        base["reason"] = "分钟局本身就是分钟线";
        return base;
    }
    const Bar& day = g.bar(int(row));
    if (!market_.hasMinutes(g.instrument, day.day)) {
        base["reason"] = market_.instrument(g.instrument).minuteFrom > 0 ? "这一天没有分钟数据" : "这个品种没有分钟线";
        return base;
    }
    const auto minutes = market_.minutes(g.instrument, day.day);
    json bars = json::array();
    for (const MinuteBar& m : minutes)
        bars.push_back(json{{"t", Market::minuteText(m.minute)}, {"o", m.o}, {"h", m.h}, {"l", m.l}, {"c", m.c}, {"v", m.v}, {"avg", m.avg}});
    base["available"] = true;
    base["scale_label"] = "1 分钟";
    base["ticks"] = json::array({json{{"at", 0}, {"label", "09:30"}}, json{{"at", 60}, {"label", "10:30"}},
                                 json{{"at", 120}, {"label", "11:30/13:00"}}, json{{"at", 180}, {"label", "14:00"}},
                                 json{{"at", 239}, {"label", "15:00"}}});
    const int prevIndex = g.offset + int(row) - 1;
    base["prev_close"] = prevIndex >= 0 ? json(g.bar(int(row) - 1).c) : json();
    base["bars"] = std::move(bars);
    return base;
}

}  // namespace vtdev
