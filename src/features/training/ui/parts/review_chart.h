#pragma once
// The review page's chart of a finished game: its own chart controller, loaded with what
// the game and its review show (reloaded only when that changes), framed at a picked
// trip's open bar, marking a picked gap, with the readout kept on the frame's end and the
// notes that explain the marks under it.

#include "features/training/ui/review_chart_content.h"
#include "state/state.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class ListenerHandle;
class VtAsyncView;
class VtCandleChart;
class VtChartController;

class ReviewChart : public QWidget {
    Q_OBJECT
public:
    ReviewChart(state::Scope& scope, QString sessionId, QWidget* parent = nullptr);
    ~ReviewChart() override;

    VtChartController& controller() const { return *controller_; }
    VtCandleChart* chartView() const { return chart_; }
    // What the chart was last loaded with, and how many loads there were.
    const std::optional<ReviewChartContent>& loaded() const { return loaded_; }
    int loads() const { return loads_; }
    // The chart row the readout was last pinned to.
    std::optional<int> pinnedRow() const { return pinnedRow_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void load(ReviewChartContent content);
    void applyPrefs();
    std::optional<int> frameEndRow() const;
    void pinReadoutRow();
    void fitHeight();

    state::Scope& scope_;
    QString id_;
    std::unique_ptr<VtChartController> controller_;
    std::optional<ReviewChartContent> loaded_;
    std::optional<SessionView> view_;
    std::optional<int> pinnedRow_;
    int loads_ = 0;

    QWidget* block_;
    QWidget* chartColumn_;
    QWidget* banner_;
    VtCandleChart* chart_;
    VtAsyncView* status_;
    QWidget* notes_;
    std::optional<ReviewChartNotes> shownNotes_;
    std::unique_ptr<ListenerHandle> pin_;
    state::Watch prefs_, game_, review_, gap_, hindsight_, book_;
};

}  // namespace vt
