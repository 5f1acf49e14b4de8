// The review page's chart against the local training server: it loads once, and again
// only when what it shows changes; a picked trip frames it and a picked gap is marked;
// the player's drawings stay through those reloads; the readout stays on the frame's end;
// failures.

#include "design/async_view.h"
#include "design/text.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/parts/review_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/chart_ids.h"
#include "kline/chart/reveal_source.h"

#include "features/training/ui/review_fixture.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;
using Json = nlohmann::ordered_json;

// Gives an empty string when no VtText has that name, so a missing label fails the comparison
// instead of crashing the test.
QString textOf(QWidget* root, const QString& key) {
    auto* t = root->findChild<VtText*>(key);
    return t ? t->text() : QString();
}

// A finished game with two round trips and the bars after its settlement.
QString tradedGame(ReviewEnv& env) {
    // The steps add up to 2 x (3 + 4) + 2 = 16. The fixture's game has 40 bars with 20 shown at
    // the start, so finish() settles it around bar 36 and leaves bars after the settlement for the
    // tail.
    auto r = env.repo();
    OpenOptions options;
    options.parkActive = true;
    const QString id = test::await(r->open(QStringLiteral("blind_a"), false, options)).sessionId;
    for (int i = 0; i < 2; ++i) {
        test::await(r->step(id, 3));
        test::await(r->order(id, OrderRequest{TradeSide::buy, std::nullopt, 0.5, std::nullopt}));
        test::await(r->step(id, 4));
        test::await(r->order(id, OrderRequest{TradeSide::sell, std::nullopt, 1.0, std::nullopt}));
    }
    test::await(r->step(id, 2));
    test::await(r->finish(id));
    return id;
}

// The chart works on the base's scope and window, so it has to be gone before they are. Derived
// destructors and members run before the base's, which gives that order.
struct ChartEnv : ReviewEnv {
    ReviewChart* open(const QString& id) {
        // The new chart is built before the assignment deletes the old one, so for a moment both
        // exist. A test that needs the old one's reads released first resets it itself.
        chart = std::make_unique<ReviewChart>(scope, id, &window);
        // No layout manages the chart here, so it gets its size by hand. It also needs its own
        // show(), because a child added to a window already on screen starts hidden.
        chart->setGeometry(0, 0, 960, chart->sizeHint().height());
        chart->show();
        return chart.get();
    }
    // Settled: the game and its review are in the chart.
    bool settled(const QString& id) {
        // The chart can load with the game before the review has arrived. Comparing the tail
        // counts rules that state out, and also a framed chart, whose tail is 0. The order of the
        // checks guards the dereferences.
        return chart->loaded() && scope.read(reviewProvider(id)).value && !chart->loaded()->bars.empty() &&
               chart->loaded()->tailBars == int(scope.read(reviewProvider(id)).value->tailBars.size());
    }
    ~ChartEnv() { chart.reset(); }
    std::unique_ptr<ReviewChart> chart;
};

TEST(ReviewChart, LoadsAgainOnlyWhenWhatItShowsChanges) {
    ChartEnv env;
    const QString id = tradedGame(env);
    ReviewChart* chart = env.open(id);
    ASSERT_TRUE(test::spinUntil([&] { return env.settled(id); }));
    // Both are copied, so the expected values stay put when the holders are invalidated or read
    // again below.
    const SessionReview review = *env.scope.read(reviewProvider(id)).value;
    const SessionView game = *env.scope.read(reviewSessionProvider(id)).value;
    ASSERT_FALSE(review.gaps.empty());
    ASSERT_FALSE(review.tailBars.empty());
    // With no trip picked, the chart reveals the played bars and the tail together.
    EXPECT_EQ(chart->controller().revealedCount(), int(game.bars.size() + review.tailBars.size()));
    // The caption is compared on its first ten characters; the words after them are left open.
    EXPECT_EQ(textOf(chart, QStringLiteral("review-tail-caption")).left(10), QStringLiteral("虚线框住的是结算之后"));

    // The same game and review arriving again: nothing is loaded again.
    const int loads = chart->loads();
    env.scope.invalidate(reviewProvider(id));
    env.scope.invalidate(reviewSessionProvider(id));
    ASSERT_TRUE(test::spinUntil([&] { return !env.scope.read(reviewProvider(id)).loading && !env.scope.read(reviewSessionProvider(id)).loading; }));
    // A reload set off by the new values may still be queued. Running the events first keeps the
    // count below from matching merely because nothing has happened yet.
    test::drainEvents();
    EXPECT_EQ(chart->loads(), loads);

    // A gap picked in the list: one more dashed span, without a label; picked again, gone.
    const ReviewGap gap = review.gaps.front();
    // The toggle changes the holder at once, while the chart follows later, hence the wait.
    // Waiting for exactly one more load also makes a pick that keeps reloading stand out.
    env.scope.notifier(focusedGapProvider(id)).toggle(gap);
    ASSERT_TRUE(test::spinUntil([&] { return chart->loads() == loads + 1; }));
    const auto& waves = chart->loaded()->marks.waves;
    EXPECT_NE(std::find(waves.begin(), waves.end(), VtWaveMark{gap.fromI, gap.toI, gap.impactPct, 0}), waves.end());
    env.scope.notifier(focusedGapProvider(id)).toggle(gap);
    ASSERT_TRUE(test::spinUntil([&] { return chart->loads() == loads + 2; }));
    // The marks are fetched again through loaded(), since the reference above was taken from the
    // previous load.
    EXPECT_EQ(std::find(chart->loaded()->marks.waves.begin(), chart->loaded()->marks.waves.end(),
                        VtWaveMark{gap.fromI, gap.toI, gap.impactPct, 0}),
              chart->loaded()->marks.waves.end());
}

TEST(ReviewChart, APickedTripFramesTheChartUntilTheBannerClearsIt) {
    ChartEnv env;
    const QString id = tradedGame(env);
    ReviewChart* chart = env.open(id);
    ASSERT_TRUE(test::spinUntil([&] { return env.settled(id); }));
    const SessionReview review = *env.scope.read(reviewProvider(id)).value;
    // Measured before the pick, as the base for the height check once the banner is there.
    const int unframedHeight = chart->findChild<QWidget*>(QStringLiteral("review-chart-block"))->height();
    // The second trip is used so that the first trip's fills lie before the frame and its own sell
    // lies after it.
    const int open = review.trips.at(1).openI;

    env.scope.notifier(hindsightProvider(id)).toggle(open);
    ASSERT_TRUE(test::spinUntil([&] { return chart->loaded()->frameBar == open; }));
    // Bar indices count from 0: a trip opened at index 29 reveals 30 bars, 0 to 29, and the banner
    // then speaks of bar 30.
    EXPECT_EQ(chart->controller().revealedCount(), open + 1);  // no tail, the open bar last
    EXPECT_EQ(chart->loaded()->tailBars, 0);
    // The bound includes the open bar itself, because the trip's own buy happened there. Its sell
    // and later fills would give away what came next.
    for (const VtFillMark& f : chart->loaded()->marks.fills) EXPECT_LE(f.barIndex, open);
    EXPECT_TRUE(chart->loaded()->marks.waves.empty());
    auto* banner = chart->findChild<QWidget*>(QStringLiteral("hindsight-banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(chart));
    EXPECT_EQ(textOf(chart, QStringLiteral("hindsight-text")), QStringLiteral("只看到第 %1 根 —— 你按下按钮那一刻的画面").arg(open + 1));
    EXPECT_GT(chart->findChild<QWidget*>(QStringLiteral("review-chart-block"))->height(), unframedHeight);  // room for the banner
    // These two are not built at all while framed, so the check is for a null pointer. The banner
    // is different: it stays in the tree and is hidden, which is why its pointer can still be used
    // after the clear.
    EXPECT_EQ(chart->findChild<QWidget*>(QStringLiteral("review-tail-caption")), nullptr);
    EXPECT_EQ(chart->findChild<QWidget*>(QStringLiteral("review-rule-none")), nullptr);

    // "看全部" ends the framing.
    QTest::mouseClick(chart->findChild<QWidget*>(QStringLiteral("hindsight-clear")), Qt::LeftButton);
    // The click clears the holder synchronously; the chart's reload comes later and is waited for.
    EXPECT_EQ(env.scope.read(hindsightProvider(id)), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !chart->loaded()->frameBar; }));
    EXPECT_FALSE(banner->isVisibleTo(chart));
    EXPECT_EQ(chart->controller().revealedCount(),
              int(env.scope.read(reviewSessionProvider(id)).value->bars.size() + review.tailBars.size()));
}

// The x of every point of the player's drawings, in the order they were drawn.
std::vector<double> drawnRows(const VtChartController& c) {
    // Needs a built chart with at least one pane, so callers wait for controller().chart() first.
    // Prices are left out: reloads are expected to disturb the rows.
    std::vector<double> xs;
    for (const auto& m : c.chart()->panes().front()->graph(vtid::kDraw)->markers)
        for (const ChartCoord& p : m->coords) xs.push_back(p.x);
    return xs;
}

TEST(ReviewChart, DrawingsOutliveAPickedTripOrGap) {
    ChartEnv env;
    const QString id = tradedGame(env);
    ReviewChart* chart = env.open(id);
    // Besides settled data this waits for the chart object, which drawnRows() dereferences.
    ASSERT_TRUE(test::spinUntil([&] { return env.settled(id) && chart->controller().chart(); }));
    const SessionReview review = *env.scope.read(reviewProvider(id)).value;
    VtChartController& c = chart->controller();
    c.addTrendLine();
    // The line starts from the close of the last revealed row. That row lies in the tail and is
    // cut off by the frame below, so the drawing really has to be adapted. The count of 2 covers
    // the trend line and this one.
    c.addRefLine(c.source().barAtRow(c.revealedRows() - 1)->close);
    ASSERT_EQ(c.refLineCount(), 2);
    const std::vector<double> drawn = drawnRows(c);

    // Framed at a trip the line ends on the frame's last row; unframed it is back where it was.
    const int loads = chart->loads();
    env.scope.notifier(hindsightProvider(id)).toggle(review.trips.at(0).openI);
    ASSERT_TRUE(test::spinUntil([&] { return chart->loads() == loads + 1; }));
    EXPECT_EQ(c.refLineCount(), 2);
    // Rows run from 0 to revealedRows() - 1, so a frame of 23 rows allows x up to 22.
    for (double x : drawnRows(c)) EXPECT_LT(x, c.revealedRows());
    env.scope.notifier(hindsightProvider(id)).clear();
    ASSERT_TRUE(test::spinUntil([&] { return chart->loads() == loads + 2; }));
    // Exact equality is meant: moving the line into the frame must not overwrite the position it
    // was drawn at, or it could not return to it.
    EXPECT_EQ(drawnRows(c), drawn);

    ASSERT_FALSE(review.gaps.empty());
    env.scope.notifier(focusedGapProvider(id)).toggle(review.gaps.front());
    // A picked gap reloads the chart too, but leaves the rows as they are, so the drawings must
    // not shift.
    ASSERT_TRUE(test::spinUntil([&] { return chart->loads() == loads + 3; }));
    EXPECT_EQ(drawnRows(c), drawn);
}

TEST(ReviewChart, TheReadoutStaysOnTheFrameEndInEveryPeriod) {
    ChartEnv env;
    const QString id = tradedGame(env);
    ReviewChart* chart = env.open(id);
    ASSERT_TRUE(test::spinUntil([&] { return env.settled(id); }));
    const SessionView game = *env.scope.read(reviewSessionProvider(id)).value;
    VtChartController& c = chart->controller();
    // Turns a missing row into a null bar, so a lost readout is caught by the assertions before
    // its index is read.
    const auto barAt = [&](std::optional<int> row) { return row ? c.source().barAtRow(*row) : nullptr; };

    // Day: the last played bar, not the last bar after the settlement.
    ASSERT_NE(barAt(c.hoverRow()), nullptr);
    // Bars are compared by index rather than row, as row numbers mean something else once days are
    // merged into weeks.
    EXPECT_EQ(barAt(c.hoverRow())->index, game.bars.back().index);
    EXPECT_EQ(chart->pinnedRow(), c.hoverRow());

    // The pointer elsewhere keeps the readout there; once it leaves, the pin returns.
    c.setHoverRow(3);
    EXPECT_EQ(c.hoverRow(), 3);
    c.setHoverRow(std::nullopt);
    EXPECT_EQ(barAt(c.hoverRow())->index, game.bars.back().index);

    // Week: the week that holds the settlement bar.
    test::await(env.scope.notifier(indicatorPrefsProvider).setPeriod(VtPeriod::week));
    ASSERT_TRUE(test::spinUntil([&] { return c.period() == VtPeriod::week; }));
    // Drops a leftover hover row, so what is read next is the pin worked out for the weekly rows.
    c.setHoverRow(std::nullopt);
    const KlineBar* week = barAt(c.hoverRow());
    ASSERT_NE(week, nullptr);
    // Just a lower bound: a week can hold days after the settlement, so its bar may carry a later
    // index than the last played one.
    EXPECT_GE(week->index, game.bars.back().index);
    const auto span = c.source().spanOfRow(*c.hoverRow());
    ASSERT_TRUE(span.has_value());
    test::await(env.scope.notifier(indicatorPrefsProvider).setPeriod(VtPeriod::day));
}

TEST(ReviewChart, AFailedGameShowsTheFailureCardAndBothFailedNothing) {
    ChartEnv env;
    const QString id = tradedGame(env);
    // Set before the chart opens, since opening it sends the request. The fault answers one
    // request and is then used up, so the second half of the test sets it again.
    ReviewEnv::fault("GET", ReviewEnv::apiPath(id), 500, Json{{"success", false}, {"message", "忙"}});
    ReviewChart* chart = env.open(id);
    ASSERT_TRUE(test::spinUntil([&] { return chart->findChild<QWidget*>(QStringLiteral("async-error-card")) != nullptr; }));
    EXPECT_TRUE(textOf(chart, QStringLiteral("async-error-text")).startsWith(QStringLiteral("图没取到：")));
    // The notes exist but are hidden while the card is shown.
    EXPECT_FALSE(chart->findChild<QWidget*>(QStringLiteral("review-chart-notes"))->isVisibleTo(chart));
    EXPECT_FALSE(chart->loaded().has_value());

    ReviewEnv::fault("GET", ReviewEnv::apiPath(id), 500, Json{{"success", false}, {"message", "忙"}});
    ReviewEnv::fault("GET", ReviewEnv::apiPath(id, "/review"), 500, Json{{"success", false}, {"message", "忙"}});
    // The review loaded fine in the first half and has to fail now. The old chart is removed and
    // the events are run first, so that the new chart asks the server again.
    env.chart.reset();
    test::drainEvents();
    chart = env.open(id);
    ASSERT_TRUE(test::spinUntil([&] { return env.scope.read(reviewProvider(id)).error && env.scope.read(reviewSessionProvider(id)).error; }));
    // Gives a card time to appear before its absence is checked.
    test::drainEvents();
    EXPECT_EQ(chart->findChild<QWidget*>(QStringLiteral("async-error-card")), nullptr);
}

}  // namespace
}  // namespace vt
