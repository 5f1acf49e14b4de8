/*
 * Turns a finished game's session, scorecard and daily question into the words and figures of the
 * reveal sheet. Each function works from its arguments alone and keeps no state, so the call order
 * is free. Missing or non-finite figures take their own branch and end as a plain phrase or a dash
 * instead of a misleading number. The last two functions do the arithmetic for laying cells out in
 * rows.
 */
#include "features/training/ui/reveal_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_week.h"

#include <algorithm>
#include <cmath>

namespace vt {

QString revealName(const SessionView& v) {
    if (v.displayName) return *v.displayName;
    if (v.tsCode) return *v.tsCode;
    return QStringLiteral("未知标的");
}

// The range appears only if the first bar has a date. A last bar without one leaves the text after
// " ~ " empty.
QString revealSubLine(const SessionView& v) {
    QStringList parts;
    if (v.tsCode) parts << *v.tsCode;
    if (!v.bars.empty() && v.bars.front().date)
        parts << QString::fromStdString(*v.bars.front().date) + QStringLiteral(" ~ ") +
                     QString::fromStdString(v.bars.back().date.value_or(std::string()));
    return parts.join(QStringLiteral(" · "));
}

// A replay is tested first, so a game that is both a replay and custom gets the replay wording.
std::optional<QString> notCountedNote(const SessionView& v) {
    if (v.replayOf) return QStringLiteral("重打局，这一局不计分（同一段行情你已经打过一次）");
    if (v.custom) return QStringLiteral("指定训练，这一局不计分（不进画像、不进榜）");
    return std::nullopt;
}

QString noveltyNote(const std::optional<QString>& novelty) {
    if (novelty == QStringLiteral("unseen"))
        return QStringLiteral("新题资格：没见过 —— 这一只在你这个账号的记录里是第一次出现（只在产品内的记录算数，别处看过的不认）");
    if (novelty == QStringLiteral("seen")) return QStringLiteral("新题资格：见过 —— 这一只你练过，换个窗口、换个周期都还是这一只");
    // Reached for a missing value as well as for an unknown word, so both read as undecided.
    return QStringLiteral("新题资格：说不准 —— 这一局没记下资格（老记录），按「可能见过」算");
}

// A rank is shown from three participants on, whatever `counted` holds. Otherwise an unknown
// `counted` gives no line at all, and a known one explains why there is no rank.
std::optional<DailyRankText> dailyRankText(const DailyQuestion& q, std::optional<bool> counted) {
    if (q.myRank && q.joined >= 3)
        return DailyRankText{QStringLiteral("今日第 %1 / %2").arg(*q.myRank).arg(q.joined), true};
    if (!counted) return std::nullopt;
    if (!*counted) return DailyRankText{QStringLiteral("这一局没算进今日榜 —— 下过单、或者走到最后一根才算"), false};
    return DailyRankText{QStringLiteral("今天已有 %1 人打了这道题 —— 排榜要 3 个人").arg(q.joined), false};
}

QString dailyNudgeText(std::optional<int> playBars) {
    if (!playBars || *playBars < 1) return QStringLiteral("今天还有一道全网同一题");
    return QStringLiteral("今天还有一道全网同一题（%1 根）").arg(*playBars);
}

QString standingGoalLine(const std::optional<StandingGoalRecord>& r) {
    if (!r || r->judged == 0) return QStringLiteral("接下来每一局都会带上这个任务");
    // A streak under five shows done out of judged games; from five on the line suggests changing
    // the goal.
    if (r->streak < 5) return QStringLiteral("最近 %1 局做到 %2 局").arg(r->judged).arg(r->done);
    return QStringLiteral("连着做到 %1 局了 —— 要不要换一件练？").arg(r->streak);
}

VerdictTexts verdictTexts(const Scorecard& s) {
    VerdictTexts t;
    // Set before the early return below, so the headline is filled even when there is no
    // comparison and `beat` stays false.
    t.headline = fmt::signedPercent(s.returnPct, 2);
    // A figure that is not a number compares with nothing.
    if (!s.beatBenchmark || !s.benchmarkReturnPct || !std::isfinite(*s.benchmarkReturnPct) || !std::isfinite(s.returnPct)) {
        t.tag = QStringLiteral("无对照");
        t.sentence = QStringLiteral("这一局没有可比的「一直拿着」区间，基准算不出");
        return t;
    }
    const double r = s.returnPct;
    const double b = *s.benchmarkReturnPct;
    // The verb speaks of gains if either return is positive and of losses otherwise. Returns of 2
    // against 5 read as earning 3.00 points less, while -2 against -5 reads as losing 3.00 points
    // less.
    const bool made = r > 0 || b > 0;
    const bool better = r >= b;
    const QString verb = made ? (better ? QStringLiteral("多赚") : QStringLiteral("少赚"))
                              : (better ? QStringLiteral("少亏") : QStringLiteral("多亏"));
    // The tag follows the scorecard's own flag; the verb and the gap come from the two returns.
    t.beat = *s.beatBenchmark;
    t.tag = t.beat ? QStringLiteral("跑赢一直拿着") : QStringLiteral("跑输一直拿着");
    t.sentence = QStringLiteral("同期买入并持有 %1，你%2 %3 个百分点")
                     .arg(fmt::signedPercent(b, 2), verb, fmt::fixed(std::abs(r - b), 2));
    return t;
}

QString formatElapsed(int seconds) {
    // Negative input becomes 0:00. Hours appear only when needed: 65 gives 1:05 and 3725 gives
    // 1:02:05.
    seconds = std::max(0, seconds);
    const int h = seconds / 3600;
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// NaN and infinities come out as "—" (fmt::fixed).
QString formatProfitFactor(double x) { return fmt::fixed(x, x >= 10 ? 0 : 2); }

// Cells are appended in display order. Nine are always present; elapsed time and liquidations join
// only when above zero, so callers cannot rely on a fixed count or index.
std::vector<StatItem> revealStatItems(const Scorecard& s, const QString& unit, int elapsedSec) {
    std::vector<StatItem> out;
    const int rt = s.roundTrips;
    // A figure that is not finite shows "—" alone, never "—%".
    const auto pct = [](double v, int d) { return fmt::percent(v, d); };
    if (elapsedSec > 0) out.push_back({QStringLiteral("用时"), formatElapsed(elapsedSec), std::nullopt});
    out.push_back({QStringLiteral("最大回撤"), pct(s.maxDrawdownPct, 2),
                   s.benchmarkDrawdownPct < 0 ? std::optional<QString>(QStringLiteral("一直拿着 ") + pct(s.benchmarkDrawdownPct, 2))
                                              : std::nullopt});
    out.push_back({QStringLiteral("开仓次数"), QString::number(s.openCount), std::nullopt});
    out.push_back({QStringLiteral("完整回合"), QString::number(rt),
                   rt != 0 ? std::optional<QString>(QStringLiteral("先进先出配对")) : std::nullopt});
    StatItem win{QStringLiteral("回合胜率"), QStringLiteral("—"), std::nullopt};
    StatItem pf{QStringLiteral("盈亏比"), QStringLiteral("—"), std::nullopt};
    // One to four round trips show raw wins and a note instead of a rate, as the sample is too
    // small. With zero trips both cells keep their dash and carry no note.
    if (rt >= 1 && rt <= 4) {
        win.value = QStringLiteral("赢 %1 / %2").arg(s.winTrips).arg(rt);
        win.note = QStringLiteral("5 个回合起才说得上胜率");
        pf.note = QStringLiteral("5 个回合起才说得上");
    } else if (rt >= 5) {
        win.value = pct(s.winRate, 0);
        // The range needs both bounds present and finite. They are fractions, so 0.42 and 0.71
        // print as 42~71%.
        const bool band = s.winRateLo && s.winRateHi && std::isfinite(*s.winRateLo) && std::isfinite(*s.winRateHi);
        win.note = band
                       ? QStringLiteral("%1 个回合 · %2~%3%").arg(rt).arg(fmt::fixed(*s.winRateLo * 100, 0), fmt::fixed(*s.winRateHi * 100, 0))
                       : QStringLiteral("%1 个回合").arg(rt);
        pf.note = QStringLiteral("赚的总额 ÷ 亏的总额");
    }
    if (rt != 0) {
        // Tested first because negative infinity would otherwise pass for the negative marker that
        // means no losing trips. Zero means no winning trips.
        if (!std::isfinite(s.profitFactor)) {
            pf.value = fmt::dash();
        } else if (s.profitFactor < 0) {
            pf.value = QStringLiteral("无亏损");
        } else if (s.profitFactor == 0) {
            pf.value = QStringLiteral("无盈利");
        } else {
            pf.value = formatProfitFactor(s.profitFactor);
        }
    }
    out.push_back(win);
    out.push_back(pf);
    out.push_back({QStringLiteral("持仓率"), pct(s.holdingRate, 0), QStringLiteral("%1 %2").arg(s.holdingDays).arg(unit)});
    out.push_back({QStringLiteral("观望%1数").arg(unit), QStringLiteral("%1 %2").arg(s.lookDays).arg(unit), std::nullopt});
    out.push_back({QStringLiteral("重仓率"), pct(s.heavyRate, 0), QStringLiteral("%1 %2").arg(s.heavyDays).arg(unit)});
    QString feeNote = QStringLiteral("元");
    // Adding the fee share back gives the return before fees: -0.30 with fees of 0.50 becomes
    // 0.20. Without the share only the change of sign can be told.
    if (s.feeFlipped && s.feePct) {
        feeNote = QStringLiteral("元 · 不收它本来赚 ") + pct(s.returnPct + *s.feePct, 2);
    } else if (s.feeFlipped) {
        feeNote = QStringLiteral("元 · 不收它本来是赚的");
    } else if (s.feePct) {
        feeNote = QStringLiteral("元 · 占本金 ") + pct(*s.feePct, 2);
    }
    out.push_back({QStringLiteral("手续费"), fmt::fixed(s.totalFee, 0), feeNote});
    if (s.liquidationCount > 0)
        out.push_back({QStringLiteral("强平"), QStringLiteral("%1 次").arg(s.liquidationCount),
                       s.busted ? std::optional<QString>(QStringLiteral("爆仓")) : std::nullopt});
    return out;
}

// Splits n cells into the fewest rows that hold them, with lengths differing by at most one and
// longer rows first. Ten cells at four per row give 4, 3, 3. The guard also prevents division by
// zero.
std::vector<int> balancedRows(int n, int perRow) {
    if (n < 1 || perRow < 1) return {};
    const int rows = (n + perRow - 1) / perRow;
    const int base = n / rows;
    const int extra = n % rows;
    std::vector<int> out;
    for (int i = 0; i < rows; ++i) out.push_back(base + (i < extra ? 1 : 0));
    return out;
}

int scoreGridPerRow(double maxWidth, double textScale) {
    const double cellMin = 118 * textScale;
    // A row has one gap of 8 fewer than cells, so adding 8 to the width lets each cell count with
    // its own gap. At scale 1, a width of 370 gives 378 / 126 = 3.
    return std::clamp(static_cast<int>(std::floor((maxWidth + 8) / (cellMin + 8))), 1, 4);
}

}  // namespace vt
