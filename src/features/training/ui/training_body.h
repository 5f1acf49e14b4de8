#pragma once
// The playing area of the training screen: the chart of the game in its panel, the
// order column beside it (or under it on a narrower window), the logged-out banner
// above both, and the minute line of one day laid over the chart on request.

#include "features/training/model/session_view.h"
#include "features/training/ui/parts/advance_row.h"
#include "state/state.h"

#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace vt {

class HowToPlayStrip;
class IntradayPanel;
class OrderPanel;
class VtCandleChart;
class VtChartController;
class VtText;
struct IntradayView;

// Pushes the chart preferences to the chart with the periods the game offers.
void pushPrefsToChart(state::Scope& scope, VtChartController& chart, const std::vector<VtPeriod>& offered);

class TrainingBody : public QWidget {
    Q_OBJECT
public:
    TrainingBody(state::Scope& scope, QWidget* parent = nullptr);
    ~TrainingBody() override;

    void setState(const SessionView& view, bool busy, bool needsLogin, bool noHint);
    // The first-game strip above the play area, with the bars to play; none hides it.
    void setHowToPlay(std::optional<int> barsToPlay, std::function<void()> onDismiss);

    OrderPanel* orderPanel() const { return panel_; }
    VtCandleChart* chart() const { return chart_; }
    QWidget* chartPanel() const { return chartPanel_; }
    QScrollArea* orderScroll() const { return scroll_; }
    QWidget* pinnedTier() const { return pinned_; }
    IntradayPanel* intradayPanel() const { return intraday_; }
    HowToPlayStrip* howToPlayStrip() const { return strip_; }
    bool isWide() const { return wide_; }
    bool isTall() const { return tall_; }
    const std::shared_ptr<VtChartController>& chartController() const { return chartController_; }

    // Shows the minute bars of the day at a chart row.
    void openIntraday(int row);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QCoro::Task<> fetchIntraday(int row);
    void closeIntraday();
    void drillToDay(int row);
    void toast(const QString& text);
    void relayout();
    void syncDrillHint();
    void placeTier1(bool pinned);

    state::Scope& scope_;
    std::shared_ptr<VtChartController> chartController_;
    std::optional<QString> sessionId_;  // the game on screen
    std::vector<VtPeriod> periods_;     // the periods it offers
    bool busy_ = false;
    bool needsLogin_ = false;
    bool wide_ = false;
    bool tall_ = false;
    int requests_ = 0;

    QWidget* banner_;
    HowToPlayStrip* strip_ = nullptr;
    std::optional<int> stripBars_;
    QWidget* chartPanel_;
    QWidget* chartColumn_;
    VtText* drillHint_;
    VtCandleChart* chart_;
    IntradayPanel* intraday_ = nullptr;
    QWidget* orderColumn_;
    QScrollArea* scroll_;
    OrderPanel* panel_;
    QWidget* pinned_;
    state::Watch prefs_;
    state::Watch intradayRequest_;
    ListenerHandle drill_;
};

}  // namespace vt
