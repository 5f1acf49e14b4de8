// The chart tools on screen: the drawing tools driven by pointer and keyboard and
// floated out of the readout's way, the indicator bar's groups and chips, and the
// minute panel following the pointer.

#include "core/errors.h"
#include "design/mini_line_chart.h"
#include "design/modal.h"
#include "design/theme.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/chart_legend.h"
#include "features/training/ui/parts/chart_settings_sheet.h"
#include "features/training/ui/parts/indicator_bar.h"
#include "features/training/ui/parts/intraday_panel.h"
#include "features/training/ui/parts/ref_line_tools.h"
#include "features/training/ui/training_body.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"

#include "features/training/ui/review_fixture.h"
#include "kline/chart/chart_fixture.h"
#include "support/async.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A chart with the tools over it, as the training body lays them.
struct ToolsEnv {
    // Owns the stack, the chart and the tools through Qt's parent links, so the raw pointers below
    // are not deleted by hand.
    QWidget window;
    QWidget* stack;
    // Chart and tools share this controller. Tests read the drawings from it and set the hover on
    // it directly, without moving a real pointer.
    VtChartController c{test::walkBars(80)};
    VtCandleChart* chart;
    RefLineToolsOverlay* tools;

    // The width decides the layout under test; the narrow case passes 700.
    explicit ToolsEnv(int width = 1000) {
        window.resize(width, 640);
        stack = new QWidget(&window);
        stack->setGeometry(0, 0, width, 600);
        chart = new VtCandleChart(c, stack);
        chart->setGeometry(0, 0, width, 600);
        // Created after the chart under the same parent, so Qt stacks it on top and clicks reach
        // its buttons.
        tools = new RefLineToolsOverlay(c, stack);
        tools->setHomeTop(24);
        window.show();
        // ASSERT macros return from the function and cannot be used in a constructor, so a window
        // that never shows is recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::drainEvents();
    }
    // Closes open menus and lets the events of closing run while the widgets still exist. A menu
    // pointer may be null, so each is checked first.
    ~ToolsEnv() {
        if (auto* m = tools->row()->menu()) m->close();
        if (auto* m = tools->grain()->menu()) m->close();
        test::drainEvents();
    }
    QAbstractButton* button(const char* name) const {
        return tools->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // Clicks the centre and then runs the pending events, so the caller can check the result at
    // once. Qt drops mouse input on a disabled widget, so this also shows that a greyed button
    // does nothing.
    static void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test::drainEvents();
    }
};

TEST(RefLineTools, ButtonsFollowTheDrawings) {
    ToolsEnv e;
    // The three buttons are looked up once and used to the end, so they must be shown and hidden,
    // not created again.
    auto* undo = e.button("ref-undo");
    auto* clear = e.button("ref-clear");
    auto* refLine = e.button("ref-line");
    EXPECT_FALSE(undo->isVisible());
    EXPECT_FALSE(clear->isVisible());

    // No game price yet: the reference line is greyed and does nothing.
    EXPECT_FALSE(refLine->isEnabled());
    ToolsEnv::click(refLine);
    EXPECT_EQ(e.c.refLineCount(), 0);

    e.tools->setRefPrice(10.5);
    ASSERT_TRUE(refLine->isEnabled());
    // Two lines are needed to tell the buttons apart: undo takes the count from 2 to 1, and clear
    // takes it to 0.
    ToolsEnv::click(refLine);
    ToolsEnv::click(refLine);
    EXPECT_EQ(e.c.refLineCount(), 2);
    EXPECT_TRUE(undo->isVisible()) << "undo comes with the first drawing";
    EXPECT_TRUE(clear->isVisible());
    ToolsEnv::click(undo);
    EXPECT_EQ(e.c.refLineCount(), 1);
    ToolsEnv::click(clear);
    EXPECT_EQ(e.c.refLineCount(), 0);
    EXPECT_FALSE(undo->isVisible()) << "and goes with the last";
    // The full row keeps its right edge 66 px from the chart's.
    EXPECT_EQ(e.tools->geometry().right() + 1, e.stack->width() - 66);
    EXPECT_EQ(e.tools->y(), 24);
}

TEST(RefLineTools, MenuByKeyboard) {
    ToolsEnv e;
    auto* pill = e.button("ref-menu-pill");
    pill->setFocus();
    QTest::keyClick(pill, Qt::Key_Space);
    test::drainEvents();
    QMenu* menu = e.tools->row()->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    // The row's menu has no undo, clear or reference line: those are its buttons.
    for (QAction* a : menu->actions()) {
        EXPECT_NE(a->objectName(), QStringLiteral("ref-menu-undo"));
        EXPECT_NE(a->objectName(), QStringLiteral("ref-menu-refLine"));
    }
    QTest::keyClick(menu, Qt::Key_Down);  // the titles and dividers are passed over
    // One step down lands on the automatic trend line, the first entry that can be chosen, and
    // Return runs it.
    QTest::keyClick(menu, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(e.c.refLineCount(), 1) << "a trend line over the visible bars";

    // A hand-drawing tool: chosen, shown checked, chosen again to cancel.
    e.tools->row()->runMenuAction(RefToolAction::drawTrend);
    EXPECT_EQ(e.c.drawTool(), VtDrawTool::trend);
    e.tools->row()->openMenu();
    // Looked up in the menu just opened, so its check mark reflects the tool chosen a moment ago.
    QAction* trend = e.tools->row()->menu()->findChild<QAction*>(QStringLiteral("ref-menu-drawTrend"));
    ASSERT_TRUE(trend);
    EXPECT_TRUE(trend->isChecked());
    // Triggering the tool that is already active switches it off and leaves no tool chosen.
    trend->trigger();
    EXPECT_FALSE(e.c.drawTool().has_value());

    // The exception is caught by hand because its text is checked as well as its type. Reaching
    // the line after the call is recorded as a failure.
    try {
        e.tools->row()->runMenuAction(RefToolAction::undo);
        ADD_FAILURE() << "undo is no entry of the row's menu";
    } catch (const ProgramError& err) {
        EXPECT_EQ(QString::fromStdString(err.what()), QString::fromUtf8("整排的画线菜单里不该出现 RefToolAction.undo"));
    }
}

TEST(RefLineTools, FloatsAwayFromTheReadout) {
    ToolsEnv e;
    const auto pane = e.c.paneAtPosition(QPointF(200, 100));
    ASSERT_TRUE(pane && pane->isPrice);
    // The point is taken from the pane's own top edge, so the test does not depend on where the
    // layout puts the pane.
    const QPointF nearTop(200, pane->area.top() + 4);
    // The row is kept because it is used again below over the sub pane, where only the position
    // differs.
    const int row = *e.c.hoverRowAt(nearTop);

    e.c.setHoverRow(row);
    e.c.setHoverPosition(nearTop);
    test::drainEvents();
    // Home is 24 and the row counts as 44 px high, so a top beyond 68 means the tools have left
    // their home strip completely.
    EXPECT_GT(e.tools->y(), 24 + 44) << "moved under the readout box";
    EXPECT_FALSE(e.tools->isCompact());
    const QRect moved = e.tools->geometry();

    // The pointer goes onto the tools: the chart loses its row, the tools stay.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The enter event is sent by hand, and it must come before the hover is cleared. Otherwise the
    // tools would see an empty hover and go home.
    QApplication::sendEvent(e.tools, &enter);
    e.c.setHoverRow(std::nullopt);
    e.c.setHoverPosition(std::nullopt);
    test::drainEvents();
    EXPECT_EQ(e.tools->geometry(), moved);
    QEvent leave(QEvent::Leave);
    // Leaving ends the hold. The hover is already empty, so nothing keeps the tools away from
    // home.
    QApplication::sendEvent(e.tools, &leave);
    test::drainEvents();
    EXPECT_EQ(e.tools->y(), 24) << "home again";

    // Over a sub pane the tools stay home.
    e.c.setSubIndicators({VtSubIndicator::macd});
    test::drainEvents();
    // Stays at (0, 0) if no sub pane is found, which the null check after the loop reports. The
    // loop itself uses x = 200, so a point it finds is never null.
    QPointF inSub;
    // Searches upwards from the last pixel row of the 600 px chart and stops at the first pane
    // that does not hold prices.
    for (int y = 599; y > 0; --y) {
        const auto hit = e.c.paneAtPosition(QPointF(200, y));
        if (hit && !hit->isPrice) {
            inSub = QPointF(200, y);
            break;
        }
    }
    ASSERT_FALSE(inSub.isNull());
    e.c.setHoverRow(row);
    e.c.setHoverPosition(inSub);
    test::drainEvents();
    EXPECT_EQ(e.tools->y(), 24);
}

TEST(RefLineTools, CompactPillAndItsMenu) {
    ToolsEnv e;
    // No layout ties the two together, so both are resized by hand. At 200 px the space under the
    // readout is too small for the full row.
    e.stack->resize(1000, 200);
    e.chart->resize(1000, 200);
    test::drainEvents();
    const auto pane = e.c.paneAtPosition(QPointF(200, 60));
    ASSERT_TRUE(pane && pane->isPrice);
    // With x at 40 the readout box starts at 40 + 12 = 52, too close to the left edge for a 72 px
    // pill. The pill therefore goes to the right, at 1000 - 138 = 862.
    const QPointF nearTop(40, pane->area.top() + 4);
    e.c.setHoverRow(*e.c.hoverRowAt(nearTop));
    e.c.setHoverPosition(nearTop);
    test::drainEvents();
    ASSERT_TRUE(e.tools->isCompact()) << "no room under the readout";
    EXPECT_EQ(e.tools->x(), 1000 - 138);

    // A price of 0 counts as no price, so the reference line entry is listed but disabled.
    e.tools->setRefPrice(0);
    e.tools->grain()->openMenu();
    QMenu* menu = e.tools->grain()->menu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("ref-menu-undo")));
    QAction* refLine = menu->findChild<QAction*>(QStringLiteral("ref-menu-refLine"));
    ASSERT_TRUE(refLine);
    EXPECT_FALSE(refLine->isEnabled());
    // Draws the first line, which is what brings the undo entry into the menu when it is opened
    // again.
    menu->findChild<QAction*>(QStringLiteral("ref-menu-fib"))->trigger();
    EXPECT_EQ(e.c.refLineCount(), 1);
    // Closed and opened again because the entries follow the drawings present when the menu opens.
    menu->close();
    e.tools->grain()->openMenu();
    EXPECT_TRUE(e.tools->grain()->menu()->findChild<QAction*>(QStringLiteral("ref-menu-undo")));
}

TEST(RefLineTools, NarrowWindowTapBoxes) {
    ToolsEnv e(700);
    for (const char* name : {"ref-menu-pill", "ref-line"}) {
        const QSize s = e.button(name)->size();
        EXPECT_GE(s.width(), 44) << name;
        EXPECT_GE(s.height(), 44) << name;
    }
    // Without a price the reference line button is disabled and the tap below would do nothing.
    e.tools->setRefPrice(10);
    // A tap anywhere in the box, even outside the drawn control.
    auto* refLine = e.button("ref-line");
    QTest::mouseClick(refLine, Qt::LeftButton, {}, QPoint(refLine->width() / 2, refLine->height() - 2));
    test::drainEvents();
    EXPECT_EQ(e.c.refLineCount(), 1);
}

TEST(IndicatorBar, GroupsChipsAndPeriods) {
    QWidget window;
    window.resize(900, 400);
    auto* bar = new IndicatorBar(&window);
    std::vector<VtPeriod> periods;
    std::vector<std::vector<VtOverlay>> overlays;
    std::vector<VtSubIndicator> subs;
    bar->onPeriod = [&](VtPeriod p) { periods.push_back(p); };
    bar->onOverlays = [&](std::vector<VtOverlay> o) { overlays.push_back(std::move(o)); };
    bar->onSub = [&](VtSubIndicator s) { subs.push_back(s); };
    IndicatorBarInputs in;
    in.availableHeight = 300;
    // The benchmark and the extra indicator are chosen, but this game offers neither. Their chips
    // must stay hidden without the choice being lost.
    in.overlays = {VtOverlay::ma, VtOverlay::benchmark};
    in.subs = {VtSubIndicator::extra};
    bar->setInputs(in);
    // The height is read after the inputs are set, so the hint is based on them.
    bar->setGeometry(0, 0, 900, bar->sizeHint().height());
    window.show();
    test::drainEvents();

    EXPECT_FALSE(bar->findChild<QWidget*>(QStringLiteral("bar-settings"))) << "no gear without a settings action";
    // The bar may take at most half of the 300 px available.
    EXPECT_LE(bar->maximumHeight(), 150);
    // The button is looked up at each tap, because chips come and go with the open group. A
    // missing one is reported and skipped, so it does not crash the test.
    const auto tap = [&](const char* name) {
        auto* w = bar->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        if (w) ToolsEnv::click(w);
    };
    tap("period-day");
    EXPECT_EQ(periods, std::vector<VtPeriod>{VtPeriod::day}) << "the chosen period still reports";

    tap("bar-group-overlay");
    EXPECT_EQ(bar->openGroup(), IndicatorBar::Group::overlay);
    EXPECT_FALSE(bar->findChild<QWidget*>(QStringLiteral("bar-chip-benchmark"))) << "no benchmark in this game";
    tap("bar-chip-boll");
    ASSERT_EQ(overlays.size(), 1u);
    // Overlays are reported as the whole new list. The hidden benchmark keeps its place in it and
    // the new choice goes to the end.
    EXPECT_EQ(overlays[0], (std::vector<VtOverlay>{VtOverlay::ma, VtOverlay::benchmark, VtOverlay::boll}));

    tap("bar-group-sub");
    EXPECT_EQ(bar->openGroup(), IndicatorBar::Group::sub);
    test::drainEvents();
    EXPECT_FALSE(bar->findChild<QWidget*>(QStringLiteral("bar-chip-extra")));
    tap("bar-chip-kdj");
    // A sub-chart is reported alone, unlike the overlays, so the receiver has to work out the new
    // list.
    EXPECT_EQ(subs, std::vector<VtSubIndicator>{VtSubIndicator::kdj});
    // A second tap on the open group's button closes it.
    tap("bar-group-sub");
    EXPECT_EQ(bar->openGroup(), IndicatorBar::Group::none);
    EXPECT_TRUE(bar->note().isEmpty());
}

// Minutes run from 10:00 with two digits, so n should not exceed 60. Each close is 0.01 above the
// one before, starting at the previous close.
IntradayView minuteDay(int n) {
    IntradayView v;
    v.available = true;
    v.prevClose = 10;
    for (int i = 0; i < n; ++i)
        v.bars.push_back({QStringLiteral("10:%1").arg(i, 2, 10, QLatin1Char('0')), 10.0, 10.2, 9.9, 10 + 0.01 * i, 100, std::nullopt});
    return v;
}

TEST(IntradayPanel, ThePointerPicksAMinute) {
    QWidget window;
    window.resize(600, 400);
    int closed = 0;
    auto* panel = new IntradayPanel(minuteDay(5), [&] { ++closed; }, &window);
    panel->setGeometry(0, 0, 600, 400);
    window.show();
    test::drainEvents();
    // The chart's geometry is relative to its parent. Adding the parent's position gives panel
    // coordinates as long as that parent sits directly in the panel.
    const QRect chart = panel->chart()->geometry().translated(panel->chart()->parentWidget()->pos());
    // The event goes straight to the panel with no button held, so the result does not depend on
    // the real cursor.
    const auto move = [&](QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    };
    // Halfway between the second and third minute picks the later one.
    move(QPointF(chart.left() + chart.width() * 1.5 / 4, chart.center().y()));
    // Five minutes span four gaps, so 1.5 / 4 of the width is position 1.5, which rounds up to
    // index 2.
    EXPECT_EQ(panel->hover(), 2);
    EXPECT_TRUE(panel->readoutText().startsWith(QStringLiteral("10:02"))) << panel->readoutText().toStdString();
    move(QPointF(chart.left() - 50, chart.center().y()));
    EXPECT_EQ(panel->hover(), 0) << "left of the chart clamps to the first minute";
    move(QPointF(chart.center().x(), panel->header()->geometry().center().y()));
    EXPECT_FALSE(panel->hover()) << "over the header the day summary returns";
    // Picks a minute again first; the hover is already empty here, so the check after the leave
    // event would otherwise pass by itself.
    move(QPointF(chart.center().x(), chart.center().y()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    EXPECT_FALSE(panel->hover());
    ToolsEnv::click(panel->findChild<QAbstractButton*>(QStringLiteral("intraday-back")));
    EXPECT_EQ(closed, 1);
}

// The dialog's taps as a player makes them; only "确定" hands the choices back.
TEST(ChartSettingsSheet, ConfirmHandsBackTheChoices) {
    // This setting is global, so it is switched back on at the end for the tests that follow.
    vtSetAnimationsEnabled(false);
    QWidget window;
    window.resize(1000, 800);
    window.show();
    test::drainEvents();
    ChartSettingsInputs in;
    // Time-share mode with SAR alone gives a start without parameter rows, and it lets the axis
    // tap below change the mode.
    in.current.mode = VtChartMode::timeshare;
    in.current.overlays = {VtOverlay::sar};
    in.choices = VtIndicatorChoices::forWarmup(250);
    in.hasStrategy = false;
    // The dialog builds its content again after each tap: only what is shown counts.
    const auto find = [&](const QString& name) -> QAbstractButton* {
        // Several buttons can carry the same name while replaced ones still exist, so the first
        // visible one is taken.
        for (auto* b : window.findChildren<QAbstractButton*>(name))
            if (b->isVisible()) return b;
        return nullptr;
    };
    const auto tap = [&](const QString& name) {
        auto* b = find(name);
        ASSERT_TRUE(b) << name.toStdString();
        ToolsEnv::click(b);
    };
    const auto chipByText = [&](const QString& text) -> QAbstractButton* {
        for (auto* b : window.findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    };

    for (bool confirm : {true, false}) {
        // The outer optional tells whether the dialog has finished. The inner one holds the
        // settings, or nothing after a cancel.
        std::optional<std::optional<ChartSettings>> result;
        // The lambda has a name because a coroutine lambda reads its captures from the closure,
        // which must live until the coroutine ends. A temporary would be gone once the dialog
        // waits.
        auto run = [&]() -> QCoro::Task<> { result = co_await showChartSettingsSheet(&window, in); };
        auto task = run();
        test::drainEvents();
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("strat-levels-note"))) << "no strategy, no row";
        EXPECT_FALSE(find(QStringLiteral("param-均线 MA-5/10/20"))) << "SAR alone has no periods";
        // The order matters: the percent axis switches the chart to candles, and the time-share
        // tap then brings the mode back while the axis stays.
        ToolsEnv::click(chipByText(QStringLiteral("百分比")));
        ToolsEnv::click(chipByText(QStringLiteral("分时")));
        // KDJ has to be on before its period chips exist, so this tap comes before the one on 14.
        tap(QStringLiteral("sheet-sub-kdj"));
        tap(QStringLiteral("param-随机指标 KDJ-14"));
        tap(confirm ? QStringLiteral("chart-settings-ok") : QStringLiteral("chart-settings-cancel"));
        // The dialog answers through the event loop, so the test spins until the coroutine has
        // stored its result.
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
        if (!confirm) {
            EXPECT_FALSE(*result) << "cancel changes nothing";
            continue;
        }
        ASSERT_TRUE(*result);
        const ChartSettings& s = **result;
        EXPECT_EQ(s.mode, VtChartMode::timeshare) << "the mode chosen after the axis stays";
        EXPECT_EQ(s.axis, VtPriceAxis::percent);
        EXPECT_EQ(s.subs, VtSubSet{VtSubIndicator::kdj});
        EXPECT_EQ(s.params.kdj, 14);
        // SAR was never tapped, so it must come back as it went in.
        EXPECT_EQ(s.overlays, VtOverlaySet{VtOverlay::sar});
    }
    vtSetAnimationsEnabled(true);
}

// The chart column of a game: the legend over the chart from 700 px of chart width and
// above it below that, the drawing tools resting under or beside it, the bar below.
TEST(TrainingChartColumn, LegendAndToolsByWidth) {
    test::ReviewEnv env;
    state::Watch watching = env.scope.watch(sessionControllerProvider, [] {});
    auto& controller = env.scope.notifier(sessionControllerProvider);
    SessionStart start;
    start.mode = QStringLiteral("blind_a");
    start.parkActive = true;
    // The game must have started before the loop, which reads the controller's view without
    // checking that there is one.
    test::await(controller.start(start));
    struct Case {
        int width;
        bool over;
        int homeTop;
    };
    // At 1280 px the legend lies over the chart and the tools rest at 24. At 700 px it sits above
    // the chart, so they rest at 4.
    for (const Case c : {Case{1280, true, 24}, Case{700, false, 4}}) {
        env.window.resize(c.width, 800);
        // Each width gets its own body, destroyed at the end of the pass. Deleting it also
        // detaches it from the window, so the window does not delete it again.
        auto body = std::make_unique<TrainingBody>(env.scope, &env.window);
        body->setGeometry(0, 0, c.width, 800);
        body->show();
        body->setState(*controller.state().view, false, false, false);
        test::drainEvents();
        ChartLegend* legend = body->legend();
        ASSERT_TRUE(legend) << c.width;
        EXPECT_EQ(legend->isCompact(), !c.over) << c.width;
        EXPECT_FALSE(legend->items().empty()) << c.width;
        EXPECT_EQ(body->refTools()->y(), c.homeTop) << c.width;
        EXPECT_EQ(body->refTools()->row()->isVisible(), true) << c.width;
        EXPECT_TRUE(body->indicatorBar()->findChild<QWidget*>(QStringLiteral("bar-settings"))) << "the training bar has the gear";
        if (c.over) {
            // Over the chart, clear of the price axis.
            QWidget* stack = legend->parentWidget();
            EXPECT_EQ(legend->pos(), QPoint(8, 4));
            // In Qt a rectangle's right edge is left + width - 1, so 1 is added to get the true
            // edge before the 70 px of the price axis are left free.
            EXPECT_LE(legend->geometry().right() + 1, stack->width() - 70);
            EXPECT_LE(legend->geometry().right(), body->refTools()->x()) << "beside the tools";
            // The legend covers part of the chart, so it must let the pointer through or the hover
            // would stop beneath it.
            EXPECT_TRUE(legend->testAttribute(Qt::WA_TransparentForMouseEvents));
            // A legend that wraps keeps the tools off its text.
            test::await(env.scope.notifier(indicatorPrefsProvider)
                            .setSubs({VtSubIndicator::macd, VtSubIndicator::kdj, VtSubIndicator::rsi, VtSubIndicator::wr}));
            // No new state is passed to the body after this. The longer legend must come from the
            // body following the stored preferences itself.
            test::await(env.scope.notifier(indicatorPrefsProvider).setOverlays({VtOverlay::ma, VtOverlay::boll}));
            test::drainEvents();
            // Makes sure that the legend has really wrapped; on one line the two checks below
            // would say nothing about wrapping.
            ASSERT_GT(legend->height(), 30) << "two lines";
            // The legend grows downwards beside the tools, so they have no reason to leave their
            // home.
            EXPECT_EQ(body->refTools()->y(), 24);
            EXPECT_LE(legend->geometry().right(), body->refTools()->x()) << "a wrapping legend stays beside the tools";
        }
    }
}

}  // namespace
}  // namespace vt
