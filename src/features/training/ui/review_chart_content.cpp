/*
 * Turns a finished game and its review into one plain value for the chart, loads that value into
 * the chart controller, and words the notes beneath it. A frame bar changes everything: bars and
 * fills are cut at it, and the tail, waves and rule actions are dropped, so the screen shows
 * nothing the player could not yet have seen. The content and the notes both follow this cut and
 * must stay in step.
 */
#include "features/training/ui/review_chart_content.h"

#include "features/training/ui/review_block_texts.h"
#include "kline/chart/chart_controller.h"

#include <algorithm>

namespace vt {

ReviewChartContent reviewChartContent(const SessionView& view, const SessionReview* review,
                                      const std::optional<ReviewGap>& gap, const std::vector<VtStrategyMark>& strategyMarks,
                                      std::optional<int> frameBar) {
    ReviewChartContent c;
    c.sessionId = view.sessionId;
    c.extraMetric = view.extraMetric;
    c.periods = view.periods();
    c.warmup = view.warmup;
    c.strategyMarks = strategyMarks;
    c.frameBar = frameBar;
    const bool framed = frameBar.has_value();
    // With 60 bars, frame bar 20 gives 21 played bars. An index past the end clamps to all 60 and
    // a negative one to a single bar. The lower bound is min(1, n), so an empty game gives 0
    // instead of an inverted clamp range.
    const int n = static_cast<int>(view.bars.size());
    // The frame bar is the last one drawn: the screen as it was when the trip was opened.
    const int played = framed ? std::clamp(*frameBar + 1, std::min(1, n), n) : n;
    c.bars.assign(view.bars.begin(), view.bars.begin() + played);
    if (!framed && review) {
        c.bars.insert(c.bars.end(), review->tailBars.begin(), review->tailBars.end());
        c.tailBars = static_cast<int>(review->tailBars.size());
    }

    if (!framed) {
        // A wave that starts outside the played bars gets 0.0 as its start price instead of an
        // out-of-range read.
        auto closeAt = [&](int i) { return i >= 0 && i < played ? view.bars[std::size_t(i)].close : 0.0; };
        if (review) {
            for (const auto* wave : {&review->bestWave, &review->worstWave}) {
                // A wave has to span at least two bars; one that starts and ends on the same bar
                // is skipped.
                if (!*wave || (*wave)->fromI >= (*wave)->toI) continue;
                const ReviewWave& w = **wave;
                c.marks.waves.push_back(VtWaveMark{w.fromI, w.toI, w.pct, closeAt(w.fromI)});
            }
        }
        if (gap && gap->fromI < gap->toI) c.marks.waves.push_back(VtWaveMark{gap->fromI, gap->toI, gap->impactPct, 0});
        // The move after the settlement runs from the last played close to the last tail close:
        // 10.00 to 11.00 gives +10%. Tail bars are counted only when a review exists, so reading
        // the review here cannot hit null.
        if (c.tailBars > 0 && played > 0) {
            const KlineBar& last = view.bars[std::size_t(played - 1)];
            const KlineBar& end = review->tailBars.back();
            if (last.close > 0 && end.close > 0) {
                c.marks.waves.push_back(VtWaveMark{last.index, end.index, (end.close / last.close - 1) * 100, last.close});
            }
        }
    }
    for (const TrainFill& f : view.fills) {
        if (framed && f.barIndex > *frameBar) continue;
        c.marks.fills.push_back(VtFillMark{f.barIndex, f.price, f.isBuySide(), f.forced, f.markLabel()});
    }
    if (!framed && review) {
        for (const ReviewRuleAction& a : review->ruleActions)
            c.marks.fills.push_back(VtFillMark{a.i, a.price, a.action == QLatin1String("buy"), true, QStringLiteral("标")});
    }
    return c;
}

void loadReviewChart(VtChartController& controller, const ReviewChartContent& c, bool keepDrawings) {
    controller.setExtraMetric(c.extraMetric);
    controller.setPeriods(c.periods);
    controller.setWarmup(c.warmup);
    controller.reset(c.bars, keepDrawings);
    controller.setTailBars(c.tailBars);
    if (!c.strategyMarks.empty()) controller.setStrategyMarks(c.strategyMarks);
    controller.fitAll();
    controller.setPositionMarks(c.marks);
}

int reviewChartHeight(double windowWidth, double textScale, bool framed) {
    // At text scale 1, a 1000 wide window gives 340 + 34 + 18 + 8 = 400, or 424 with the banner.
    // The chart part stops shrinking below about 765 wide and stops growing above about 1235.
    const double chart = std::clamp(0.34 * windowWidth, 260.0, 420.0);
    return static_cast<int>(chart + 34 + 18 * textScale + 8 + (framed ? 24 * textScale : 0));
}

QString hindsightBannerText(int frameBar) {
    return QStringLiteral("只看到第 %1 根 —— 你按下按钮那一刻的画面").arg(frameBar + 1);
}

ReviewChartNotes reviewChartNotes(const SessionReview* review, const SessionView& view, std::optional<int> frameBar) {
    ReviewChartNotes notes;
    if (!review) return notes;
    const bool framed = frameBar.has_value();
    // With a frame bar both counts read as zero, and the tests on framed below keep that zero from
    // being reported as missing data.
    const std::size_t tail = framed ? 0 : review->tailBars.size();
    const std::size_t actions = framed ? 0 : review->ruleActions.size();
    const bool fills = std::any_of(view.fills.begin(), view.fills.end(),
                                   [&](const TrainFill& f) { return !framed || f.barIndex <= *frameBar; });
    if (view.isFinished()) {
        if (tail > 0) {
            notes.tailCaption = QStringLiteral("虚线框住的是结算之后那 %1 根").arg(tail) + afterQuitTotalNote(*review) +
                                QStringLiteral(" —— 它只画在图里，不计入任何成绩。");
        } else if (!framed) {
            // A cursor short of the total means bars existed after the settlement but the review
            // holds none; otherwise the game ran to its last bar.
            notes.tailNone = view.cursor < view.totalBars
                                 ? QStringLiteral("结算之后的那一段没取到 —— 这份复盘里没有它的 K 线。")
                                 : QStringLiteral("这一局打满了全程 —— 结算那一刻就是最后一根，没有「之后」可看。");
        }
    }
    notes.fillChips = fills;
    if (actions > 0) notes.ruleChip = QStringLiteral("照规则的买卖点 · 这一局动手 %1 次").arg(actions);
    if (!framed && actions == 0) {
        notes.ruleNone = QStringLiteral("这一局没有可比的标准买卖点 —— 这条对照这一局算不出来，也就没有动作点可对。");
    }
    return notes;
}

}  // namespace vt
