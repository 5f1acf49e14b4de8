// The player's profile computed from the games finished here: overall results against
// holding, the net-win trend, habit findings with their evidence, tables by mode, entry
// reason, exit reason, pattern and goal, skill per pattern, early against recent games,
// the next pattern to practise, redraws, the daily split, families, operation cards and
// the ability radar. Settings and families come from data/profile.json.

#include "player.h"

#include "http.h"
#include "rng.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace vtdev {

namespace {

json pct(double v) { return json(roundTo(v, 4)); }
json real(double v, int decimals = 2) { return json(roundTo(v, decimals)); }

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Mean over its standard error; none below two values or without spread.
json tValue(const std::vector<double>& v) {
    if (v.size() < 2) return nullptr;
    const double m = mean(v);
    double ss = 0;
    for (double x : v) ss += (x - m) * (x - m);
    const double sd = std::sqrt(ss / double(v.size() - 1));
    if (sd < 1e-12) return nullptr;
    return real(m / (sd / std::sqrt(double(v.size()))), 2);
}

// Wilson interval at 95 %.
std::pair<double, double> wilson(int hits, int n) {
    if (n <= 0) return {0, 1};
    const double z = 1.96, p = double(hits) / n, nn = n;
    const double centre = (p + z * z / (2 * nn)) / (1 + z * z / nn);
    const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / (1 + z * z / nn);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, roundTo(v, decimals));
    std::string s = buf;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        if (zero) s.erase(0, 1);
    }
    return s;
}
std::string signedFixed(double v, int decimals) {
    const std::string s = fixed(v, decimals);
    return s[0] == '-' ? s : "+" + s;
}
std::string percentText(double share) { return fixed(share * 100, 0) + "%"; }

struct Played {
    const Game* g = nullptr;
    double ret = 0, hold = 0, excess = 0;
    bool beat = false;
    int opens = 0;
    double heavyRate = 0;
    double drawdown = 0, benchDrawdown = 0;
    int holdingDays = 0, lookDays = 0;
    std::vector<const Trip*> trips;  // the player's own, seeded ones left out
};

double tripPnlPct(const Trip& t) {
    const double move = (t.closePrice / t.openPrice - 1) * 100;
    return t.side == "long" ? move : -move;
}

std::string textOf(const json* j, const char* key, const std::string& fallback) {
    return j && j->contains(key) && (*j)[key].is_string() ? (*j)[key].get<std::string>() : fallback;
}

// A habit finding whose sample is too small yet: how many more are needed.
json progressEvidence(int need, int have, const std::string& unit, const std::string& label) {
    return json{{"type", "progress"}, {"need", need}, {"have", have}, {"unit", unit}, {"label", label}};
}

json rateEvidence(int hits, int n, const std::string& label, const std::string& unit) {
    const auto [lo, hi] = wilson(hits, n);
    return json{{"type", "rate"},  {"range_text", percentText(lo) + "~" + percentText(hi)},
                {"n", n},          {"hits", hits},
                {"lo", real(lo, 4)}, {"hi", real(hi, 4)},
                {"label", label},  {"unit", unit}};
}

json habit(const std::string& id, const std::string& title, const std::string& verdict, const std::string& detail, int sample,
           const std::string& unit, json evidence) {
    return json{{"id", id},         {"title", title},   {"verdict", verdict}, {"detail", detail},
                {"sample", sample}, {"unit", unit},     {"evidence", std::move(evidence)}};
}

}  // namespace

json PlayerRecords::profile(const std::string& owner, const std::optional<std::string>& familyId) {
    const json& settings = catalogue_.file("profile");
    const int minGames = settings.value("_min_games", 5);
    const int minTrend = settings.value("_min_trend_games", 2);
    const int skillMinN = settings.value("_skill_min_n", 3);
    const int window = settings.value("_window", 5);
    const int fastSec = settings.value("_fast_sec", 10);
    const json families = settings.value("_families", json::array());

    const json* family = nullptr;
    if (familyId && *familyId != "all") {
        for (const json& f : families)
            if (f.value("id", "") == *familyId) family = &f;
        if (!family) throw notFound("没有这个训练类别");
    }
    auto inFamily = [](const json& f, const std::string& mode) {
        for (const json& m : f.value("_modes", json::array()))
            if (m.is_string() && m.get<std::string>() == mode) return true;
        return false;
    };

    // The counted finished games, oldest first.
    std::vector<Played> games;
    std::vector<const Game*> all = gamesOf(owner);
    std::reverse(all.begin(), all.end());
    std::map<std::string, int> familyGames;
    for (const Game* g : all) {
        if (g->status != "finished" || !g->counted || !g->score) continue;
        for (const json& f : families)
            if (inFamily(f, g->mode->id)) ++familyGames[f.value("id", "")];
        if (family && !inFamily(*family, g->mode->id)) continue;
        const json& s = *g->score;
        Played p;
        p.g = g;
        p.ret = s["return_pct"].get<double>();
        p.hold = s["benchmark_return_pct"].get<double>();
        p.excess = p.ret - p.hold;
        p.beat = s["beat_benchmark"].get<bool>();
        p.opens = s["open_count"].get<int>();
        p.heavyRate = s["heavy_rate"].get<double>();
        p.drawdown = s["max_drawdown_pct"].get<double>();
        p.benchDrawdown = s["benchmark_drawdown_pct"].get<double>();
        p.holdingDays = s["holding_days"].get<int>();
        p.lookDays = s["look_days"].get<int>();
        for (const Trip& t : g->trips)
            if (!t.seeded) p.trips.push_back(&t);
        games.push_back(std::move(p));
    }
    const int n = int(games.size());

    json out;
    out["games"] = n;
    out["enough"] = n >= minGames;
    out["min_games"] = minGames;
    out["min_trend_games"] = minTrend;
    out["family"] = family ? json(family->value("id", "")) : json("all");

    // ---- overall -------------------------------------------------------------------
    std::vector<double> rets, holds, excesses;
    int wins = 0, busted = 0, liquidations = 0, liquidationGames = 0;
    for (const Played& p : games) {
        rets.push_back(p.ret);
        holds.push_back(p.hold);
        excesses.push_back(p.excess);
        if (p.ret > 0) ++wins;
        const int liq = (*p.g->score)["liquidation_count"].get<int>();
        liquidations += liq;
        if (liq > 0) ++liquidationGames;
        if ((*p.g->score)["busted"].get<bool>()) ++busted;
    }
    json overall = json::object();
    if (n > 0) {
        const auto [lo, hi] = wilson(wins, n);
        overall["win_rate"] = real(double(wins) / n, 4);
        overall["win_rate_lo"] = real(lo, 4);
        overall["win_rate_hi"] = real(hi, 4);
        overall["avg_return_pct"] = pct(mean(rets));
        overall["median_return_pct"] = pct(median(rets));
        overall["avg_excess_pct"] = pct(mean(excesses));
        overall["median_excess_pct"] = pct(median(excesses));
        overall["excess_t"] = tValue(excesses);
    }
    overall["excess_games"] = n;
    overall["busted"] = busted;
    overall["liquidations"] = liquidations;
    overall["liquidation_games"] = liquidationGames;
    out["overall"] = overall;

    // ---- trend: +1 for each game ahead of holding, -1 behind ---------------------------
    json trend = json::array();
    double net = 0;
    for (const Played& p : games) trend.push_back(real(net += p.beat ? 1 : -1, 0));
    out["trend"] = trend;

    // ---- habits ------------------------------------------------------------------------
    json habits = json::array();
    {
        // Stops placed before every open.
        int withOpens = 0, allStopped = 0;
        for (const Played& p : games) {
            if (p.opens == 0) continue;
            ++withOpens;
            if (p.g->stopOnEveryOpen) ++allStopped;
        }
        if (withOpens < minGames) {
            habits.push_back(habit("stop", "止损有没有先挂", "thin", "开过仓的局还少，先不下结论。", withOpens, "局",
                                   progressEvidence(minGames, withOpens, "局", "有开仓的")));
        } else {
            const auto [lo, hi] = wilson(allStopped, withOpens);
            const std::string verdict = lo >= 0.6 ? "good" : hi < 0.5 ? "warn" : "info";
            json h = habit("stop", "止损有没有先挂", verdict,
                           "有开仓的 " + std::to_string(withOpens) + " 局里，" + std::to_string(allStopped) +
                               " 局每一笔都先挂了止损。",
                           withOpens, "局", rateEvidence(allStopped, withOpens, "每笔都挂了止损", "局"));
            if (verdict == "warn") {
                h["headline"] = "不挂止损就进场的局占了 " + percentText(1 - double(allStopped) / withOpens);
                h["drill"] = json{{"title", "练一局：每笔都挂止损"},
                                  {"why", "先想好错了在哪儿走，再进场。"},
                                  {"action", {{"mode", "blind_a"}, {"goal", "always_stop"}, {"new", true}}}};
            }
            habits.push_back(std::move(h));
        }
    }
    {
        // Winners held against losers.
        std::vector<double> winHold, lossHold;
        for (const Played& p : games)
            for (const Trip* t : p.trips) (tripPnlPct(*t) > 0 ? winHold : lossHold).push_back(t->closeBar - t->openBar);
        const int trips = int(winHold.size() + lossHold.size());
        if (winHold.size() < 2 || lossHold.size() < 2) {
            habits.push_back(habit("hold", "赚钱的单拿得住吗", "thin", "赚的和亏的单各要两笔以上才比得出。", trips, "笔",
                                   progressEvidence(4, trips, "笔", "做完的")));
        } else {
            const double w = mean(winHold), l = mean(lossHold);
            const std::string verdict = w < l ? "warn" : w >= 1.5 * l ? "good" : "info";
            json h = habit("hold", "赚钱的单拿得住吗", verdict,
                           "赚钱的单平均拿 " + fixed(w, 1) + " 根，亏钱的单平均拿 " + fixed(l, 1) + " 根。", trips, "笔",
                           json{{"type", "bars"},
                                {"unit", "根"},
                                {"signed", false},
                                {"items",
                                 {{{"label", "赚钱的单"}, {"value", real(w, 2)}, {"text", fixed(w, 1) + " 根"}},
                                  {{"label", "亏钱的单"}, {"value", real(l, 2)}, {"text", fixed(l, 1) + " 根"}}}}});
            if (verdict == "warn") {
                h["headline"] = "赚了就跑、亏了死扛：赚钱的单比亏钱的单少拿 " + fixed(l - w, 1) + " 根";
                h["drill"] = json{{"title", "练一局：赚钱的单拿满 10 根"},
                                  {"why", "让赚钱的单多走一段，才盖得住亏的。"},
                                  {"action", {{"mode", "blind_a"}, {"goal", "let_winners_run"}, {"new", true}}}};
            }
            habits.push_back(std::move(h));
        }
    }
    {
        // Heavy positions against light ones, by the excess of their games.
        std::vector<double> heavy, light;
        for (const Played& p : games) (p.heavyRate >= 50 ? heavy : light).push_back(p.excess);
        const int sample = int(heavy.size() + light.size());
        if (heavy.size() < 2 || light.size() < 2) {
            habits.push_back(habit("heavy", "重仓的局打得怎么样", "thin", "重仓和轻仓的局各要两局以上才比得出。", sample, "局",
                                   progressEvidence(minGames, sample, "局", "打完的")));
        } else {
            const double h = mean(heavy), l = mean(light);
            const std::string verdict = h < l - 1 ? "warn" : h > l + 1 ? "good" : "info";
            auto item = [](const std::string& label, double v) {
                return json{{"label", label}, {"value", real(v, 2)}, {"text", signedFixed(v, 2) + "pp"}};
            };
            json f = habit("heavy", "重仓的局打得怎么样", verdict,
                           "一半以上的天数重仓的局有 " + std::to_string(heavy.size()) + " 局，其余 " + std::to_string(light.size()) +
                               " 局；比的是各自比一直拿着多赚多少。",
                           sample, "局",
                           json{{"type", "bars"}, {"unit", "pp"}, {"signed", true},
                                {"items", {item("重仓多的局", h), item("其余的局", l)}}});
            if (verdict == "warn") f["headline"] = "重仓的局反而更差：平均少赚 " + fixed(l - h, 2) + " 个百分点";
            habits.push_back(std::move(f));
        }
    }
    {
        // Opening often.
        int calm = 0, busy = 0, idle = 0;
        for (const Played& p : games) {
            if (p.opens == 0) ++idle;
            else if (p.opens <= 3) ++calm;
            else ++busy;
        }
        const int sample = calm + busy;
        const std::string verdict = sample < minGames ? "thin" : busy * 2 > sample ? "warn" : busy == 0 ? "good" : "info";
        json split{{"type", "split"},
                   {"unit", "局"},
                   {"parts",
                    {{{"label", "开仓 1–3 次"}, {"n", calm}, {"tone", "good"}},
                     {{"label", "开仓 4 次以上"}, {"n", busy}, {"tone", "bad"}},
                     {{"label", "没开仓"}, {"n", idle}, {"tone", "neutral"}}}}};
        json h = habit("trades", "一局里动手几次", verdict,
                       "一局开仓超过 3 次的有 " + std::to_string(busy) + " 局。", sample, "局",
                       verdict == "thin" ? progressEvidence(minGames, sample, "局", "有开仓的") : split);
        if (verdict == "warn") {
            h["headline"] = "一半以上的局开仓超过 3 次";
            h["drill"] = json{{"title", "练一局：开仓不超过 3 次"},
                              {"why", "少动手，把每一次开仓当回事。"},
                              {"action", {{"mode", "blind_a"}, {"goal", "few_trades"}, {"new", true}}}};
        }
        habits.push_back(std::move(h));
    }
    {
        // Timing against holding.
        int beats = 0;
        for (const Played& p : games) beats += p.beat;
        if (n < minGames) {
            habits.push_back(habit("timing", "择时有没有用", "thin", "打完的局还少，先不下结论。", n, "局",
                                   progressEvidence(minGames, n, "局", "打完的")));
        } else {
            const auto [lo, hi] = wilson(beats, n);
            const std::string verdict = lo > 0.5 ? "good" : hi < 0.5 ? "warn" : "info";
            json h = habit("timing", "择时有没有用", verdict,
                           std::to_string(n) + " 局里跑赢一直拿着 " + std::to_string(beats) + " 局。", n, "局",
                           rateEvidence(beats, n, "跑赢一直拿着", "局"));
            if (verdict == "warn") h["headline"] = "大多数局不如一直拿着";
            habits.push_back(std::move(h));
        }
    }
    out["habits"] = habits;

    // ---- by mode and by pattern ------------------------------------------------------------
    auto groupRow = [&](const std::vector<const Played*>& rows) {
        std::vector<double> r, e;
        int w = 0;
        for (const Played* p : rows) {
            r.push_back(p->ret);
            e.push_back(p->excess);
            if (p->ret > 0) ++w;
        }
        const auto [lo, hi] = wilson(w, int(rows.size()));
        return json{{"games", int(rows.size())},  {"win_rate", real(double(w) / double(rows.size()), 4)},
                    {"win_rate_lo", real(lo, 4)}, {"win_rate_hi", real(hi, 4)},
                    {"avg_return_pct", pct(mean(r))}, {"avg_excess_pct", pct(mean(e))},
                    {"excess_t", tValue(e)}};
    };
    std::vector<std::string> modeOrder, patternOrder;
    std::map<std::string, std::vector<const Played*>> byMode, byPattern;
    for (const Played& p : games) {
        if (byMode[p.g->mode->id].empty()) modeOrder.push_back(p.g->mode->id);
        byMode[p.g->mode->id].push_back(&p);
        if (p.g->pattern) {
            if (byPattern[*p.g->pattern].empty()) patternOrder.push_back(*p.g->pattern);
            byPattern[*p.g->pattern].push_back(&p);
        }
    }
    json modes = json::array();
    for (const std::string& m : modeOrder) {
        const json row = groupRow(byMode[m]);
        modes.push_back(json{{"mode", m},
                             {"mode_label", byMode[m].front()->g->mode->label},
                             {"games", row["games"]},
                             {"avg_return_pct", row["avg_return_pct"]},
                             {"avg_excess_pct", row["avg_excess_pct"]},
                             {"excess_t", row["excess_t"]}});
    }
    out["by_mode"] = modes;
    json patterns = json::array();
    for (const std::string& id : patternOrder) {
        json row = groupRow(byPattern[id]);
        const PatternConfig* pc = catalogue_.pattern(id);
        json r{{"pattern", id}, {"pattern_name", pc ? pc->name : id}};
        r.update(row);
        patterns.push_back(std::move(r));
    }
    out["by_pattern"] = patterns;

    // ---- entry reasons: each against the player's other entries ---------------------------
    {
        std::vector<std::string> order;
        std::map<std::string, std::vector<double>> pnl;
        int allTrips = 0, allWins = 0;
        for (const Played& p : games)
            for (const Trip* t : p.trips) {
                ++allTrips;
                allWins += tripPnlPct(*t) > 0;
                if (t->openReason.empty()) continue;
                if (pnl[t->openReason].empty()) order.push_back(t->openReason);
                pnl[t->openReason].push_back(tripPnlPct(*t));
            }
        json rows = json::array();
        for (const std::string& id : order) {
            const auto& v = pnl[id];
            const int k = int(std::count_if(v.begin(), v.end(), [](double x) { return x > 0; }));
            const int m = int(v.size());
            const auto [lo, hi] = wilson(k, m);
            const int restN = allTrips - m, restK = allWins - k;
            const double rate = double(k) / m, rest = restN > 0 ? double(restK) / restN : rate;
            const std::string verdict = m < 3 || restN < 3 ? "info" : rate < rest - 0.15 ? "warn" : rate > rest + 0.15 ? "good" : "info";
            const std::string label = textOf(catalogue_.reason(id), "label", id);
            json row{{"id", id},
                     {"reason", label},
                     {"trips", m},
                     {"win_rate", real(rate, 4)},
                     {"win_rate_lo", real(lo, 4)},
                     {"win_rate_hi", real(hi, 4)},
                     {"avg_pnl_pct", pct(mean(v))},
                     {"verdict", verdict},
                     {"detail", "这 " + std::to_string(m) + " 笔赢了 " + std::to_string(k) + " 笔" +
                                    (restN > 0 ? "；其余进场的胜率 " + percentText(rest) + "。" : "。")}};
            if (verdict == "warn") {
                row["drill_title"] = "换个理由进场，练一局";
                row["drill_action"] = json{{"mode", "blind_a"}, {"new", true}};
            }
            rows.push_back(std::move(row));
        }
        out["by_reason"] = rows;
    }

    // ---- exit reasons: did the price keep going the trip's way after the exit? -------------
    {
        std::vector<std::string> order;
        std::map<std::string, std::pair<int, int>> tally;  // trips, early
        auto early = [](const Game& g, const Trip& t) {
            const int last = std::min(g.cursor - 1, t.closeBar + 5);
            for (int k = t.closeBar + 1; k <= last; ++k) {
                const double move = (g.bar(k).c / t.closePrice - 1) * 100;
                if ((t.side == "long" ? move : -move) >= 3) return true;
            }
            return false;
        };
        for (const Played& p : games)
            for (const Trip* t : p.trips) {
                std::string id = t->closeReason;
                if (id.empty()) id = t->exit == "stop" ? "bracket_stop" : t->exit == "take" ? "bracket_take" : "";
                if (id.empty()) continue;
                if (!tally.count(id)) order.push_back(id);
                auto& [m, e] = tally[id];
                ++m;
                e += early(*p.g, *t);
            }
        int allM = 0, allE = 0;
        for (const auto& [id, v] : tally) allM += v.first, allE += v.second;
        json rows = json::array();
        for (const std::string& id : order) {
            const auto [m, e] = tally[id];
            const auto [lo, hi] = wilson(e, m);
            const int restM = allM - m;
            const double rate = double(e) / m, rest = restM > 0 ? double(allE - e) / restM : rate;
            const std::string verdict = m < 3 || restM < 3 ? "info" : rate > rest + 0.2 ? "warn" : rate < rest - 0.2 ? "good" : "info";
            const std::string label = id == "bracket_stop"   ? "止损单"
                                      : id == "bracket_take" ? "止盈单"
                                                             : textOf(catalogue_.reason(id), "label", id);
            rows.push_back(json{{"id", id},
                                {"reason", label},
                                {"trips", m},
                                {"early", e},
                                {"early_rate", real(rate, 4)},
                                {"lo", real(lo, 4)},
                                {"hi", real(hi, 4)},
                                {"verdict", verdict},
                                {"detail", std::to_string(m) + " 次出场里，" + std::to_string(e) + " 次走之后 5 根内又往原方向走了 3% 以上。"}});
        }
        out["by_exit_reason"] = rows;
    }

    // ---- goals -----------------------------------------------------------------------------
    {
        std::vector<std::string> order;
        std::map<std::string, std::vector<json>> outcomes;
        for (const Played& p : games) {
            if (!p.g->goal) continue;
            if (outcomes[*p.g->goal].empty()) order.push_back(*p.g->goal);
            outcomes[*p.g->goal].push_back(goalProgress(*p.g, true)["done"]);
        }
        json rows = json::array();
        for (const std::string& id : order) {
            const auto& v = outcomes[id];
            int judged = 0, done = 0;
            for (const json& d : v)
                if (d.is_boolean()) ++judged, done += d.get<bool>();
            json recent = json::array();
            for (std::size_t i = v.size() > 5 ? v.size() - 5 : 0; i < v.size(); ++i) recent.push_back(v[i]);
            rows.push_back(json{{"goal", id},
                                {"title", textOf(catalogue_.goal(id), "title", id)},
                                {"games", int(v.size())},
                                {"judged", judged},
                                {"done", done},
                                {"unjudged", int(v.size()) - judged},
                                {"recent", recent}});
        }
        out["by_goal"] = rows;
    }

    // ---- early against recent games --------------------------------------------------------
    auto improvement = [](const std::vector<double>& ex, int w) {
        const int m = int(ex.size());
        json r{{"n", m}, {"window", w}};
        const bool full = m >= 2 * w;
        const int firstN = full ? w : m / 2, lastN = full ? w : m - m / 2;
        if (firstN > 0 && lastN > 0) {
            const double first = mean(std::vector<double>(ex.begin(), ex.begin() + firstN));
            const double last = mean(std::vector<double>(ex.end() - lastN, ex.end()));
            r["first"] = pct(first);
            r["last"] = pct(last);
            r["delta"] = pct(last - first);
        } else {
            r["delta"] = nullptr;
        }
        r["first_n"] = firstN;
        r["last_n"] = lastN;
        r["reliable"] = full;
        return r;
    };
    if (n > 0) {
        json byP = json::object(), byM = json::object();
        for (const std::string& id : patternOrder) {
            std::vector<double> ex;
            for (const Played* p : byPattern[id]) ex.push_back(p->excess);
            byP[id] = improvement(ex, 3);
        }
        for (const std::string& id : modeOrder) {
            std::vector<double> ex;
            for (const Played* p : byMode[id]) ex.push_back(p->excess);
            byM[id] = improvement(ex, window);
        }
        out["improvement"] = json{{"all", improvement(excesses, window)}, {"by_pattern", byP}, {"by_mode", byM}};
    } else {
        out["improvement"] = nullptr;
    }

    // ---- skill per pattern -----------------------------------------------------------------
    {
        json rows = json::array();
        auto skillRow = [&](const std::string& key, const std::string& name, const std::vector<const Played*>& rowsOf) {
            std::vector<double> e, holdBars;
            int w = 0;
            double worst = 0;
            for (const Played* p : rowsOf) {
                e.push_back(p->excess);
                if (p->ret > 0) ++w;
                worst = std::min(worst, p->drawdown);
                for (const Trip* t : p->trips) holdBars.push_back(t->closeBar - t->openBar);
            }
            const int m = int(rowsOf.size());
            json r{{"key", key}, {"name", name}, {"n", m}, {"reliable", m >= skillMinN}};
            r["win_rate"] = real(double(w) / m, 4);
            r["excess"] = pct(mean(e));
            r["hold_days"] = holdBars.empty() ? json() : real(mean(holdBars), 2);
            r["max_drawdown"] = real(worst, 2);
            return r;
        };
        for (const std::string& id : patternOrder) {
            const PatternConfig* pc = catalogue_.pattern(id);
            rows.push_back(skillRow(id, pc ? pc->name : id, byPattern[id]));
        }
        std::vector<const Played*> plain;
        for (const Played& p : games)
            if (!p.g->pattern) plain.push_back(&p);
        if (!plain.empty()) rows.push_back(skillRow("none", "不带形态的局", plain));
        out["skill"] = rows;
        out["skill_min_n"] = skillMinN;
    }

    // ---- the next pattern to practise -----------------------------------------------------
    {
        json next = nullptr;
        double worst = 1e300;
        for (const std::string& id : patternOrder) {
            std::vector<double> e;
            for (const Played* p : byPattern[id]) e.push_back(p->excess);
            const double m = mean(e);
            if (m < worst) {
                worst = m;
                const PatternConfig* pc = catalogue_.pattern(id);
                next = json{{"pattern", id},
                            {"name", pc ? pc->name : id},
                            {"why", "这个形态你平均比一直拿着" + std::string(m >= 0 ? "多赚 " : "少赚 ") + fixed(std::abs(m), 2) +
                                        " 个点，再练几局看清它什么时候灵、什么时候不灵。"},
                            {"n", int(e.size())},
                            {"excess", pct(m)}};
            }
        }
        if (next.is_null()) {
            for (const PatternConfig& pc : catalogue_.patterns()) {
                if (!pc.ready || !pc.trainable || pc.side != "entry") continue;
                next = json{{"pattern", pc.id}, {"name", pc.name}, {"why", "还没练过带形态的局，从这个常见的形态开始。"}, {"n", 0}, {"excess", nullptr}};
                break;
            }
        }
        out["next"] = n > 0 ? next : json();
    }

    // ---- redraws: games given up at a glance, before any order ------------------------------
    {
        int swapped = 0, fast = 0, played = n;
        for (const Game* g : all) {
            if (g->status != "abandoned" || !g->fills.empty()) continue;
            if (family && !inFamily(*family, g->mode->id)) continue;
            ++swapped;
            if (g->lastActionAt - g->createdAt < fastSec) ++fast;
        }
        out["redraws"] = json{{"total", swapped + played}, {"swapped", swapped}, {"fast", fast}, {"played", played}, {"fast_sec", fastSec}};
    }

    // ---- the day's shared question against self-picked games ------------------------------
    {
        int sameGames = 0, sameNet = 0, selfGames = 0, selfNet = 0;
        for (const Played& p : games) {
            (p.g->daily ? sameGames : selfGames) += 1;
            (p.g->daily ? sameNet : selfNet) += p.beat ? 1 : -1;
        }
        out["question_split"] = json{{"same", {{"games", sameGames}, {"net", sameNet}}}, {"self", {{"games", selfGames}, {"net", selfNet}}}};
    }

    // ---- families --------------------------------------------------------------------------
    {
        json list = json::array();
        for (const json& f : families) {
            json row = Catalogue::publicView(f);
            row["games"] = familyGames[f.value("id", "")];
            list.push_back(std::move(row));
        }
        out["families"] = list;
    }

    // ---- operation cards -------------------------------------------------------------------
    {
        json cards = json::array();
        if (n > 0) {
            // Each game's return against holding the same bars, in bins of 5 points.
            const std::vector<double> cuts{-10, -5, 0, 5, 10};
            json bins = json::array();
            auto binOf = [&](double v) {
                int i = 0;
                while (i < int(cuts.size()) && v >= cuts[std::size_t(i)]) ++i;
                return i;
            };
            std::vector<int> a(cuts.size() + 1), b(cuts.size() + 1);
            for (const Played& p : games) ++a[std::size_t(binOf(p.ret))], ++b[std::size_t(binOf(p.hold))];
            auto edge = [](double c) { return c == 0 ? std::string("0") : signedFixed(c, 0) + "%"; };
            for (std::size_t i = 0; i <= cuts.size(); ++i) {
                const std::string range = i == 0               ? "低于 " + edge(cuts.front())
                                          : i == cuts.size()   ? edge(cuts.back()) + " 以上"
                                                               : edge(cuts[i - 1]) + " 到 " + edge(cuts[i]);
                bins.push_back(json{{"label", range},
                                    {"a", a[i]},
                                    {"b", b[i]},
                                    {"text", range + "：你 " + std::to_string(a[i]) + " 局，一直拿着 " + std::to_string(b[i]) + " 局"}});
            }
            json edges = json::array();
            for (double c : cuts) edges.push_back(edge(c));
            cards.push_back(json{{"id", "returns"},
                                 {"title", "每局收益 · 你和一直拿着"},
                                 {"n", n},
                                 {"unit", "局"},
                                 {"headline", "你的收益中位 " + signedFixed(median(rets), 2) + "%，一直拿着 " + signedFixed(median(holds), 2) + "%"},
                                 {"evidence", {{"type", "hist"}, {"series", {"你", "一直拿着"}}, {"edges", edges}, {"bins", bins}, {"zero", 2}}},
                                 {"lines", {"每一局的收益落在哪一档：实心是你，空心是同一段一直拿着。"}}});

            std::vector<double> holding, looking;
            for (const Played& p : games) holding.push_back(p.holdingDays), looking.push_back(p.lookDays);
            cards.push_back(json{{"id", "holding"},
                                 {"title", "持仓和空仓 · 每局多少天"},
                                 {"n", n},
                                 {"unit", "局"},
                                 {"evidence",
                                  {{"type", "bars"},
                                   {"unit", "天"},
                                   {"signed", false},
                                   {"items",
                                    {{{"label", "拿着仓位"}, {"value", real(mean(holding), 2)}, {"text", fixed(mean(holding), 1) + " 天"}},
                                     {{"label", "空仓看着"}, {"value", real(mean(looking), 2)}, {"text", fixed(mean(looking), 1) + " 天"}}}}}},
                                 {"lines", {"一局平均的天数。空仓看着不算错，拿不准的时候不动也是一种操作。"}}});

            int stopped = 0, withOpens = 0;
            for (const Played& p : games)
                if (p.opens > 0) ++withOpens, stopped += p.g->stopOnEveryOpen;
            if (withOpens > 0)
                cards.push_back(json{{"id", "stops"},
                                     {"title", "止损 · 每笔都先挂了的局"},
                                     {"n", withOpens},
                                     {"unit", "局"},
                                     {"evidence", rateEvidence(stopped, withOpens, "每笔都挂了", "局")},
                                     {"lines", {"只算有开仓的局。"}}});
        }
        out["ops"] = json{{"cards", cards}};
    }

    // ---- abilities -------------------------------------------------------------------------
    {
        auto clamp10 = [](double v) { return std::clamp(v, 0.0, 10.0); };
        int withOpens = 0, allStopped = 0, shortTrips = 0, shortWins = 0, judged = 0, done = 0, withGoal = 0, unjudged = 0;
        std::vector<double> winHold, lossHold, heavy, opens, ddRatio;
        bool notes = false;
        for (const Played& p : games) {
            if (p.opens > 0) ++withOpens, allStopped += p.g->stopOnEveryOpen;
            heavy.push_back(p.heavyRate);
            opens.push_back(p.opens);
            if (p.benchDrawdown < -0.5) ddRatio.push_back(p.drawdown / p.benchDrawdown);
            notes = notes || p.g->note.has_value();
            for (const Trip* t : p.trips) {
                (tripPnlPct(*t) > 0 ? winHold : lossHold).push_back(t->closeBar - t->openBar);
                if (t->side == "short") ++shortTrips, shortWins += tripPnlPct(*t) > 0;
            }
            if (p.g->goal) {
                ++withGoal;
                const json d = goalProgress(*p.g, true)["done"];
                if (d.is_boolean()) ++judged, done += d.get<bool>();
                else ++unjudged;
            }
        }
        struct Axis {
            const char* key;
            const char* name;
            const char* band;
            bool measured;
            bool counted;
            std::optional<double> score;
            double target;
            const char* measures;
            std::string why;
        };
        const bool any = n > 0;
        std::vector<Axis> axes;
        axes.push_back({"timing", "择时", "entry", any, true, n >= 3 ? std::optional<double>(clamp10(5 + mean(excesses) / 2)) : std::nullopt, 6,
                        "每局比一直拿着多赚的百分点", "平均超额 " + signedFixed(mean(excesses), 2) + "pp：0 超额是 5 分，每 2pp 一分。"});
        axes.push_back({"short", "做空", "entry", shortTrips > 0, true,
                        shortTrips >= 3 ? std::optional<double>(10.0 * shortWins / shortTrips) : std::nullopt, 5, "做空回合的胜率",
                        shortTrips > 0 ? std::to_string(shortTrips) + " 个做空回合。" : "还没有做空过。"});
        axes.push_back({"hold", "拿得住", "exit", any && !winHold.empty() && !lossHold.empty(), true,
                        winHold.size() >= 2 && lossHold.size() >= 2 ? std::optional<double>(clamp10(5 * mean(winHold) / std::max(1.0, mean(lossHold))))
                                                                    : std::nullopt,
                        6, "赚钱的单和亏钱的单拿的根数之比", "赚钱的单拿得和亏钱的单一样久是 5 分。"});
        axes.push_back({"stop", "止损执行", "risk", withOpens > 0, true,
                        withOpens >= 3 ? std::optional<double>(10.0 * allStopped / withOpens) : std::nullopt, 8, "每笔都先挂止损的局的比例",
                        std::to_string(withOpens) + " 局有开仓，" + std::to_string(allStopped) + " 局每笔都挂了。"});
        axes.push_back({"size", "仓位", "risk", any, true, n >= 3 ? std::optional<double>(clamp10(10 - mean(heavy) / 10)) : std::nullopt, 6,
                        "重仓（七成以上）的天数占比", "平均 " + fixed(mean(heavy), 0) + "% 的天数重仓。"});
        axes.push_back({"drawdown", "回撤控制", "risk", !ddRatio.empty(), true,
                        ddRatio.size() >= 3 ? std::optional<double>(clamp10(10 * (1 - mean(ddRatio) / 2))) : std::nullopt, 6,
                        "自己的最大回撤和一直拿着的之比", "回撤和一直拿着一样深是 5 分。"});
        axes.push_back({"calm", "少折腾", "habit", any, true, n >= 3 ? std::optional<double>(clamp10(10 - 2 * std::max(0.0, mean(opens) - 2))) : std::nullopt,
                        6, "每局开仓的次数", "平均每局开仓 " + fixed(mean(opens), 1) + " 次，两次以内满分。"});
        axes.push_back({"goals", "任务完成", "habit", judged > 0, true, judged >= 2 ? std::optional<double>(10.0 * done / judged) : std::nullopt, 7,
                        "带任务的局里做到的比例", judged > 0 ? "判得出的 " + std::to_string(judged) + " 局做到 " + std::to_string(done) + " 局。" : "还没有带任务打完的局。"});
        axes.push_back({"review", "复盘", "habit", notes, false, std::nullopt, 5, "打完之后写下的笔记", "只看有没有写，不计入总分。"});

        json items = json::array();
        std::map<std::string, std::vector<double>> bandScores;
        int measured = 0, counted = 0;
        for (const Axis& a : axes) {
            json facets = json::array();
            facets.push_back(json{{"key", "sample"}, {"label", "样本"}, {"text", std::to_string(n) + " 局"}, {"measured", a.measured}});
            items.push_back(json{{"key", a.key},
                                 {"name", a.name},
                                 {"band", a.band},
                                 {"weight", 1.0},
                                 {"score", a.score ? real(*a.score, 1) : json()},
                                 {"measured", a.measured},
                                 {"why", a.why},
                                 {"target", real(a.target, 1)},
                                 {"measures", a.measures},
                                 {"counted", a.counted},
                                 {"facets", facets}});
            measured += a.measured;
            counted += a.measured && a.counted;
            if (a.measured && a.counted && a.score) bandScores[a.band].push_back(*a.score);
        }
        const std::vector<std::tuple<const char*, const char*, double>> bandDefs{
            {"entry", "进场", 0.35}, {"exit", "出场", 0.25}, {"risk", "风控", 0.25}, {"habit", "习惯", 0.15}};
        json bands = json::array();
        double weighted = 0, weights = 0;
        for (const auto& [key, name, weight] : bandDefs) {
            const auto it = bandScores.find(key);
            const bool has = it != bandScores.end() && !it->second.empty();
            const double s = has ? mean(it->second) : 0;
            if (has) weighted += s * weight, weights += weight;
            bands.push_back(json{{"key", key}, {"name", name}, {"weight", weight}, {"score", has ? real(s, 1) : json()}});
        }
        std::vector<const Axis*> weak;
        for (const Axis& a : axes)
            if (a.measured && a.counted && a.score && *a.score < a.target) weak.push_back(&a);
        std::sort(weak.begin(), weak.end(), [](const Axis* x, const Axis* y) { return *x->score - x->target < *y->score - y->target; });
        json verdicts = json::array();
        for (std::size_t i = 0; i < weak.size() && i < 2; ++i)
            verdicts.push_back(json{{"level", "warn"},
                                    {"text", std::string(weak[i]->name) + " " + fixed(*weak[i]->score, 1) + " 分，离目标 " +
                                                 fixed(weak[i]->target, 1) + " 还差 " + fixed(weak[i]->target - *weak[i]->score, 1) + " 分。"}});
        if (any && verdicts.empty()) verdicts.push_back(json{{"level", "info"}, {"text", "打得出分的几项都到了目标，接着保持。"}});
        out["ability"] = json{{"min_games", minGames},
                              {"total", weights > 0 ? real(weighted / weights, 1) : json()},
                              {"bands", bands},
                              {"items", items},
                              {"verdicts", verdicts},
                              {"thresholds", {{"total", 6.0}, {"entry", 6.0}, {"exit", 6.0}, {"risk", 7.0}, {"habit", 6.0}, {"stop", 8.0}, {"risk_pct", 2.0}}},
                              {"threshold_names", {{"risk_pct", "单笔亏损上限"}}},
                              {"version", "dev-1"},
                              {"coverage", {{"measured", measured}, {"counted", counted}, {"total", int(axes.size())},
                                            {"note", "做空、任务和复盘要打过相应的局才测得到。"}}},
                              {"goals", {{"with_goal", withGoal}, {"judged", judged}, {"done", done}, {"missed", judged - done}, {"unjudged", unjudged}}}};
    }
    return out;
}

}  // namespace vtdev
