/*
 * Turns the figures of a game review into short display strings, covering trips, lots still open,
 * gaps against the rule, usual habits, waves and the bars after settlement. Nothing is stored
 * between calls, so the functions can run in any order. Percentages go through signedPct and
 * differences in percentage points through signedPp, which keeps signs and decimals uniform.
 * Functions returning an optional give none when there is nothing to say, so callers must check
 * before showing the line.
 */
#include "features/training/ui/review_block_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/session_review.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

QString num(int v) { return QString::number(v); }
// "+3.20%", "-1.50%".
QString signedPct(double v) { return fmt::signedFixed(v, 2) + QLatin1Char('%'); }
QString signedPp(double v) { return fmt::signedFixed(v, 2) + QStringLiteral("pp"); }

// Dereferences the reason unchecked, so callers must test that it is present first.
QString reasonPart(const std::optional<QString>& reason, const QString& verb) {
    return QStringLiteral("因「") + *reason + QStringLiteral("」") + verb;
}

}  // namespace

// Decimals shrink as the price grows: 123.46 prints as 123.5, 45.678 as 45.68 and 3.14159 as
// 3.142. The absolute value gives negative prices the same precision.
QString reviewPrice(double price) {
    const double a = std::fabs(price);
    return fmt::fixed(price, a >= 100 ? 1 : a >= 10 ? 2 : 3);
}

// Any value other than "long" reads as short.
QString tripSideWord(const QString& side) { return side == QLatin1String("long") ? QStringLiteral("多") : QStringLiteral("空"); }

QString tripExitWord(const QString& exit) {
    if (exit == QLatin1String("manual")) return QStringLiteral("手动");
    if (exit == QLatin1String("stop")) return QStringLiteral("止损");
    if (exit == QLatin1String("take")) return QStringLiteral("止盈");
    if (exit == QLatin1String("liq")) return QStringLiteral("强平");
    if (exit == QLatin1String("forced")) return QStringLiteral("自动");
    // An unknown exit code is shown as it came instead of being dropped.
    return exit;
}

QString tripTitle(const ReviewTrip& t, const QString& unit) {
    // Passing all the strings to one arg call substitutes them together, so a percent sign inside
    // `unit` is not taken for a placeholder.
    return QStringLiteral("#%1 @%2 → #%3 @%4 · %5 %6")
        .arg(num(t.openI), reviewPrice(t.openPrice), num(t.closeI), reviewPrice(t.closePrice), num(t.qty), unit);
}

QString tripSubLine(const ReviewTrip& t) {
    QStringList parts;
    if (t.openReason) parts << reasonPart(t.openReason, QStringLiteral("进"));
    if (t.closeReason) parts << reasonPart(t.closeReason, QStringLiteral("出"));
    parts << QStringLiteral("持 %1 根").arg(t.holdBars);
    parts << tripExitWord(t.exit) + QStringLiteral("离场");
    return parts.join(QStringLiteral(" · "));
}

QString openLotTitle(const ReviewOpenLot& l, const QString& unit) {
    return QStringLiteral("#%1 @%2 → 结算 @%3 · %4 %5")
        .arg(num(l.openI), reviewPrice(l.openPrice), reviewPrice(l.lastPrice), num(l.qty), unit);
}

QString openLotSubLine(const ReviewOpenLot& l) {
    QStringList parts;
    if (l.openReason) parts << reasonPart(l.openReason, QStringLiteral("进"));
    parts << QStringLiteral("持 %1 根").arg(l.holdBars) << QStringLiteral("未平仓");
    return parts.join(QStringLiteral(" · "));
}

// A seeded entry is answered first, since its timing was not the player's choice. Without a result
// the note gives the bars left, or nothing when there were none. With a baseline it adds the
// difference: 2.50 against 1.00 gives +1.50pp.
std::optional<QString> entryNote(const EntryJudged& j) {
    if (j.entrySeeded) return QStringLiteral("这一笔是开局带的仓 —— 进场点不是你挑的");
    if (!j.entryPct) {
        if (j.entryBars < 1) return std::nullopt;
        return QStringLiteral("进场后只剩 %1 根，判不出进得怎么样").arg(j.entryBars);
    }
    QString s = QStringLiteral("进场后 %1 根 ").arg(j.entryBars) + signedPct(*j.entryPct);
    if (!j.entryBasePct) return s;
    return s + QStringLiteral(" · 随手买 ") + signedPct(*j.entryBasePct) + QStringLiteral(" · 比它 ") +
           signedPp(*j.entryPct - *j.entryBasePct);
}

std::optional<QString> exitNote(const ReviewTrip& t) {
    if (t.afterBars <= 0 || !t.afterPct) return std::nullopt;
    // Without a verdict the move after the exit is still shown, in brackets, as too short to
    // judge.
    if (!t.exitVerdict) {
        return QStringLiteral("走之后只剩 %1 根，判不出来（").arg(t.afterBars) + signedPct(*t.afterPct) + QStringLiteral("）");
    }
    // A verdict the app has no word for reads like an exit that cannot be told.
    QString s = t.exitLabel().value_or(QStringLiteral("分不出来")) + QStringLiteral(" · 走之后 %1 根 ").arg(t.afterBars) +
                signedPct(*t.afterPct);
    // The best move is added only for an early exit.
    if (*t.exitVerdict == QLatin1String("early") && t.bestPct) s += QStringLiteral("，最好 ") + signedPct(*t.bestPct);
    return s;
}

QString tripPnlText(double pnl) { return fmt::signedFixed(pnl, 0); }
QString tripPnlPctText(double pnlPct) { return signedPct(pnlPct); }
QString tripResultText(double pnl, double pnlPct) { return tripPnlText(pnl) + QStringLiteral(" · ") + signedPct(pnlPct); }
QString openLotResultText(double openPrice) { return QStringLiteral("开 @") + fmt::fixed(openPrice, 2); }

// The flag is true only when at least one judged exit was early, matching the second wording.
std::optional<ExitSummary> exitSummary(int judged, int early) {
    if (judged <= 0) return std::nullopt;
    if (early < 1) return ExitSummary{QStringLiteral("%1 笔判得出出场，都没走早").arg(judged), false};
    return ExitSummary{QStringLiteral("%1 笔判得出出场，其中 %2 笔还能拿").arg(judged).arg(early), true};
}

// The total counts different things in the two wordings. With no labels it is all trips and lots;
// otherwise it is only the labelled ones, so it equals the sum of the listed counts.
QString tripCauseSummary(const std::vector<ReviewTrip>& trips, const std::vector<ReviewOpenLot>& lots) {
    std::vector<QString> labels;
    for (const auto& t : trips)
        if (t.causeLabel) labels.push_back(*t.causeLabel);
    for (const auto& l : lots)
        if (l.causeLabel) labels.push_back(*l.causeLabel);
    if (labels.empty()) return QStringLiteral("这一局 %1 笔").arg(trips.size() + lots.size());
    // Distinct labels in the order first seen, then stably by count.
    std::vector<std::pair<QString, int>> counts;
    for (const QString& label : labels) {
        // A linear search keeps the labels in first-seen order, which a sorted map would lose.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == label; });
        if (it == counts.end())
            counts.emplace_back(label, 1);
        else
            ++it->second;
    }
    // Stability makes equal counts keep that order: labels A, B, B, C come out as B 2, A 1, C 1.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList items;
    for (const auto& [label, n] : counts) items << label + QLatin1Char(' ') + num(n);
    return QStringLiteral("这一局 %1 笔：").arg(labels.size()) + items.join(QStringLiteral(" · "));
}

// The strict comparison keeps the earliest gap on a tie. The pointer refers into `gaps`, so the
// result is copied out before returning.
std::optional<ReviewRepeat> bestRepeat(const std::vector<ReviewGap>& gaps) {
    const ReviewRepeat* best = nullptr;
    for (const auto& g : gaps)
        if (g.repeat && (!best || g.repeat->count > best->count)) best = &*g.repeat;
    return best ? std::optional<ReviewRepeat>(*best) : std::nullopt;
}

QString gapRangeText(const ReviewGap& g) { return QStringLiteral("#%1→#%2").arg(g.fromI).arg(g.toI); }

QString gapPresenceText(const ReviewGap& g) {
    return (g.youIn ? QStringLiteral("你在场、它空仓 · ") : QStringLiteral("它在场、你空仓 · ")) + num(g.bars) +
           QStringLiteral(" 根");
}

QString gapImpactText(const ReviewGap& g) { return QStringLiteral("比照规则 ") + signedPp(g.impactPct); }

QString gapListTitle(const QString& title, bool interactive) {
    return interactive ? title + QStringLiteral("（点一下在图上标出来）") : title;
}

QString repeatText(const ReviewRepeat& r) {
    return QStringLiteral("「%1」这类错你最近犯过 %2 次（%3 局里）").arg(r.label).arg(r.count).arg(r.of);
}

QString repeatToggleText(bool open, int games) {
    return open ? QStringLiteral("收起") : QStringLiteral("看这 %1 局").arg(games);
}

// The bar position is optional; without it the line holds the impact alone.
QString repeatItemText(const ReviewRepeatGame& g) {
    const QString impact = QStringLiteral("影响 ") + signedPp(g.impactPct);
    return g.fromI ? QStringLiteral("第 %1 根 · ").arg(*g.fromI) + impact : impact;
}

QString vsUsualThinText(int n, int min) {
    // The lower bound keeps the text from asking for zero or fewer games. With n = 3 and min = 5
    // it asks for 2 and also mentions the 3 already there.
    const int k = std::clamp(min - n, 1, 999);
    QString s = QStringLiteral("再打 %1 局，这里会把这一局放回你平时的习惯里看").arg(k);
    if (n >= 1) s += QStringLiteral("（另外 %1 局还不够）").arg(n);
    return s + QStringLiteral("。");
}

QString vsUsualTitle(int n) { return QStringLiteral("跟你平时比 · 另外 %1 局").arg(n); }

QString vsUsualValues(const VsUsualItem& item) {
    return VsUsualItem::fmt(item.unit, item.thisValue) + QStringLiteral(" · 平时 ") + VsUsualItem::fmt(item.unit, item.usual);
}

std::optional<QString> vsUsualBeat(const ReviewVsUsual& vs) {
    if (!vs.usualWins || !vs.usualN) return std::nullopt;
    // `thisBeat` has three states, and none is worded as not computable instead of as a loss.
    const QString self = !vs.thisBeat ? QStringLiteral("这局算不出") : *vs.thisBeat ? QStringLiteral("这局跑赢了") : QStringLiteral("这局跑输了");
    return QStringLiteral("跑赢：") + self + QStringLiteral(" · 你平时 %1 / %2 局跑赢").arg(*vs.usualWins).arg(*vs.usualN);
}

// Compares the bars supplied for drawing with the full count after settlement. With 30 of 120 it
// says only the first 30 are drawn. No bars is tested first, so it also covers a game with nothing
// after settlement.
QString afterQuitDrawnNote(const SessionReview& r) {
    const int t = static_cast<int>(r.tailBars.size());
    if (t == 0) return QStringLiteral("（图上没画这一段）");
    if (t < r.afterQuitBars) return QStringLiteral("（图上只画了最先 %1 根）").arg(t);
    return QStringLiteral("（图上那一段就是全部）");
}

// Complements afterQuitDrawnNote by giving the full count when the drawn tail is shorter. An empty
// tail counts as shorter whenever bars remain.
QString afterQuitTotalNote(const SessionReview& r) {
    const int t = static_cast<int>(r.tailBars.size());
    if (t < r.afterQuitBars) return QStringLiteral("（结算之后一共还有 %1 根）").arg(r.afterQuitBars);
    return QStringLiteral("（这就是结算之后的全部）");
}

QString attributionInLabel(const SessionReview& r) {
    // The denominator is bars in plus bars out, the same as in attributionOutLabel, so the two
    // lines add up. With 30 in and 90 out they read 30 / 120 and 90 / 120.
    return QStringLiteral("在场 %1 / %2 根，抓到").arg(r.inBars).arg(r.inBars + r.outBars);
}

QString attributionOutLabel(const SessionReview& r) {
    return QStringLiteral("空仓 %1 / %2 根，行情走了").arg(r.outBars).arg(r.inBars + r.outBars);
}

QString attributionAfterLabel(const SessionReview& r) {
    return QStringLiteral("结算之后还有 %1 根").arg(r.afterQuitBars) + afterQuitDrawnNote(r) + QStringLiteral("，行情走了");
}

QString attributionValue(double pct) { return signedPct(pct); }

int waveHeldShare(const ReviewWave& w) {
    const int span = w.toI - w.fromI;
    // An empty or reversed wave gives 0 and avoids dividing by zero. From 10 to 30 with 15 bars
    // held, the share is 75.
    if (span <= 0) return 0;
    // A server that counts more held bars than the wave has still reads as a whole wave.
    const double share = 100.0 * w.heldBars / span;
    return std::clamp(static_cast<int>(std::lround(share)), 0, 100);
}

QString waveLineText(const ReviewWave& w, bool up) {
    // A note supplied with the wave replaces the computed share.
    const QString held = !w.heldNote.isEmpty() ? w.heldNote : QStringLiteral("你在场 %1%").arg(waveHeldShare(w));
    return (up ? QStringLiteral("最大一波上涨") : QStringLiteral("最大一波下跌")) +
           QStringLiteral(" #%1→#%2 ").arg(w.fromI).arg(w.toI) + signedPct(w.pct) + QStringLiteral(" · ") + held;
}

QString recipeWindowText(const DataRecipe& r) {
    const auto window = r.windowLabel();
    return window ? r.tsCode + QStringLiteral(" · ") + *window : r.tsCode;
}

QString recipeDigestText(const DataRecipe& r) {
    QString s = QStringLiteral("指纹 ") + r.shortDigest();
    if (r.adjAnchor) s += QStringLiteral(" · 复权锚 ") + fmt::fixed(*r.adjAnchor, 3);
    return s;
}

// No judged exits means no claim about habits. Otherwise the wording depends on whether at least
// one exit was early, the same split as in exitSummary.
QString toProfileLine(int exitJudged, int exitEarly) {
    if (exitJudged == 0) return QStringLiteral("一局看不出习惯 —— 打几局之后画像才说得上话。");
    if (exitEarly < 1) return QStringLiteral("这一局判得出的 %1 笔出场都没走早。是这一局如此，还是你一向如此？").arg(exitJudged);
    return QStringLiteral("这一局 %1 笔判得出出场，其中 %2 笔还能拿。一次是偶然，常态才是习惯。").arg(exitJudged).arg(exitEarly);
}

QString backtestLinkLabel(const QString& name) { return QStringLiteral("回测「") + name + QStringLiteral("」→"); }

}  // namespace vt
