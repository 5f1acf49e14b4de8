/*
 * Turns the records of the training profile into finished phrases, figures and rows, from the
 * overall results down to the player's notes. Each function works from its arguments alone and
 * keeps no state between calls, so the calls need no order. An empty optional means that there is
 * no line to place, which differs from a line saying that data is lacking. Numbers pass through a
 * few small formatters first, and larger pieces such as the statistics, skill cells and progress
 * rows are built on those. Lists are grouped or sorted here as well, so their order is part of the
 * result.
 */
#include "features/profile/ui/profile_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/benchmark_copy.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace vt {

namespace {

QString num(int v) { return QString::number(v); }

}  // namespace

QString profilePct(std::optional<double> x) { return fmt::signedPercent(x, 2); }

QString signedWhole(double x) { return fmt::signedFixed(x, 0); }

QString signedPp(double x) { return fmt::signedFixed(x, 2) + QStringLiteral("pp"); }

QString sharePercent(double share) { return fmt::fixed(share * 100, 0); }

QString rateWithInterval(double rate, double lo, double hi) {
    return sharePercent(rate) + QStringLiteral("%（") + sharePercent(lo) + QStringLiteral("~") + sharePercent(hi) +
           QStringLiteral("%）");
}

// ---- results ----------------------------------------------------------------------------

QString notEnoughText(const TrainProfile& p) {
    // Zero games needs its own sentence before the general one, which would otherwise read as
    // having played only 0 games and ask for the minimum.
    if (p.games == 0) return QStringLiteral("还没有打完的局。打完几局之后这里会告诉你一些自己看不出来的习惯。");
    return QStringLiteral("只打了 ") + num(p.games) + QStringLiteral(" 局，至少 ") + num(p.minGames) +
           QStringLiteral(" 局才说得上「习惯」。下面的数字先当参考。");
}

QString trendEndText(double last) { return signedWhole(last) + QStringLiteral(" 局"); }

QString trendExplanation(int count) {
    return num(count) + QStringLiteral(" 局累加，跑赢 +1、跑输 \u22121。向上 = 最近赢得多，横着 = 一半一半。不看幅度 —— "
                                       "一只翻倍股能给出几百个百分点的超额，把幅度加起来量的还是抽到什么票。");
}

QString trendTextVersion(const std::vector<double>& values) {
    // An empty list must leave here: back() and the dereferenced minimum and maximum below need at
    // least one value.
    if (values.empty()) return {};
    const std::size_t n = values.size();
    const double last = values.back();
    // The values are running totals, so the last one is the overall result, and the best and worst
    // are the highest and lowest points of the line. The start at zero is not counted unless it is
    // in the list: {1, 2, 3} gives +1 as the worst point, not +0.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const QString tail = n > 5 ? QStringLiteral("最近 5 局 ") + signedWhole(last - values[n - 5]) : QStringLiteral("整个区间");
    return QStringLiteral("图上这条线：") + QString::number(n) + QStringLiteral(" 局累加到 ") + signedWhole(last) +
           QStringLiteral(" 局，中途最好 ") + signedWhole(*hi) + QStringLiteral("、最差 ") + signedWhole(*lo) +
           QStringLiteral("，") + tail + QStringLiteral("。");
}

// Three outcomes: no line at all without either figure, a remark on the lacking comparison when
// only the return is known, and otherwise the excess in words. The excess alone decides the last
// case, even if the return is absent.
std::optional<QString> returnSub(std::optional<double> excess, std::optional<double> ret) {
    if (!excess) {
        if (!ret) return std::nullopt;
        return QStringLiteral("没有可比的对照");
    }
    // The word carries the sign, so the figure is made absolute: -1.5 reads "少赚 1.50 个百分点". An
    // excess of exactly 0 counts as "多赚".
    return QStringLiteral("比一直拿着") + (*excess >= 0 ? QStringLiteral("多赚") : QStringLiteral("少赚")) + QStringLiteral(" ") +
           fmt::fixed(std::abs(*excess), 2) + QStringLiteral(" 个百分点");
}

// The first three figures are present in every result, with a dash where a value is absent, so the
// grid keeps its start. Liquidations and busted games follow only when they occurred. Only the two
// return figures carry a tone; the others stay uncoloured.
std::vector<ProfileStat> overallStats(const TrainProfile& p) {
    std::vector<ProfileStat> out;
    ProfileStat win{QStringLiteral("win-rate"), QStringLiteral("胜率"),
                    p.winRate ? sharePercent(*p.winRate) + QStringLiteral("%") : fmt::dash(), std::nullopt, std::nullopt};
    // The interval bounds are plain numbers that cannot show their own absence, so they are read
    // only when the rate itself exists.
    if (p.winRate)
        win.sub = QStringLiteral("95% 区间 ") + sharePercent(p.winRateLo) + QStringLiteral("%~") + sharePercent(p.winRateHi) +
                  QStringLiteral("%");
    out.push_back(win);
    out.push_back({QStringLiteral("avg-return"), QStringLiteral("平均收益"), profilePct(p.avgReturnPct),
                   returnSub(p.avgExcessPct, p.avgReturnPct), p.avgReturnPct});
    out.push_back({QStringLiteral("median-return"), QStringLiteral("中位收益"), profilePct(p.medianReturnPct),
                   returnSub(p.medianExcessPct, p.medianReturnPct), p.medianReturnPct});
    // With 3 liquidations in 2 of 20 games the value is "3 次" and the line below "20 局里的 2 局". If
    // no count of affected games is given, the line falls back to the total number of games.
    if (p.liquidations > 0) {
        const QString sub = p.liquidationGames < 1
                                ? QStringLiteral("共 ") + num(p.games) + QStringLiteral(" 局")
                                : num(p.games) + QStringLiteral(" 局里的 ") + num(p.liquidationGames) + QStringLiteral(" 局");
        out.push_back({QStringLiteral("liquidations"), QStringLiteral("被强平"), num(p.liquidations) + QStringLiteral(" 次"), sub,
                       std::nullopt});
    }
    if (p.busted > 0)
        out.push_back({QStringLiteral("busted"), QStringLiteral("爆仓"), num(p.busted) + QStringLiteral(" 局"),
                       QStringLiteral("共 ") + num(p.games) + QStringLiteral(" 局"), std::nullopt});
    return out;
}

// Looks for a figure in percentage points in the modes, patterns, skill rows, next step and
// improvement, and stops at the first hit. A new place that shows such a figure needs a test here,
// or the explanation can be absent while the unit is used.
bool ppBelow(const TrainProfile& p) {
    if (std::any_of(p.byMode.begin(), p.byMode.end(), [](const ModeStat& m) { return m.avgExcessPct.has_value(); })) return true;
    if (std::any_of(p.byPattern.begin(), p.byPattern.end(), [](const PatternStat& s) { return s.avgExcessPct.has_value(); }))
        return true;
    if (std::any_of(p.skill.begin(), p.skill.end(), [](const SkillRow& r) { return r.excess.has_value(); })) return true;
    if (p.next && p.next->excess) return true;
    if (!p.improvement) return false;
    // The overall delta must be both reliable and present. For the patterns below, being reliable
    // is enough, because progressByPattern prints a delta for each reliable row and writes a
    // missing one as 0.
    if (p.improvement->all.reliable && p.improvement->all.delta) return true;
    return std::any_of(p.improvement->byPattern.begin(), p.improvement->byPattern.end(),
                       [](const auto& e) { return e.second.reliable; });
}

// The list order decides which warning wins; nothing is ranked here. The pointer refers into
// p.habits, so it is valid only while that profile lives and its list is unchanged. It is null
// when no habit has the warn verdict.
const Habit* topProblem(const TrainProfile& p) {
    for (const Habit& h : p.habits)
        if (h.verdict == HabitVerdict::warn) return &h;
    return nullptr;
}

QString topProblemText(const Habit& h) { return QStringLiteral("最大的问题：") + h.headline.value_or(h.title); }

QString foldCount(int count, const QString& unit, int warn) {
    QString s = num(count) + QStringLiteral(" ") + unit;
    if (warn >= 1) s += QStringLiteral(" · ") + num(warn) + QStringLiteral(" 种要改");
    return s;
}

// Works in two passes: the first collects the indexes that share a key, the second walks the list
// again to emit tiles in list order. If habits 0 and 2 share the same progress and habit 1 has
// none, the tiles are {0, 2} and {1}. The pointers in the list must not be null.
std::vector<ThinTile> thinTiles(const std::vector<const Habit*>& thin) {
    using Key = std::tuple<int, int, QString, QString>;
    // All four fields must match for habits to share a tile, since one progress line then speaks
    // for all of them. A habit without evidence, or with evidence of another kind, gets no key and
    // so stays alone.
    auto keyOf = [](const Habit& h) -> std::optional<Key> {
        const ProgressEvidence* e = h.evidence ? h.evidence->as<ProgressEvidence>() : nullptr;
        if (!e) return std::nullopt;
        return Key{e->have, e->need, e->unit, e->label};
    };
    std::map<Key, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < thin.size(); ++i)
        if (const auto k = keyOf(*thin[i])) groups[*k].push_back(i);
    std::vector<ThinTile> out;
    for (std::size_t i = 0; i < thin.size(); ++i) {
        const auto k = keyOf(*thin[i]);
        // The first pass has already made an entry for each key met here, so this lookup adds
        // none. Map elements also stay in place, which keeps the pointer valid.
        const std::vector<std::size_t>* group = k ? &groups[*k] : nullptr;
        // A group of one is treated like a habit without a key. In a larger group only the first
        // index emits the tile; the later members add nothing, as they are already in it.
        if (!group || group->size() < 2) out.push_back({{i}});
        else if (group->front() == i) out.push_back({*group});
    }
    return out;
}

// ---- progress, skill, next step, redraws, split, families ------------------------------

QString deltaHeadline(double delta) {
    // Exactly 0 has wording of its own, so it is claimed as neither better nor worse. The signed
    // figure follows in all three cases.
    const QString words = delta > 0 ? QStringLiteral("比早期多赚") : delta < 0 ? QStringLiteral("比早期少赚") : QStringLiteral("和早期打平");
    return words + QStringLiteral(" ") + signedPp(delta);
}

QString progressWindow(const Improvement& imp) {
    return QStringLiteral("最近 ") + num(imp.lastN) + QStringLiteral(" 局 vs 最早 ") + num(imp.firstN) + QStringLiteral(" 局");
}

QString progressNotEnough(const Improvement& imp) {
    // Without a window size there is no number of games to name, so the sentence stays general.
    if (imp.window < 1) return QStringLiteral("局数还不够，先打够前后两段再回来看。");
    return QStringLiteral("前后两段各要 ") + num(imp.window) + QStringLiteral(" 局才比得出高低，现在还差 ") + num(imp.shortBy()) +
           QStringLiteral(" 局（有基准的 ") + num(imp.n) + QStringLiteral(" 局计分）。");
}

// Splits the patterns into reliable ones, which become rows, and the others, which are only
// counted for the closing line. That line stays unset when there are no others.
ProgressByPattern progressByPattern(const ProfileImprovement& imp, const std::map<QString, QString>& names) {
    ProgressByPattern out;
    std::vector<std::pair<QString, Improvement>> reliable;
    int others = 0;
    for (const auto& entry : imp.byPattern) {
        if (entry.second.reliable) reliable.push_back(entry);
        else ++others;
    }
    // A missing delta sorts as 0, the same value the row then prints. The stable sort keeps
    // patterns with equal deltas in their incoming order.
    std::stable_sort(reliable.begin(), reliable.end(),
                     [](const auto& a, const auto& b) { return a.second.delta.value_or(0) > b.second.delta.value_or(0); });
    for (const auto& [id, i] : reliable) {
        // A pattern without a known name is shown by its id, so its row is not lost.
        const auto name = names.find(id);
        const double delta = i.delta.value_or(0);
        out.rows.push_back({id, name != names.end() ? name->second : id,
                            QStringLiteral("最近 ") + num(i.lastN) + QStringLiteral(" / 最早 ") + num(i.firstN) + QStringLiteral(" 局"),
                            signedPp(delta), delta > 0});
    }
    if (others > 0) {
        const QString window = num(imp.all.window);
        // With no rows above, the line has to stand as a full sentence; after rows it reads as an
        // addition to them. Both quote the window of the overall comparison, not one per pattern.
        out.rest = reliable.empty() ? QStringLiteral("你的 ") + num(others) + QStringLiteral(" 个形态里，还没有哪一个两边都攒够（前后两段各要 ") +
                                          window + QStringLiteral(" 局）。")
                                    : QStringLiteral("另有 ") + num(others) + QStringLiteral(" 个形态的局数还不够（前后两段各要 ") + window +
                                          QStringLiteral(" 局）");
    }
    return out;
}

// The list is taken by value, so the caller's own order is untouched.
std::vector<SkillRow> skillOrder(std::vector<SkillRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const SkillRow& a, const SkillRow& b) {
        // Past this test both rows have the same flag, so looking at a alone is enough below.
        // Comparing by excess in one group and by games in the other is a valid ordering only
        // because the groups are separated first. Among reliable rows a missing excess ranks as 0,
        // above the negative ones.
        if (a.reliable != b.reliable) return a.reliable;
        if (a.reliable) return a.excess.value_or(0) > b.excess.value_or(0);
        return a.n > b.n;
    });
    return rows;
}

QString skillNote(std::optional<int> minN) {
    QString s = QStringLiteral("超额 = 自己 − 同一只标的买入持有。");
    if (minN) s += QStringLiteral("每行至少 ") + num(*minN) + QStringLiteral(" 局才算得出数；");
    return s + QStringLiteral("更深的回撤那一格是这一组里最扎手的一次，不是平均。");
}

// With a minimum of 5, 3 games read as 2 missing. With 5 games, or with no minimum given, the text
// states the games held so far instead.
QString skillShortText(int n, std::optional<int> minN) {
    // A row the server holds back although it has the games counts no missing games.
    if (minN && *minN - n >= 1) return QStringLiteral("局数不够，还差 ") + num(*minN - n) + QStringLiteral(" 局");
    return QStringLiteral("局数不够，先不出数（现在 ") + num(n) + QStringLiteral(" 局）");
}

std::vector<SkillCell> skillCells(const SkillRow& row, const PatternStat* pattern) {
    std::vector<SkillCell> out;
    // The rate comes from the row but its interval from the pattern record, so the cell needs
    // both. A null pattern is allowed and drops only this cell.
    if (row.winRate && pattern && pattern->winRate)
        out.push_back({QStringLiteral("胜率 ") + rateWithInterval(*row.winRate, pattern->winRateLo, pattern->winRateHi), false});
    // This is the only cell that can be accented, and an excess of 0 counts as good. In
    // progressByPattern a delta of 0 does not.
    if (row.excess) out.push_back({QStringLiteral("超额 ") + signedPp(*row.excess), *row.excess >= 0});
    if (row.holdDays) out.push_back({QStringLiteral("平均持有 ") + fmt::fixed(*row.holdDays, 1) + QStringLiteral(" 根"), false});
    if (row.maxDrawdown) out.push_back({QStringLiteral("最深回撤 ") + fmt::fixed(*row.maxDrawdown, 1) + QStringLiteral("%"), false});
    return out;
}

std::optional<QString> nextFigure(const NextStep& step) {
    if (!step.excess) return std::nullopt;
    return num(step.n) + QStringLiteral(" 局 · 平均超额 ") + signedPp(*step.excess);
}

QString redrawFact(const TrainRedraws& r) {
    if (r.swapped == 0) return QStringLiteral("换题：没有换过题");
    return QStringLiteral("换题：看一眼就换掉 ") + num(r.swapped) + QStringLiteral(" 局，真打完 ") + num(r.played) + QStringLiteral(" 局");
}

std::optional<QString> redrawFast(const TrainRedraws& r) {
    // Fast swaps are a part of the swaps, so without any swap there is nothing to take a share of
    // and the line is dropped.
    if (r.swapped <= 0 || r.fast <= 0) return std::nullopt;
    if (r.fastSec) return QStringLiteral("其中 ") + num(r.fast) + QStringLiteral(" 局停留不到 ") + num(*r.fastSec) + QStringLiteral(" 秒");
    return QStringLiteral("其中 ") + num(r.fast) + QStringLiteral(" 局是秒进秒出");
}

QString splitLine(const QString& label, int games, int net) {
    // Only the plus is added by hand, since the number brings its own minus: 2 gives "+2", 0 gives
    // "0" and -2 gives "-2". signedWhole would write "+0" for a draw.
    return label + QStringLiteral(" ") + num(games) + QStringLiteral(" 局 · 净胜 ") + (net >= 1 ? QStringLiteral("+") : QString()) + num(net);
}

// For "all", lists the open families with their games and leaves closed ones out. For a single
// family, a closed one gets a remark instead of a count, and an id that is not in the list gives
// an empty string.
QString familyNote(const std::vector<ProfileFamily>& families, const QString& selected) {
    if (selected == QLatin1String("all")) {
        QStringList parts;
        for (const ProfileFamily& f : families)
            if (f.open) parts << f.label + QStringLiteral(" ") + num(f.games) + QStringLiteral(" 局");
        return parts.join(QStringLiteral(" · "));
    }
    for (const ProfileFamily& f : families) {
        if (f.id != selected) continue;
        if (!f.open) return f.label + QStringLiteral("还没开放");
        return f.label + QStringLiteral(" ") + num(f.games) + QStringLiteral(" 局");
    }
    return {};
}

// ---- evidence and operation cards -------------------------------------------------------

QString splitPartText(const SplitPart& part, const QString& unit) {
    return part.label + QStringLiteral(" ") + num(part.n) + QStringLiteral(" ") + unit;
}

QString rateHead(const RateEvidence& e) {
    return num(e.hits) + QStringLiteral("/") + num(e.n) + QStringLiteral(" ") + e.unit + e.label;
}

// The missing amount is held at 0 or above, so having 7 of 5 reads as 0 to go rather than a
// negative number.
QString progressText(const ProgressEvidence& e) {
    return e.label + QStringLiteral("已有 ") + num(e.have) + QStringLiteral(" ") + e.unit + QStringLiteral("，还差 ") +
           num(std::max(e.need - e.have, 0)) + QStringLiteral(" ") + e.unit;
}

QString shortTitle(const QString& title) {
    const int at = title.indexOf(QStringLiteral(" · "));
    return at < 0 ? title : title.left(at);
}

QString opsMoreText(const std::vector<OpsCard>& cards, bool open) {
    // The size is cast to int before the subtraction, because an unsigned size below 2 would wrap
    // to a huge number. Five cards give 3, matching the loop below, which starts at the third
    // card.
    const int k = std::max(0, static_cast<int>(cards.size()) - 2);
    if (open) return QStringLiteral("收起后 ") + num(k) + QStringLiteral(" 张");
    QStringList titles;
    for (std::size_t i = 2; i < cards.size(); ++i) titles << shortTitle(cards[i].title);
    return QStringLiteral("还有 ") + num(k) + QStringLiteral(" 张：") + titles.join(QStringLiteral(" · "));
}

// ---- abilities --------------------------------------------------------------------------

QString abilityScore(std::optional<double> score) { return score ? fmt::fixed(*score, 1) : fmt::dash(); }

QString abilityAxisValue(const AbilityItem& item) {
    // The score is tested first, so an item that has one shows it whatever its coverage state.
    if (item.scored()) return abilityScore(item.score);
    return item.coverageOnly() ? QStringLiteral("覆盖") : QStringLiteral("未测");
}

QString abilityItemTitle(const AbilityItem& item) { return item.name + QStringLiteral(" ") + abilityAxisValue(item); }

// Builds a wanted order of keys, then keeps those that have a value, once each. For thresholds
// risk_pct 2 and total 6 the result is "总分 ≥ 6.0" and then "单笔风险 ≤ 2.0%", whichever came first in
// the record.
std::vector<QString> abilityThresholds(const TrainAbility& a) {
    auto valueOf = [&](const QString& key) -> std::optional<double> { return abilityThreshold(a, key); };
    // Names are sought from the most specific source down: the record's own names, the bands, the
    // built-in words, and last the key itself. An unknown key therefore still gets a readable
    // entry.
    auto nameOf = [&](const QString& key) {
        for (const auto& [k, name] : a.thresholdNames)
            if (k == key) return name;
        for (const AbilityBand& b : a.bands)
            if (b.key == key) return b.name;
        if (key == QLatin1String("total")) return QStringLiteral("总分");
        if (key == QLatin1String("stop")) return QStringLiteral("止损执行");
        if (key == QLatin1String("risk_pct")) return QStringLiteral("单笔风险");
        return key;
    };
    std::vector<QString> order{QStringLiteral("total")};
    for (const AbilityBand& b : a.bands) order.push_back(b.key);
    order.push_back(QStringLiteral("stop"));
    order.push_back(QStringLiteral("risk_pct"));
    // Adds the whole record at the end so that keys outside the fixed order are shown too. Those
    // already placed come up a second time and are dropped by the set below.
    for (const auto& entry : a.thresholds) order.push_back(entry.first);
    std::vector<QString> out;
    std::set<QString> done;
    for (const QString& key : order) {
        const auto v = valueOf(key);
        // The value is checked before the insert, so a key without a threshold is skipped and does
        // not enter the set.
        if (!v || !done.insert(key).second) continue;
        // The risk per trade is an upper limit in percent, while the other thresholds are minimum
        // scores. The two need opposite signs, and only the risk takes a unit.
        const bool risk = key == QLatin1String("risk_pct");
        out.push_back(nameOf(key) + (risk ? QStringLiteral(" ≤ ") + fmt::fixed(*v, 1) + QStringLiteral("%")
                                          : QStringLiteral(" ≥ ") + fmt::fixed(*v, 1)));
    }
    return out;
}

std::optional<double> abilityThreshold(const TrainAbility& a, const QString& key) {
    for (const auto& [k, v] : a.thresholds)
        if (k == key) return v;
    return std::nullopt;
}

std::optional<QString> abilityCoverageLine(const TrainAbility& a) {
    // The total is the denominator of the figure, so 0 gives no line, and both counts must be
    // known. The order matters: coverage is tested before its members are read.
    if (!a.coverage || a.coverage->total == 0 || !a.coverage->measured || !a.coverage->counted) return std::nullopt;
    const AbilityCoverage& c = *a.coverage;
    QString s = QStringLiteral("测量覆盖 ") + num(*c.measured) + QStringLiteral("/") + num(c.total) + QStringLiteral(" 项");
    // The counted items are mentioned only if they differ from the measured ones: 7 measured and 6
    // counted of 9 gives "7/9 项" and then "6 项计入能力分".
    if (*c.counted != *c.measured) s += QStringLiteral(" · ") + num(*c.counted) + QStringLiteral(" 项计入能力分");
    if (a.version && !a.version->isEmpty()) s += QStringLiteral(" · 评分版本 ") + *a.version;
    return s;
}

std::optional<QString> abilityGoalLine(const TrainAbility& a) {
    // Without a game that had a goal the tally would be a row of zeros, so the line is left out.
    if (!a.goals || a.goals->withGoal <= 0) return std::nullopt;
    const AbilityGoalTally& g = *a.goals;
    return QStringLiteral("训练目标 ") + num(g.withGoal) + QStringLiteral(" 局：达标 ") + num(g.done) + QStringLiteral(" · 未达标 ") +
           num(g.missed) + QStringLiteral(" · 不可判 ") + num(g.unjudged);
}

QString abilityItemsSummary(const TrainAbility& a) {
    QString s = num(static_cast<int>(a.items.size())) + QStringLiteral(" 项里 ") + num(a.scoredCount()) + QStringLiteral(" 项打得出分");
    if (a.coverageOnlyCount() >= 1) s += QStringLiteral("，另有 ") + num(a.coverageOnlyCount()) + QStringLiteral(" 项只报覆盖");
    return s;
}

std::optional<QString> abilityScoreSub(std::optional<double> weight, std::optional<double> target) {
    QStringList parts;
    // The weight is a share of 1. Rounding matters because 0.29 * 100 falls just below 29 in
    // floating point, and cutting off the decimals would show 28.
    if (weight) parts << QStringLiteral("权重 ") + QString::number(std::llround(*weight * 100)) + QStringLiteral("%");
    if (target) parts << QStringLiteral("目标 ") + fmt::fixed(*target, 1);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

// The 48 and 16 px leave 16 px between neighbouring cards. At a text scale of 1, four columns need
// 4 * 112 + 48 = 496 px and two need 240 px. Three are not offered: 400 px still gives two.
int abilityScoreColumns(double width, double textScale) {
    const double c = 112 * textScale;
    if (width >= 4 * c + 48) return 4;
    if (width >= 2 * c + 16) return 2;
    return 1;
}

int abilityAxisColumns(double width, double labelWidth, double valueWidth) {
    // An unbounded width would make the conversion to int below undefined, so it gets the largest
    // number of columns directly.
    if (!std::isfinite(width)) return 3;
    // A column is label, 4 px and value, with 12 px between columns. Adding 12 to the width makes
    // up for the last column, which has no gap after it. With label 60 and value 30, 306 px gives
    // 318 / 106 = 3 columns, while 300 px gives 2. The clamp keeps one column even when the width
    // is too small for it.
    const int k = static_cast<int>(std::floor((width + 12) / (labelWidth + 4 + valueWidth + 12)));
    return std::clamp(k, 1, 3);
}

// ---- tables and notes -------------------------------------------------------------------

QString excessCellText(std::optional<double> excess) {
    if (!excess) return QStringLiteral("没有可比的对照");
    return QStringLiteral("对一直拿着 ") + signedPp(*excess);
}

std::optional<QString> reasonRate(const ReasonStat& r) {
    // The bounds mean something only together with a rate, so without one the whole text is left
    // out.
    if (!r.winRate) return std::nullopt;
    return rateWithInterval(*r.winRate, r.winRateLo, r.winRateHi);
}

std::optional<QString> exitRate(const ExitReasonStat& r) {
    if (!r.earlyRate) return std::nullopt;
    return QStringLiteral("走早 ") + rateWithInterval(*r.earlyRate, r.lo, r.hi);
}

QString goalResult(const GoalStat& g) {
    // Games that could not be judged are kept out of the denominator. With none judged, words
    // replace a "0 / 0"; goalUnjudged reports the left-out games on a separate line.
    if (g.judged < 1) return QStringLiteral("还没判得出的局");
    return QStringLiteral("做到 ") + num(g.done) + QStringLiteral(" / ") + num(g.judged) + QStringLiteral(" 局");
}

std::optional<QString> goalUnjudged(const GoalStat& g) {
    if (g.unjudged <= 0) return std::nullopt;
    return QStringLiteral("另有 ") + num(g.unjudged) + QStringLiteral(" 局未计入（那一局没动手）");
}

QString noteMeta(const TrainNote& n) {
    QStringList parts;
    // Absent fields become empty strings and are skipped, so the joined line has no separator
    // without text beside it.
    for (const QString& s : {n.day(), n.displayName.value_or(QString()), n.tsCode.value_or(QString())})
        if (!s.isEmpty()) parts << s;
    return parts.join(QStringLiteral(" · "));
}

// The player's own return is required; without it there is no line even if the benchmark is known.
// The comparison is added only when both the benchmark's return and the verdict are present, since
// its wording takes all three values.
std::optional<QString> noteResult(const TrainNote& n) {
    if (!n.returnPct) return std::nullopt;
    QString s = fmt::signedFixed(*n.returnPct, 2) + QStringLiteral("%");
    if (n.benchmarkReturnPct && n.beatBenchmark)
        s += QStringLiteral(" · ") + beatBenchmarkLine(*n.beatBenchmark, *n.returnPct, *n.benchmarkReturnPct);
    return s;
}

}  // namespace vt
