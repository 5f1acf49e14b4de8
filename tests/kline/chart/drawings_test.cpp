/*
 * Tests the lines a user draws by clicks or adds by command, from creation and numbering to undo,
 * dragging, period switches and themes. A drawing is a marker in the drawing layer plus a list of
 * anchors that the controller keeps under the marker's id. The marker holds rows of the period on
 * show, while the anchors hold day rows, from which the marker is placed again after a switch.
 * Dragging changes the marker at once and the anchors only when the session ends, so the two
 * differ during a drag.
 */
#include "marks_fixture.h"

#include "kline/chart/drawings.h"
#include "kline/chart/reveal_source.h"
#include "kline/view/chart_widget.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::BuiltChart;
using test::makeBar;
using test::zigzagBars;

// Counts the controller's published changes.
struct Changes {
    // The listener captures this object, so a Changes must stay where it was made and must go
    // before its controller does.
    explicit Changes(VtChartController& c) : c(c) { id = c.dataChanges().addListener([this] { ++count; }); }
    // Without this removal the controller could later call into a destroyed counter.
    ~Changes() { c.dataChanges().removeListener(id); }
    VtChartController& c;
    Listenable::ListenerId id = 0;
    int count = 0;
};

// Keeps the stored order, which is the order of creation, and skips the preview markers, whose ids
// start differently.
std::vector<QString> refIds(const BuiltChart& t) {
    std::vector<QString> out;
    for (const auto& m : t.draw().markers)
        if (m->id.startsWith(QLatin1String("ref-"))) out.push_back(m->id);
    return out;
}

// Points fed through pixels come back with small errors, hence the tolerances of 0.02 rows and
// 0.01 in price. The coordinate must also be in chart units, or the two numbers would mean
// something else.
void expectNear(const ChartCoord& c, double point, double value, const char* what) {
    EXPECT_TRUE(c.isChart()) << what;
    EXPECT_NEAR(c.x, point, 0.02) << what;
    EXPECT_NEAR(c.y, value, 0.01) << what;
}

// The count is the number of points already given. The horizontal line has no entry for 1 because
// its first click completes it.
TEST(DrawTool, HintTexts) {
    struct Case {
        VtDrawTool tool;
        int count;
        const char* text;
    };
    const Case cases[] = {
        {VtDrawTool::hLine, 0, "横线：点一下定这条线的价位"},
        {VtDrawTool::trend, 0, "趋势线：点两下：先起点，再终点"},
        {VtDrawTool::fib, 0, "黄金分割：点两下：这一波的起点和终点"},
        {VtDrawTool::trend, 1, "还差 1 下"},
        {VtDrawTool::fib, 1, "还差 1 下"},
    };
    for (const Case& c : cases) EXPECT_EQ(vtdraw::hintText(c.tool, c.count), QString::fromUtf8(c.text)) << c.text;
}

// All tools run on one chart, so the ids go on from tool to tool: ref-0, ref-1, ref-2.
TEST(HandDrawing, EachToolByItsClicks) {
    struct Case {
        VtDrawTool tool;
        MarkerKind kind;
        size_t coords;
    };
    const Case cases[] = {{VtDrawTool::hLine, MarkerKind::Line, 1},
                          {VtDrawTool::trend, MarkerKind::Polyline, 2},
                          {VtDrawTool::fib, MarkerKind::Retracement, 2}};
    BuiltChart t(zigzagBars(60));
    int seq = 0;
    for (const Case& c : cases) {
        const int clicks = drawToolPoints(c.tool);
        t.c.beginDraw(c.tool);
        ASSERT_EQ(t.c.drawTool(), c.tool);
        // feedDrawPoint returns true only for the click that completes the drawing: the first for
        // a horizontal line, the second for the others.
        EXPECT_EQ(t.c.feedDrawPoint(t.at(10, 10.2)), clicks == 1);
        if (clicks == 2) {
            // The first click leaves a dot; the line follows the pointer.
            const OverlayMarker* dot = t.marker(t.draw(), "draw-preview-dot");
            ASSERT_TRUE(dot);
            expectNear(dot->coords.front(), 10, 10.2, "dot");
            // The preview must not react to the pointer, or the dot could catch the next click.
            EXPECT_EQ(dot->pointer, MarkerPointer::Ignore);
            // One point does not make a line yet; the preview line appears with the first pointer
            // move.
            EXPECT_FALSE(t.marker(t.draw(), "draw-preview-line"));
            t.c.updateDrawPreview(t.at(15, 10.4));
            const OverlayMarker* line = t.marker(t.draw(), "draw-preview-line");
            ASSERT_TRUE(line);
            expectNear(line->coords.back(), 15, 10.4, "preview");
            EXPECT_TRUE(t.c.feedDrawPoint(t.at(20, 10.5)));
        }
        // A finished drawing ends the mode and removes the points and previews, so the next
        // drawing needs its own beginDraw.
        EXPECT_FALSE(t.c.drawTool());
        EXPECT_TRUE(t.c.drawPoints().empty());
        EXPECT_FALSE(t.marker(t.draw(), "draw-preview-dot"));
        EXPECT_FALSE(t.marker(t.draw(), "draw-preview-line"));
        const QString id = QStringLiteral("ref-%1").arg(seq++);
        const OverlayMarker* m = t.draw().marker(id);
        ASSERT_TRUE(m) << id.toStdString();
        EXPECT_EQ(m->kind, c.kind);
        ASSERT_EQ(m->coords.size(), c.coords);
        expectNear(m->coords[0], 10, 10.2, "start");
        if (c.coords == 2) expectNear(m->coords[1], 20, 10.5, "end");
        EXPECT_TRUE(m->dragHandler);
        EXPECT_EQ(m->pointer, MarkerPointer::Default);
        // The anchor is a whole row, unlike the coordinate above, which is only compared within a
        // tolerance.
        EXPECT_EQ(t.c.drawingAnchors().at(id).front(), 10);
    }
    // The levels are fractions of the distance between the two points and include both ends, 0 and
    // 1.
    EXPECT_EQ(t.draw().marker("ref-2")->levels, (std::vector<double>{0, 0.236, 0.382, 0.5, 0.618, 1}));
}

// A click in another pane or outside the chart is refused without side effects: the tool stays
// active, no point is kept and no number is used up.
TEST(HandDrawing, OnlyThePricePaneTakesPoints) {
    BuiltChart t(zigzagBars(60));
    t.c.setSubIndicators({VtSubIndicator::macd});
    frame::flushPostFrameCallbacks();
    ChartPane& macd = t.pane("p-macd");
    ASSERT_TRUE(macd.shown());
    t.c.beginDraw(VtDrawTool::trend);
    EXPECT_FALSE(t.c.feedDrawPoint(macd.graphArea.center()));
    EXPECT_FALSE(t.c.feedDrawPoint(QPointF(-5, -5)));
    EXPECT_TRUE(t.c.drawPoints().empty());
    EXPECT_EQ(t.c.drawTool(), VtDrawTool::trend);
    EXPECT_EQ(t.c.refSeq(), 0);
}

TEST(HandDrawing, SecondPressCancelsAndIdleCancelIsSilent) {
    BuiltChart t(zigzagBars(60));
    Changes changes(t.c);
    // With no tool active there is nothing to cancel, so listeners must not be woken.
    t.c.cancelDraw();
    EXPECT_EQ(changes.count, 0);
    t.c.beginDraw(VtDrawTool::fib);
    t.c.feedDrawPoint(t.at(10, 10.2));
    ASSERT_TRUE(t.marker(t.draw(), "draw-preview-dot"));
    // Starting the active tool again works as a switch: it ends the mode and drops the point
    // already given together with its dot.
    t.c.beginDraw(VtDrawTool::fib);
    EXPECT_FALSE(t.c.drawTool());
    EXPECT_TRUE(t.c.drawPoints().empty());
    EXPECT_FALSE(t.marker(t.draw(), "draw-preview-dot"));
    // Another tool switches and forgets the points.
    t.c.beginDraw(VtDrawTool::trend);
    t.c.feedDrawPoint(t.at(10, 10.2));
    t.c.beginDraw(VtDrawTool::hLine);
    EXPECT_EQ(t.c.drawTool(), VtDrawTool::hLine);
    EXPECT_TRUE(t.c.drawPoints().empty());
    // None of the broken-off drawings may leave a line behind.
    EXPECT_EQ(t.c.refLineCount(), 0);
}

// One counter numbers the drawings of every kind. It moves on only when a drawing is really added,
// and neither clearing, undoing nor a reset sets it back.
TEST(RefLines, IdsCountAcrossKindsAndClears) {
    VtChartController empty;
    empty.buildChart(VtPalette::light());
    empty.applyTheme(VtPalette::light());
    // A line needs a row to sit on, and without bars there is none, so the call does nothing.
    empty.addRefLine(10);  // no bar yet
    EXPECT_EQ(empty.refLineCount(), 0);
    EXPECT_EQ(empty.refSeq(), 0);

    BuiltChart t(zigzagBars(60));
    // Zero and negative prices are refused before a number is taken, so the next valid line is
    // still ref-0.
    t.c.addRefLine(0);
    t.c.addRefLine(-2);
    EXPECT_EQ(t.c.refSeq(), 0);
    t.c.addRefLine(10.1);
    t.c.addTrendLine();
    t.c.addFib();
    t.c.beginDraw(VtDrawTool::hLine);
    t.c.feedDrawPoint(t.at(30, 10.6));
    EXPECT_EQ(refIds(t), (std::vector<QString>{"ref-0", "ref-1", "ref-2", "ref-3"}));
    const OverlayMarker* line = t.draw().marker("ref-0");
    // A line added by price alone is placed on the last row, here 59 of 60 bars.
    EXPECT_EQ(line->coords.front(), ChartCoord::chart(59, 10.1));
    t.c.clearRefLines();
    EXPECT_EQ(t.c.refLineCount(), 0);
    EXPECT_TRUE(t.c.drawingAnchors().empty());
    // Seven lines take the numbers 4 to 10. Going past 9 matters, because the undo below has to
    // tell ref-10 from ref-9.
    for (int i = 0; i < 7; ++i) t.c.addRefLine(10 + i * 0.1);
    EXPECT_EQ(refIds(t).front(), "ref-4");
    EXPECT_EQ(refIds(t).back(), "ref-10");
    // Newest first by number, not by text ("ref-9" sorts after "ref-10").
    t.c.undoRefLine();
    EXPECT_FALSE(t.draw().marker("ref-10"));
    EXPECT_TRUE(t.draw().marker("ref-9"));
    t.c.undoRefLine();
    EXPECT_FALSE(t.draw().marker("ref-9"));
    // Undo has to remove the anchors along with the marker, or a later period switch would find
    // anchors without a drawing.
    EXPECT_EQ(t.c.drawingAnchors().count("ref-9"), 0u);
    // Seven lines less two undone leaves five.
    EXPECT_EQ(t.c.refLineCount(), 5);
    // A new game clears the drawings but never reuses a number.
    t.c.reset(zigzagBars(30));
    EXPECT_EQ(t.c.refLineCount(), 0);
    // The number 10 was used and then undone, yet the next one is 11.
    t.c.addRefLine(10);
    EXPECT_EQ(refIds(t), (std::vector<QString>{"ref-11"}));
}

// The high and low lie 0.1 either side of the close, so the extremes are known: a close of 14
// gives a high of 14.1, a close of 10 a low of 9.9.
std::vector<KlineBar> barsFrom(const std::vector<double>& closes) {
    std::vector<KlineBar> bars;
    for (size_t i = 0; i < closes.size(); ++i) {
        const double c = closes[i];
        bars.push_back(makeBar(static_cast<int>(i), c, c + 0.1, c - 0.1, c));
    }
    return bars;
}

TEST(RefLines, PlacedTrendAndFib) {
    // A rise to bar 8 and a fall after it; everything is in view.
    BuiltChart t(barsFrom({10, 10.5, 11, 11.5, 12, 12.5, 13, 13.5, 14, 13, 12, 11, 10.2, 10, 10, 10}));
    // Both placed drawings take their points from the visible rows, so the expected ends hold only
    // if the whole list is in view.
    ASSERT_EQ(t.c.visibleRows(*t.c.chart()), (std::pair<int, int>{0, 15}));
    // The trend line joins the first and the last visible bar at their closes, 10 at row 0 and 10
    // at row 15.
    t.c.addTrendLine();
    const OverlayMarker* trend = t.draw().marker("ref-0");
    ASSERT_TRUE(trend);
    ASSERT_EQ(trend->coords.size(), 2u);
    expectNear(trend->coords[0], 0, 10, "trend start");
    expectNear(trend->coords[1], 15, 10, "trend end");
    // Rows 2..13: the high of bar 8 comes before the low of bar 13, a fall: from the high to the low.
    t.c.addFib();
    const OverlayMarker* fib = t.draw().marker("ref-1");
    ASSERT_TRUE(fib);
    ASSERT_EQ(fib->coords.size(), 2u);
    // Bars 0, 14 and 15 reach the same low of 9.9 but lie outside rows 2 to 13, so the low is
    // taken from bar 13.
    expectNear(fib->coords[0], 8, 14.1, "fall start");
    expectNear(fib->coords[1], 13, 9.9, "fall end");

    // Here the low comes first, at bar 2, and the high after it, at bar 8. The order in time
    // decides the direction, so the points run from low to high.
    BuiltChart rise(barsFrom({12, 11, 10, 10.5, 11, 12, 13, 13.5, 14, 14, 14}));
    rise.c.addFib();
    const OverlayMarker* up = rise.draw().marker("ref-0");
    ASSERT_TRUE(up);
    expectNear(up->coords[0], 2, 9.9, "rise start");
    expectNear(up->coords[1], 8, 14.1, "rise end");

    std::vector<KlineBar> flatBars;
    // With every high equal to every low there is no move to divide, so nothing is added and no
    // number is used.
    for (int i = 0; i < 12; ++i) flatBars.push_back(makeBar(i, 10, 10, 10, 10));
    BuiltChart flat(flatBars);
    flat.c.addFib();
    EXPECT_EQ(flat.c.refLineCount(), 0);
    EXPECT_EQ(flat.c.refSeq(), 0);
}

TEST(RefLines, SurviveAPeriodSwitchAndBack) {
    // Three warm-up bars, then weeks of five bars from bar 0 and months of twenty.
    BuiltChart t(zigzagBars(60), zigzagBars(3, -3));
    // The clicks are on day rows 10 and 26. Less the three warm-up rows these are bars 7 and 23,
    // which the week and month rows below are worked out from.
    t.c.beginDraw(VtDrawTool::trend);
    t.c.feedDrawPoint(t.at(10, 10.2));  // bar 7
    t.c.feedDrawPoint(t.at(26, 10.6));  // bar 23
    const OverlayMarker* m = t.draw().marker("ref-0");
    ASSERT_TRUE(m);
    const std::vector<int> anchors{10, 26};
    EXPECT_EQ(t.c.drawingAnchors().at("ref-0"), anchors);
    // The prices are kept as they came from the clicks, since a period switch may move only the
    // rows and must leave these exactly equal.
    const double v0 = m->coords[0].y, v1 = m->coords[1].y;
    struct Step {
        VtPeriod period;
        double row0, row1;
    };
    // Week rows: the warm-up, then bars 0-4, 5-9, ...; month rows: the warm-up, bars 0-19, 20-39, ...
    const Step steps[] = {{VtPeriod::week, 2, 5},  {VtPeriod::day, 10, 26}, {VtPeriod::month, 1, 2},
                          {VtPeriod::week, 2, 5},  {VtPeriod::month, 1, 2}, {VtPeriod::day, 10, 26}};
    // Bar 7 is in week row 1 + 7 / 5 = 2 and bar 23 in week row 1 + 23 / 5 = 5, both divided as
    // whole numbers. Going from month to week still gives 2 and 5, which month rows 1 and 2 could
    // not tell; the rows must come from the unchanged day anchors.
    for (const Step& s : steps) {
        t.c.setPeriod(s.period);
        EXPECT_EQ(m->coords[0], ChartCoord::chart(s.row0, v0)) << static_cast<int>(s.period);
        EXPECT_EQ(m->coords[1], ChartCoord::chart(s.row1, v1)) << static_cast<int>(s.period);
        EXPECT_EQ(t.c.drawingAnchors().at("ref-0"), anchors);
    }

    // Dragged whole by one row on the week chart, it is anchored to the last days of
    // the weeks it was left on.
    t.c.setPeriod(VtPeriod::week);
    ChartPane& price = t.pane("p-price");
    PointViewport& pv = t.c.chart()->pointViewport();
    ValueViewport& vv = *price.valueViewport(QStringLiteral("price"));
    const QRectF area = price.graphArea;
    // The middle of the line is far from both ends, so the drag moves the line as a whole instead
    // of reshaping it.
    const QPointF mid = (t.at(2, v0) + t.at(5, v1)) / 2;
    auto session = m->dragHandler->tryScale(area, *t.draw().markers.back(), pv, mid, vv);
    ASSERT_TRUE(session);
    // The pointer moves right by the width of one row and not at all up or down.
    session->update({mid + QPointF(pv.pointWidth(area.width()), 0)});
    EXPECT_NEAR(m->coords[0].x, 3, 1e-9);
    EXPECT_NEAR(m->coords[1].x, 6, 1e-9);
    session->end();
    // Week row 3 ends with bar 14 and week row 6 with bar 29; plus the three warm-up rows that
    // makes day rows 17 and 32.
    EXPECT_EQ(t.c.drawingAnchors().at("ref-0"), (std::vector<int>{17, 32}));  // bars 14 and 29
    t.c.setPeriod(VtPeriod::day);
    EXPECT_EQ(m->coords[0].x, 17);
    EXPECT_EQ(m->coords[1].x, 32);
}

// A drag that starts within 14 px of a key point moves that point alone; from 15 px it moves the
// whole line. Both cases start below the first point and make the same pointer move.
TEST(RefLines, DragNearAKeyPointReshapesElseMoves) {
    BuiltChart t(zigzagBars(60));
    ChartPane& price = t.pane("p-price");
    PointViewport& pv = t.c.chart()->pointViewport();
    ValueViewport& vv = *price.valueViewport(QStringLiteral("price"));
    const QRectF area = price.graphArea;
    struct Case {
        double offset;
        bool reshapes;
    };
    for (const Case& c : {Case{14, true}, Case{15, false}}) {
        t.c.clearRefLines();
        t.c.beginDraw(VtDrawTool::trend);
        t.c.feedDrawPoint(t.at(10, 10.2));
        t.c.feedDrawPoint(t.at(30, 10.8));
        // The newest drawing is the last marker. It is held by shared pointer because the next
        // round clears the drawings.
        const std::shared_ptr<OverlayMarker> m = t.draw().markers.back();
        // Copies, because the drag below changes the marker in place.
        const std::vector<ChartCoord> before = m->coords;
        const std::vector<int> anchorsBefore = t.c.drawingAnchors().at(m->id);
        // Turns the first point back into pixels, so that the offset from it is exact and free of
        // click errors.
        const QPointF key(area.left() + pv.positionOf(before[0].x, area.width()),
                          area.top() + vv.positionOf(before[0].y, area.height()));
        const QPointF start = key + QPointF(0, c.offset);
        auto session = m->dragHandler->tryScale(area, *m, pv, start, vv);
        ASSERT_TRUE(session);
        const QPointF to = start + QPointF(40, -30);
        session->update({to});
        // The pointer's move in rows and in price, taken as the difference of two converted
        // positions.
        const double dPoint = pv.pointAt(to.x() - area.left(), area.width()) - pv.pointAt(start.x() - area.left(), area.width());
        const double dValue = vv.valueAt(to.y() - area.top(), area.height()) - vv.valueAt(start.y() - area.top(), area.height());
        if (c.reshapes) {
            // The reshaped point lands on the pointer itself, so the 14 px between the grab and
            // the point are not kept. The other end stays exactly as it was.
            EXPECT_NEAR(m->coords[0].x, pv.pointAt(to.x() - area.left(), area.width()), 1e-9);
            EXPECT_NEAR(m->coords[0].y, vv.valueAt(to.y() - area.top(), area.height()), 1e-9);
            EXPECT_EQ(m->coords[1], before[1]);
        } else {
            for (size_t i = 0; i < 2; ++i) {
                // Both ends move by the same amounts, which keeps the line's length and slope.
                EXPECT_NEAR(m->coords[i].x, before[i].x + dPoint, 1e-9);
                EXPECT_NEAR(m->coords[i].y, before[i].y + dValue, 1e-9);
            }
        }
        // Anchors change only when the drag ends.
        EXPECT_EQ(t.c.drawingAnchors().at(m->id), anchorsBefore);
        session->end();
        // After the end the stored anchors must equal those worked out afresh from the marker's
        // new place.
        EXPECT_EQ(t.c.drawingAnchors().at(m->id), vtdraw::anchorsOf(t.c.source(), *m));
    }
}

// Drawn in the light theme, still seen in the dark one.
TEST(RefLines, TakeTheLookOfANewTheme) {
    BuiltChart t(zigzagBars(60));
    t.c.addRefLine(10.3);
    t.c.addFib();
    // This drawing is left unfinished on purpose, so that a preview dot exists when the theme
    // changes.
    t.c.beginDraw(VtDrawTool::trend);
    t.c.feedDrawPoint(t.at(10, 10.2));
    const VtPalette& dark = VtPalette::dark();
    // The retracement's look also depends on the scale, so a scale other than 1 shows that the new
    // value is used.
    t.c.setUiScale(1.2);
    t.c.applyTheme(dark);
    EXPECT_EQ(t.draw().marker("ref-0")->theme, refLineTheme(dark));
    EXPECT_EQ(t.draw().marker("ref-1")->theme, fibTheme(dark, 1.2));
    EXPECT_EQ(t.draw().marker("draw-preview-dot")->theme, refLineTheme(dark));
}

// The session outlives its drawing here. Ending it must not write anchors for an id that has been
// cleared, or they would stay behind with no marker.
TEST(RefLines, ADrawingClearedMidDragKeepsNoAnchors) {
    BuiltChart t(zigzagBars(60));
    t.c.addRefLine(10.3);
    // This shared pointer keeps the marker alive after the clear, while the session still works on
    // it.
    const std::shared_ptr<OverlayMarker> m = t.draw().markers.back();
    ChartPane& price = t.pane("p-price");
    auto session = m->dragHandler->tryScale(price.graphArea, *m, t.c.chart()->pointViewport(), t.at(20, 10.3),
                                            *price.valueViewport(QStringLiteral("price")));
    ASSERT_TRUE(session);
    t.c.clearRefLines();
    session->update({t.at(25, 10.5)});
    session->end();
    EXPECT_TRUE(t.c.drawingAnchors().empty());
}

// Runs the drag through real mouse events, so the hit test on the line and the hand-over to its
// drag handler are covered too.
TEST(RefLines, DraggedThroughTheChartView) {
    BuiltChart t(zigzagBars(60));
    ChartWidget view;
    view.resize(1000, 600);
    view.setChart(t.c.chart());
    view.show();
    t.c.beginDraw(VtDrawTool::trend);
    t.c.feedDrawPoint(t.at(10, 10.2));
    t.c.feedDrawPoint(t.at(30, 10.8));
    const std::shared_ptr<OverlayMarker> m = t.draw().markers.back();
    const std::vector<ChartCoord> before = m->coords;
    // Grab the middle of the line and pull it down and right: the whole line moves.
    const QPoint grab = ((t.at(10, 10.2) + t.at(30, 10.8)) / 2).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&view, grab + QPoint(60, 40));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, grab + QPoint(60, 40));
    // The 60 px to the right must come out as more than two rows. Pixels grow downwards and prices
    // upwards, so the pull down by 40 px lowers the price.
    ASSERT_GT(m->coords[0].x, before[0].x + 2);
    EXPECT_LT(m->coords[0].y, before[0].y);
    // Equal distance between the ends before and after shows that the grab in the middle did not
    // reshape the line.
    EXPECT_NEAR(m->coords[1].x - m->coords[0].x, before[1].x - before[0].x, 1e-9);
    EXPECT_EQ(t.c.drawingAnchors().at(m->id), vtdraw::anchorsOf(t.c.source(), *m));
    EXPECT_NE(t.c.drawingAnchors().at(m->id), (std::vector<int>{10, 30}));
}

// The layer shows itself while a tool is active and covers its parent, so clicks meant for the
// drawing do not reach the chart beneath.
TEST(DrawLayer, FollowsTheDrawingModeAndFeedsTaps) {
    BuiltChart t(zigzagBars(60));
    QWidget host;
    host.resize(1000, 600);
    ChartWidget view(&host);
    // The view fills the host, so chart points can be used as positions in the layer, which has
    // the same size.
    view.setGeometry(host.rect());
    view.setChart(t.c.chart());
    VtDrawLayer layer(t.c, &host);
    host.show();
    EXPECT_FALSE(layer.isVisible());

    t.c.beginDraw(VtDrawTool::trend);
    ASSERT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.geometry(), host.rect());
    EXPECT_EQ(layer.hint()->text(), "趋势线：点两下：先起点，再终点");
    // The hint must end flush with the host's bottom edge.
    EXPECT_EQ(layer.hint()->geometry().bottom(), host.rect().bottom());

    QTest::mouseClick(&layer, Qt::LeftButton, {}, t.at(10, 10.2).toPoint());
    EXPECT_EQ(t.c.drawPoints().size(), 1u);
    EXPECT_EQ(layer.hint()->text(), "还差 1 下");
    // No button is held during this move, so the layer must take plain pointer moves for the line
    // to follow.
    QTest::mouseMove(&layer, t.at(20, 10.4).toPoint());
    EXPECT_TRUE(t.marker(t.draw(), "draw-preview-line"));

    auto* cancel = layer.hint()->findChild<QAbstractButton*>(QStringLiteral("draw-hint-cancel"));
    ASSERT_TRUE(cancel);
    // The button ends the drawing like cancelDraw: the tool is dropped, the layer hides and the
    // dot is gone.
    cancel->click();
    EXPECT_FALSE(t.c.drawTool());
    EXPECT_FALSE(layer.isVisible());
    EXPECT_FALSE(t.marker(t.draw(), "draw-preview-dot"));

    t.c.beginDraw(VtDrawTool::hLine);
    // One click completes a horizontal line, after which the layer hides without a cancel.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, t.at(12, 10.3).toPoint());
    EXPECT_EQ(t.c.refLineCount(), 1);
    EXPECT_FALSE(layer.isVisible());
}

}  // namespace
}  // namespace vt
