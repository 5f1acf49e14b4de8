/*
 * Turns back-test figures into the finished Chinese lines a report shows, and finds the deepest
 * fall of an equity curve. The functions keep no state beyond a constant label table and share one
 * yardstick: an absolute t of 2 or more separates an edge from noise. The verdict measures the
 * pattern against random entries, and the timing line then splits that same gap by comparing with
 * other days of the same period.
 */
#include "features/backtest/model/report_texts.h"

#include "core/format/number_text.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace report_text {

namespace {

QString f(double v, int k) { return fmt::fixed(v, k); }

// A missing t counts as weak, so a caller that has seen false here may dereference it; exactly 2
// is not weak.
bool weak(std::optional<double> t) { return !t || std::fabs(*t) < 2; }

}  // namespace

QString pp(double x) { return (x >= 0 ? QStringLiteral("+") : QString()) + f(x, 2) + QStringLiteral("%"); }

QString payoff(std::optional<double> p) { return p ? f(*p, 2) : QStringLiteral("无亏损"); }

QString sharpe(std::optional<double> s) { return s ? f(*s, 2) : QStringLiteral("样本太少"); }

QString scopeLine(const BacktestScope& s) {
    // The first four characters of each date serve as its year; one missing date replaces the
    // whole period with a dash.
    const QString period = s.firstEntry && s.lastEntry ? s.firstEntry->left(4) + QStringLiteral("–") + s.lastEntry->left(4)
                                                       : QStringLiteral("—");
    return QStringLiteral("%1 只标的里 %2 只出过信号 · 共 %3 个信号 · 成交 %4 笔 · %5")
        .arg(s.symbols)
        .arg(s.symbolsWithSignal)
        .arg(s.signalCount)
        .arg(s.trades)
        .arg(period);
}

std::optional<QString> skipLine(const QString& label, const std::vector<QString>& codes) {
    if (codes.empty()) return std::nullopt;
    QStringList shown;
    // At most three codes are listed while the number covers the full list: codes a to e give "5
    // 只（a、b、c 等）".
    for (std::size_t i = 0; i < codes.size() && i < 3; ++i) shown << codes[i];
    QString list = shown.join(QStringLiteral("、"));
    if (codes.size() > 3) list += QStringLiteral(" 等");
    return QStringLiteral("%1：%2 只（%3）").arg(label).arg(codes.size()).arg(list);
}

std::optional<Headline> headline(const BacktestScope& scope) {
    if (!scope.edgeLocalPp || !scope.edgeLocalT) return std::nullopt;
    const double e = *scope.edgeLocalPp, t = *scope.edgeLocalT;
    Headline h;
    h.significant = std::fabs(t) >= 2;
    if (h.significant) {
        h.value = (e >= 0 ? QStringLiteral("+") : QString()) + f(e, 2) + QStringLiteral("pp  t=") + f(t, 1);
        h.sign = e > 0 ? 1 : e < 0 ? -1 : 0;
        h.note = QStringLiteral("同一批标的、同样多笔、同一条出场规则，只把入场点换成信号前后三个月里的另一天 —— 这个差才是形态自己的贡献。");
    } else {
        h.value = QStringLiteral("分不出  t=") + f(t, 1);
        h.note = QStringLiteral("这个样本量下跟随机入场量不出差别。不是「不赚不亏」，是「说不上话」。");
    }
    return h;
}

Verdict baselineVerdict(const BacktestSummary& overall, const BacktestSummary& baseline, std::optional<double> t) {
    const double d = overall.expectancy - baseline.expectancy;
    // Negated so that a gap of zero, or one that is not a number, also lands here instead of
    // reading as a win.
    if (!(d > 0))
        return {QStringLiteral("形态比随机入场每笔少 ") + f(-d, 2) +
                    QStringLiteral("pp —— 赚到的钱来自这段行情本身，不是来自这个形态"),
                true};
    // Only a t that is present can weaken a positive gap: 1.20 against 0.80 with t 1.5 warns,
    // while without t it reads as a plain gain of 0.40.
    if (t && std::fabs(*t) < 2)
        return {QStringLiteral("比随机入场好 ") + f(d, 2) + QStringLiteral("pp，但这点差距分不出来：单笔收益波动太大，t≈") +
                    f(*t, 1) + QStringLiteral("（要 2 以上才勉强说得上不是噪声）"),
                true};
    QString text = QStringLiteral("形态比随机入场每笔多 ") + f(d, 2) + QStringLiteral("pp");
    if (t) text += QStringLiteral("（t≈") + f(*t, 1) + QStringLiteral("）");
    return {text, false};
}

QString timingLine(const BacktestSummary& overall, const BacktestSummary& baseline, const BacktestSummary& local,
                   std::optional<double> lt) {
    // b is the gain over random entries and c what remains against another day of the same period,
    // so b - c is the market's share: b 0.50 and c 0.10 with a weak t print 0.40 and 0.10. The
    // order of the tests matters, since the last line relies on neither gap being above zero.
    const double b = overall.expectancy - baseline.expectancy;
    const double c = overall.expectancy - local.expectancy;
    if (b > 0 && (!(c > 0) || weak(lt)))
        return QStringLiteral("其中 ") + f(b - c, 2) + QStringLiteral("pp 来自「踩对了行情」——跟同期的另一天比只剩 ") + f(c, 2) +
               QStringLiteral("pp。它的本事是行情好的时候在场上，不是知道哪一天该买。");
    if (c > 0 && !weak(lt))
        return QStringLiteral("跟同期的另一天比也好 ") + f(c, 2) + QStringLiteral("pp（t≈") + f(*lt, 1) +
               QStringLiteral("）—— 这部分与行情涨跌无关，是它对「哪一天」的判断。");
    if (c > 0)
        return QStringLiteral("跟同期的另一天比是 +") + f(c, 2) + QStringLiteral("pp，这个样本量分不出它是真的还是碰巧。");
    return QStringLiteral("跟同期的另一天比是 ") + (c == 0 ? QStringLiteral("+") : QString()) + f(c, 2) +
           QStringLiteral("pp —— 两头都没占到：行情没帮上，日子也没挑对。");
}

QString exitLabel(const QString& key) {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"hold", "拿满走"}, {"stop_loss", "止损"}, {"take_profit", "止盈"},
        {"pattern", "形态出场"}, {"end", "数据末尾"}, {"unsold", "卖不掉（盯市）"}};
    for (const auto& [k, label] : kLabels)
        if (key == QLatin1String(k)) return QString::fromUtf8(label);
    return key;
}

std::vector<QString> exitMixLines(const std::vector<std::pair<QString, int>>& mix, int n) {
    auto sorted = mix;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Avoids dividing by zero. Shares are of n, not of the summed counts: 3 with n 7 prints 43%.
    const double base = n == 0 ? 1 : n;
    std::vector<QString> out;
    for (const auto& [key, count] : sorted)
        out.push_back(exitLabel(key) + QStringLiteral("  ") + QString::number(count) + QStringLiteral(" 笔（") +
                      f(count / base * 100, 0) + QStringLiteral("%）"));
    return out;
}

QString halfLine(const BacktestSummary& s) {
    if (s.n < 1) return QStringLiteral("—");
    return QStringLiteral("%1 笔 · 胜率 %2% · 盈亏比 %3").arg(s.n).arg(f(s.winRate, 0), payoff(s.payoff));
}

// One pass measures each value against the highest so far. For 1.0, 1.2, 0.9, 1.3, 1.1 the falls
// are 25% from 1.2 and about 15% from 1.3, so the result is (1, 2). Dividing by the peak presumes
// positive values.
std::optional<std::pair<int, int>> maxDrawdownSpan(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    double peak = values[0];
    int peakIndex = 0;
    double worst = 0;
    std::optional<std::pair<int, int>> span;
    for (int i = 1; i < int(values.size()); ++i) {
        const double v = values[std::size_t(i)];
        if (v > peak) {
            peak = v;
            peakIndex = i;
            continue;
        }
        const double fall = v / peak - 1;
        if (fall < worst) {
            worst = fall;
            span = std::make_pair(peakIndex, i);
        }
    }
    return span;
}

}  // namespace report_text

bool NavSeries::ok() const {
    if (nav.size() <= 1 || dates.size() != nav.size()) return false;
    return std::all_of(nav.begin(), nav.end(), [](double v) { return v > 0; });
}

}  // namespace vt
