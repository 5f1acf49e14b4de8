#include "features/stats/model/stats_format.h"

#include "core/format/number_text.h"

#include <QHash>

#include <algorithm>

namespace vt {

QString vtSigned(int n) { return n >= 0 ? QStringLiteral("+%1").arg(n) : QString::number(n); }

QString vtPct(double x) { return fmt::fixed(x * 100, 0) + QLatin1Char('%'); }

QString vtPp(double x) { return fmt::signedFixed(x, 2) + QStringLiteral("pp"); }

std::optional<QString> vtWinRate(std::optional<double> rate, std::optional<double> lo, std::optional<double> hi) {
    if (!rate || !lo || !hi) return std::nullopt;
    return vtPct(*rate) + QStringLiteral("（") + fmt::fixed(*lo * 100, 0) + QLatin1Char('~') + fmt::fixed(*hi * 100, 0) +
           QStringLiteral("%）");
}

namespace {

const QString kSep = QStringLiteral(" · ");

QString tooFew(const QString& label, int n) { return label + kSep + QString::number(n) + QStringLiteral(" 局（还不够比高低）"); }

QString joined(const QStringList& parts) { return parts.join(kSep); }

}  // namespace

QString bucketLine(const TrendBucket& b) {
    if (!b.judged()) return tooFew(b.key, b.games);
    QStringList parts{b.key, QString::number(b.games) + QStringLiteral(" 局")};
    if (auto w = vtWinRate(b.winRate, b.winRateLo, b.winRateHi)) parts << QStringLiteral("胜率 ") + *w;
    if (b.excessPp) parts << QStringLiteral("超额 ") + vtPp(*b.excessPp);
    if (b.fees) parts << QStringLiteral("费用 ") + fmt::fixed(*b.fees, 1) + QStringLiteral(" 元");
    return joined(parts);
}

QString cellLine(const MatrixCell& c) {
    if (!c.reliable) return tooFew(c.pattern, c.n);
    QStringList parts{c.pattern, QString::number(c.n) + QStringLiteral(" 局")};
    if (auto w = vtWinRate(c.winRate, c.winRateLo, c.winRateHi)) parts << QStringLiteral("胜率 ") + *w;
    if (c.excessPp) parts << QStringLiteral("超额 ") + vtPp(*c.excessPp);
    return joined(parts);
}

QString splitSideText(const SplitSide& side) {
    return QString::number(side.games) + QStringLiteral(" 局 · 净胜 ") + vtSigned(side.net) + QStringLiteral(" 局");
}

std::vector<QString> skillFigures(const ReportSkill& row) {
    std::vector<QString> out;
    if (auto w = vtWinRate(row.winRate, row.winRateLo, row.winRateHi)) out.push_back(QStringLiteral("胜率 ") + *w);
    if (row.excessPp) out.push_back(QStringLiteral("超额 ") + vtPp(*row.excessPp));
    if (row.holdBars) out.push_back(QStringLiteral("平均持有 ") + fmt::fixed(*row.holdBars, 1) + QStringLiteral(" 根"));
    if (row.maxDrawdown) out.push_back(QStringLiteral("最深回撤 ") + fmt::fixed(*row.maxDrawdown, 1) + QLatin1Char('%'));
    return out;
}

std::vector<StatsMetricText> costMetrics(const ReportCosts& c) {
    std::vector<StatsMetricText> out;
    if (c.totalFee) out.push_back({QStringLiteral("手续费合计（元）"), fmt::fixed(*c.totalFee, 1), QStringLiteral("cost-total-fee")});
    if (c.feePctAvg)
        out.push_back({QStringLiteral("平均占本金"), fmt::fixed(*c.feePctAvg, 2) + QLatin1Char('%'), QStringLiteral("cost-fee-pct")});
    if (c.avgOpens)
        out.push_back({QStringLiteral("一局平均开仓"), fmt::fixed(*c.avgOpens, 2) + QStringLiteral(" 笔"), QStringLiteral("cost-avg-opens")});
    if (c.slippageRule.pct)
        out.push_back({QStringLiteral("滑点（规则值）"), fmt::fixed(*c.slippageRule.pct, 2) + QLatin1Char('%'),
                       QStringLiteral("cost-slippage")});
    return out;
}

std::vector<double> trendValues(const std::vector<TrendBucket>& buckets) {
    std::vector<double> out;
    for (const TrendBucket& b : buckets)
        if (b.excessPp) out.push_back(*b.excessPp);
    return out;
}

QString trendText(const std::vector<double>& v) {
    if (v.size() < 2) return {};
    auto s = [](double x) { return fmt::signedFixed(x, 2); };
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    QString out = QStringLiteral("超额趋势折线：%1 个桶，最新一桶 %2 个百分点，中途最好 %3、最差 %4")
                      .arg(v.size())
                      .arg(s(v.back()), s(*hi), s(*lo));
    if (v.size() > 3) out += QStringLiteral("，最近一段 ") + s(v.back() - v[v.size() - 2]);
    return out + QStringLiteral("；0 那条线是跟「一直拿着」打平。");
}

QString trendSentence(const std::vector<TrendBucket>& buckets) {
    if (buckets.empty()) return QStringLiteral("这一档服务端还没有分桶 —— 有打过的局之后才会按周/按月分出来。");
    const std::size_t valued = trendValues(buckets).size();
    if (valued < 2) return QStringLiteral("有数的桶还连不成一条折线，下面就逐桶看。");
    if (valued < buckets.size()) return QStringLiteral("折线只连有数的桶；表里只印局数的桶没有数，连上去就得插一个编出来的值。");
    return QStringLiteral("折线是每一桶的平均超额，0 那条线是跟「一直拿着」打平。");
}

bool trendOpensWeekly(const ReportTrend& trend) { return !trend.weekly.empty() || trend.monthly.empty(); }

std::vector<ModeGroup> groupedByMode(const ReportMatrix& matrix) {
    std::vector<ModeGroup> groups;
    QHash<QString, std::size_t> at;
    for (const QString& mode : matrix.modes) {
        if (at.contains(mode)) continue;
        at.insert(mode, groups.size());
        groups.push_back({mode, {}});
    }
    for (const MatrixCell& cell : matrix.cells) {
        auto it = at.find(cell.mode);
        if (it == at.end()) {
            it = at.insert(cell.mode, groups.size());
            groups.push_back({cell.mode, {}});
        }
        groups[*it].cells.push_back(&cell);
    }
    std::erase_if(groups, [](const ModeGroup& g) { return g.cells.empty(); });
    return groups;
}

}  // namespace vt
