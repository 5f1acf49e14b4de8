// The profile's operation cards and its ability radar: each axis scored from the games
// where it can be measured, the axes in bands, a weighted total and the weakest axes.

#include "profile_shared.h"

#include "rng.h"
#include "scoring.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace vtdev::profile {

// Operation cards: returns against holding, days in and out, stops.
json opsJson(const std::vector<Played>& games, const std::vector<double>& rets, const std::vector<double>& holds) {
    const int n = int(games.size());
    json cards = json::array();
    if (n > 0) {
        // Each game's return against holding the same bars, in bins of 5 points.
        const std::vector<double> cuts{-10, -5, 0, 5, 10};
        json bins = json::array();
        // Counts how many cuts v has reached, so a lower edge belongs to its bin. With the five
        // cuts, -10.5 gives bin 0, -10 gives 1, 7 gives 4 and 12 gives 5.
        auto binOf = [&](double v) {
            int i = 0;
            while (i < int(cuts.size()) && v >= cuts[std::size_t(i)]) ++i;
            return i;
        };
        // One bin more than there are cuts, for the open ends. Every game adds one to a and one to
        // b, so both sum to n.
        std::vector<int> a(cuts.size() + 1), b(cuts.size() + 1);
        for (const Played& p : games) ++a[std::size_t(binOf(p.ret))], ++b[std::size_t(binOf(p.hold))];
        // Zero is labelled apart from the others, with no sign and no percent mark.
        auto edge = [](double c) { return c == 0 ? std::string("0") : signedFixed(c, 0) + "%"; };
        // Runs up to and including cuts.size(), because the last bin has no upper cut. The first
        // and last bins take front() and back(), which keeps cuts[i - 1] and cuts[i] in range
        // between them.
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
        // The headline medians come from rets and holds while the bins come from games, so the
        // caller has to pass all three for the same set. The zero entry is 2, the index of the 0
        // edge in cuts, and has to move if the cuts do.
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

        // The stop flag is added only for games with at least one open, so stopped can't exceed
        // withOpens and games without a trade don't water down the rate.
        int stopped = 0, withOpens = 0;
        for (const Played& p : games)
            if (p.opens > 0) ++withOpens, stopped += p.g->stopOnEveryOpen;
        // Without a game that opened there is no card, which also keeps a zero denominator out of
        // the rate.
        if (withOpens > 0)
            cards.push_back(json{{"id", "stops"},
                                 {"title", "止损 · 每笔都先挂了的局"},
                                 {"n", withOpens},
                                 {"unit", "局"},
                                 {"evidence", rateEvidence(stopped, withOpens, "每笔都挂了", "局")},
                                 {"lines", {"只算有开仓的局。"}}});
    }
    return json{{"cards", cards}};
}

namespace {

// One axis of the ability radar.
struct Axis {
    const char* key;
    const char* name;
    // Has to equal one of the keys in bandDefs in abilityOf. A score under another key would be
    // collected but reach neither a band nor the total.
    const char* band;
    // The games hold something to read this axis from. The score can still be missing, because
    // most axes ask for a larger sample before they give one.
    bool measured;
    // False keeps the axis out of the bands, the total and the weakest list, while it is still
    // listed among the items.
    bool counted;
    // From 0 to 10 when present; an empty one becomes null in the reply, which is different from a
    // score of 0.
    std::optional<double> score;
    double target;
    const char* measures;
    std::string why;
};

// Goals of the games that carried one: withGoal equals judged plus unjudged, and done is a part of
// judged.
struct GoalTally {
    int withGoal = 0, judged = 0, done = 0, unjudged = 0;
};

// Gathers all samples in one pass over the games, then turns them into axes in the order the reply
// lists them. The goal counts go out through goals, since abilityOf reports them besides the axis
// made from them.
std::vector<Axis> abilityAxes(const std::vector<Played>& games, const std::vector<double>& excesses, const Scorer& scorer, GoalTally& goals) {
    const int n = int(games.size());
    auto goalProgress = [&](const Game& g, bool final) { return scorer.goalProgress(g, final); };
    auto clamp10 = [](double v) { return std::clamp(v, 0.0, 10.0); };
    int withOpens = 0, allStopped = 0, shortTrips = 0, shortWins = 0, judged = 0, done = 0, withGoal = 0, unjudged = 0;
    std::vector<double> winHold, lossHold, heavy, opens, ddRatio;
    bool notes = false;
    for (const Played& p : games) {
        if (p.opens > 0) ++withOpens, allStopped += p.g->stopOnEveryOpen;
        heavy.push_back(p.heavyRate);
        opens.push_back(p.opens);
        // Takes only games where holding fell by more than half a point, so the divisor is neither
        // zero nor so small that one quiet game dominates the mean. A drawdown of -6 against -8
        // gives 0.75.
        if (p.benchDrawdown < -0.5) ddRatio.push_back(p.drawdown / p.benchDrawdown);
        notes = notes || p.g->note.has_value();
        // A trip that ends exactly flat goes to the losers here, and below it is no win for a
        // short either.
        for (const Trip* t : p.trips) {
            (tripPnlPct(*t) > 0 ? winHold : lossHold).push_back(t->closeBar - t->openBar);
            if (t->side == "short") ++shortTrips, shortWins += tripPnlPct(*t) > 0;
        }
        if (p.g->goal) {
            ++withGoal;
            // Asks for the final judgement, as the game is over. Anything but a boolean under done
            // means the goal could not be decided; it is tallied apart and stays out of the
            // success rate.
            const json d = goalProgress(*p.g, true)["done"];
            if (d.is_boolean()) ++judged, done += d.get<bool>();
            else ++unjudged;
        }
    }
    const bool any = n > 0;
    std::vector<Axis> axes;
    // A mean excess of 4 points scores 5 + 4 / 2 = 7, and -10 or worse is clamped to 0. With one
    // or two games the axis is measured but has no score yet.
    axes.push_back({"timing", "择时", "entry", any, true, n >= 3 ? std::optional<double>(clamp10(5 + mean(excesses) / 2)) : std::nullopt, 6,
                    "每局比一直拿着多赚的百分点", "平均超额 " + signedFixed(mean(excesses), 2) + "pp：0 超额是 5 分，每 2pp 一分。"});
    axes.push_back({"short", "做空", "entry", shortTrips > 0, true,
                    shortTrips >= 3 ? std::optional<double>(10.0 * shortWins / shortTrips) : std::nullopt, 5, "做空回合的胜率",
                    shortTrips > 0 ? std::to_string(shortTrips) + " 个做空回合。" : "还没有做空过。"});
    // Winners held 12 bars on average against 8 for losers score 5 * 12 / 8 = 7.5. The divisor is
    // at least 1, because trips closed on the bar they opened on count as 0 bars and could make
    // the losers' mean zero.
    axes.push_back({"hold", "拿得住", "exit", any && !winHold.empty() && !lossHold.empty(), true,
                    winHold.size() >= 2 && lossHold.size() >= 2 ? std::optional<double>(clamp10(5 * mean(winHold) / std::max(1.0, mean(lossHold))))
                                                                : std::nullopt,
                    6, "赚钱的单和亏钱的单拿的根数之比", "赚钱的单拿得和亏钱的单一样久是 5 分。"});
    axes.push_back({"stop", "止损执行", "risk", withOpens > 0, true,
                    withOpens >= 3 ? std::optional<double>(10.0 * allStopped / withOpens) : std::nullopt, 8, "每笔都先挂止损的局的比例",
                    std::to_string(withOpens) + " 局有开仓，" + std::to_string(allStopped) + " 局每笔都挂了。"});
    // heavyRate is a percentage, so a mean of 35 costs 3.5 points and scores 6.5.
    axes.push_back({"size", "仓位", "risk", any, true, n >= 3 ? std::optional<double>(clamp10(10 - mean(heavy) / 10)) : std::nullopt, 6,
                    "重仓（七成以上）的天数占比", "平均 " + fixed(mean(heavy), 0) + "% 的天数重仓。"});
    // The sample is the number of usable ratios, not of games. A mean ratio of 0.75 scores 10 * (1
    // - 0.375) = 6.25, and twice the depth of holding or more scores 0.
    axes.push_back({"drawdown", "回撤控制", "risk", !ddRatio.empty(), true,
                    ddRatio.size() >= 3 ? std::optional<double>(clamp10(10 * (1 - mean(ddRatio) / 2))) : std::nullopt, 6,
                    "自己的最大回撤和一直拿着的之比", "回撤和一直拿着一样深是 5 分。"});
    // Each open above a mean of two costs 2 points: 4 opens score 6, and 7 or more score 0. The
    // inner max stops fewer than two opens from earning anything extra.
    axes.push_back({"calm", "少折腾", "habit", any, true, n >= 3 ? std::optional<double>(clamp10(10 - 2 * std::max(0.0, mean(opens) - 2))) : std::nullopt,
                    6, "每局开仓的次数", "平均每局开仓 " + fixed(mean(opens), 1) + " 次，两次以内满分。"});
    axes.push_back({"goals", "任务完成", "habit", judged > 0, true, judged >= 2 ? std::optional<double>(10.0 * done / judged) : std::nullopt, 7,
                    "带任务的局里做到的比例", judged > 0 ? "判得出的 " + std::to_string(judged) + " 局做到 " + std::to_string(done) + " 局。" : "还没有带任务打完的局。"});
    // Has no score and is not counted, so notes can only change whether it shows as measured.
    axes.push_back({"review", "复盘", "habit", notes, false, std::nullopt, 5, "打完之后写下的笔记", "只看有没有写，不计入总分。"});
    // Filled by position, so the order has to follow the fields of GoalTally.
    goals = GoalTally{withGoal, judged, done, unjudged};
    return axes;
}

json abilityOf(const std::vector<Axis>& axes, const GoalTally& goals, int n, int minGames) {
    const bool any = n > 0;
    const int withGoal = goals.withGoal, judged = goals.judged, done = goals.done, unjudged = goals.unjudged;
    json items = json::array();
    // A band gets an entry only once one of its axes has a score, which is how the loop over
    // bandDefs tells an empty band from one that scored 0.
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
        // Also includes axes whose sample is still too small for a score, so this can be higher
        // than the number of scores behind the total.
        counted += a.measured && a.counted;
        if (a.measured && a.counted && a.score) bandScores[a.band].push_back(*a.score);
    }
    const std::vector<std::tuple<const char*, const char*, double>> bandDefs{
        {"entry", "进场", 0.35}, {"exit", "出场", 0.25}, {"risk", "风控", 0.25}, {"habit", "习惯", 0.15}};
    json bands = json::array();
    // The total is divided by the weights of the bands that have a score, so an empty band doesn't
    // pull it down. With only entry at 6 and risk at 8 it is (2.1 + 2.0) / 0.6, about 6.8.
    double weighted = 0, weights = 0;
    for (const auto& [key, name, weight] : bandDefs) {
        const auto it = bandScores.find(key);
        const bool has = it != bandScores.end() && !it->second.empty();
        const double s = has ? mean(it->second) : 0;
        if (has) weighted += s * weight, weights += weight;
        bands.push_back(json{{"key", key}, {"name", name}, {"weight", weight}, {"score", has ? real(s, 1) : json()}});
    }
    // Points into axes, which outlives this list. An axis exactly on its target is not weak.
    std::vector<const Axis*> weak;
    for (const Axis& a : axes)
        if (a.measured && a.counted && a.score && *a.score < a.target) weak.push_back(&a);
    // Furthest below its own target first, not lowest score first: 5 against a target of 8 comes
    // before 4 against 5. The dereferences are valid because the loop above let in only axes with
    // a score.
    std::sort(weak.begin(), weak.end(), [](const Axis* x, const Axis* y) { return *x->score - x->target < *y->score - y->target; });
    json verdicts = json::array();
    for (std::size_t i = 0; i < weak.size() && i < 2; ++i)
        verdicts.push_back(json{{"level", "warn"},
                                {"text", std::string(weak[i]->name) + " " + fixed(*weak[i]->score, 1) + " 分，离目标 " +
                                             fixed(weak[i]->target, 1) + " 还差 " + fixed(weak[i]->target - *weak[i]->score, 1) + " 分。"}});
    // Appears only when no axis fell short; without games the verdicts stay empty.
    if (any && verdicts.empty()) verdicts.push_back(json{{"level", "info"}, {"text", "打得出分的几项都到了目标，接着保持。"}});
    return json{{"min_games", minGames},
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
}  // namespace

// abilityAxes fills goals as it runs, so it has to come before abilityOf, which reads them.
json abilityJson(const std::vector<Played>& games, const std::vector<double>& excesses, const Scorer& scorer, int minGames) {
    GoalTally goals;
    const std::vector<Axis> axes = abilityAxes(games, excesses, scorer, goals);
    return abilityOf(axes, goals, int(games.size()), minGames);
}

}  // namespace vtdev::profile
