// The profile's habit findings: stops before every open, winners held against losers,
// heavy positions, opening often, and timing against holding; each with its evidence,
// or with how many more games it needs.

#include "profile_shared.h"

namespace vtdev::profile {

namespace {

// Stops placed before every open.
void putStopHabit(json& habits, const std::vector<Played>& games, int minGames) {
    // Games without an open say nothing about stops, so they are left out of the sample as well as
    // the hits.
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
        // Judges by the ends of the interval, not by the plain share, so a small sample has to be
        // clear-cut. Of 8 games, 8 with stops give a lower end near 0.68 and good, 2 an upper end
        // near 0.59 and info, 1 an upper end near 0.47 and warn.
        const std::string verdict = lo >= 0.6 ? "good" : hi < 0.5 ? "warn" : "info";
        json h = habit("stop", "止损有没有先挂", verdict,
                       "有开仓的 " + std::to_string(withOpens) + " 局里，" + std::to_string(allStopped) +
                           " 局每一笔都先挂了止损。",
                       withOpens, "局", rateEvidence(allStopped, withOpens, "每笔都挂了止损", "局"));
        if (verdict == "warn") {
            // The headline states the opposite share of the detail text: 1 game of 8 with stops is
            // shown as 0.875 without.
            h["headline"] = "不挂止损就进场的局占了 " + percentText(1 - double(allStopped) / withOpens);
            h["drill"] = json{{"title", "练一局：每笔都挂止损"},
                              {"why", "先想好错了在哪儿走，再进场。"},
                              {"action", {{"mode", "blind_a"}, {"goal", "always_stop"}, {"new", true}}}};
        }
        habits.push_back(std::move(h));
    }
}

// Winners held against losers.
void putHoldHabit(json& habits, const std::vector<Played>& games) {
    // Trips of all games are pooled, so a game with many trips weighs more than one with few. A
    // flat trip counts as a loser.
    std::vector<double> winHold, lossHold;
    for (const Played& p : games)
        for (const Trip* t : p.trips) (tripPnlPct(*t) > 0 ? winHold : lossHold).push_back(t->closeBar - t->openBar);
    const int trips = int(winHold.size() + lossHold.size());
    // Depends on trips of both kinds instead of minGames, since many winners alone leave nothing
    // to compare with. The 4 in the progress evidence is two of each.
    if (winHold.size() < 2 || lossHold.size() < 2) {
        habits.push_back(habit("hold", "赚钱的单拿得住吗", "thin", "赚的和亏的单各要两笔以上才比得出。", trips, "笔",
                               progressEvidence(4, trips, "笔", "做完的")));
    } else {
        const double w = mean(winHold), l = mean(lossHold);
        // Against losers held 8 bars, winners held 7 give warn, 10 give info and 12 or more give
        // good. The first test is strict, so equal means are no warning.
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
            // warn implies w < l, so the difference shown is positive.
            h["headline"] = "赚了就跑、亏了死扛：赚钱的单比亏钱的单少拿 " + fixed(l - w, 1) + " 根";
            h["drill"] = json{{"title", "练一局：赚钱的单拿满 10 根"},
                              {"why", "让赚钱的单多走一段，才盖得住亏的。"},
                              {"action", {{"mode", "blind_a"}, {"goal", "let_winners_run"}, {"new", true}}}};
        }
        habits.push_back(std::move(h));
    }
}

// Heavy positions against light ones, by the excess of their games.
void putHeavyHabit(json& habits, const std::vector<Played>& games, int minGames) {
    std::vector<double> heavy, light;
    // heavyRate is a percentage of the days, and a game at exactly 50 counts as heavy. Each game
    // goes to one group, so the sample below is the number of games.
    for (const Played& p : games) (p.heavyRate >= 50 ? heavy : light).push_back(p.excess);
    const int sample = int(heavy.size() + light.size());
    if (heavy.size() < 2 || light.size() < 2) {
        habits.push_back(habit("heavy", "重仓的局打得怎么样", "thin", "重仓和轻仓的局各要两局以上才比得出。", sample, "局",
                               progressEvidence(minGames, sample, "局", "打完的")));
    } else {
        const double h = mean(heavy), l = mean(light);
        // A gap of up to one point either way stays info. Heavy games at 0.5 against light ones at
        // 2 are a warning, at 1.5 they are not.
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

// Opening often.
void putTradesHabit(json& habits, const std::vector<Played>& games, int minGames) {
    // Games without an open are counted only for the split evidence; they are in neither the
    // sample nor the share of busy games.
    int calm = 0, busy = 0, idle = 0;
    for (const Played& p : games) {
        if (p.opens == 0) ++idle;
        else if (p.opens <= 3) ++calm;
        else ++busy;
    }
    const int sample = calm + busy;
    // The order matters: a thin sample wins over everything else. Doubling busy tests for more
    // than half without integer division, so 3 of 5 warns and 3 of 6 is info. A single busy game
    // already rules out good.
    const std::string verdict = sample < minGames ? "thin" : busy * 2 > sample ? "warn" : busy == 0 ? "good" : "info";
    json split{{"type", "split"},
               {"unit", "局"},
               {"parts",
                {{{"label", "开仓 1–3 次"}, {"n", calm}, {"tone", "good"}},
                 {{"label", "开仓 4 次以上"}, {"n", busy}, {"tone", "bad"}},
                 {{"label", "没开仓"}, {"n", idle}, {"tone", "neutral"}}}}};
    // A thin finding shows the progress towards minGames in place of the split.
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

// Timing against holding.
void putTimingHabit(json& habits, const std::vector<Played>& games, int minGames) {
    const int n = int(games.size());
    int beats = 0;
    for (const Played& p : games) beats += p.beat;
    if (n < minGames) {
        habits.push_back(habit("timing", "择时有没有用", "thin", "打完的局还少，先不下结论。", n, "局",
                               progressEvidence(minGames, n, "局", "打完的")));
    } else {
        const auto [lo, hi] = wilson(beats, n);
        // A verdict needs the whole interval on one side of one half. Of 10 games, 9 ahead give
        // good but 8 only info, as the lower end is then about 0.49; 1 ahead gives warn.
        const std::string verdict = lo > 0.5 ? "good" : hi < 0.5 ? "warn" : "info";
        json h = habit("timing", "择时有没有用", verdict,
                       std::to_string(n) + " 局里跑赢一直拿着 " + std::to_string(beats) + " 局。", n, "局",
                       rateEvidence(beats, n, "跑赢一直拿着", "局"));
        if (verdict == "warn") h["headline"] = "大多数局不如一直拿着";
        habits.push_back(std::move(h));
    }
}

}  // namespace

// Each call appends exactly one finding, thin or not, so the result has five entries and the order
// of the calls is the order of the reply.
json habitsJson(const std::vector<Played>& games, int minGames) {
    json habits = json::array();
    putStopHabit(habits, games, minGames);
    putHoldHabit(habits, games);
    putHeavyHabit(habits, games, minGames);
    putTradesHabit(habits, games, minGames);
    putTimingHabit(habits, games, minGames);
    return habits;
}

}  // namespace vtdev::profile
