// The player's profile computed from the games finished here: overall results against
// holding, the net-win trend, habit findings, tables by mode, entry reason, exit reason,
// pattern and goal, skill per pattern, early against recent games, the next pattern to
// practise, redraws, the daily split, families, operation cards and the ability radar.
// Settings and families come from data/profile.json.

#include "player.h"

#include "http.h"
#include "profile_shared.h"
#include "rng.h"
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace vtdev {

namespace profile {

// Only rounds: nothing is multiplied by 100 here, so callers pass figures that are already in
// percentage points. Shares such as a win rate stay between 0 and 1 and go through real() instead.
json pct(double v) { return json(roundTo(v, 4)); }
json real(double v, int decimals) { return json(roundTo(v, decimals)); }

// An empty list gives 0 rather than dividing by zero. A caller that must tell "no data" from a
// true average of 0 has to check for emptiness first, as the skill rows do for holding time.
double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Takes its own copy because sorting would otherwise destroy the caller's game order. An even
// count averages the middle two: {3, 1, 10, 2} sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One-sample t statistic against zero: the mean divided by its standard error. {1, 2, 3} has mean
// 2 and deviation 1, so the result is 2 / (1 / 1.732), or 3.46. The result is null when a spread
// can't be measured, so readers must accept null as well as a number.
json tValue(const std::vector<double>& v) {
    if (v.size() < 2) return nullptr;
    const double m = mean(v);
    double ss = 0;
    for (double x : v) ss += (x - m) * (x - m);
    const double sd = std::sqrt(ss / double(v.size() - 1));
    // Practically identical values would make the division below explode, so they count as having
    // no t value.
    if (sd < 1e-12) return nullptr;
    return real(m / (sd / std::sqrt(double(v.size()))), 2);
}

// Wilson score interval at about 95% for a share of hits, which stays sensible on small samples. 3
// hits of 4 give roughly 0.30 to 0.95. With no trials nothing is known, so the whole range 0 to 1
// comes back.
std::pair<double, double> wilson(int hits, int n) {
    if (n <= 0) return {0, 1};
    const double z = 1.96, p = double(hits) / n, nn = n;
    const double centre = (p + z * z / (2 * nn)) / (1 + z * z / nn);
    const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / (1 + z * z / nn);
    // At 0 hits, or hits equal to n, the bound sits exactly on 0 or 1, and floating-point error
    // could push it just past; the clamp keeps it a valid share.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Formats with a fixed number of decimals and never shows a negative zero: -0.001 at two decimals
// reads "0.00".
std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, roundTo(v, decimals));
    std::string s = buf;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        // The "-0." prefix also matches real values such as -0.25, so the sign is dropped only
        // when nothing but zeros follows it.
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        if (zero) s.erase(0, 1);
    }
    return s;
}
// Relies on fixed() having removed any negative zero, so a value that rounds to nothing reads
// "+0.00" rather than "-0.00".
std::string signedFixed(double v, int decimals) {
    const std::string s = fixed(v, decimals);
    return s[0] == '-' ? s : "+" + s;
}
// Expects a share from 0 to 1, so 0.256 becomes "26%".
std::string percentText(double share) { return fixed(share * 100, 0) + "%"; }

// Price move in percentage points, counted in the trip's favour; the trip's size plays no part. A
// short opened at 100 and closed at 90 gives +10. The open price must not be zero.
double tripPnlPct(const Trip& t) {
    const double move = (t.closePrice / t.openPrice - 1) * 100;
    return t.side == "long" ? move : -move;
}

// The fallback covers a null entry, an absent key and a value that isn't a string. Callers pass
// the id itself, so a row still has a readable label when the catalogue has no entry for it.
std::string textOf(const json* j, const char* key, const std::string& fallback) {
    return j && j->contains(key) && (*j)[key].is_string() ? (*j)[key].get<std::string>() : fallback;
}

json progressEvidence(int need, int have, const std::string& unit, const std::string& label) {
    return json{{"type", "progress"}, {"need", need}, {"have", have}, {"unit", unit}, {"label", label}};
}

// The text range is in whole percents while lo and hi keep four decimals as shares: 3 of 4 reads
// "30%~95%". With n at 0 the range is "0%~100%", since wilson() returns the full interval.
json rateEvidence(int hits, int n, const std::string& label, const std::string& unit) {
    const auto [lo, hi] = wilson(hits, n);
    return json{{"type", "rate"},  {"range_text", percentText(lo) + "~" + percentText(hi)},
                {"n", n},          {"hits", hits},
                {"lo", real(lo, 4)}, {"hi", real(hi, 4)},
                {"label", label},  {"unit", unit}};
}

// Takes the evidence by value so that a freshly built object can be moved into the result instead
// of copied.
json habit(const std::string& id, const std::string& title, const std::string& verdict, const std::string& detail, int sample,
           const std::string& unit, json evidence) {
    return json{{"id", id},         {"title", title},   {"verdict", verdict}, {"detail", detail},
                {"sample", sample}, {"unit", unit},     {"evidence", std::move(evidence)}};
}

}  // namespace profile

namespace {

using namespace profile;

// Entry reasons, each against the player's other entries.
void putByReason(json& out, const std::vector<Played>& games, const Catalogue& catalogue) {
    // The map sorts by id, so this list keeps the order in which reasons first appear, which is
    // also the order of the rows.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> pnl;
    int allTrips = 0, allWins = 0;
    for (const Played& p : games)
        for (const Trip* t : p.trips) {
            // Counted before the check for a reason, so trips without one still belong to "the
            // others" that each reason is compared with.
            ++allTrips;
            allWins += tripPnlPct(*t) > 0;
            if (t->openReason.empty()) continue;
            // Indexing creates an empty list for a new id, and emptiness marks the first sighting.
            // This must run before the push below, or the id would never enter the order.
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
        // When every trip has this reason there is nothing to compare with, so the row's own rate
        // stands in and avoids a division by zero.
        const double rate = double(k) / m, rest = restN > 0 ? double(restK) / restN : rate;
        // Both sides need three trips before a judgement is made, then the gap must exceed 15
        // points. 1 win in 4 (0.25) against 6 in 10 (0.60) is below 0.45, so it warns.
        const std::string verdict = m < 3 || restN < 3 ? "info" : rate < rest - 0.15 ? "warn" : rate > rest + 0.15 ? "good" : "info";
        const std::string label = textOf(catalogue.reason(id), "label", id);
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

// Exit reasons: did the price keep going the trip's way after the exit?
void putByExitReason(json& out, const std::vector<Played>& games, const Catalogue& catalogue) {
    std::vector<std::string> order;
    std::map<std::string, std::pair<int, int>> tally;  // trips, early
    // Looks at up to five bars after the exit, never past the last bar the game reached, and
    // measures from the exit price rather than the entry. A long closed at 100 counts as early if
    // one of those bars closes at 104. An exit on the game's last bar has nothing after it and
    // counts as not early.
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
            // A trip closed by its stop or take order may carry no reason, so it gets an id of its
            // own here. Other trips without a reason are left out of the table altogether.
            if (id.empty()) id = t->exit == "stop" ? "bracket_stop" : t->exit == "take" ? "bracket_take" : "";
            if (id.empty()) continue;
            // Must come before the indexing below, which inserts the id and would make it look
            // already seen.
            if (!tally.count(id)) order.push_back(id);
            auto& [m, e] = tally[id];
            ++m;
            e += early(*p.g, *t);
        }
    int allM = 0, allE = 0;
    // Totals come from the tally, so the comparison covers only trips that got an id, unlike the
    // entry table, where trips without a reason count too.
    for (const auto& [id, v] : tally) allM += v.first, allE += v.second;
    json rows = json::array();
    for (const std::string& id : order) {
        const auto [m, e] = tally[id];
        const auto [lo, hi] = wilson(e, m);
        const int restM = allM - m;
        const double rate = double(e) / m, rest = restM > 0 ? double(allE - e) / restM : rate;
        // A high rate is the bad side here, so the signs are the reverse of the entry table's, and
        // the gap needed is 20 points. 4 early of 5 (0.80) against 3 of 10 (0.30) is above 0.50
        // and warns.
        const std::string verdict = m < 3 || restM < 3 ? "info" : rate > rest + 0.2 ? "warn" : rate < rest - 0.2 ? "good" : "info";
        // The two bracket ids are made up in this function, so they are named here instead of
        // being looked up in the catalogue.
        const std::string label = id == "bracket_stop"   ? "止损单"
                                  : id == "bracket_take" ? "止盈单"
                                                         : textOf(catalogue.reason(id), "label", id);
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

// Asks the scorer for each game's final progress afresh, passing true because these games are
// finished, and groups the outcomes by goal. Games without a goal are skipped.
void putByGoal(json& out, const std::vector<Played>& games, const Catalogue& catalogue, const Scorer& scorer) {
    auto goalProgress = [&](const Game& g, bool final) { return scorer.goalProgress(g, final); };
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
        // An outcome that isn't true or false counts as unjudged, not as a failure, so done should
        // be read against judged rather than games.
        for (const json& d : v)
            if (d.is_boolean()) ++judged, done += d.get<bool>();
        json recent = json::array();
        // Starts at the fifth outcome from the end, so seven outcomes give indexes 2 to 6, oldest
        // first. The size is unsigned, and subtracting 5 from a shorter list would wrap round to a
        // huge index.
        for (std::size_t i = v.size() > 5 ? v.size() - 5 : 0; i < v.size(); ++i) recent.push_back(v[i]);
        rows.push_back(json{{"goal", id},
                            {"title", textOf(catalogue.goal(id), "title", id)},
                            {"games", int(v.size())},
                            {"judged", judged},
                            {"done", done},
                            {"unjudged", int(v.size()) - judged},
                            {"recent", recent}});
    }
    out["by_goal"] = rows;
}

// A family without a mode list matches nothing.
bool inFamily(const json& f, const std::string& mode) {
    for (const json& m : f.value("_modes", json::array()))
        if (m.is_string() && m.get<std::string>() == mode) return true;
    return false;
}

// The counted finished games of `all` (oldest first) in the family asked for; counts
// every family's games on the way.
std::vector<Played> playedGames(const std::vector<const Game*>& all, const json& families, const json* family,
                                std::map<std::string, int>& familyGames) {
    std::vector<Played> games;
    for (const Game* g : all) {
        // The test for a score also guards the dereference further down, so it has to stay ahead
        // of it.
        if (g->status != "finished" || !g->counted || !g->score) continue;
        for (const json& f : families)
            if (inFamily(f, g->mode->id)) ++familyGames[f.value("id", "")];
        // Skipping only after the tally keeps the other families' counts complete when one family
        // is asked for. A mode listed in two families adds to both.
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
        // Seeded trips are dropped here, so every table built from these trips leaves them out.
        // The entries are pointers into the game's own list, which must stay unchanged while the
        // profile is computed.
        for (const Trip& t : g->trips)
            if (!t.seeded) p.trips.push_back(&t);
        games.push_back(std::move(p));
    }
    return games;
}

// The member pointer picks which figure to pull out; the result keeps the games' order, which the
// early-against-recent comparison depends on.
std::vector<double> column(const std::vector<Played>& games, double Played::*field) {
    std::vector<double> out;
    for (const Played& p : games) out.push_back(p.*field);
    return out;
}

// A win here is a positive return, whether or not holding would have done better; the trend and
// the daily split use the comparison with holding instead.
json overallJson(const std::vector<Played>& games) {
    const int n = int(games.size());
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
    // Rates and averages are left out entirely when there are no games, while the counts below are
    // written either way. Even with games, excess_t is null for a single one.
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
    return overall;
}

// Needs at least one row, because the win rate divides by the row count. Groups reached through
// the order lists always hold one.
json groupRow(const std::vector<const Played*>& rows) {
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
}

// The games by mode and by pattern, each in the order first played.
struct Groups {
    // The groups point into the vector of played games, so that vector must outlive them and must
    // not grow or be reordered afterwards.
    std::vector<std::string> modeOrder, patternOrder;
    std::map<std::string, std::vector<const Played*>> byMode, byPattern;
};

Groups groupsOf(const std::vector<Played>& games) {
    Groups gr;
    auto& modeOrder = gr.modeOrder;
    auto& patternOrder = gr.patternOrder;
    auto& byMode = gr.byMode;
    auto& byPattern = gr.byPattern;
    for (const Played& p : games) {
        if (byMode[p.g->mode->id].empty()) modeOrder.push_back(p.g->mode->id);
        byMode[p.g->mode->id].push_back(&p);
        // Games without a pattern appear only under their mode here; the skill table collects them
        // in a row of their own.
        if (p.g->pattern) {
            if (byPattern[*p.g->pattern].empty()) patternOrder.push_back(*p.g->pattern);
            byPattern[*p.g->pattern].push_back(&p);
        }
    }
    return gr;
}

// The groups are not const because map indexing may insert; ids taken from the order lists already
// exist, so nothing is added.
void putByModeAndPattern(json& out, Groups& gr, const Catalogue& catalogue) {
    const auto& modeOrder = gr.modeOrder;
    const auto& patternOrder = gr.patternOrder;
    auto& byMode = gr.byMode;
    auto& byPattern = gr.byPattern;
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
        const PatternConfig* pc = catalogue.pattern(id);
        json r{{"pattern", id}, {"pattern_name", pc ? pc->name : id}};
        r.update(row);
        patterns.push_back(std::move(r));
    }
    out["by_pattern"] = patterns;
}

// Early against recent games: the mean excess of the first and the last `w` games.
json improvement(const std::vector<double>& ex, int w) {
    const int m = int(ex.size());
    json r{{"n", m}, {"window", w}};
    const bool full = m >= 2 * w;
    // With a window of 5, twelve games compare the first five with the last five and ignore the
    // middle two. Five games are too few, so they split into the first two and the last three. The
    // two sides never overlap.
    const int firstN = full ? w : m / 2, lastN = full ? w : m - m / 2;
    if (firstN > 0 && lastN > 0) {
        const double first = mean(std::vector<double>(ex.begin(), ex.begin() + firstN));
        const double last = mean(std::vector<double>(ex.end() - lastN, ex.end()));
        r["first"] = pct(first);
        r["last"] = pct(last);
        r["delta"] = pct(last - first);
    } else {
        // Reached with one game or none, where one side would be empty. The delta is an explicit
        // null, while first and last are absent from the object.
        r["delta"] = nullptr;
    }
    r["first_n"] = firstN;
    r["last_n"] = lastN;
    r["reliable"] = full;
    return r;
}

void putImprovement(json& out, Groups& gr, const std::vector<double>& excesses, int window) {
    const int n = int(excesses.size());
    const auto& modeOrder = gr.modeOrder;
    const auto& patternOrder = gr.patternOrder;
    auto& byMode = gr.byMode;
    auto& byPattern = gr.byPattern;
    if (n > 0) {
        json byP = json::object(), byM = json::object();
        for (const std::string& id : patternOrder) {
            std::vector<double> ex;
            for (const Played* p : byPattern[id]) ex.push_back(p->excess);
            // Patterns use a fixed window of 3, not the configured one that modes and the overall
            // figure use, so six games are enough to be marked reliable.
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
}

void putSkill(json& out, const std::vector<Played>& games, Groups& gr, const Catalogue& catalogue, int skillMinN) {
    const auto& patternOrder = gr.patternOrder;
    auto& byPattern = gr.byPattern;
    json rows = json::array();
    // Must be given at least one game, since the win rate divides by the count; both uses below
    // ensure that.
    auto skillRow = [&](const std::string& key, const std::string& name, const std::vector<const Played*>& rowsOf) {
        std::vector<double> e, holdBars;
        int w = 0;
        // Starts at 0 and only ever moves down, so figures of -4 and -9 give -9.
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
        // Null when there were no trips, because the mean of an empty list would read as a holding
        // time of 0. The figure counts bars from open to close, so a trip within one bar is 0.
        r["hold_days"] = holdBars.empty() ? json() : real(mean(holdBars), 2);
        r["max_drawdown"] = real(worst, 2);
        return r;
    };
    for (const std::string& id : patternOrder) {
        const PatternConfig* pc = catalogue.pattern(id);
        rows.push_back(skillRow(id, pc ? pc->name : id, byPattern[id]));
    }
    std::vector<const Played*> plain;
    for (const Played& p : games)
        if (!p.g->pattern) plain.push_back(&p);
    if (!plain.empty()) rows.push_back(skillRow("none", "不带形态的局", plain));
    out["skill"] = rows;
    out["skill_min_n"] = skillMinN;
}

// The next pattern to practise.
void putNext(json& out, Groups& gr, const Catalogue& catalogue, int n) {
    const auto& patternOrder = gr.patternOrder;
    auto& byPattern = gr.byPattern;
    json next = nullptr;
    // Larger than any realistic average, so the first pattern is taken. The strict comparison
    // below then keeps the earlier played pattern on a tie.
    double worst = 1e300;
    for (const std::string& id : patternOrder) {
        std::vector<double> e;
        for (const Played* p : byPattern[id]) e.push_back(p->excess);
        const double m = mean(e);
        // The lowest average excess wins, even when it is positive: patterns averaging +2 and +0.5
        // suggest the second, and the text then says "ahead" instead of "behind".
        if (m < worst) {
            worst = m;
            const PatternConfig* pc = catalogue.pattern(id);
            next = json{{"pattern", id},
                        {"name", pc ? pc->name : id},
                        {"why", "这个形态你平均比一直拿着" + std::string(m >= 0 ? "多赚 " : "少赚 ") + fixed(std::abs(m), 2) +
                                    " 个点，再练几局看清它什么时候灵、什么时候不灵。"},
                        {"n", int(e.size())},
                        {"excess", pct(m)}};
        }
    }
    // No patterned game has been played, so the first entry pattern in catalogue order that is
    // both ready and trainable is offered.
    if (next.is_null()) {
        for (const PatternConfig& pc : catalogue.patterns()) {
            if (!pc.ready || !pc.trainable || pc.side != "entry") continue;
            next = json{{"pattern", pc.id}, {"name", pc.name}, {"why", "还没练过带形态的局，从这个常见的形态开始。"}, {"n", 0}, {"excess", nullptr}};
            break;
        }
    }
    // With no games at all the suggestion is withheld, including the starter pattern chosen above;
    // that one is shown only after some games without a pattern.
    out["next"] = n > 0 ? next : json();
}

// Redraws: games given up at a glance, before any order.
void putRedraws(json& out, const std::vector<const Game*>& all, const json* family, int fastSec, int n) {
    int swapped = 0, fast = 0, played = n;
    for (const Game* g : all) {
        // An abandoned game with any fill was really played in part, so it counts neither as
        // swapped nor as played.
        if (g->status != "abandoned" || !g->fills.empty()) continue;
        if (family && !inFamily(*family, g->mode->id)) continue;
        ++swapped;
        // Strictly under the limit: with 10, a game dropped after 9 counts as fast and one dropped
        // after exactly 10 does not.
        if (g->lastActionAt - g->createdAt < fastSec) ++fast;
    }
    out["redraws"] = json{{"total", swapped + played}, {"swapped", swapped}, {"fast", fast}, {"played", played}, {"fast_sec", fastSec}};
}

// The day's shared question against self-picked games.
json questionSplit(const std::vector<Played>& games) {
    // Net is games ahead of holding minus the rest, so three ahead and one not gives +2.
    int sameGames = 0, sameNet = 0, selfGames = 0, selfNet = 0;
    for (const Played& p : games) {
        (p.g->daily ? sameGames : selfGames) += 1;
        (p.g->daily ? sameNet : selfNet) += p.beat ? 1 : -1;
    }
    return json{{"same", {{"games", sameGames}, {"net", sameNet}}}, {"self", {{"games", selfGames}, {"net", selfNet}}}};
}

json familiesJson(const json& families, std::map<std::string, int>& familyGames) {
    json list = json::array();
    for (const json& f : families) {
        json row = Catalogue::publicView(f);
        // Indexing gives 0 for a family with no games, which is why the map is passed as
        // non-const.
        row["games"] = familyGames[f.value("id", "")];
        list.push_back(std::move(row));
    }
    return list;
}

}  // namespace

json PlayerRecords::profile(const std::string& owner, const std::optional<std::string>& familyId) {
    const json& settings = catalogue_.file("profile");
    const int minGames = settings.value("_min_games", 5);
    const int minTrend = settings.value("_min_trend_games", 2);
    const int skillMinN = settings.value("_skill_min_n", 3);
    const int window = settings.value("_window", 5);
    const int fastSec = settings.value("_fast_sec", 10);
    // A local copy that must live to the end of the function, since the chosen family below is a
    // pointer into it.
    const json families = settings.value("_families", json::array());

    // Null means no filter, which is the result for both a missing id and "all". An unknown id
    // throws before anything is computed.
    const json* family = nullptr;
    if (familyId && *familyId != "all") {
        for (const json& f : families)
            if (f.value("id", "") == *familyId) family = &f;
        if (!family) throw notFound("没有这个训练类别");
    }

    std::vector<const Game*> all = gamesOf(owner);
    // The list arrives newest first. The trend, the early-against-recent windows, the recent goal
    // outcomes and the first-played order all need it oldest first.
    std::reverse(all.begin(), all.end());
    std::map<std::string, int> familyGames;
    const std::vector<Played> games = playedGames(all, families, family, familyGames);
    const int n = int(games.size());
    const std::vector<double> rets = column(games, &Played::ret), holds = column(games, &Played::hold),
                              excesses = column(games, &Played::excess);

    json out;
    out["games"] = n;
    out["enough"] = n >= minGames;
    out["min_games"] = minGames;
    out["min_trend_games"] = minTrend;
    out["family"] = family ? json(family->value("id", "")) : json("all");
    out["overall"] = overallJson(games);

    // ---- trend: +1 for each game ahead of holding, -1 behind ---------------------------
    json trend = json::array();
    // A running sum, so ahead, behind, ahead plots as 1, 0, 1.
    double net = 0;
    for (const Played& p : games) trend.push_back(real(net += p.beat ? 1 : -1, 0));
    out["trend"] = trend;

    out["habits"] = habitsJson(games, minGames);

    // Built once and shared by the pattern, mode, improvement, skill and next-pattern steps; its
    // pointers stay valid because the games vector is const from here on.
    Groups groups = groupsOf(games);
    putByModeAndPattern(out, groups, catalogue_);
    putByReason(out, games, catalogue_);
    putByExitReason(out, games, catalogue_);
    putByGoal(out, games, catalogue_, scorer_);
    putImprovement(out, groups, excesses, window);
    putSkill(out, games, groups, catalogue_, skillMinN);
    putNext(out, groups, catalogue_, n);
    // Needs the full list, because the played games hold only finished ones and the redraws are
    // abandoned.
    putRedraws(out, all, family, fastSec, n);
    out["question_split"] = questionSplit(games);
    out["families"] = familiesJson(families, familyGames);
    out["ops"] = opsJson(games, rets, holds);
    out["ability"] = abilityJson(games, excesses, scorer_, minGames);
    return out;
}

}  // namespace vtdev
