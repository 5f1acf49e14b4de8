// The words and figures of the profile page, as tables of records and the texts they give.

#include "features/profile/model/home_verdict.h"
#include "features/profile/ui/profile_texts.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using std::nullopt;

// The excess stays empty unless given. That is not the same as 0.0, which the page shows as a
// figure.
SkillRow skill(const char* key, int n, bool reliable, std::optional<double> excess = nullopt) {
    SkillRow r;
    r.key = key;
    r.n = n;
    r.reliable = reliable;
    r.excess = excess;
    return r;
}

// The title repeats the id, so a text that falls back from a missing headline to the title can be
// recognised.
Habit habit(const char* id, HabitVerdict verdict, std::optional<QString> headline = nullopt) {
    Habit h;
    h.id = id;
    h.title = QString::fromUtf8(id);
    h.verdict = verdict;
    h.headline = std::move(headline);
    return h;
}

// An empty label is the default, and thinTiles compares labels when it decides what belongs
// together.
ProgressEvidence progress(int need, int have, const char* unit, const char* label = "") {
    ProgressEvidence e;
    e.need = need;
    e.have = have;
    e.unit = QString::fromUtf8(unit);
    e.label = QString::fromUtf8(label);
    return e;
}

// The second stat is the average return with its comparison below it. The excess is written
// without a sign because the words carry the direction: -0.25 becomes "少赚 0.25", and exactly 0
// falls on the "多赚" side.
TEST(ProfileTexts, OverallReturnFigures) {
    const struct {
        std::optional<double> ret, excess;
        QString value;
        std::optional<QString> sub;
    } cases[] = {
        {1.5, -0.25, "+1.50%", QStringLiteral("比一直拿着少赚 0.25 个百分点")},
        {-2.0, 0.0, "-2.00%", QStringLiteral("比一直拿着多赚 0.00 个百分点")},
        {0.0, nullopt, "+0.00%", QStringLiteral("没有可比的对照")},
        {nullopt, nullopt, "—", nullopt},
        {nullopt, 1.0, "—", QStringLiteral("比一直拿着多赚 1.00 个百分点")},
    };
    for (const auto& c : cases) {
        TrainProfile p;
        p.avgReturnPct = c.ret;
        p.avgExcessPct = c.excess;
        const auto stats = overallStats(p);
        // Guards the index below: a shorter list would make it read past the end.
        ASSERT_GE(stats.size(), 2u);
        EXPECT_EQ(stats[1].value, c.value);
        EXPECT_EQ(stats[1].sub, c.sub) << c.value.toStdString();
        // The tone is the raw return, so it is empty when the return is, even if an excess is
        // known.
        EXPECT_EQ(stats[1].tone, c.ret);
    }
}

// Stats are added to one profile step by step to show which tiles are permanent and which appear
// with their figure.
TEST(ProfileTexts, OverallCountsAndWinRate) {
    TrainProfile p;
    p.games = 10;
    // Flattens the stats into one string so that order, number and content are compared at once. A
    // "-" after the bar stands for a missing sub text.
    auto labels = [](const std::vector<ProfileStat>& s) {
        QStringList out;
        for (const ProfileStat& x : s) out << x.label + "=" + x.value + "|" + x.sub.value_or("-");
        return out.join("; ");
    };
    EXPECT_EQ(labels(overallStats(p)), "胜率=—|-; 平均收益=—|-; 中位收益=—|-");
    p.winRate = 0.5;
    p.winRateLo = 0.32;
    p.winRateHi = 0.68;
    // The liquidation tile appears once the count is above zero. Its sub text gives all games
    // until the number of affected games is known, then switches to "10 局里的 1 局".
    p.liquidations = 2;
    EXPECT_EQ(labels(overallStats(p)), "胜率=50%|95% 区间 32%~68%; 平均收益=—|-; 中位收益=—|-; 被强平=2 次|共 10 局");
    p.liquidationGames = 1;
    p.busted = 1;
    EXPECT_EQ(labels(overallStats(p)),
              "胜率=50%|95% 区间 32%~68%; 平均收益=—|-; 中位收益=—|-; 被强平=2 次|10 局里的 1 局; 爆仓=1 局|共 10 局");
}

// With no games at all the text makes no mention of a minimum, since "只打了 0 局" would read oddly.
TEST(ProfileTexts, NotEnoughAndTrend) {
    TrainProfile p;
    EXPECT_EQ(notEnoughText(p), "还没有打完的局。打完几局之后这里会告诉你一些自己看不出来的习惯。");
    p.games = 3;
    p.minGames = 10;
    EXPECT_EQ(notEnoughText(p), "只打了 3 局，至少 10 局才说得上「习惯」。下面的数字先当参考。");

    // The values are running totals, not single results, so the last one is the sum. Beyond five
    // points, the closing part is the last value minus the fifth from the end: in the second row 3
    // - 1 = +2, in the third -2 - (-1) = -1. With five or fewer it says the whole range.
    const struct {
        std::vector<double> values;
        QString text;
    } cases[] = {
        {{1, 2, 1, 0, 1}, "图上这条线：5 局累加到 +1 局，中途最好 +2、最差 +0，整个区间。"},
        {{0, 1, 2, 1, 2, 3}, "图上这条线：6 局累加到 +3 局，中途最好 +3、最差 +0，最近 5 局 +2。"},
        {{-1, -2, -1, -3, -2, -4, -2}, "图上这条线：7 局累加到 -2 局，中途最好 -1、最差 -4，最近 5 局 -1。"},
        {{4}, "图上这条线：1 局累加到 +4 局，中途最好 +4、最差 +4，整个区间。"},
    };
    for (const auto& c : cases) EXPECT_EQ(trendTextVersion(c.values), c.text);
    // Zero gets a plus sign here, whereas splitLine writes a bare 0.
    EXPECT_EQ(trendEndText(0), "+0 局");
    EXPECT_EQ(trendEndText(-2), "-2 局");
    // The minus in this explanation is the typographic U+2212, while the computed figures use the
    // ASCII hyphen, so the two don't compare equal.
    EXPECT_TRUE(trendExplanation(6).startsWith("6 局累加，跑赢 +1、跑输 \u22121。"));
}

// ppBelow tells whether some figure in percentage points will be on the page and so needs its
// note. The steps change one source at a time.
TEST(ProfileTexts, PpNoteFollowsTheFirstExcessFound) {
    TrainProfile p;
    EXPECT_FALSE(ppBelow(p));
    p.improvement = ProfileImprovement{};
    p.improvement->all.reliable = true;
    EXPECT_FALSE(ppBelow(p));  // reliable without a delta
    p.improvement->all.delta = 0.5;
    EXPECT_TRUE(ppBelow(p));
    // Switching the overall figure off leaves the pattern as the sole source. It is reliable
    // without a delta and still counts, because progressByPattern prints such a row as +0.00pp.
    p.improvement->all.reliable = false;
    Improvement pat;
    pat.reliable = true;
    p.improvement->byPattern.push_back({"hammer", pat});
    EXPECT_TRUE(ppBelow(p));
    TrainProfile q;
    // The row is unreliable and its excess is 0.0, but a value that is present is enough.
    q.skill.push_back(skill("k", 3, false, 0.0));
    EXPECT_TRUE(ppBelow(q));
}

// The top problem is the first habit with a warn verdict in list order, and null if there is none.
// Callers must check for null before asking for the text.
TEST(ProfileTexts, TopProblemAndFoldCount) {
    TrainProfile p;
    EXPECT_EQ(topProblem(p), nullptr);
    const Habit a = habit("追高", HabitVerdict::good);
    const Habit b = habit("拿不住", HabitVerdict::warn);
    const Habit c = habit("扛单", HabitVerdict::warn, QStringLiteral("亏了不走"));
    // The good habit comes first and is passed over, then c wins over b by its place alone.
    p.habits = {a, c, b};
    ASSERT_NE(topProblem(p), nullptr);
    EXPECT_EQ(topProblemText(*topProblem(p)), "最大的问题：亏了不走");
    // Without a headline the title is used.
    EXPECT_EQ(topProblemText(b), "最大的问题：拿不住");

    EXPECT_EQ(foldCount(3, "种理由", 1), "3 种理由 · 1 种要改");
    // With nothing to change, the second half is left out rather than showing a zero.
    EXPECT_EQ(foldCount(4, "个形态", 0), "4 个形态");
}

// Habits that lack games often wait for the same thing, so equal progress is merged into one tile.
// The grouping compares the evidence, not the habit.
TEST(ProfileTexts, ThinHabitsFoldBySharedProgress) {
    auto thin = [](const char* id, std::optional<ProgressEvidence> e) {
        Habit h = habit(id, HabitVerdict::thin);
        if (e) h.evidence = HabitEvidence{*e};
        return h;
    };
    const ProgressEvidence same = progress(10, 4, "局");
    const ProgressEvidence other = progress(10, 5, "局");
    const ProgressEvidence labelled = progress(10, 4, "局", "止损");
    // The expected tiles hold indexes into the habit list. In the last row habits 0 and 2 share
    // their evidence although 1 stands between them, and the group takes the place of its first
    // member.
    const struct {
        std::vector<Habit> habits;
        std::vector<ThinTile> tiles;
    } cases[] = {
        // three share the evidence: one group tile where the first of them stands
        {{thin("a", other), thin("b", same), thin("c", same), thin("d", same)}, {{{0}}, {{1, 2, 3}}}},
        {{thin("a", same), thin("b", other)}, {{{0}}, {{1}}}},
        // a label tells two evidences apart; no evidence never groups
        {{thin("a", same), thin("b", labelled), thin("c", nullopt), thin("d", nullopt)}, {{{0}}, {{1}}, {{2}}, {{3}}}},
        {{thin("a", same), thin("b", other), thin("c", same)}, {{{0, 2}}, {{1}}}},
    };
    for (const auto& c : cases) {
        // The pointers refer to habits inside the case table, which outlives this vector.
        std::vector<const Habit*> ptrs;
        for (const Habit& h : c.habits) ptrs.push_back(&h);
        EXPECT_EQ(thinTiles(ptrs), c.tiles);
    }
}

// Covers the texts for early against recent games, both when the figures suffice and when they
// don't.
TEST(ProfileTexts, ProgressLines) {
    EXPECT_EQ(deltaHeadline(0), "和早期打平 +0.00pp");
    EXPECT_EQ(deltaHeadline(-1.5), "比早期少赚 -1.50pp");
    EXPECT_EQ(deltaHeadline(2.25), "比早期多赚 +2.25pp");

    Improvement imp;
    EXPECT_EQ(progressNotEnough(imp), "局数还不够，先打够前后两段再回来看。");
    // Two separate windows of 5 need 10 games, so with 7 there are 3 missing. With the window
    // still at 0, as above, no number can be given and a general sentence is used.
    imp.window = 5;
    imp.n = 7;
    EXPECT_EQ(progressNotEnough(imp), "前后两段各要 5 局才比得出高低，现在还差 3 局（有基准的 7 局计分）。");

    ProfileImprovement all;
    // The window in the texts below comes from the overall entry, because the patterns here leave
    // their own unset.
    all.all.window = 5;
    auto pattern = [](bool reliable, std::optional<double> delta) {
        Improvement i;
        i.reliable = reliable;
        i.delta = delta;
        i.firstN = 5;
        i.lastN = 5;
        return i;
    };
    // "hammer" has a delta but isn't reliable, and that keeps it out of the rows. The empty map
    // means no pattern has a display name.
    all.byPattern = {{"hammer", pattern(false, 1.0)}, {"engulf", pattern(false, nullopt)}};
    ProgressByPattern none = progressByPattern(all, {});
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.rest, "你的 2 个形态里，还没有哪一个两边都攒够（前后两段各要 5 局）。");

    all.byPattern.push_back({"star", pattern(true, -0.5)});
    all.byPattern.push_back({"doji", pattern(true, 1.2)});
    all.byPattern.push_back({"gap", pattern(true, nullopt)});
    // Three of the five patterns are reliable and become rows, largest delta first: doji 1.2, gap
    // as 0, star -0.5. The rest text counts the other two. Names missing from the map fall back to
    // the key.
    const ProgressByPattern some = progressByPattern(all, {{"doji", "十字星"}});
    ASSERT_EQ(some.rows.size(), 3u);
    EXPECT_EQ(some.rows[0], (ProgressPatternRow{"doji", "十字星", "最近 5 / 最早 5 局", "+1.20pp", true}));
    EXPECT_EQ(some.rows[1].delta, "+0.00pp");  // an absent delta counts as 0
    // The accent is for a gain: +1.20pp has it and +0.00pp doesn't.
    EXPECT_FALSE(some.rows[1].accent);
    EXPECT_EQ(some.rows[2].name, "star");
    EXPECT_EQ(some.rest, "另有 2 个形态的局数还不够（前后两段各要 5 局）");
}

// Reliability decides the order of the rows, the text that replaces their figures and the cells
// they show.
TEST(ProfileTexts, SkillRows) {
    const std::vector<SkillRow> rows = {
        skill("a", 9, false), skill("b", 12, true, -1.0), skill("c", 20, false), skill("d", 10, true), skill("e", 10, true, 0.5),
    };
    QStringList order;
    for (const SkillRow& r : skillOrder(rows)) order << r.key;
    // Reliable rows come first by falling excess: e 0.5, then d without one, then b -1.0. The
    // unreliable ones follow by number of games, c 20 before a 9.
    EXPECT_EQ(order.join(""), "edbca");

    // The count still missing is never zero or below.
    const struct {
        int n;
        std::optional<int> minN;
        QString text;
    } shortCases[] = {
        {3, 8, "局数不够，还差 5 局"},
        {7, 8, "局数不够，还差 1 局"},
        {8, 8, "局数不够，先不出数（现在 8 局）"},
        {12, 8, "局数不够，先不出数（现在 12 局）"},
        {4, nullopt, "局数不够，先不出数（现在 4 局）"},
    };
    // A row can be unreliable though it has reached the minimum, as with 8 of 8. A difference
    // would then give 0 or -4, so the text states the present count instead, as it also does when
    // no minimum is known.
    for (const auto& c : shortCases) EXPECT_EQ(skillShortText(c.n, c.minN), c.text);

    EXPECT_EQ(skillNote(6), "超额 = 自己 − 同一只标的买入持有。每行至少 6 局才算得出数；更深的回撤那一格是这一组里最扎手的一次，不是平均。");

    // The win rate in the cell comes from the skill row and its range from the pattern stat: 55%
    // with 30~70%, while the stat's own 0.5 goes unused.
    PatternStat pat;
    pat.winRate = 0.5;
    pat.winRateLo = 0.3;
    pat.winRateHi = 0.7;
    SkillRow full = skill("k", 10, true, 0.0);
    full.winRate = 0.55;
    full.holdDays = 3.25;
    full.maxDrawdown = 12.0;
    EXPECT_EQ(skillCells(full, &pat), (std::vector<SkillCell>{{"胜率 55%（30~70%）", false},
                                                              {"超额 +0.00pp", true},
                                                              {"平均持有 3.3 根", false},
                                                              {"最深回撤 12.0%", false}}));
    // The win rate is set on the row but is left out without its range.
    EXPECT_EQ(skillCells(full, nullptr).front().text, "超额 +0.00pp");  // no pattern row: no win rate
    // Cells follow the row's own figures, so a row without any gives none, even with a pattern
    // stat at hand.
    EXPECT_TRUE(skillCells(skill("k", 10, true), &pat).empty());
}

TEST(ProfileTexts, RedrawsSplitFamiliesNext) {
    // The total is derived from the two counts so that the records stay consistent.
    auto redraws = [](int swapped, int fast, int played, std::optional<int> fastSec = nullopt) {
        TrainRedraws r;
        r.total = swapped + played;
        r.swapped = swapped;
        r.fast = fast;
        r.played = played;
        r.fastSec = fastSec;
        return r;
    };
    EXPECT_EQ(redrawFact(redraws(0, 0, 3)), "换题：没有换过题");
    EXPECT_EQ(redrawFact(redraws(2, 0, 3)), "换题：看一眼就换掉 2 局，真打完 3 局");
    // The line begins with "其中" and refers back to the swapped games, so it needs both a swap and
    // a fast one. With fast 2 but nothing swapped there is nothing to refer to.
    EXPECT_EQ(redrawFast(redraws(0, 2, 3)), nullopt);
    EXPECT_EQ(redrawFast(redraws(2, 0, 3)), nullopt);
    EXPECT_EQ(redrawFast(redraws(2, 1, 3)), "其中 1 局是秒进秒出");
    EXPECT_EQ(redrawFast(redraws(2, 1, 3, 5)), "其中 1 局停留不到 5 秒");

    EXPECT_EQ(splitLine("自选题", 4, 3), "自选题 4 局 · 净胜 +3");
    EXPECT_EQ(splitLine("自选题", 4, 0), "自选题 4 局 · 净胜 0");
    EXPECT_EQ(splitLine("自选题", 4, -2), "自选题 4 局 · 净胜 -2");

    auto family = [](const char* id, const char* label, bool open, int games) {
        ProfileFamily f;
        f.id = id;
        f.label = QString::fromUtf8(label);
        f.open = open;
        f.games = games;
        return f;
    };
    const std::vector<ProfileFamily> fams = {family("stock", "股票", true, 7), family("futures", "期货", false, 0),
                                             family("fx", "外汇", true, 0)};
    // "all" lists the open families, including one with 0 games, and leaves the closed one out.
    // Picking the closed one by id says that it isn't open yet, and an unknown id gives an empty
    // note.
    EXPECT_EQ(familyNote(fams, "all"), "股票 7 局 · 外汇 0 局");
    EXPECT_EQ(familyNote(fams, "futures"), "期货还没开放");
    EXPECT_EQ(familyNote(fams, "stock"), "股票 7 局");
    EXPECT_EQ(familyNote(fams, "nope"), "");
    // With just a closed family nothing is left to list.
    EXPECT_EQ(familyNote({fams[1]}, "all"), "");

    NextStep next;
    next.n = 6;
    // The number of games alone makes no figure; the excess has to be there.
    EXPECT_EQ(nextFigure(next), nullopt);
    next.excess = 1.0;
    EXPECT_EQ(nextFigure(next), "6 局 · 平均超额 +1.00pp");
}

TEST(ProfileTexts, EvidenceAndCards) {
    EXPECT_EQ(progressText(progress(10, 4, "局", "止损")), "止损已有 4 局，还差 6 局");
    // Progress may pass its goal, and the remainder then stops at 0 instead of becoming 3 - 5 =
    // -2.
    EXPECT_EQ(progressText(progress(3, 5, "笔")), "已有 5 笔，还差 0 笔");
    RateEvidence rate;
    rate.n = 10;
    rate.hits = 4;
    rate.label = "拿住";
    rate.unit = "局";
    EXPECT_EQ(rateHead(rate), "4/10 局拿住");
    // The short title is the part before the " · " separator, or the whole title when there is
    // none.
    EXPECT_EQ(shortTitle("追高 · 开仓后 3 根"), "追高");
    EXPECT_EQ(shortTitle("止损"), "止损");

    // Two of the three cards count as already shown, so the text counts and names just the third,
    // by its short title. The first two may stay untitled here for that reason.
    std::vector<OpsCard> cards(3);
    cards[2].title = "持仓 · 最长";
    EXPECT_EQ(opsMoreText(cards, false), "还有 1 张：持仓");
    EXPECT_EQ(opsMoreText(cards, true), "收起后 1 张");
}

TEST(ProfileTexts, AbilityLines) {
    EXPECT_EQ(abilityScore(nullopt), "—");
    EXPECT_EQ(abilityScore(7), "7.0");

    TrainAbility a;
    // The input order is mixed on purpose: the total has to come out first and the risk last, with
    // its percent sign. An unknown key such as "other" is shown as it is.
    a.thresholds = {{"risk_pct", 2}, {"other", 1}, {"total", 6}};
    EXPECT_EQ(abilityThresholds(a), (std::vector<QString>{"总分 ≥ 6.0", "单笔风险 ≤ 2.0%", "other ≥ 1.0"}));
    AbilityBand band;
    band.key = "other";
    band.name = "纪律";
    a.bands = {band};
    a.thresholdNames = {{"total", "综合"}};
    // A band supplies the name for its key, and the given threshold names replace the built-in one
    // for the total.
    EXPECT_EQ(abilityThresholds(a), (std::vector<QString>{"综合 ≥ 6.0", "纪律 ≥ 1.0", "单笔风险 ≤ 2.0%"}));

    EXPECT_EQ(abilityCoverageLine(a), nullopt);
    // Coverage without a total gives no line, since "5/0" would say nothing.
    a.coverage = AbilityCoverage{};
    a.coverage->measured = 5;
    a.coverage->counted = 5;
    EXPECT_EQ(abilityCoverageLine(a), nullopt);
    a.coverage->total = 8;
    a.version = "";
    // Two parts are left out here: the counted items, because 5 equals the 5 measured, and the
    // version, because it is empty. Lowering counted to 4 and setting a version brings both in.
    EXPECT_EQ(abilityCoverageLine(a), "测量覆盖 5/8 项");
    a.coverage->counted = 4;
    a.version = "v2";
    EXPECT_EQ(abilityCoverageLine(a), "测量覆盖 5/8 项 · 4 项计入能力分 · 评分版本 v2");

    // A tally of zeros is treated like no tally.
    a.goals = AbilityGoalTally{};
    EXPECT_EQ(abilityGoalLine(a), nullopt);
    // The values are positional: 6 games with a goal, split into 3 + 2 + 1 in the order of the
    // text.
    a.goals = AbilityGoalTally{6, 3, 2, 1};
    EXPECT_EQ(abilityGoalLine(a), "训练目标 6 局：达标 3 · 未达标 2 · 不可判 1");

    // The weight is a fraction shown as a rounded percentage, 0.355 as 36%. The parts are
    // independent, and without both there is no text.
    EXPECT_EQ(abilityScoreSub(0.355, 6), "权重 36% · 目标 6.0");
    EXPECT_EQ(abilityScoreSub(nullopt, nullopt), nullopt);

    // Four columns begin at 496 and two at 240, with both borders tested from below. A scale of
    // 1.5 raises the need for room, so 496 then counts like about 331 and gives two.
    const struct {
        double width, scale;
        int columns;
    } cards[] = {{496, 1, 4}, {495, 1, 2}, {240, 1, 2}, {239, 1, 1}, {496, 1.5, 2}};
    for (const auto& c : cards) EXPECT_EQ(abilityScoreColumns(c.width, c.scale), c.columns) << c.width;
    // A layout may offer unbounded width, and the result must still be a finite number of columns.
    EXPECT_EQ(abilityAxisColumns(std::numeric_limits<double>::infinity(), 80, 30), 3);
    EXPECT_EQ(abilityAxisColumns(100, 80, 30), 1);
    EXPECT_EQ(abilityAxisColumns(250, 80, 30), 2);
}

TEST(ProfileTexts, TablesAndNotes) {
    EXPECT_EQ(excessCellText(-1.234), "对一直拿着 -1.23pp");
    EXPECT_EQ(excessCellText(0.0), "对一直拿着 +0.00pp");
    EXPECT_EQ(excessCellText(nullopt), "没有可比的对照");
    EXPECT_EQ(goalResult(GoalStat{}), "还没判得出的局");
    GoalStat g;
    g.judged = 4;
    g.done = 3;
    EXPECT_EQ(goalResult(g), "做到 3 / 4 局");

    TrainNote n;
    n.at = "2026-05";
    // "2026-05" is too short for a day, and no other part is set, so the line is empty.
    EXPECT_EQ(noteMeta(n), "");
    n.at = "2026-05-02T10:00:00Z";
    n.tsCode = "600000.SH";
    EXPECT_EQ(noteMeta(n), "2026-05-02 · 600000.SH");
    EXPECT_EQ(noteResult(n), nullopt);
    n.returnPct = 2;
    EXPECT_EQ(noteResult(n), "+2.00%");
    n.benchmarkReturnPct = 3.5;
    n.beatBenchmark = false;
    // The gap is 2 - 3.5 = -1.5, written without its sign because "跑输" already says the direction.
    EXPECT_EQ(noteResult(n), "+2.00% · 跑输一直拿着 1.50pp");
}

// The verdict has a headline figure from the trend and a sentence from the excess and its t value,
// and the two are checked separately.
TEST(HomeVerdict, SentenceAndHeadline) {
    TrainProfile p;
    p.games = 30;
    p.enough = true;
    p.trend = {1, 0, 2};
    p.avgExcessPct = 1.234;
    p.excessT = 2.0;
    p.excessGames = 30;
    HomeVerdict v = HomeVerdict::of(p);
    // The headline is the last running total, 2. Its caption counts the 3 trend points, not the 30
    // games played.
    EXPECT_EQ(v.big, "+2 局");
    EXPECT_EQ(v.caption, "跑赢「一直拿着」的净胜局 · 3 局累加");
    EXPECT_EQ(v.text, "30 局下来，平均每局比一直拿着多赚 1.23 个百分点，这个差距不是运气 —— 你的操作在加分。");
    EXPECT_EQ(v.tone, 1);

    // The checks have an order. Too few games wins over everything and keeps the tone at 0, even
    // with t at 3.0. Then comes a missing excess, then significance, where 2.0 in either direction
    // is enough and 1.99 or no t isn't. An excess of -0.0 must read as "多赚 0.00", without a minus.
    // The 5 is the profile's default minimum.
    const struct {
        bool enough;
        std::optional<double> excess, t;
        QString text;
        int tone;
    } cases[] = {
        {true, -0.5, -2.0, "30 局下来，平均每局比一直拿着少赚 0.50 个百分点，这个差距不是运气 —— 操作在减分，先看画像里「要改的」那一组。", -1},
        {true, -0.0, 1.99, "30 局下来，还分不出高下：平均每局多赚 0.00 个百分点，差距还在运气范围里 —— 再多练几局才说得上。", 0},
        {true, 0.5, nullopt, "30 局下来，还分不出高下：平均每局多赚 0.50 个百分点，差距还在运气范围里 —— 再多练几局才说得上。", 0},
        {true, nullopt, 3.0, "30 局里没有一局算得出「一直拿着」的对照 —— 开局就结算的局没有区间可比。", 0},
        {false, 0.25, 3.0, "只打了 30 局，至少 5 局才说得上。目前平均每局比一直拿着多赚 0.25 个百分点（30 局），先当参考。", 0},
        {false, nullopt, nullopt, "只打了 30 局，至少 5 局才说得上。", 0},
    };
    // The same profile is reused, so its games and trend stay as set above and three fields change
    // per row.
    for (const auto& c : cases) {
        p.enough = c.enough;
        p.avgExcessPct = c.excess;
        p.excessT = c.t;
        v = HomeVerdict::of(p);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.tone, c.tone);
    }
    // Without a trend there is no net figure, and the number of games played takes the headline.
    p.trend.clear();
    EXPECT_EQ(HomeVerdict::of(p).big, "30 局");
    EXPECT_EQ(HomeVerdict::of(p).caption, "打完的局");
}

}  // namespace
}  // namespace vt
