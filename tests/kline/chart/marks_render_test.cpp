// Renders marks, drawings and readouts into PNGs in the build folder, for a look,
// and checks a few pixels that show the marks landed where they should.

#include "marks_fixture.h"

#include "design/theme.h"
#include "kline/chart/drawings.h"
#include "kline/chart/vt_cursor_readout_panel.h"
#include "kline/view/chart_widget.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace vt {
namespace {

using test::BuiltChart;
using test::makeBar;

// Builds a random walk that starts at 10, with every bar opening at the previous close. Bar
// indexes run from `first`, so a negative start such as -30 with n 30 gives warm-up bars -30 to
// -1. The same seed repeats the same bars with the same standard library.
std::vector<KlineBar> walk(int n, int first, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.02);
    std::vector<KlineBar> bars;
    double close = 10;
    for (int i = 0; i < n; ++i) {
        const double open = close;
        // Each bar takes four draws in a fixed order: close, high, low, volume. Adding or moving a
        // draw changes the bars that follow it for the same seed, and with them the pictures.
        close = std::max(0.5, open * (1 + step(rng)));
        // The high starts from the larger of open and close and the low from the smaller, so the
        // body stays between them.
        const double hi = std::max(open, close) * (1 + std::abs(step(rng)) / 2);
        const double lo = std::min(open, close) * (1 - std::abs(step(rng)) / 2);
        bars.push_back(makeBar(first + i, open, hi, lo, close, 1e6 * (1 + std::abs(step(rng)) * 20)));
    }
    return bars;
}

// Resolves the name against the parent of the executable's directory, so an application object has
// to exist before this is called.
QString outPath(const char* name) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromLatin1(name));
}

// A host the size of the chart with the chart view in it, like the chart view's own body.
struct Host {
    // Declared before the view because members are built in this order and the view takes this
    // widget as its parent. The parent also deletes the view.
    QWidget widget;
    ChartWidget* view;
    // Create the host after the BuiltChart: locals are destroyed in reverse, so the widget goes
    // before the chart it shows.
    explicit Host(BuiltChart& t, QSize size = QSize(1280, 800)) : view(new ChartWidget(&widget)) {
        widget.resize(size);
        view->setGeometry(widget.rect());
        t.c.setViewHeight(size.height());
        view->setChart(t.c.chart());
        widget.show();
        frame::flushPostFrameCallbacks();
    }
};

// Holds the process-wide theme for one test. The destructor resets it even when an ASSERT leaves
// the test early.
struct Themed {
    explicit Themed(const VtPalette& p) { VtThemeHost::instance().install(VtThemeBuilder::build(p)); }
    ~Themed() { VtThemeHost::instance().reset(); }
};

TEST(MarksRender, PositionWithBracketsAndFills) {
    Themed themed(VtPalette::light());
    const auto bars = walk(160, 0, 21);
    BuiltChart t(bars, walk(30, -30, 4));
    t.c.setSubIndicators({VtSubIndicator::macd});
    Host host(t);
    VtPositionMarks m;
    m.cost = bars[150].close;
    m.takeProfit = m.cost.value() * 1.08;
    m.stopLoss = m.cost.value() * 0.95;
    // Twenty fills at bars 100, 103 and so on to 157. Even k buys at the low and odd k sells at
    // the high; the last, k = 19, is the forced one.
    for (int k = 0; k < 20; ++k) {
        const int i = 100 + 3 * k;
        const bool buy = k % 2 == 0;
        m.fills.push_back({i, buy ? bars[i].low : bars[i].high, buy, k == 19, buy ? "买" : (k == 19 ? "强平" : "卖")});
    }
    m.waves = {{105, 125, 6.4, 0}, {125, 140, -4.2, 0}};
    // The label prices replace the zeros above: the rise is labelled at its first bar's low, the
    // fall at its first bar's high.
    m.waves[0].labelPrice = bars[105].low;
    m.waves[1].labelPrice = bars[125].high;
    t.c.setPositionMarks(m);
    t.c.setStrategyMarks({{m.cost.value() * 1.03, "突破位"}});
    const QImage img = host.view->renderImage(QSize(1280, 800));
    ASSERT_TRUE(img.save(outPath("marks-position.png")));

    // The newest fills are in view: their labels are painted in the fill colours.
    const VtPalette& pal = VtPalette::light();
    ChartPane& price = t.pane("p-price");
    for (const char* id : {"pos-fill-18", "pos-fill-19"}) {
        const OverlayMarker* f = t.marker(t.candle(), id);
        ASSERT_TRUE(f);
        const QRectF r = t.c.chart()->labelRect(price, t.candle(), *f);
        ASSERT_TRUE(price.graphArea.contains(r)) << id;
        const QColor want = f->theme.label->background.fill;
        // Samples 1.5 pixels in from the label's left edge at mid height, to hit the background
        // and not the text.
        EXPECT_EQ(img.pixelColor(QPointF(r.left() + 1.5, r.center().y()).toPoint()), want) << id;
    }
    EXPECT_EQ(t.marker(t.candle(), "pos-fill-19")->theme.label->background.fill, pal.accent);
}

TEST(MarksRender, DrawingSession) {
    Themed themed(VtPalette::dark());
    BuiltChart t(walk(120, 0, 8), {}, QSizeF(1280, 800), VtPalette::dark());
    Host host(t);
    // The layer is on the stack but has a parent, so it must be declared after the host. It is
    // then destroyed first and leaves the parent's child list; in the other order the parent would
    // try to delete it.
    VtDrawLayer layer(t.c, &host.widget);
    t.c.addTrendLine();
    t.c.addFib();
    t.c.addRefLine(t.c.readout()->close);
    t.c.beginDraw(VtDrawTool::trend);
    const QRectF a = t.pane("p-price").graphArea;
    // One click sets the first point and the move below supplies the second, so the line is still
    // a preview when the picture is taken.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(int(a.left() + a.width() * 0.3), int(a.top() + a.height() * 0.7)));
    QTest::mouseMove(&layer, QPoint(int(a.left() + a.width() * 0.55), int(a.top() + a.height() * 0.35)));
    ASSERT_TRUE(t.marker(t.draw(), "draw-preview-line"));
    ASSERT_TRUE(layer.isVisible());
    const QImage img = host.widget.grab().toImage();
    ASSERT_TRUE(img.save(outPath("marks-drawing.png")));
    // The hint bar covers the bottom edge in the page colour.
    const QColor bottom = img.pixelColor(img.width() / 2, img.height() - 2);
    EXPECT_NEAR(bottom.redF(), VtPalette::dark().bg.redF(), 0.1);
    // The trend line, the Fibonacci drawing and the reference line count one each; the unfinished
    // preview does not count.
    EXPECT_EQ(t.c.refLineCount(), 3);
}

TEST(MarksRender, ReadoutAtTheRightEdge) {
    Themed themed(VtPalette::light());
    std::vector<KlineBar> bars = walk(140, 0, 5);
    BuiltChart t(bars, walk(20, -20, 9));
    t.c.setOverlays({VtOverlay::ma, VtOverlay::boll});
    t.c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
    // One flag per session bar, without the warm-up bars.
    std::vector<bool> minutes(bars.size(), false);
    minutes[139] = minutes[100] = true;
    t.c.setMinuteDays(minutes);
    Host host(t);
    VtCursorOverlay overlay(t.c, &host.widget);
    // Rows include the twenty warm-up bars, so the newest of the 140 session bars is row 159.
    const int row = t.c.revealedRows() - 1;
    // Rounding keeps p.x() - 8 a whole number for the exact comparison below.
    const QPointF p(std::round(t.at(row, 0).x()), t.pane("p-price").graphArea.top() + 60);
    t.c.setHoverRow(t.c.hoverRowAt(p));
    t.c.setHoverPosition(p);
    t.c.chart()->setCrosshairPosition(p);
    ASSERT_TRUE(overlay.cursorReadout()->isVisible());
    const QRectF box = overlay.cursorReadout()->boxGeometry();
    EXPECT_EQ(box.right(), p.x() - 8);
    // The box stays clear of the value axis.
    EXPECT_LE(box.right(), t.pane("p-price").graphArea.right());
    const QImage img = host.widget.grab().toImage();
    ASSERT_TRUE(img.save(outPath("marks-readout.png")));
}

}  // namespace
}  // namespace vt
