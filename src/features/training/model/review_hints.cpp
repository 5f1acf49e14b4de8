/*
 * Builds the Chinese sentences that explain a finished review: what happened after quitting, what
 * was missed while out of the market, how much of the game was spent in it, and where the player
 * and the rule parted. The SessionReview getters read the review's fields and change nothing. An
 * empty string means there is nothing to show. Verdicts and cause kinds arrive as plain words, and
 * unknown ones end in a neutral sentence instead of an error.
 */
#include "features/training/model/review_hints.h"

#include "core/format/number_text.h"
#include "features/training/model/session_review.h"

namespace vt {

namespace {

// An absent verdict equals none of the words, so it shares the last label with unknown ones.
QString verdictLabel(const std::optional<QString>& v) {
    if (v == QStringLiteral("early")) return QStringLiteral("还能拿");
    if (v == QStringLiteral("good")) return QStringLiteral("走对了");
    if (v == QStringLiteral("flat")) return QStringLiteral("差不多");
    return QStringLiteral("分不出来");
}

// A sign only in front of values that are not negative; a negative one shows its own.
QString signedPct(double v) { return (v >= 0 ? QStringLiteral("+") : QString()) + fmt::fixed(v, 2) + QLatin1Char('%'); }

QString num(qint64 v) { return QString::number(v); }

}  // namespace

QString SessionReview::afterQuitHint() const {
    // Without a verdict the side decides the wording: with a position at quitting too few bars
    // were left to judge, and with side 0 the later move belongs to no trade.
    if (!afterQuitVerdict) {
        return afterQuitSide != 0 ? QStringLiteral("剩下这几根太少，判不出你走早没走早")
                                  : QStringLiteral("这是行情后来怎么走 —— 指不到你的哪一笔");
    }
    const QString prefix = afterQuitSide < 0 ? QStringLiteral("你结算时是空单，涨跌反过来读 —— ") : QString();
    // When the short window and the whole stretch disagree, both are quoted and no single
    // judgement is given. With a window of 5 bars, "good" there and "early" overall, the text says
    // 走对了 for those 5 and 还能拿 for the whole.
    if (afterQuitExitVerdict && *afterQuitExitVerdict != *afterQuitVerdict) {
        return prefix + QStringLiteral("走之后那 ") + num(exitWindowBars) + QStringLiteral(" 根是「") +
               verdictLabel(afterQuitExitVerdict) + QStringLiteral("」，整段是「") + verdictLabel(afterQuitVerdict) +
               QStringLiteral("」：拉长看的是这只票后来怎么样，不是你那一笔走得对不对");
    }
    if (*afterQuitVerdict == QLatin1String("early")) return prefix + QStringLiteral("你跑早了");
    if (*afterQuitVerdict == QLatin1String("good")) return prefix + QStringLiteral("走得是时候");
    return prefix + QStringLiteral("这点走势分不出你走早没走早");
}

QString SessionReview::missedHint() const {
    if (!missedSplit) return {};
    const MissedSplit& m = *missedSplit;
    // A fall counts as a missed chance only where shorting was allowed; otherwise the player
    // dodged it.
    const QString fallingSide = m.canShort ? QStringLiteral("跌的那几段也没做空") : QStringLiteral("你躲过的");
    // With both kinds present the two sums are shown apart, since rises and falls can cancel out
    // in the total: +5.00% and -3.00% would look like a small move.
    if (m.verdict == QLatin1String("both")) {
        return QStringLiteral("让掉 ") + signedPct(m.upPct) + QStringLiteral("、") + fallingSide + QLatin1Char(' ') +
               signedPct(m.downPct) + QStringLiteral(" —— 分 ") + num(m.runs) + QStringLiteral(" 段，合起来才是上面那个数");
    }
    if (m.verdict == QLatin1String("missed")) return QStringLiteral("你让掉的");
    if (m.verdict == QLatin1String("dodged")) return fallingSide;
    return QStringLiteral("这点走势谈不上让掉还是躲过");
}

QString SessionReview::caughtHint() const {
    const qint64 bars = qint64(inBars) + outBars;  // server counts, summed wide
    if (bars == 0) return {};
    // Has to precede the time-in-market texts, so a game with a short gets this explanation
    // whatever its bar counts.
    if (hadShort) return QStringLiteral("方向对了才算 —— 做空吃到下跌也是正的");
    // Never out of the market, so there was no timing to judge. The wording depends on average
    // exposure: unknown, 95 and above as fully invested, or the figure itself, such as 80.
    if (outBars == 0) {
        if (!avgExposure) return QStringLiteral("全程在场 —— 这一局没有择时可言，成绩看方向和仓位");
        if (*avgExposure >= 95) return QStringLiteral("全程满仓 —— 这一局没有择时可言，成绩全在方向对不对");
        return QStringLiteral("全程在场（平均约 ") + fmt::fixed(*avgExposure, 0) +
               QStringLiteral("% 仓位）—— 这一局没有择时可言，成绩看方向和仓位");
    }
    return QStringLiteral("整段 ") + num(bars) + QStringLiteral(" 根里你在场 ") +
           fmt::fixed(inShare().value_or(0) * 100, 0) + QLatin1Char('%');
}

QString SessionReview::gapEmptyHint() const {
    return gapComparable() ? QStringLiteral("这一局没有明显偏离 —— 两边的收益差值小到不值得单独列。") : QString();
}

// The title follows the signs of the impacts. Zero is not counted as better, so impacts of 2 and 0
// give the mixed title, and a lone 0 gives the same title as a loss.
QString SessionReview::gapTitle() const {
    std::size_t better = 0;
    for (const auto& g : gaps)
        if (g.impactPct > 0) ++better;
    if (gaps.empty() || better == 0) return QStringLiteral("差在这几段");
    if (better == gaps.size()) return QStringLiteral("你比照规则做得好的几段");
    return QStringLiteral("你和照规则不一样的几段（有赢有输）");
}

QString SessionReview::gapNote() const {
    // A single gap has no order to explain.
    if (gaps.size() < 2) return {};
    QString s = QStringLiteral("按影响大小排，不是时间顺序");
    const int listed = static_cast<int>(gaps.size());
    // The tail appears only when the total exceeds the list: 8 in total with 5 listed leaves 3,
    // along with their combined size.
    if (gapTotal > listed) {
        s += QStringLiteral("；共 ") + num(gapTotal) + QStringLiteral(" 段，其余 ") + num(gapTotal - listed) +
             QStringLiteral(" 段没列出来，不分正负合计 ") + fmt::fixed(gapHiddenPp, 2) + QStringLiteral("pp");
    }
    return s;
}

QString gapCauseHead(const std::optional<QString>& kind) {
    if (kind == QStringLiteral("early_entry")) return QStringLiteral("抢跑：照规则还没买，你先买了");
    if (kind == QStringLiteral("late_entry")) return QStringLiteral("没跟上：照规则买了，你一直空着");
    if (kind == QStringLiteral("no_stop")) return QStringLiteral("没走：照规则出场那一刻你还亏着");
    if (kind == QStringLiteral("early_exit")) return QStringLiteral("走早了：照规则还在拿着，你先卖了");
    if (kind == QStringLiteral("held_too_long")) return QStringLiteral("拿太久：照规则出场那一刻你已经赚了");
    return QStringLiteral("判不出是哪一类");
}

// Bar numbers are printed as stored, with no offset added.
QString gapCauseText(const ReviewGap& gap) {
    const QString rule = gap.refI ? QStringLiteral("照规则在第 ") + num(*gap.refI) + QStringLiteral(" 根动手")
                                  : QStringLiteral("这一段里照规则没有动作");
    QString you;
    // A player's bar before the gap's start is worded as the opening of a position carried into
    // it: with fromI 40 and yourI 33, bar 33 is where it was built.
    if (!gap.yourI)
        you = QStringLiteral("这一段你没有动手");
    else if (*gap.yourI < gap.fromI)
        you = QStringLiteral("你这一仓是第 ") + num(*gap.yourI) + QStringLiteral(" 根建的（在这一段之前）");
    else
        you = QStringLiteral("你在第 ") + num(*gap.yourI) + QStringLiteral(" 根");
    return gapCauseHead(gap.kind) + QStringLiteral(" · ") + rule + QStringLiteral("，") + you;
}

}  // namespace vt
