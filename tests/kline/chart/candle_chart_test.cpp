/*
 * Drives a candle chart widget with hand-made mouse events and checks what reaches the controller:
 * hover, selection, double-click drills and the theme. The interaction tests show a window through
 * View, turn a row into a pixel with at(), send events stamped with chosen times, and then read
 * the controller or the recorded callbacks. Other tests count pixels in a grabbed image or save
 * PNGs one level above the test binary's folder. The theme host is shared between tests, so those
 * that install a theme reset it at the end.
 */
#include "chart_fixture.h"

#include "design/theme.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"
#include "kline/view/chart_widget.h"
#include "support/async.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::walkBars;

// Qt expects NoButton as the cause of a move, so only presses and releases name the left button.
// The timestamp is set by hand, which lets a test choose the gap between clicks without waiting.
// sendEvent delivers before it returns.
void send(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, ulong ms) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    e.setTimestamp(ms);
    QApplication::sendEvent(&w, &e);
}

// The release comes 1 ms after the press and reports no button held, as Qt does once the last
// button is up.
void click(QWidget& w, QPointF pos, ulong ms) {
    send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, ms);
    send(w, QEvent::MouseButtonRelease, pos, Qt::NoButton, ms + 1);
}

struct View {
    // The controller is declared before the view because the view is built from it and must be
    // destroyed first.
    VtChartController c;
    VtCandleChart view;
    std::vector<int> intraday, drills;
    explicit View(int bars = 60, VtPeriod period = VtPeriod::day) : c(walkBars(bars)), view(c) {
        c.setPeriods({VtPeriod::day, VtPeriod::week, VtPeriod::month, VtPeriod::min5});
        c.setSubIndicators({VtSubIndicator::macd});
        c.setPeriod(period);
        view.onOpenIntraday = [this](int row) { intraday.push_back(row); };
        view.onDrillToDay = [this](int row) { drills.push_back(row); };
        view.resize(1000, 600);
        view.show();
        // at() reads the pane's graph area, so the window has to be exposed and its pending layout
        // work drained before a test asks for positions.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::drainEvents();
    }
    QWidget& target() { return *view.chartView(); }
    // Centre of a row in a pane, half way down its graph area.
    QPointF at(int row, const char* pane = "p-price") {
        ChartPane& p = *c.chart()->pane(QString::fromLatin1(pane));
        // positionOf works from the left edge of the graph area, so that edge is added to get a
        // widget coordinate.
        const double x = p.graphArea.left() + c.chart()->pointViewport().positionOf(row, p.graphArea.width());
        return {x, p.graphArea.center().y()};
    }
};

TEST(CandleChart, BuildsOnceAndFollowsTheBrightness) {
    View v;
    ASSERT_TRUE(v.c.chart());
    // The raw pointer is kept for an identity check: a resize must keep the same chart object, not
    // build an equal one.
    auto* built = v.c.chart().get();
    v.view.resize(900, 500);
    test::drainEvents();
    EXPECT_EQ(v.c.chart().get(), built);
    EXPECT_EQ(v.c.viewHeight(), 500);
    VtThemeHost::instance().install(VtThemeBuilder::dark());
    EXPECT_EQ(v.c.theme(), VtPalette::dark());
    VtThemeHost::instance().install(VtThemeBuilder::light());
    EXPECT_EQ(v.c.theme(), VtPalette::light());
    VtThemeHost::instance().reset();
    EXPECT_EQ(v.c.uiScale(), 1);
}

TEST(CandleChart, UiScaleByWindowWidth) {
    struct Case {
        // The scale is flat up to 1440 and from 2560 on, and linear between: 2000 lies half way,
        // so it gives 1 + 0.22 / 2 = 1.11.
        double width, want;
    } cases[] = {{800, 1}, {1440, 1}, {2000, 1.11}, {2560, 1.22}, {4000, 1.22}};
    for (const auto& c : cases) EXPECT_NEAR(vtChartUiScale(c.width), c.want, 1e-9) << c.width;
}

TEST(CandleChart, DoubleClickTimingAndDistance) {
    struct Case {
        // gapMs runs from press to press. Both limits are inclusive: 300 ms and 8 px still make a
        // double click, 301 ms or 8.5 px do not.
        ulong gapMs;
        double dx;
        bool drills;
    } cases[] = {{300, 0, true}, {301, 0, false}, {100, 8, true}, {100, 8.5, false}};
    for (const auto& k : cases) {
        // A fresh view per case keeps the last click of one case from pairing with the first click
        // of the next.
        View v;
        const QPointF p = v.at(40);
        click(v.target(), p, 1000);
        click(v.target(), p + QPointF(k.dx, 0), 1000 + k.gapMs);
        EXPECT_EQ(v.intraday.size(), k.drills ? 1u : 0u) << k.gapMs << " ms, " << k.dx << " px";
        // The second click selects whether or not it drills. The row is looked up again because
        // the shifted point may lie over another bar.
        EXPECT_EQ(v.c.selectedRow().value(), v.c.rowAtPosition(p + QPointF(k.dx, 0)));
    }
    // A third click right after a double click starts afresh.
    View v;
    const QPointF p = v.at(40);
    click(v.target(), p, 1000);
    click(v.target(), p, 1100);
    // This click is only 100 ms after the second one. If the second could also start a new pair,
    // row 40 would be recorded twice.
    click(v.target(), p, 1200);
    EXPECT_EQ(v.intraday, (std::vector<int>{40}));
}

TEST(CandleChart, DrillByPeriod) {
    View week(60, VtPeriod::week);
    // The expected row comes from the controller's own hit test, and the dereference needs the
    // point to lie on a bar.
    const int row = *week.c.rowAtPosition(week.at(5));
    click(week.target(), week.at(5), 1000);
    click(week.target(), week.at(5), 1100);
    EXPECT_EQ(week.drills, (std::vector<int>{row}));
    EXPECT_TRUE(week.c.drillSpan());
    EXPECT_TRUE(week.c.drillHint().value());
    EXPECT_TRUE(week.intraday.empty());

    View minute(60, VtPeriod::min5);
    click(minute.target(), minute.at(5), 1000);
    click(minute.target(), minute.at(5), 1100);
    // Five-minute bars have nothing to drill into, so neither callback runs, yet the clicks still
    // select.
    EXPECT_TRUE(minute.drills.empty());
    EXPECT_TRUE(minute.intraday.empty());
    EXPECT_TRUE(minute.c.selectedRow().value());

    // Without callbacks a double click still selects and sets the span.
    View bare(60, VtPeriod::week);
    // View's constructor has already set this callback, so it has to be cleared here.
    bare.view.onDrillToDay = nullptr;
    click(bare.target(), bare.at(5), 1000);
    click(bare.target(), bare.at(5), 1100);
    EXPECT_TRUE(bare.c.drillSpan());
}

TEST(CandleChart, HoverAnyPaneButSelectOnlyInThePricePane) {
    View v;
    send(v.target(), QEvent::MouseMove, v.at(30, "p-macd"), Qt::NoButton, 1);
    EXPECT_EQ(v.c.hoverRow(), 30);
    EXPECT_EQ(v.c.hoverPosition().value(), v.at(30, "p-macd"));
    EXPECT_EQ(v.c.paneAtPosition(v.at(30, "p-macd"))->paneId, "p-macd");
    EXPECT_FALSE(v.c.paneAtPosition(v.at(30, "p-macd"))->isPrice);
    // In the price pane these two clicks, 100 ms apart on one spot, would select and open the
    // intraday view.
    click(v.target(), v.at(30, "p-vol"), 1000);
    click(v.target(), v.at(30, "p-vol"), 1100);
    EXPECT_FALSE(v.c.selectedRow().value());
    EXPECT_TRUE(v.intraday.empty());
    EXPECT_EQ(v.c.hoverRow(), 30);
    // Leaving the widget clears both the hovered row and the pointer position.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&v.target(), &leave);
    EXPECT_FALSE(v.c.hoverRow());
    EXPECT_FALSE(v.c.hoverPosition().value());
}

TEST(CandleChart, HoverNotifiesOncePerRowCrossed) {
    View v;
    int heard = 0;
    auto id = v.c.dataChanges().addListener([&] { ++heard; });
    const QPointF p = v.at(30);
    // Seven moves, from 3 px left of the centre to 3 px right, all stay on row 30. Only the first
    // changes the hovered row, so one notification is expected.
    for (int dx = -3; dx <= 3; ++dx) send(v.target(), QEvent::MouseMove, p + QPointF(dx, 0), Qt::NoButton, 1);
    test::drainEvents();
    EXPECT_EQ(heard, 1);
    send(v.target(), QEvent::MouseMove, v.at(31), Qt::NoButton, 2);
    test::drainEvents();
    EXPECT_EQ(heard, 2);
    // The listener writes to a local that is destroyed before the view, so it is removed while
    // both are still alive.
    v.c.dataChanges().removeListener(id);
}

// Pixels of `img` inside `r` within `tolerance` of `want` on every channel.
int pixelsLike(const QImage& img, const QRect& r, const QColor& want, int tolerance = 24) {
    int n = 0;
    // QRect's bottom() and right() name the last pixel inside the rectangle, hence the inclusive
    // bounds.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The condition adds 1 when all three channels are close enough and 0 otherwise; alpha
            // is not compared.
            n += std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
                 std::abs(c.blue() - want.blue()) <= tolerance;
        }
    return n;
}

TEST(CandleChart, EmptyChartSaysSoUntilBarsArrive) {
    for (const VtPalette* palette : {&VtPalette::light(), &VtPalette::dark()}) {
        VtThemeHost::instance().install(VtThemeBuilder::build(*palette));
        VtChartController c;
        VtCandleChart view(c);
        view.resize(1000, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::drainEvents();
        const QRectF a = c.chart()->pane("p-price")->graphArea;
        // A 120 x 30 box around the centre of the price graph, where the message for an empty
        // chart is drawn.
        const QRect middle = QRectF(a.center() - QPointF(60, 15), QSizeF(120, 30)).toAlignedRect();
        const QImage empty = view.grab().toImage();
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        ASSERT_TRUE(empty.save(QDir(dir).filePath(palette->isDark() ? QStringLiteral("chart-empty-dark.png")
                                                                    : QStringLiteral("chart-empty-light.png"))));
        // More than 20 pixels near the muted text colour count as text, so the check depends on
        // neither the wording nor the font.
        EXPECT_GT(pixelsLike(empty, middle, palette->textMuted), 20) << palette->name.toStdString();

        c.reset(walkBars(60));
        test::drainEvents();
        // The same box must hold no muted pixel once there are bars, which shows that the message
        // is gone.
        EXPECT_EQ(pixelsLike(view.grab().toImage(), middle, palette->textMuted), 0) << palette->name.toStdString();
    }
    VtThemeHost::instance().reset();
}

// Renders the chart for a look: light and dark, 1280 x 800, four panes.
TEST(CandleChartRender, WritesPngs) {
    for (const VtPalette* palette : {&VtPalette::light(), &VtPalette::dark()}) {
        VtChartController c(walkBars(320, 0, 11));
        // The warm-up bars are numbered -40 to -1 and so end right before bar 0.
        c.setWarmup(walkBars(40, -40, 5));
        c.setOverlays({VtOverlay::ma, VtOverlay::boll});
        c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
        VtThemeHost::instance().install(VtThemeBuilder::build(*palette));
        VtCandleChart view(c);
        view.resize(1280, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::drainEvents();
        ChartPane& price = *c.chart()->pane("p-price");
        const QPointF hover(price.graphArea.left() + price.graphArea.width() * 0.6, price.graphArea.top() + 140);
        // The crosshair is set on the chart itself, so the picture shows it without any mouse
        // event.
        c.chart()->setCrosshairPosition(hover);
        const QImage img = view.chartView()->renderImage(QSize(1280, 800));
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        const QString name = palette->isDark() ? QStringLiteral("chart-dark.png") : QStringLiteral("chart-light.png");
        ASSERT_TRUE(img.save(QDir(dir).filePath(name)));
        // Four panes shown, the bar numbers under the volume pane.
        for (const char* id : {"p-price", "p-macd", "p-kdj", "p-vol"}) EXPECT_TRUE(c.chart()->pane(id)->shown()) << id;
        EXPECT_TRUE(c.chart()->pane("p-vol")->pointAxis);
        // A point near the corner holds plain background, so it must match the palette exactly,
        // with no tolerance.
        EXPECT_EQ(img.pixelColor(5, 5), palette->surface);
    }
    VtThemeHost::instance().reset();
}

}  // namespace
}  // namespace vt
