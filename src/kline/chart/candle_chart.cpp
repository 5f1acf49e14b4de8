/*
 * Hosts the chart view and passes its pointer events to the controller as rows and positions. Each
 * resize or show runs layoutAndBuild, which hands over the height and scale, builds the chart once
 * and re-applies the theme when brightness or scale has changed. Controller changes come back
 * through two listeners that refresh the overlay layer alone.
 */
#include "kline/chart/candle_chart.h"

#include "design/theme.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/drawings.h"
#include "kline/chart/vt_cursor_readout_panel.h"
#include "kline/view/chart_widget.h"
#include "kline/view/frame.h"

#include <QResizeEvent>

#include <cmath>

namespace vt {

VtCandleChart::VtCandleChart(VtChartController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), view_(new ChartWidget(this)) {
    setObjectName(QStringLiteral("candle-chart"));
    view_->setObjectName(QStringLiteral("candle-chart-view"));
    view_->onPointerExit = [this] {
        controller_.setHoverRow(std::nullopt);
        controller_.setHoverPosition(std::nullopt);
    };
    view_->onPointerDown = [this](const ChartPointerEvent& e) { onPointerDown(e); };
    view_->onPointerMove = [this](const ChartPointerEvent& e) {
        controller_.setHoverRow(controller_.hoverRowAt(e.position));
    };
    view_->onPointerHover = [this](const ChartPointerEvent& e) {
        controller_.setHoverRow(controller_.hoverRowAt(e.position));
        // Touch input updates the row but leaves no pointer position behind.
        if (e.isMouse) controller_.setHoverPosition(e.position);
    };
    // The readouts and the drawing layer lie over the chart and follow its size.
    new VtCursorOverlay(controller_, this, [this] { return extraMetric; });
    new VtDrawLayer(controller_, this);
    dataListener_ = controller_.dataChanges().listen([this] { refresh(); });
    hoverListener_ = controller_.hoverPosition().listen([this] { refresh(); });
    // A brightness change re-themes a chart that is already built.
    vtOnThemeChange(this, [this] {
        if (chart_) layoutAndBuild();
    });
}

VtCandleChart::~VtCandleChart() {
    // The controller shares ownership of this chart, so it can outlive the widget; running
    // animations are stopped and the view lets go of it here.
    if (chart_) {
        chart_->pointViewport().stopAnimation();
        for (const auto& p : chart_->panes())
            for (const auto& v : p->valueViewports) v->stopAnimation();
    }
    view_->setChart(nullptr);
}


void VtCandleChart::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    view_->setGeometry(rect());
    layoutAndBuild();
}

void VtCandleChart::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    layoutAndBuild();
}

void VtCandleChart::layoutAndBuild() {
    frame::Scope scope;
    // Height and scale come before the build, because buildChart fits the panes to the one and
    // sizes fonts and lines by the other.
    controller_.setViewHeight(height());
    const QWidget* win = window();
    controller_.setUiScale(vtChartUiScale(win ? win->width() : width()));
    const VtPalette& palette = vtPalette(this);
    if (!chart_) {
        chart_ = controller_.buildChart(palette);
        controller_.onChartBuilt();
        view_->setChart(chart_);
    }
    // Both optionals start empty, so the first pass applies the theme even to a chart just built.
    if (appliedDark_ != palette.isDark() || appliedScale_ != controller_.uiScale()) {
        appliedDark_ = palette.isDark();
        appliedScale_ = controller_.uiScale();
        controller_.applyTheme(palette);
    }
}

void VtCandleChart::refresh() {
    // Overlays on the pointer layer (the cursor readouts) follow the hovered row and
    // the pointer; the chart body repaints itself.
    view_->overlayChanged();
}

void VtCandleChart::onPointerDown(const ChartPointerEvent& e) {
    const auto row = controller_.rowAtPosition(e.position);
    controller_.setHoverRow(controller_.hoverRowAt(e.position));
    if (!row) {
        // A click off the price plot breaks the chain, so the clicks before and after it cannot
        // pair up.
        lastTapUs_.reset();
        return;
    }
    controller_.selectBar(row);
    const auto prevUs = lastTapUs_;
    const QPointF prevPos = lastTapPos_;
    lastTapUs_ = e.timestampUs;
    lastTapPos_ = e.position;
    if (!prevUs) return;
    // A second click drills within 300000 µs and 8 units of the first: one 250000 µs later and (3,
    // 4) away is 5 units off and counts. A click that fails either test stays stored as the first
    // of a new pair.
    if (e.timestampUs - *prevUs > 300000) return;
    if (std::hypot(e.position.x() - prevPos.x(), e.position.y() - prevPos.y()) > 8) return;
    // A third click starts afresh.
    lastTapUs_.reset();
    drill(*row);
}

void VtCandleChart::drill(int row) {
    switch (controller_.period()) {
    case VtPeriod::day:
        if (onOpenIntraday) onOpenIntraday(row);
        break;
    case VtPeriod::week:
    case VtPeriod::month:
        controller_.setDrillSpan(row);
        if (onDrillToDay) onDrillToDay(row);
        break;
    default:
        break;
    }
}

}  // namespace vt
