/*
 * Shows a chart in a widget and turns mouse input into viewport, pane and marker changes. Painting
 * copies a cached body image, redrawn when marked dirty, and then puts the pointer layer and
 * overlays on top. A left press picks one drag mode and saves the starting position and ranges;
 * moves work from those saved values instead of adding up small steps, and endDrag clears the
 * mode. Pointer changes repaint just the region last painted plus the new one. Hooks run before
 * the widget's own handling and may replace the chart.
 */
#include "kline/view/chart_widget.h"

#include "kline/view/frame.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vt {

// ---- layers ---------------------------------------------------------------

void ChartLayers::paint(QPainter& p, const Chart& chart, const QRegion& region, qreal dpr, const MarkerFocus& focus,
                        const MarkerFocus& dragged, const std::vector<ChartOverlay*>& overlays) {
    // Rounded up so a fractional ratio still covers the last partial pixel: 101 px at 1.25 is
    // 126.25, so 127.
    const QSize px(static_cast<int>(std::ceil(chart.size().width() * dpr)),
                   static_cast<int>(std::ceil(chart.size().height() * dpr)));
    if (px.isEmpty()) return;
    if (body_.size() != px || body_.devicePixelRatio() != dpr) {
        // A new QImage has undefined contents, so the body must be painted before it is copied.
        body_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        body_.setDevicePixelRatio(dpr);
        bodyDirty_ = true;
    }
    if (bodyDirty_) {
        // Cleared before painting, so an invalidateBody() made while the body is painted still
        // counts for the next frame.
        bodyDirty_ = false;
        ++bodyPaints_;
        // Painting blends over what is there; without this the previous body would show through.
        body_.fill(Qt::transparent);
        QPainter bp(&body_);
        // The body depends on the dragged marker but not on the hovered one, so a change of
        // `dragged` needs invalidateBody() and a change of hover doesn't.
        chartpaint::paintBody(bp, chart, dragged);
    }
    p.save();
    // No clip region: a many-rectangle clip costs more than the whole hover frame.
    // The pointer layer and overlays stay inside the bounds they report.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect& r : region) {
        // The source is in the image's own pixels: at ratio 2, a rectangle at x 10, 5 wide, reads
        // from x 20, 10 wide.
        const QRect src(static_cast<int>(std::floor(r.left() * dpr)), static_cast<int>(std::floor(r.top() * dpr)),
                        static_cast<int>(std::ceil(r.width() * dpr)), static_cast<int>(std::ceil(r.height() * dpr)));
        // One rectangle at a time: inside a window's many-rectangle paint region the
        // image blit leaves its fast path unless the clip is a single rectangle.
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.drawImage(QRectF(r), body_, src);
        p.restore();
    }
    chartpaint::paintPointerLayer(p, chart, dragged ? dragged : focus);
    for (ChartOverlay* o : overlays) {
        if (!o->bounds().isEmpty()) o->paint(p);
    }
    p.restore();
}

QRegion ChartLayers::pointerRegion(const Chart& chart, const MarkerFocus& focus,
                                   const std::vector<ChartOverlay*>& overlays) {
    QRegion r = chartpaint::pointerLayerBounds(chart, focus);
    for (ChartOverlay* o : overlays) {
        const QRectF b = o->bounds();
        // Rounds outward and adds a pixel for antialiased edges: a span of 2.3 to 5.6 becomes 1 to
        // 7.
        if (!b.isEmpty()) r += b.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return r;
}

// ---- widget ---------------------------------------------------------------

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and hover would not work.
    setMouseTracking(true);
    // The body has transparent parts, so Qt must still fill the background before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::ClickFocus);
}

ChartWidget::~ChartWidget() {
    // The chart is shared and may have moved to another host since; clear the link only if it
    // still points here.
    if (chart_ && chart_->host() == this) chart_->setHost(nullptr);
}

void ChartWidget::setChart(std::shared_ptr<Chart> chart) {
    if (chart_ == chart) return;
    if (chart_ && chart_->host() == this) chart_->setHost(nullptr);
    // Runs while the old chart is still held, because the drag's pane, viewport and marker
    // pointers lead into it and a marker drag's end callback runs here.
    endDrag();
    focus_ = {};
    chart_ = std::move(chart);
    if (chart_) {
        chart_->setHost(this);
        frame::Scope scope;
        chart_->setSize(QSizeF(size()));
    }
    layers_.invalidateBody();
    lastPointer_ = QRegion();
    update();
}

void ChartWidget::setGesturesEnabled(bool on) {
    if (gestures_ == on) return;
    gestures_ = on;
    // Turning gestures off mid-drag ends the drag. The crosshair is cleared once here, but later
    // moves set it again, since updateHover places it before it looks at gestures_.
    if (!on) {
        endDrag();
        setFocusMarker({});
        if (chart_) chart_->setCrosshairPosition(std::nullopt);
    }
}

void ChartWidget::addOverlay(ChartOverlay* overlay) {
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) overlays_.push_back(overlay);
    overlayChanged();
}

void ChartWidget::removeOverlay(ChartOverlay* overlay) {
    std::erase(overlays_, overlay);
    // The region last painted still includes the removed overlay, so this erases it.
    update(lastPointer_);
}

void ChartWidget::overlayChanged() { updatePointerLayer(); }

void ChartWidget::chartNeedsPaint(bool) {
    // The body is marked dirty whatever the relayout flag says.
    layers_.invalidateBody();
    if (painting_) {
        // Asked while painting (a listener reacting to the layout): one more frame.
        repaintAfterPaint_ = true;
        return;
    }
    update();
}

void ChartWidget::chartOverlayChanged() { updatePointerLayer(); }

void ChartWidget::updatePointerLayer() {
    if (!chart_) return;
    // lastPointer_ is left alone here and changes after a paint. If the layer moves from A to B to
    // C between paints, both requests include A, so nothing of the old picture stays behind.
    const QRegion now = ChartLayers::pointerRegion(*chart_, dragged_ ? dragged_ : focus_, overlays_);
    update(lastPointer_ + now);
}

void ChartWidget::paintEvent(QPaintEvent* e) {
    if (!chart_) return;
    frame::Scope scope;
    // Set before setSize, so a repaint asked for by a layout listener becomes a follow-up frame
    // through chartNeedsPaint.
    painting_ = true;
    ++paints_;
    chart_->setSize(QSizeF(size()));
    QPainter p(this);
    layers_.paint(p, *chart_, e->region(), devicePixelRatioF(), focus_, dragged_, overlays_);
    if (hoverSplitter_) {
        // A grip on the splitter under the pointer, so the drag is discoverable.
        const SplitterTheme& t = chart_->theme().splitter;
        // Drawn straight onto the widget and not by ChartLayers, so renderImage leaves it out.
        const QRectF grip = splitterGrip(*hoverSplitter_);
        p.setRenderHint(QPainter::Antialiasing, true);
        chartpaint::applyStroke(p, t.handle);
        p.setBrush(t.handle.hasFill() ? QBrush(t.handle.fill) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(grip.adjusted(0.5, 0.5, -0.5, -0.5), t.handleRadius, t.handleRadius);
        chartpaint::applyStroke(p, t.handleLine);
        const double y = grip.center().y();
        p.drawLine(QPointF(grip.left() + 8, y - 1.5), QPointF(grip.right() - 8, y - 1.5));
        p.drawLine(QPointF(grip.left() + 8, y + 1.5), QPointF(grip.right() - 8, y + 1.5));
    }
    lastPointer_ = ChartLayers::pointerRegion(*chart_, dragged_ ? dragged_ : focus_, overlays_);
    painting_ = false;
    if (repaintAfterPaint_) {
        repaintAfterPaint_ = false;
        // The widget may be destroyed before the callback runs.
        QPointer<ChartWidget> self(this);
        frame::addPostFrameCallback([self] {
            if (self) self->update();
        });
    }
}

void ChartWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!chart_) return;
    frame::Scope scope;
    chart_->setSize(QSizeF(size()));
    layers_.invalidateBody();
}

QImage ChartWidget::renderImage(QSize size, qreal dpr) {
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    if (!chart_) return img;
    frame::Scope scope;
    chart_->setSize(QSizeF(size));
    // Uses layers of its own, so the widget's cached body is untouched. The chart itself keeps
    // `size` until something such as the next paintEvent sets it back.
    ChartLayers layers;
    QPainter p(&img);
    layers.paint(p, *chart_, QRegion(QRect(QPoint(0, 0), size)), dpr, focus_, dragged_, overlays_);
    return img;
}

ChartPointerEvent ChartWidget::pointerEvent(const QMouseEvent* e) const {
    // Qt gives milliseconds, the event carries microseconds. An event without a device counts as a
    // mouse.
    return {e->position(), static_cast<qint64>(e->timestamp()) * 1000, e->buttons(),
            e->pointingDevice() == nullptr || e->pointingDevice()->type() == QInputDevice::DeviceType::Mouse};
}

// A box 10 px high across the pane's bottom edge: bottom 200, centre 300 and width 30 give x 285
// to 315, y 195 to 205. An index out of range gives an empty rectangle. Needs chart_ to be set.
QRectF ChartWidget::splitterGrip(int above) const {
    const auto& panes = chart_->panes();
    if (above < 0 || above >= static_cast<int>(panes.size())) return {};
    const ChartPane& pane = *panes[static_cast<size_t>(above)];
    const double w = chart_->theme().splitter.handleWidth;
    return QRectF(pane.graphArea.center().x() - w / 2, pane.rect.bottom() - 5, w, 10);
}

void ChartWidget::setHoverSplitter(std::optional<int> above) {
    if (above == hoverSplitter_) return;
    // The old grip must be requested before the index changes, or it would stay on screen.
    if (hoverSplitter_) update(splitterGrip(*hoverSplitter_).toAlignedRect().adjusted(-1, -1, 1, 1));
    hoverSplitter_ = above;
    if (hoverSplitter_) update(splitterGrip(*hoverSplitter_).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ChartWidget::setFocusMarker(const MarkerFocus& f) {
    // Compared by marker alone, so moving about within one marker asks for no repaint.
    if (f.marker == focus_.marker) return;
    focus_ = f;
    updatePointerLayer();
}

void ChartWidget::updateHover(QPointF pos) {
    if (!chart_) return;
    ChartPane* pane = chart_->paneAt(pos);
    chart_->setCrosshairPosition(pane ? std::optional<QPointF>(pos) : std::nullopt);
    if (!gestures_) return;
    MarkerFocus f;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    const auto split = chart_->splitterAt(pos);
    // The wheel can bring us here in the middle of a splitter drag; the grip then stays on the
    // splitter being dragged.
    if (drag_ != Drag::Splitter) setHoverSplitter(split);
    // Tested in the same order as in mousePressEvent, so the cursor shown matches the drag a press
    // would start.
    if (split) {
        cursor = Qt::SplitVCursor;
    } else if (chart_->valueAxisAt(pos)) {
        cursor = Qt::SizeVerCursor;
    } else if (chart_->pointAxisAt(pos)) {
        cursor = Qt::SizeHorCursor;
    } else if (pane) {
        cursor = Qt::CrossCursor;
        if (auto hit = chart_->markerAt(pos); hit && hit->marker->dragHandler) {
            f = MarkerFocus{hit->pane, hit->graph, hit->marker};
            cursor = Qt::SizeAllCursor;
        }
    }
    setFocusMarker(f);
    if (cursor != this->cursor().shape()) setCursor(cursor);
}

void ChartWidget::mousePressEvent(QMouseEvent* e) {
    if (!chart_) return;
    const QPointF pos = e->position();
    if (onPointerDown) onPointerDown(pointerEvent(e));
    // chart_ is tested again because the hook may have replaced or removed it.
    if (!gestures_ || e->button() != Qt::LeftButton || !chart_) return;
    endDrag();
    dragStart_ = pos;
    PointViewport& pv = chart_->pointViewport();
    if (auto split = chart_->splitterAt(pos)) {
        const auto& panes = chart_->panes();
        splitAbove_ = *split;
        splitBelow_ = -1;
        // Hidden panes are skipped: with pane 1 hidden, the splitter under pane 0 trades height
        // with pane 2. If no shown pane follows, no drag starts.
        for (int i = splitAbove_ + 1; i < static_cast<int>(panes.size()); ++i) {
            if (panes[static_cast<size_t>(i)]->shown()) {
                splitBelow_ = i;
                break;
            }
        }
        if (splitBelow_ < 0) return;
        splitStartAbove_ = panes[static_cast<size_t>(splitAbove_)]->rect.height();
        splitStartBelow_ = panes[static_cast<size_t>(splitBelow_)]->rect.height();
        drag_ = Drag::Splitter;
        return;
    }
    if (auto axis = chart_->valueAxisAt(pos)) {
        ChartPane* pane = axis->pane;
        dragValue_ = pane->valueViewport(pane->valueAxes[static_cast<size_t>(axis->axis)]->viewportId);
        if (dragValue_ && dragValue_->isValid()) {
            // A copy, not a reference: the drag changes the viewport's range while still measuring
            // from this one.
            dragRange_ = *dragValue_->range();
            dragPane_ = pane;
            drag_ = Drag::ValueAxis;
        }
        return;
    }
    if (ChartPane* pane = chart_->pointAxisAt(pos)) {
        if (pv.isValid()) {
            dragRange_ = *pv.range();
            dragPane_ = pane;
            drag_ = Drag::PointAxis;
        }
        return;
    }
    ChartPane* pane = chart_->paneAt(pos);
    if (!pane) return;
    if (auto hit = chart_->markerAt(pos); hit && hit->marker->dragHandler) {
        // Without a value viewport or a session from the handler, the press falls through to
        // panning.
        ValueViewport* vv = hit->pane->valueViewport(hit->graph->viewportId);
        if (vv) {
            auto session = hit->marker->dragHandler->tryScale(hit->pane->graphArea, *hit->marker, pv, pos, *vv);
            if (session) {
                markerDrag_ = std::move(*session);
                dragged_ = MarkerFocus{hit->pane, hit->graph, hit->marker};
                drag_ = Drag::Marker;
                layers_.invalidateBody();
                update();
                return;
            }
        }
    }
    if (pv.isValid()) {
        dragRange_ = *pv.range();
        dragPane_ = pane;
        drag_ = Drag::Pan;
    }
}

void ChartWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!chart_) return;
    const QPointF pos = e->position();
    const bool held = e->buttons() != Qt::NoButton;
    if (held) {
        if (onPointerMove) onPointerMove(pointerEvent(e));
    } else if (onPointerHover) {
        onPointerHover(pointerEvent(e));
    }
    if (!chart_) return;
    PointViewport& pv = chart_->pointViewport();
    const int rows = chart_->rowCount();
    switch (drag_) {
    case Drag::None:
        updateHover(pos);
        return;
    case Drag::Pan: {
        const double w = dragPane_->graphArea.width();
        if (w <= 0) return;
        // 100 px to the right over a 500 px area showing 50 rows is 10 rows, so a start of 40
        // becomes 30.
        const double shift = (pos.x() - dragStart_.x()) * dragRange_.length() / w;
        double start = dragRange_.start - shift;
        // Keep a couple of rows in sight.
        const double len = dragRange_.length();
        // With 50 rows in view out of 200, start stays within -48 and 197.5. Both limits stretch
        // to the starting value, so a view already beyond them doesn't jump, and the lower limit
        // can't pass the upper one, which std::clamp requires.
        start = std::clamp(start, std::min(-len + 2.0, dragRange_.start), std::max(rows - 2.5, dragRange_.start));
        pv.setAutoScaling(false);
        pv.setRange({start, start + len});
        updateHover(pos);
        return;
    }
    case Drag::PointAxis: {
        const double w = dragPane_->pointAxisArea.width();
        if (w <= 0) return;
        // Drag right to widen the bars, left to fit more; the newest end stays put.
        const double factor = std::exp(-(pos.x() - dragStart_.x()) * 0.006);
        double len = dragRange_.length() * factor;
        // The shortest range keeps bars within maxPointWidth: 600 px at 30 px a bar is 20 rows.
        // The longest is the largest of the minPointWidth limit, the row count plus 10 and the
        // length at the press.
        len = std::clamp(len, w / pv.maxPointWidth, std::max({w / pv.minPointWidth, rows + 10.0, dragRange_.length()}));
        pv.setAutoScaling(false);
        pv.setRange({dragRange_.end - len, dragRange_.end});
        return;
    }
    case Drag::ValueAxis: {
        // Drag down to squeeze the values, up to stretch them, around the middle.
        const double factor = std::exp((pos.y() - dragStart_.y()) * 0.006);
        const double mid = (dragRange_.start + dragRange_.end) / 2;
        const double half = dragRange_.length() / 2 * factor;
        dragValue_->setAutoScaling(false);
        dragValue_->setRange({mid - half, mid + half});
        chart_->repaint(false);
        return;
    }
    case Drag::Splitter: {
        const auto& panes = chart_->panes();
        ChartPane& above = *panes[static_cast<size_t>(splitAbove_)];
        ChartPane& below = *panes[static_cast<size_t>(splitBelow_)];
        const double total = splitStartAbove_ + splitStartBelow_;
        const double minH = 24;
        // Both panes need 24 px; below that total the clamp's limits would cross.
        if (total <= 2 * minH) return;
        const double h = std::clamp(splitStartAbove_ + pos.y() - dragStart_.y(), minH, total - minH);
        // The two weights are shared out anew but keep their sum. Heights 300 and 100 with weights
        // 3 and 1, dragged up 50 px, give 2.5 and 1.5.
        const double weights = above.heightWeight + below.heightWeight;
        above.heightWeight = weights * h / total;
        below.heightWeight = weights - above.heightWeight;
        hoverSplitter_ = splitAbove_;
        chart_->repaint(true);
        chart_->rescaleValueViewports();
        return;
    }
    case Drag::Marker:
        if (markerDrag_.update) markerDrag_.update(DragUpdate{pos, 1, 1});
        layers_.invalidateBody();
        update();
        return;
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!chart_) return;
    if (onPointerUp) onPointerUp(pointerEvent(e));
    // Ends the drag before the hover update, so the splitter grip is looked up afresh at the
    // release point.
    endDrag();
    updateHover(e->position());
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (chart_ && gestures_ && e->button() == Qt::LeftButton) {
        if (auto axis = chart_->valueAxisAt(e->position())) {
            // Back to fitting the visible rows after the player scaled this axis.
            ChartPane* pane = axis->pane;
            if (ValueViewport* vv = pane->valueViewport(pane->valueAxes[static_cast<size_t>(axis->axis)]->viewportId)) {
                vv->setAutoScaling(true);
                chart_->rescaleValueViewports();
                chart_->repaint(false);
            }
        }
    }
    // Qt sends a double click in place of the second press, so it is passed on for the hook and a
    // possible drag.
    mousePressEvent(e);
}

void ChartWidget::wheelEvent(QWheelEvent* e) {
    if (!chart_ || !gestures_) return;
    PointViewport& pv = chart_->pointViewport();
    ChartPane* pane = chart_->paneAt(e->position());
    // The wheel also works over the point axis, using that pane's graph width.
    if (!pane) pane = chart_->pointAxisAt(e->position());
    if (!pane || !pv.isValid()) return;
    const double w = pane->graphArea.width();
    if (w <= 0) return;
    const auto r = *pv.range();
    const QPoint delta = e->angleDelta();
    const int rows = chart_->rowCount();
    if (delta.x() != 0 || (e->modifiers() & Qt::ShiftModifier)) {
        const double px = delta.x() != 0 ? delta.x() : delta.y();
        // One notch is 120 units. With 50 rows over 500 px, a delta of -120 moves the range 4 rows
        // forward.
        const double shift = -px / 120.0 * 40 * r.length() / w;  // 40 px per notch
        double start = std::clamp(r.start + shift, std::min(-r.length() + 2.0, r.start), std::max(rows - 2.5, r.start));
        pv.setAutoScaling(false);
        pv.setRange({start, start + r.length()});
        e->accept();
        return;
    }
    if (delta.y() == 0) return;
    const double steps = delta.y() / 120.0;
    // One notch up turns 50 rows into 42.5, one down into about 58.8.
    double len = r.length() * std::pow(0.85, steps);
    // The limits include the current length, so a range already outside them isn't pulled in
    // abruptly by the first notch.
    len = std::clamp(len, std::min(r.length(), w / pv.maxPointWidth),
                     std::max({r.length(), w / pv.minPointWidth, rows + 10.0}));
    // The row under the pointer stays under the pointer.
    const double fx = std::clamp((e->position().x() - pane->graphArea.left()) / w, 0.0, 1.0);
    // For a range of 0 to 50 with the pointer at 0.4, the anchor is 20. At length 42.5 the new
    // range is 3 to 45.5, and 0.4 of the way along is still 20.
    const double anchor = r.start + fx * r.length();
    pv.setAutoScaling(false);
    pv.setRange({anchor - fx * len, anchor - fx * len + len});
    // The rows moved under a still pointer, so what it hovers over may have changed.
    updateHover(e->position());
    e->accept();
}

void ChartWidget::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (!chart_) return;
    if (onPointerExit) onPointerExit();
    // During a drag the pointer may leave the widget while moves keep arriving, so hover state is
    // kept until the release.
    if (drag_ == Drag::None) {
        chart_->setCrosshairPosition(std::nullopt);
        setFocusMarker({});
        setHoverSplitter(std::nullopt);
    }
}

void ChartWidget::endDrag() {
    const Drag was = drag_;
    drag_ = Drag::None;
    dragValue_ = nullptr;
    dragPane_ = nullptr;
    if (was == Drag::Marker) {
        // The callback is moved out and the drag state cleared before it runs, so if it leads back
        // into endDrag, through setChart for instance, it isn't run twice.
        auto end = std::move(markerDrag_.end);
        markerDrag_ = {};
        dragged_ = {};
        if (end) end();
        // The body was painted with this marker passed as dragged, so it has to be redrawn without
        // it.
        layers_.invalidateBody();
        update();
    }
}

}  // namespace vt
