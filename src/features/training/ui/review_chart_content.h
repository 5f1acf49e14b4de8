#pragma once
// What the review page's chart shows of a finished game: the played bars (up to the
// frame bar when a trip is picked) and the bars after the settlement, the player's fills
// and the rule's actions, the waves, the picked gap and the move after the settlement;
// and the notes under it. Pure, so the chart reloads only when this content changes.

#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "kline/model/position_mark.h"
#include "kline/model/vt_period.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

class VtChartController;

struct ReviewChartContent {
    QString sessionId;
    std::optional<VtExtraMetric> extraMetric;
    std::vector<VtPeriod> periods;
    std::vector<KlineBar> warmup;
    std::vector<KlineBar> bars;  // the played bars, then the tail
    int tailBars = 0;
    std::vector<VtStrategyMark> strategyMarks;
    VtPositionMarks marks;  // fills and waves only
    std::optional<int> frameBar;

    bool operator==(const ReviewChartContent&) const = default;
};

// `review` none while it loads or after it failed; `frameBar` a game bar index.
ReviewChartContent reviewChartContent(const SessionView& view, const SessionReview* review,
                                      const std::optional<ReviewGap>& gap, const std::vector<VtStrategyMark>& strategyMarks,
                                      std::optional<int> frameBar);

// Puts the content into the controller: a reset, then the marks. The player's drawings
// survive only with `keepDrawings` (the same game shown in another span or with another
// mark).
void loadReviewChart(VtChartController& controller, const ReviewChartContent& content, bool keepDrawings = false);

// The height of the chart block: the chart, its legend, indicator bar and gaps, and the
// banner while a frame bar is set.
int reviewChartHeight(double windowWidth, double textScale, bool framed);

// "只看到第 {n} 根 —— 你按下按钮那一刻的画面".
QString hindsightBannerText(int frameBar);

// The notes under the chart; each line none when it does not apply.
struct ReviewChartNotes {
    std::optional<QString> tailCaption;  // the tail after the settlement
    std::optional<QString> tailNone;     // why there is none
    bool fillChips = false;              // "B 你的买入", "S 你的卖出"
    std::optional<QString> ruleChip;     // "照规则的买卖点 · 这一局动手 {n} 次"
    std::optional<QString> ruleNone;

    bool empty() const { return !tailCaption && !tailNone && !fillChips && !ruleChip && !ruleNone; }
    bool operator==(const ReviewChartNotes&) const = default;
};
ReviewChartNotes reviewChartNotes(const SessionReview* review, const SessionView& view, std::optional<int> frameBar);

}  // namespace vt
