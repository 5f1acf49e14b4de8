// The statistics page against the local training server, and the trend card on its own.

#include "design/async_view.h"
#include "design/mini_line_chart.h"
#include "design/modal.h"
#include "design/text.h"
#include "features/lobby/api.h"
#include "features/stats/ui/stats_page.h"
#include "features/stats/ui/stats_views.h"
#include "features/training/reading.h"

#include "support/app_window.h"
#include "support/async.h"
#include "support/devserver.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::await;
using test::DevServer;
using test::spinUntil;

// A signed-in window with the statistics page, shared by the StatsScreen tests. A test first plays
// games through the repository, then calls open(), and reads the page by object name. Games are
// set to eight bars so that several can be played quickly.
struct StatsApp : test::AppWindow {
    StatsApp() : AppWindow(routes(), R"({"total_bars": 8, "warmup_bars": 30, "context_bars": 4})") {
        show(1280, 900);
        // The page is for signed-in players.
        signIn("stats-player");
    }

    // Only the statistics page is built for real here. The other paths are listed by name, so that
    // a test can leave the page and check where the router went.
    static std::shared_ptr<const VtRouteTable> routes() {
        return routesOf({{QStringLiteral("/stats"), [](const VtRouteMatch&) -> QWidget* { return new StatsPage; }}},
                        {"/", "/practice", "/training", "/login"});
    }

    // A game played to its end; with `order` false it is ended at once, before any bar or
    // order, and so finishes without a score.
    void play(const QString& mode, std::optional<QString> pattern = std::nullopt, bool order = true) {
        // An unset pattern stands for no restriction; the matrix shows such a game under 不限形态.
        OpenOptions o = parked();
        o.pattern = pattern;
        auto v = await(repo()->open(mode, false, o));
        // One buy per game is what the cost test relies on: six games with one opening each
        // average 1.00. The view is replaced after each call, so the check for a finished game
        // looks at the latest reply.
        if (order) {
            OrderRequest buy;
            buy.side = TradeSide::buy;
            buy.pct = 0.5;
            v = await(repo()->order(v.sessionId, buy));
            // Fifty is well above the eight bars of a game, so one call is enough to run through
            // it.
            v = await(repo()->step(v.sessionId, 50));
        }
        // The stepping may already have ended the game, and then finishing it again is skipped. A
        // game without an order always comes here unfinished unless the opening reply says
        // otherwise.
        if (!v.isFinished()) await(repo()->finish(v.sessionId));
    }

    template <class T = QWidget>
    T* find(const QString& name) { return window.findChild<T*>(name); }
    QString textOf(const QString& name) {
        if (auto* t = find<VtText>(name)) return t->text();
        for (StatsLines* lines : window.findChildren<StatsLines*>())
            if (auto text = lines->text(name)) return *text;
        return QStringLiteral("<none>");
    }
    // A missing card or a card without rows both read as an empty list, so callers check the size
    // before they take an element.
    QStringList trendRows() {
        auto* trend = find<StatsTrend>(QStringLiteral("stats-trend-view"));
        return trend && trend->rows() ? trend->rows()->keys() : QStringList();
    }
    // Opens the page and waits until the report is shown (or failed).
    bool open() {
        router().go(QStringLiteral("/stats"));
        // The page and its async view may not exist on the first polls, so both are tested before
        // use. Any state other than loading ends the wait, an error included; a test that needs
        // data has to find that out from what is shown.
        return spinUntil([&] {
            auto* page = qobject_cast<StatsPage*>(router().currentPage());
            return page && page->asyncView() && page->asyncView()->shows() != VtAsyncView::Shows::loading;
        });
    }
    void click(QWidget* w) {
        // A fatal assertion leaves only this helper, not the test that called it. The test goes on
        // after a missing widget and fails again at its next expectation.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

// Accepts a null card and then returns an empty string, so a card that was not found shows up as a
// wrong title.
QString cardTitle(QWidget* card) {
    auto* t = card ? card->findChild<VtText*>(QStringLiteral("stats-card-title")) : nullptr;
    return t ? t->text() : QString();
}

TEST(StatsScreen, ShowsTheReportOfTheGamesPlayed) {
    StatsApp app;
    // Five games on one pattern just reach the minimum for a reliable cell, and the ETF game stays
    // below it. Together they make six in one bucket, above the minimum of three, so the bucket
    // has figures although the ETF cell has none.
    for (int i = 0; i < 5; ++i) app.play(QStringLiteral("blind_a"), QStringLiteral("ma_golden_cross"));
    app.play(QStringLiteral("etf"));
    ASSERT_TRUE(app.open());

    for (const char* key : {"stats-source", "stats-trend", "stats-matrix", "stats-costs", "stats-split", "stats-skill", "stats-notes"})
        EXPECT_NE(app.find(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_EQ(app.find(QStringLiteral("stats-empty")), nullptr);

    const auto sayings = app.find(QStringLiteral("stats-source"))->findChildren<StatsSay*>();
    // The count has to be fatal, because the next lines index the list.
    ASSERT_EQ(sayings.size(), 2);
    EXPECT_EQ(sayings[0]->text(), "只统计计分的那批局，与段位、榜、成就是同一把尺：一共打过 6 局，其中 6 局计分。");
    EXPECT_EQ(sayings[1]->text(), "一行至少 5 局才算得出数；一个周/月至少 3 局才有数字 —— 不够的地方只说局数，不印百分比。");

    // The matrix: the five pattern games are one reliable cell, the ETF game too few.
    EXPECT_TRUE(app.textOf(QStringLiteral("matrix-cell-A股盲练-均线金叉")).startsWith("均线金叉 · 5 局 · 胜率 "));
    EXPECT_EQ(app.textOf(QStringLiteral("matrix-cell-ETF-不限形态")), "不限形态 · 1 局（还不够比高低）");
    EXPECT_EQ(app.textOf(QStringLiteral("matrix-mode-A股盲练")), "A股盲练");

    // All games finished this week: one bucket, so no line yet.
    EXPECT_EQ(app.find(QStringLiteral("stats-trend-chart")), nullptr);
    EXPECT_EQ(app.textOf(QStringLiteral("stats-trend-say")), "有数的桶还连不成一条折线，下面就逐桶看。");
    // The rows are read by key, and weekly keys are told from monthly ones by "-W". The exact week
    // is left open, as it depends on the day of the run.
    const QStringList weekRows = app.trendRows();
    ASSERT_EQ(weekRows.size(), 1);
    EXPECT_TRUE(weekRows[0].startsWith("trend-bucket-") && weekRows[0].contains("-W")) << weekRows[0].toStdString();
    EXPECT_TRUE(app.textOf(weekRows[0]).contains(" · 6 局 · ")) << app.textOf(weekRows[0]).toStdString();
    app.click(app.find(QStringLiteral("stats-span-month")));
    // There is no wait after the click: the rows of the other span have to be in place as soon as
    // the click has been handled.
    const QStringList monthRows = app.trendRows();
    ASSERT_EQ(monthRows.size(), 1);
    EXPECT_FALSE(monthRows[0].contains("-W"));
    EXPECT_TRUE(app.find<StatsSpanChip>(QStringLiteral("stats-span-month"))->selected());
    EXPECT_FALSE(app.find<StatsSpanChip>(QStringLiteral("stats-span-week"))->selected());

    auto metric = [&](const char* key) {
        auto* m = app.find<StatsMetric>(QString::fromLatin1(key));
        return m ? m->label() + QLatin1Char('=') + m->value() : QStringLiteral("<none>");
    };
    // All six games were opened by the test itself, so they count on the self side and the
    // same-question side shows zeros. The net result depends on the prices, so only the start of
    // the text is compared.
    EXPECT_TRUE(metric("split-self").startsWith("自选（自己挑的题）=6 局 · 净胜 ")) << metric("split-self").toStdString();
    EXPECT_EQ(metric("split-same"), "同题（今日一题）=0 局 · 净胜 +0 局");
    EXPECT_EQ(metric("cost-avg-opens"), "一局平均开仓=1.00 笔");
    EXPECT_NE(app.find(QStringLiteral("cost-slippage-note")), nullptr);
    auto* skill = app.find<StatsSkillRows>(QStringLiteral("stats-skill-rows"));
    ASSERT_NE(skill, nullptr);
    // Only the pattern with five games gets a row; the ETF game, played without a pattern, adds
    // none.
    EXPECT_EQ(skill->keys(), QStringList{"skill-row-均线金叉"});
    EXPECT_TRUE(skill->detail(QStringLiteral("skill-row-均线金叉"))->startsWith("胜率 "));

    // The week's theme leads to a new game on that pattern.
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("stats-next-cta")) != nullptr; }));
    EXPECT_EQ(cardTitle(app.find(QStringLiteral("stats-next-step"))), "这周练什么");
    app.click(app.find(QStringLiteral("stats-next-cta")));
    ASSERT_TRUE(spinUntil([&] { return app.router().current().path == QStringLiteral("/training"); }));
    // The server chooses the theme, so the expected pattern id is read from the provider and not
    // written into the test. Each level is checked for presence before the id is used.
    const auto week = app.scope->read(weekProvider);
    ASSERT_TRUE(week.value && *week.value && (*week.value)->theme);
    EXPECT_EQ(app.router().current().query.value(QStringLiteral("new")), "1");
    EXPECT_EQ(app.router().current().query.value(QStringLiteral("pat")), (*week.value)->theme->id);
}

// An empty page has two causes, no finished game or finished games that do not count, and the
// title has to tell them apart.
TEST(StatsScreen, EmptyStateSaysWhetherAnyGameWasFinished) {
    struct Case {
        int unscored;  // games ended before any order or bar
        const char* title;
    };
    const Case cases[] = {{0, "还没有打完的局"}, {2, "还没有计分的局"}};
    for (const Case& c : cases) {
        StatsApp app;
        // With order false these games are finished but carry no score, so the report has nothing
        // to show while its count of played games is not zero.
        for (int i = 0; i < c.unscored; ++i) app.play(QStringLiteral("blind_a"), std::nullopt, false);
        ASSERT_TRUE(app.open());
        ASSERT_NE(app.find(QStringLiteral("stats-empty")), nullptr) << c.title;
        EXPECT_EQ(app.find(QStringLiteral("stats-scroll")), nullptr);
        EXPECT_EQ(cardTitle(app.find(QStringLiteral("stats-empty-card"))), QString::fromUtf8(c.title));
        const QString said = app.find(QStringLiteral("stats-empty-card"))->findChild<StatsSay*>()->text();
        // Compares two truth values, so both directions are checked: two unscored games must be
        // mentioned as 2, and with none the sentence about finished games must be absent.
        EXPECT_EQ(said.contains(QStringLiteral("已经打完 %1 局").arg(c.unscored)), c.unscored > 0) << said.toStdString();
        // The lobby replaces the page instead of stacking on it.
        app.click(app.find(QStringLiteral("stats-empty-go-practice")));
        ASSERT_TRUE(spinUntil([&] { return app.router().current().path == QStringLiteral("/practice"); }));
        // A depth of 1 shows that going back cannot return to the statistics page.
        EXPECT_EQ(app.router().depth(), 1);
    }
}

TEST(StatsScreen, AReportOfTheWrongShapeFailsWithRetry) {
    StatsApp app;
    // The reply is a success by status and by its own flag, so the failure can only come from
    // reading it: notes holds a number where a string belongs. With count 1 the fault serves a
    // single request, and the retry gets the real report.
    DevServer::shared().addFault({{"path", "/api/train/report"}, {"status", 200},
                                  {"body", R"({"success": true, "data": {"games": 3, "notes": [1]}, "message": ""})"}, {"count", 1}});
    ASSERT_TRUE(app.open());
    auto* page = qobject_cast<StatsPage*>(app.router().currentPage());
    ASSERT_EQ(page->asyncView()->shows(), VtAsyncView::Shows::error);
    auto* retry = app.find<QAbstractButton>(QStringLiteral("async-error-retry"));
    ASSERT_NE(retry, nullptr);
    app.click(retry);
    // The page pointer is still used after the click, so the retry has to reload inside the same
    // page and not replace it.
    ASSERT_TRUE(spinUntil([&] { return page->asyncView()->shows() == VtAsyncView::Shows::data; }));
    EXPECT_NE(app.find(QStringLiteral("stats-empty")), nullptr);
    // One request from opening and one from the button. A third would mean that the page also
    // retries by itself. The fault above is given without the /vt prefix, the count is asked with
    // it.
    EXPECT_EQ(DevServer::shared().requestCount("/vt/api/train/report"), 2);
}

// Builds the card directly from JSON, without a window or server, since live games fall into one
// week and cannot produce a line with several points.
TEST(StatsTrendCard, OpensOnTheSpanThatHasBucketsAndDrawsOnlyValuedOnes) {
    struct Case {
        const char* json;
        bool weekly;
        int points;  // of the chart; 0: no chart
        int rows;
    };
    const Case cases[] = {
        {R"({"monthly": [{"key": "2026-05", "games": 4, "excess_pp": 1}]})", false, 0, 1},
        {"{}", true, 0, 0},
        {R"({"weekly": [{"key": "a", "excess_pp": 1}, {"key": "b", "games": 1}, {"key": "c", "excess_pp": -2}]})", true, 2, 3},
    };
    for (const Case& c : cases) {
        StatsTrend trend(test::readAs<ReportTrend>(c.json));
        EXPECT_EQ(trend.weekly(), c.weekly) << c.json;
        // A missing chart counts as 0 points. In the last case the chart has two points but the
        // list has three rows: bucket b has no excess, so it is listed but not drawn. The single
        // monthly bucket has a row and no chart.
        EXPECT_EQ(trend.chart() ? int(trend.chart()->series().front().size()) : 0, c.points) << c.json;
        EXPECT_EQ(trend.rows() ? trend.rows()->keys().size() : 0, c.rows) << c.json;
    }
    // Both spans empty: the same sentence on either chip.
    StatsTrend empty(ReportTrend{});
    // The text is copied before the switch and the label is looked up again afterwards, so the
    // check holds whether the card updates the label or builds a new one.
    const QString none = empty.findChild<VtText*>(QStringLiteral("stats-trend-say"))->text();
    empty.setWeekly(false);
    EXPECT_EQ(empty.findChild<VtText*>(QStringLiteral("stats-trend-say"))->text(), none);
    EXPECT_TRUE(none.startsWith("这一档服务端还没有分桶"));
}

}  // namespace
}  // namespace vt
