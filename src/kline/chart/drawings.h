#pragma once
// The player's drawings on the price pane: horizontal lines, trend lines and
// Fibonacci retracements ("ref-{n}" markers on the graph "draw"), the drag handler
// that moves or reshapes one, and the drawing layer with its hint bar that the chart
// view puts over the chart while a hand drawing is in progress. The drawing
// operations themselves belong to VtChartController.

#include "kline/view/chart_model.h"
#include "state/listenable.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class VtChartController;
class RevealDataSource;
enum class VtDrawTool;

namespace vtdraw {

// Retracement levels of a Fibonacci drawing.
const std::vector<double>& fibLevels();
// The number after the first "ref-" of an id; -1 when there is none.
int refSeqOf(const QString& id);
// For each key coordinate of the marker: the raw index of the last bar merged into
// the row it sits on (row clamped into the rows; 0 without rows), or -1 for a
// coordinate that is not a chart coordinate.
std::vector<int> anchorsOf(const RevealDataSource& source, const OverlayMarker& marker);
// The hint bar's text for a tool after `count` points.
QString hintText(VtDrawTool tool, int count);

}  // namespace vtdraw

// Moves a drawing when the player drags it: a drag that starts within 14 px of a key
// point reshapes the drawing at that point, any other drag moves it whole. Points stay
// where the pointer leaves them; the anchors are taken again when the drag ends.
class VtDragHandler : public MarkerDragHandler, public std::enable_shared_from_this<VtDragHandler> {
public:
    // `chart` is the controller's chart: once it is disposed the handler does nothing.
    VtDragHandler(VtChartController& controller, std::weak_ptr<Chart> chart);

    std::optional<DragSession> tryScale(const QRectF& area, OverlayMarker& marker, PointViewport& pointViewport,
                                        QPointF position, ValueViewport& valueViewport) override;

    static constexpr double kHandleRadius = 14;

private:
    bool alive() const;
    void update(QPointF position);
    void end();

    VtChartController& controller_;
    std::weak_ptr<Chart> chart_;
    OverlayMarker* marker_ = nullptr;
    PointViewport* pointViewport_ = nullptr;
    ValueViewport* valueViewport_ = nullptr;
    QRectF area_;
    std::optional<size_t> handle_;
    QPointF start_;
    std::vector<QPointF> startCoords_;  // (point, value)
};

// The bar across the bottom of the chart while the player draws by hand.
class VtDrawHint : public QWidget {
    Q_OBJECT
public:
    explicit VtDrawHint(QWidget* parent = nullptr);
    void setState(VtDrawTool tool, int count);
    std::function<void()> onCancel;
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* cancel_;
    QString text_;
};

// Covers the chart while a drawing tool is active and takes every pointer event:
// hover moves the preview, a tap places a point.
class VtDrawLayer : public QWidget {
    Q_OBJECT
public:
    VtDrawLayer(VtChartController& controller, QWidget* parent = nullptr);
    ~VtDrawLayer() override;
    // Follows the controller's drawing mode: shown while a tool is active. Runs on
    // every change the controller publishes.
    void sync();
    VtDrawHint* hint() const { return hint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    VtChartController& controller_;
    VtDrawHint* hint_;
    std::optional<QPointF> pressAt_;
    ListenerHandle listener_;
};

}  // namespace vt
