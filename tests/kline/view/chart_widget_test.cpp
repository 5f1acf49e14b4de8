/*
 * Sends synthetic mouse and wheel events to a shown chart widget and checks what they do to the
 * viewports, pane heights, markers and crosshair. A drag is a press, one or more moves with the
 * button held, and a release, all built by one helper. Events are delivered at once, while
 * repaints wait in the event queue, so tests that count paints drain the queue before they look.
 * The last test leaves the widget aside and checks the order of callbacks queued during a frame.
 */
#include "view_fixture.h"

#include "kline/view/chart_widget.h"
#include "kline/view/frame.h"
#include "support/async.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ViewFixture;

// sendEvent calls the widget's handlers before it returns, so a test can check a gesture's effect
// on the next line.
void mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           ulong ts = 0) {
    QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    e.setTimestamp(ts);
    QApplication::sendEvent(&w, &e);
}

// Follows Qt's convention for the two button arguments: a press names the left button as both
// cause and held, a move has no cause but keeps it held, and a release names it as cause with none
// held any more.
void press(QWidget& w, QPointF p, ulong ts = 0) { mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, ts); }
void dragTo(QWidget& w, QPointF p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget& w, QPointF p) { mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
// No button is held, which is what tells a hover from a drag.
void hover(QWidget& w, QPointF p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }

// The fixture is declared before the widget, so the widget is destroyed first, while the fixture
// still exists.
struct Shown {
    ViewFixture f;
    ChartWidget w;
    explicit Shown(int bars = 200) : f(bars) {
        w.resize(1000, 600);
        w.setChart(f.chart);
        w.show();
        // Cannot be an ASSERT, because that returns a value-less result from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Lets the first paints finish, so that counts taken by a test start from a settled
        // widget.
        test::drainEvents();
    }
    PointViewport& pv() { return f.chart->pointViewport(); }
};

TEST(ChartWidget, DragPansAndStopsFollowing) {
    Shown s;
    const ChartRange before = *s.pv().range();
    // Rows per pixel: a drag of 100 px should shift the range by 100 times this.
    const double perPx = before.length() / s.f.pane("price").graphArea.width();
    press(s.w, {500, 100});
    dragTo(s.w, {600, 100});
    release(s.w, {600, 100});
    EXPECT_FALSE(s.pv().isAutoScaling());
    // Dragging right brings earlier rows into view, so the start goes down while the length stays.
    EXPECT_NEAR(s.pv().range()->start, before.start - 100 * perPx, 1e-9);
    EXPECT_NEAR(s.pv().range()->length(), before.length(), 1e-9);
    // A pan far past the data still leaves two rows in sight.
    press(s.w, {10, 100});
    dragTo(s.w, {-20000, 100});
    release(s.w, {-20000, 100});
    // Rows are centred on whole numbers, so the last of 200 ends at 199.5. Two rows in sight mean
    // a start of 197.5 at most, which is 200 - 2.5.
    EXPECT_LE(s.pv().range()->start, 200 - 2.5);
}

TEST(ChartWidget, WheelZoomKeepsThePointUnderThePointer) {
    Shown s;
    const QPointF at(300, 100);
    ChartPane& price = s.f.pane("price");
    const double pointBefore = s.f.chart->pointAtX(price, at.x());
    const double lenBefore = s.pv().range()->length();
    // An angle delta of 120 is one notch of an ordinary wheel; positive zooms in, so the range
    // must get shorter.
    QWheelEvent e(at, s.w.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(&s.w, &e);
    EXPECT_FALSE(s.pv().isAutoScaling());
    EXPECT_LT(s.pv().range()->length(), lenBefore);
    EXPECT_NEAR(s.f.chart->pointAtX(price, at.x()), pointBefore, 1e-9);
}

TEST(ChartWidget, ValueAxisDragScalesAndDoubleClickRestoresFitting) {
    Shown s;
    ValueViewport& vv = *s.f.pane("price").valueViewport("price");
    const ChartRange fitted = *vv.range();
    // x = 960 lies in the value axis column to the right of the graph, so the drag scales values
    // instead of panning.
    press(s.w, {960, 150});
    dragTo(s.w, {960, 200});  // down: squeeze
    release(s.w, {960, 200});
    EXPECT_FALSE(vv.isAutoScaling());
    EXPECT_GT(vv.range()->length(), fitted.length());
    mouse(s.w, QEvent::MouseButtonDblClick, {960, 150}, Qt::LeftButton, Qt::LeftButton);
    release(s.w, {960, 150});
    EXPECT_TRUE(vv.isAutoScaling());
    // Compared exactly: the visible rows have not changed, so fitting again must give the same
    // range as at the start.
    EXPECT_EQ(*vv.range(), fitted);
}

TEST(ChartWidget, SplitterDragMovesHeightBetweenNeighbours) {
    Shown s;
    ChartPane& price = s.f.pane("price");
    ChartPane& vol = s.f.pane("vol");
    // y = 300 is the border between the two panes. The weights add up to 6 over 600 px, so 50 px
    // moves 0.5 of weight, from 3 and 1 to 3.5 and 0.5.
    press(s.w, {400, 300});
    dragTo(s.w, {400, 350});
    release(s.w, {400, 350});
    s.f.chart->ensureLayout();
    EXPECT_NEAR(price.rect.height(), 350, 1);
    EXPECT_NEAR(vol.rect.height(), 50, 1);
    // The pair's sum stays 4, so the panes below keep their share of the height.
    EXPECT_NEAR(price.heightWeight + vol.heightWeight, 4, 1e-9);
    // Never below 24 px.
    press(s.w, {400, 350});
    // The two panes end at 400, so a splitter at 590 would leave the lower one no height; the drag
    // has to stop at 376.
    dragTo(s.w, {400, 590});
    release(s.w, {400, 590});
    s.f.chart->ensureLayout();
    EXPECT_NEAR(vol.rect.height(), 24, 1);
}

class RecordingHandler : public MarkerDragHandler {
public:
    std::vector<QPointF> updates;
    int ends = 0;
    std::optional<DragSession> tryScale(const QRectF&, OverlayMarker& m, PointViewport&, QPointF,
                                        ValueViewport&) override {
        if (m.id == "decline") return std::nullopt;
        // The callbacks hold a bare this, so the handler must outlive the session; the test keeps
        // it alive through its shared pointer. Returning nullopt above declines the drag instead.
        return DragSession{[this](const DragUpdate& u) { updates.push_back(u.position); }, [this] { ++ends; }};
    }
};

TEST(ChartWidget, MarkerDragGoesToItsHandlerElsePans) {
    Shown s;
    ChartPane& price = s.f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    vv.setAutoScaling(false);
    vv.setRange({0, 30});  // 10 px a unit
    auto handler = std::make_shared<RecordingHandler>();
    auto take = OverlayMarker::horizontalLine("take", ChartCoord::chart(150, 20), {});
    take->dragHandler = handler;
    auto decline = OverlayMarker::horizontalLine("decline", ChartCoord::chart(150, 10), {});
    decline->dragHandler = handler;
    price.graph("candle")->markers = {take, decline};

    const ChartRange before = *s.pv().range();
    press(s.w, {300, 101});  // y of 20 is 100
    dragTo(s.w, {320, 140});
    release(s.w, {320, 140});
    // One move gives one update. The release adds none and shows only in the count of ends.
    ASSERT_EQ(handler->updates.size(), 1u);
    EXPECT_EQ(handler->updates[0], QPointF(320, 140));
    EXPECT_EQ(handler->ends, 1);
    EXPECT_EQ(*s.pv().range(), before);  // no pan under a taken drag

    // The value 10 is at y = 200 in a 300 px pane showing 0 to 30. The handler is asked here too,
    // but its refusal must leave the gesture to the chart.
    press(s.w, {300, 200});  // the declining marker: the chart pans instead
    dragTo(s.w, {350, 200});
    release(s.w, {350, 200});
    EXPECT_EQ(handler->ends, 1);
    EXPECT_NE(*s.pv().range(), before);
}

// Counts its paints; sits in the top-left corner.
class CountingOverlay : public ChartOverlay {
public:
    int paints = 0;
    QRectF bounds() const override { return {0, 0, 10, 10}; }
    void paint(QPainter&) override { ++paints; }
};

TEST(ChartWidget, RepaintRequestsCoalesceIntoOneFrame) {
    Shown s;
    const int paints = s.w.paints();
    const int bodies = s.w.layers().bodyPaints();
    // Mixes both values of the argument within one turn of the event loop. Together the five
    // requests may cost one widget paint and one body paint.
    for (int i = 0; i < 5; ++i) s.f.chart->repaint(i % 2 == 0);
    test::drainEvents();
    EXPECT_EQ(s.w.paints(), paints + 1);
    EXPECT_EQ(s.w.layers().bodyPaints(), bodies + 1);
}

TEST(ChartWidget, HoverMovesTheCrosshairWithoutRepaintingTheBody) {
    Shown s;
    const int bodies = s.w.layers().bodyPaints();
    std::vector<QPointF> seen;
    s.w.onPointerHover = [&](const ChartPointerEvent& e) { seen.push_back(e.position); };
    hover(s.w, {200, 100});
    test::drainEvents();
    EXPECT_EQ(s.f.chart->crosshairPosition(), QPointF(200, 100));
    // This point is in the next pane down, so the crosshair has to follow across panes, still
    // without a body repaint.
    hover(s.w, {220, 350});
    test::drainEvents();
    EXPECT_EQ(s.f.chart->crosshairPosition(), QPointF(220, 350));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(s.w.layers().bodyPaints(), bodies);
    // Over an axis the crosshair goes away.
    hover(s.w, {960, 100});
    EXPECT_EQ(s.f.chart->crosshairPosition(), std::nullopt);
    QEvent leave(QEvent::Leave);
    // Brings the crosshair back first; otherwise it would already be gone from the axis step and
    // the leave event would prove nothing.
    hover(s.w, {200, 100});
    QApplication::sendEvent(&s.w, &leave);
    EXPECT_EQ(s.f.chart->crosshairPosition(), std::nullopt);
}

TEST(ChartWidget, GesturesPauseWhileDisabledButHooksStillRun) {
    Shown s;
    int downs = 0;
    s.w.onPointerDown = [&](const ChartPointerEvent&) { ++downs; };
    s.w.setGesturesEnabled(false);
    const ChartRange before = *s.pv().range();
    press(s.w, {500, 100});
    dragTo(s.w, {600, 100});
    release(s.w, {600, 100});
    // The hook still hears the press, while the range and the automatic fit below stay as they
    // were.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(*s.pv().range(), before);
    EXPECT_TRUE(s.pv().isAutoScaling());
}

TEST(FrameCycle, PostFrameCallbacksRunAfterTheFrameInOrder) {
    std::vector<int> order;
    {
        frame::Scope scope;
        EXPECT_TRUE(frame::inFrame());
        frame::addPostFrameCallback([&] {
            order.push_back(1);
            // Queued from inside a running callback, so it goes behind the one already waiting:
            // the order is 1, 2, 3, where running it on the spot would give 1, 3, 2.
            frame::addPostFrameCallback([&] { order.push_back(3); });  // waits a turn
        });
        frame::addPostFrameCallback([&] { order.push_back(2); });
        // Still inside the scope, where nothing queued may have run yet.
        EXPECT_TRUE(order.empty());
    }
    EXPECT_FALSE(frame::inFrame());
    test::drainEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frame::pendingPostFrameCallbacks(), 0);
}

}  // namespace
}  // namespace vt
