/*
 * Turns scores, curves and earlier results into the review's wording. Figures are settled first,
 * by equityFigures and PrevNow::of, and the sentence builders then work on those plain values. A
 * missing optional means "unknown" throughout, and it ends as a dash, a dropped clause or a row
 * without a judgement rather than as a zero.
 */
#include "features/training/ui/review_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/session_view.h"

#include <cmath>

namespace vt {

namespace {

// Folds NaN and infinity into "none", so the comparisons below need one test for an unusable
// figure.
std::optional<double> finite(std::optional<double> v) {
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

double lastReturn(const std::vector<double>& curve) { return curve.empty() ? 0 : (curve.back() - 1) * 100; }

}  // namespace

QString signedPctText(std::optional<double> v) { return fmt::signedPercent(v, 2); }

// Each figure is chosen by itself, so a score that lacks the benchmark still supplies the player's
// return while the holding return comes from its curve.
EquityFigures equityFigures(const std::vector<double>& equity, const std::vector<double>& hold,
                            const std::vector<double>& rule, const Scorecard* score) {
    EquityFigures f;
    f.you = score ? score->returnPct : lastReturn(equity);
    f.hold = score && score->benchmarkReturnPct ? *score->benchmarkReturnPct : lastReturn(hold);
    // The rule figure depends on the curve even when the score has one: without a rule curve
    // matching the player's in length, f.rule stays empty and the texts leave the rule out.
    if (rule.size() == equity.size() && rule.size() >= 2)
        f.rule = score && score->ruleReturnPct ? *score->ruleReturnPct : lastReturn(rule);
    return f;
}

QString equityKeyText(const QString& label, double pct) { return label + QLatin1Char(' ') + signedPctText(pct); }

QString equityClause(const QString& left, const QString& right, double points) {
    // The tie is judged on the unrounded difference: 0.499 ties, 0.5 does not.
    if (std::fabs(points) < 0.5) return left + QStringLiteral("和") + right + QStringLiteral("打平");
    // The sign is spoken by "多" or "少", so the number is written without one: -1.5 becomes "少
    // 1.50".
    return left + QStringLiteral("比") + right + (points > 0 ? QStringLiteral("多") : QStringLiteral("少")) +
           QLatin1Char(' ') + fmt::fixed(std::fabs(points), 2) + QStringLiteral(" 个百分点");
}

// With a rule figure the gap to holding is split into two parts that add up to it. For you 5, rule
// 4 and hold 2, the total of 3 is 1 against the rule plus 2 for the rule against holding. Each
// part is tested for a tie separately, so a part below half a point is worded as a tie.
QString equityVerdict(const EquityFigures& f) {
    const QString hold = QStringLiteral("「一直拿着」");
    const QString c1 = equityClause(QString(), hold, f.you - f.hold);
    if (!f.rule) return c1 + QStringLiteral("。");
    return c1 + QStringLiteral("。拆开：") + equityClause(QStringLiteral("你"), QStringLiteral("照规则"), f.you - *f.rule) +
           QStringLiteral("，") + equityClause(QStringLiteral("照规则"), hold, *f.rule - f.hold) + QStringLiteral("。");
}

QString equityCurveText(const EquityFigures& f) {
    QString s = QStringLiteral("你 ") + signedPctText(f.you) + QStringLiteral("、一直拿着 ") + signedPctText(f.hold);
    if (f.rule) s += QStringLiteral("、照规则 ") + signedPctText(*f.rule);
    return s + QStringLiteral("。");
}

PrevNow PrevNow::of(const Scorecard* score) {
    PrevNow n;
    if (!score) return n;
    n.returnPct = score->returnPct;
    n.openCount = score->openCount;
    n.maxDrawdownPct = score->maxDrawdownPct;
    // A count below 1 stays empty, which makes prevBetterOf judge nothing and prevWindowNote say
    // that the lengths can't be compared.
    if (score->playedBars >= 1) n.playedBars = score->playedBars;
    return n;
}

// An empty field means "not judged", which covers unknown or different lengths, a missing or
// non-finite figure, and two equal figures.
PrevBetter prevBetterOf(const TrainPrev& prev, const PrevNow& now) {
    PrevBetter b;
    // Games of different length are not judged.
    if (!prev.playedBars || !now.playedBars || *prev.playedBars != *now.playedBars) return b;
    const auto before = finite(prev.returnPct);
    const auto after = finite(now.returnPct);
    if (before && after && *before != *after) b.returnPct = *after > *before;
    // A drawdown may come as a positive or a negative number: its size is what counts.
    const auto ddBefore = finite(prev.maxDrawdownPct);
    const auto ddNow = finite(now.maxDrawdownPct);
    if (ddBefore && ddNow) {
        // Negated sizes make the larger value the better one: 8 before and -5 now become -8 and
        // -5, so the drawdown improved.
        const double x = -std::fabs(*ddBefore);
        const double y = -std::fabs(*ddNow);
        if (x != y) b.drawdown = y > x;
    }
    return b;
}

// Goes by the same played-bar counts as prevBetterOf, so the note explains why the rows carry no
// judgement when the lengths differ or are unknown.
QString prevWindowNote(const TrainPrev& prev, const PrevNow& now) {
    if (!prev.playedBars || !now.playedBars) return QStringLiteral("判不出是不是打了同样长");
    if (*prev.playedBars == *now.playedBars) return QStringLiteral("同一段行情");
    return QStringLiteral("上次打了 %1 根、这次 %2 根，长度不同").arg(*prev.playedBars).arg(*now.playedBars);
}

QString prevTimes(std::optional<int> count) {
    return count ? QStringLiteral("%1 次").arg(*count) : fmt::dash();
}

// One known side is enough for a row; the other side then shows a dash. Openings carry no
// judgement, since more or fewer of them is neither better nor worse here.
std::vector<PrevRow> prevRows(const TrainPrev& prev, const PrevNow& now) {
    const PrevBetter better = prevBetterOf(prev, now);
    std::vector<PrevRow> rows;
    if (prev.returnPct || now.returnPct)
        rows.push_back({QStringLiteral("收益"), signedPctText(prev.returnPct), signedPctText(now.returnPct), better.returnPct});
    if (prev.openCount || now.openCount)
        rows.push_back({QStringLiteral("开仓"), prevTimes(prev.openCount), prevTimes(now.openCount), std::nullopt});
    if (prev.maxDrawdownPct || now.maxDrawdownPct)
        rows.push_back({QStringLiteral("最大回撤"), signedPctText(prev.maxDrawdownPct), signedPctText(now.maxDrawdownPct),
                        better.drawdown});
    return rows;
}

std::optional<QString> holdingLine(const SessionView& record) {
    if (!record.score || record.score->playedBars < 1) return std::nullopt;
    const Scorecard& s = *record.score;
    QString line = QStringLiteral("持仓率 ") + fmt::percent(s.holdingRate, 0);
    // With no day held the line ends in "全程空仓" instead of a count of zero.
    if (s.holdingDays < 1) return line + QStringLiteral(" · 全程空仓");
    return line + QStringLiteral(" · 持了 %1 %2").arg(s.holdingDays).arg(record.barUnit);
}

QString goalVerdictWord(std::optional<bool> done) {
    if (!done) return QStringLiteral("判不了");
    return *done ? QStringLiteral("做到了") : QStringLiteral("没做到");
}

// An error hides an earlier save. For `saved`, none means nothing to report, while an empty string
// means that the note was stored empty and so reads "已清掉".
std::optional<NoteStatus> noteStatus(const std::optional<QString>& error, const std::optional<QString>& saved) {
    if (error) return NoteStatus{*error, true};
    if (saved) return NoteStatus{saved->isEmpty() ? QStringLiteral("已清掉") : QStringLiteral("记下了"), false};
    return std::nullopt;
}

QString noteSaveFailure(bool needsLogin) {
    return needsLogin ? QStringLiteral("登录已失效，重新登录后再记") : QStringLiteral("没存上，再试一次");
}

QString notePinFailure(bool needsLogin) {
    return needsLogin ? QStringLiteral("登录已失效，重新登录后再钉") : QStringLiteral("没成功，再试一次");
}

QString noteTooLong(int maxLength) { return QStringLiteral("笔记最多 %1 个字").arg(maxLength); }

int noteLength(const QString& text) {
    int n = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        // A high surrogate followed by a low one is a single code point, so the second unit is
        // skipped: "a😀" has three UTF-16 units and counts 2. An unpaired surrogate counts as one.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) ++it;
        ++n;
    }
    return n;
}

}  // namespace vt
