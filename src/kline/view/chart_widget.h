#pragma once
// The widget that shows a chart: cached body layer, pointer layer on top, repaint
// requests coalesced into one paint per frame, and the gestures (drag to pan, wheel
// to zoom, axis drag to scale, splitter drag, marker drag, hover).

#include "kline/view/renderer.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace vt {

// The body, painted once per change; the pointer layer is painted on every frame.
class ChartLayers {
public:
    void invalidateBody() { bodyDirty_ = true; }
    bool bodyDirty() const { return bodyDirty_; }
    // Paints `region` (device-independent px) of the chart onto p.
    void paint(QPainter& p, const Chart& chart, const QRegion& region, qreal dpr, const MarkerFocus& focus,
               const MarkerFocus& dragged, const std::vector<ChartOverlay*>& overlays);
    // What the pointer layer and the overlays cover now.
    static QRegion pointerRegion(const Chart& chart, const MarkerFocus& focus,
                                 const std::vector<ChartOverlay*>& overlays);
    const QImage& body() const { return body_; }
    int bodyPaints() const { return bodyPaints_; }

private:
    QImage body_;
    int bodyPaints_ = 0;
    bool bodyDirty_ = true;
};

struct ChartPointerEvent {
    QPointF position;
    qint64 timestampUs = 0;
    Qt::MouseButtons buttons;
    bool isMouse = true;
};

class ChartWidget : public QWidget, public ChartHost {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;

    void setChart(std::shared_ptr<Chart> chart);
    Chart* chart() const { return chart_.get(); }

    // Pointer hooks; they see every event first and never stop the chart's own handling.
    std::function<void(const ChartPointerEvent&)> onPointerDown;
    std::function<void(const ChartPointerEvent&)> onPointerMove;   // a button is held
    std::function<void(const ChartPointerEvent&)> onPointerHover;  // no button held
    std::function<void(const ChartPointerEvent&)> onPointerUp;
    std::function<void()> onPointerExit;

    // Pan, zoom, axis scaling and marker drags; off while another layer takes the pointer.
    void setGesturesEnabled(bool on);
    bool gesturesEnabled() const { return gestures_; }

    // Painted on the pointer layer, in the order added; not owned.
    void addOverlay(ChartOverlay* overlay);
    void removeOverlay(ChartOverlay* overlay);
    // An overlay moved or changed: repaints where it was and where it is.
    void overlayChanged();

    // ChartHost
    void chartNeedsPaint(bool relayout) override;
    void chartOverlayChanged() override;

    // Paints the whole chart at `size` into an image (PNG output, tests).
    QImage renderImage(QSize size, qreal dpr = 1);
    const ChartLayers& layers() const { return layers_; }
    int paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    enum class Drag { None, Pan, ValueAxis, PointAxis, Splitter, Marker };
    void updateHover(QPointF pos);
    void setFocusMarker(const MarkerFocus& f);
    void updatePointerLayer();
    void endDrag();
    ChartPointerEvent pointerEvent(const QMouseEvent* e) const;
    QRectF splitterGrip(int above) const;
    void setHoverSplitter(std::optional<int> above);

    std::shared_ptr<Chart> chart_;
    ChartLayers layers_;
    std::vector<ChartOverlay*> overlays_;
    QRegion lastPointer_;
    bool gestures_ = true;
    bool painting_ = false;
    int paints_ = 0;
    bool repaintAfterPaint_ = false;
    MarkerFocus focus_;    // hovered draggable marker
    MarkerFocus dragged_;  // marker being dragged
    std::optional<int> hoverSplitter_;  // pane index above the splitter under the pointer

    Drag drag_ = Drag::None;
    QPointF dragStart_;
    ChartRange dragRange_;
    ValueViewport* dragValue_ = nullptr;
    ChartPane* dragPane_ = nullptr;
    int splitAbove_ = -1, splitBelow_ = -1;
    double splitStartAbove_ = 0, splitStartBelow_ = 0;
    DragSession markerDrag_;
};

}  // namespace vt
