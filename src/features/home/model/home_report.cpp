/*
 * Turns recent games and the training profile into labelled bars and groups them into the home
 * page's charts. homeCharts runs the three bar builders in display order and keeps a chart only
 * when its builder returned bars. The last two functions give the scale for drawing: the largest
 * magnitude in a set of bars, then each value as a share of it.
 */
#include "features/home/model/home_report.h"

#include "core/format/number_text.h"
#include "features/profile/model/train_profile.h"
#include "features/training/model/session_record.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Zero gets a plus too; a negative value gets nothing here.
QString plusWhenNotNegative(double x) { return x >= 0 ? QStringLiteral("+") : QString(); }

}  // namespace

std::vector<HomeBar> recentBars(const std::vector<SessionRecord>& recent) {
    std::vector<HomeBar> bars;
    for (const SessionRecord& r : recent) {
        // The limit counts accepted bars, not records, so skipped games do not use up a place. The
        // bars keep the order of the input.
        if (bars.size() >= 10) break;
        if (!r.isFinished() || !r.counted) continue;
        const auto ret = r.returnPct();
        const auto bench = r.benchmarkReturnPct();
        const auto beat = r.beatBenchmark();
        // All three must be present before they are dereferenced below.
        if (!ret || !bench || !beat) continue;
        HomeBar b;
        b.label = r.displayName && !r.displayName->isEmpty() ? *r.displayName : r.modeLabel;
        // The value keeps its sign for drawing while the text shows the magnitude: 3 against 5
        // gives -2 and "2.00pp".
        b.value = *ret - *bench;
        // The word follows the server's flag; the number is unsigned.
        b.text = (*beat ? QStringLiteral("跑赢 ") : QStringLiteral("跑输 ")) + fmt::fixed(std::fabs(b.value), 2) + QStringLiteral("pp");
        bars.push_back(std::move(b));
    }
    return bars;
}

std::vector<HomeBar> modeBars(const TrainProfile& p) {
    std::vector<HomeBar> bars;
    for (const ModeStat& m : p.byMode) {
        // A mode without an average has nothing to draw and is left out.
        if (!m.avgExcessPct) continue;
        HomeBar b;
        b.label = m.modeLabel;
        b.value = *m.avgExcessPct;
        b.text = QStringLiteral("对一直拿着 ") + plusWhenNotNegative(b.value) + fmt::fixed(b.value, 2) + QStringLiteral("pp");
        QString sub = QStringLiteral("%1 局").arg(m.games);
        // The t value is appended only when known: 12 games with t 2.13 read "12 局（t=+2.1）".
        if (m.excessT) sub += QStringLiteral("（t=") + plusWhenNotNegative(*m.excessT) + fmt::fixed(*m.excessT, 1) + QStringLiteral("）");
        b.sub = sub;
        bars.push_back(std::move(b));
    }
    return bars;
}

std::vector<HomeBar> reasonBars(const TrainProfile& p) {
    std::vector<HomeBar> bars;
    for (const ReasonStat& r : p.byReason) {
        if (!r.winRate) continue;
        HomeBar b;
        b.label = r.reason;
        // The value stays a share of 1 and only the texts are scaled by 100: 0.62 is shown as
        // "62%". The interval bounds are treated the same way.
        b.value = *r.winRate;
        b.text = fmt::fixed(*r.winRate * 100, 0) + QStringLiteral("%");
        b.sub = QStringLiteral("%1 笔 · 95% 区间 ").arg(r.trips) + fmt::fixed(r.winRateLo * 100, 0) + QStringLiteral("%~") +
                fmt::fixed(r.winRateHi * 100, 0) + QStringLiteral("%");
        b.accent = true;
        bars.push_back(std::move(b));
    }
    return bars;
}

std::vector<HomeChart> homeCharts(const TrainProfile& p, const std::vector<SessionRecord>& recent) {
    std::vector<HomeChart> charts;
    if (auto bars = recentBars(recent); !bars.empty()) {
        // Read before bars is moved into the chart, because a moved-from vector's size can't be
        // relied on.
        const auto n = bars.size();
        charts.push_back({QStringLiteral("home-chart-recent"), QStringLiteral("最近 %1 局").arg(n), std::move(bars), true,
                          QStringLiteral("每局你比「一直拿着」多赚或少赚多少。收益率含着行情，这个差值才是本事。"
                                         "pp = 百分点，两个收益率相减的差：你 +3%、一直拿着 +2%，就是你多赚 1pp。"),
                          QStringLiteral("只画打完而且算数的局 —— 一单没下就结算的、或者没有基准可比的都不进这张图。")});
    }
    if (auto bars = modeBars(p); !bars.empty())
        charts.push_back({QStringLiteral("home-chart-modes"), QStringLiteral("分品类"), std::move(bars), true,
                          QStringLiteral("平均超额（pp = 百分点，收益率之差）。局数少的品类先当参考。"), std::nullopt});
    if (auto bars = reasonBars(p); !bars.empty())
        charts.push_back({QStringLiteral("home-chart-reasons"), QStringLiteral("你为什么进场"), std::move(bars), false,
                          QStringLiteral("每一类开仓理由的胜率。每一类都跟你其余的进场比，不是跟 50% 比。"), std::nullopt});
    return charts;
}

double homeBarsMaxAbs(const std::vector<HomeBar>& bars) {
    // Starts at 0, so an empty list gives 0, which homeBarFraction turns into bars of no length.
    double m = 0;
    for (const HomeBar& b : bars) m = std::max(m, std::fabs(b.value));
    return m;
}

double homeBarFraction(double value, double maxAbs) {
    // Written as a negation so that NaN is caught along with zero and negative maxima. Otherwise
    // the sign is dropped: -2 of 4 gives 0.5.
    if (!(maxAbs > 0)) return 0;
    return std::clamp(std::fabs(value) / maxAbs, 0.0, 1.0);
}

}  // namespace vt
