// The home page and the wallet against the local training server: a new guest, a guest
// who knows the game, a signed-in player with games, other players on the board, cards
// that fail one by one, and the ledger's empty, full and unreadable states.

#include "app/back_button.h"
#include "core/net/failure_policy.h"
#include "design/pull_refresh.h"
#include "features/home/model/wallet.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/achievement_views.h"
#include "features/home/ui/home_guide.h"
#include "features/home/ui/home_page.h"
#include "features/training/state/how_to_play.h"
#include "home_app.h"
#include "support/manual_clock.h"

#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <map>

namespace vt {
namespace {

using test::DevServer;
using test::HomeApp;
using test::spinUntil;
using namespace std::chrono_literals;

// The sheet or dialog on top, when it is the one named.
QWidget* sheet(HomeApp& app, const QString& name) {
    QWidget* top = app.modal();
    if (!top) return nullptr;
    return top->objectName() == name ? top : top->findChild<QWidget*>(name);
}

HomePage* homeOf(HomeApp& app) { return qobject_cast<HomePage*>(app.router().currentPage()); }

// The cards of one column of the grid, in order, that are shown.
QStringList cardsIn(HomeApp& app, const QString& column) {
    QStringList out;
    auto* col = app.find(column);
    if (!col) return out;
    for (int i = 0; i < col->layout()->count(); ++i) {
        QWidget* w = col->layout()->itemAt(i)->widget();
        if (!w || !w->isVisibleTo(&app.window)) continue;
        // A card, or the slot that holds it.
        QString name = w->objectName();
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!name.isEmpty()) break;
            if (c->objectName().startsWith(QStringLiteral("home-")) && c->isVisibleTo(&app.window)) name = c->objectName();
        }
        out << name;
    }
    return out;
}

TEST(HomeScreen, ANewGuestIsShownTheGameTheLessonsAndTheModes) {
    HomeApp app;
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-guide")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-mode-blind_a")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-learn-card")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-achievements")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-leaderboard")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-daily-card")));

    // Motion is off: the demo stands complete with its badge.
    auto* demo = app.find<GuideDemoChart>(QStringLiteral("home-demo-chart"));
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->candles(), 20);
    EXPECT_EQ(demo->badgeOpacity(), 1);
    EXPECT_TRUE(app.find(QStringLiteral("home-step-1"))->property("active").toBool());
    EXPECT_FALSE(app.find(QStringLiteral("home-step-2"))->property("done").toBool());
    EXPECT_EQ(app.text(QStringLiteral("home-cta-sub")), "两三分钟看到揭晓 · 不用登录");

    EXPECT_EQ(app.find(QStringLiteral("home-grid-2col")) != nullptr, true);
    EXPECT_EQ(cardsIn(app, QStringLiteral("home-col-left")),
              (QStringList{QStringLiteral("home-guide"), QStringLiteral("home-learn-card"), QStringLiteral("home-modes")}));
    EXPECT_EQ(cardsIn(app, QStringLiteral("home-col-right")),
              (QStringList{QStringLiteral("home-achievements"), QStringLiteral("home-leaderboard")}));
    EXPECT_TRUE(app.text(QStringLiteral("home-modes-count")).endsWith(QStringLiteral("个品类，都是真实历史行情；点一个就开一局。")));
    EXPECT_TRUE(spinUntil([&] { return app.text(QStringLiteral("home-mode-pool-blind_a")).endsWith(QStringLiteral("个标的")); }));
    EXPECT_EQ(app.text(QStringLiteral("home-achievements-count")), "成就 0 / 9");
    EXPECT_EQ(app.text(QStringLiteral("leaderboard-empty")), "还没有人打满 5 局。");
    EXPECT_EQ(app.text(QStringLiteral("home-leaderboard-me")), "登录后你打完的局才会上榜。");
    EXPECT_EQ(app.text(QStringLiteral("daily-empty")), "今天还没人上榜");
    EXPECT_FALSE(app.shown(QStringLiteral("home-recent")));
    EXPECT_FALSE(app.shown(QStringLiteral("home-resume")));
    // A guest's profile and recent games are never asked for.
    EXPECT_EQ(app.requests("/vt/api/train/profile"), 0);
    EXPECT_EQ(app.requests("/vt/api/train/history"), 0);

    app.click(QStringLiteral("home-first-game"));
    EXPECT_EQ(app.router().location(), "/training?mode=blind_a&new=1");
}

TEST(HomeScreen, AGuestWhoKnowsTheGameIsAskedToLogInAndResumes) {
    HomeApp app(500, 800, {{QStringLiteral("vt.how_to_play_seen"), true}});
    const QString id = app.running();
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-resume")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-guide")));
    EXPECT_TRUE(app.find(QStringLiteral("home-step-1"))->property("done").toBool());
    EXPECT_TRUE(app.find(QStringLiteral("home-step-2"))->property("active").toBool());
    EXPECT_FALSE(app.find(QStringLiteral("home-demo-chart")));
    // With a game to finish, the guide does not offer another.
    ASSERT_TRUE(spinUntil([&] { return !app.find(QStringLiteral("home-next-game")); }));
    EXPECT_FALSE(app.find(QStringLiteral("home-login")));
    EXPECT_TRUE(app.find(QStringLiteral("home-grid-1col")));
    EXPECT_TRUE(app.find(QStringLiteral("home-status")));
    EXPECT_EQ(app.text(QStringLiteral("home-resume-progress")), "第 6 / 12 根");
    app.click(QStringLiteral("home-resume"));
    EXPECT_EQ(app.router().location(), QStringLiteral("/training?session=") + id);
}

constexpr const char* kProfile = R"({"games": 8, "enough": true, "min_games": 5, "trend": [1, 0, 1, 2],
    "overall": {"avg_excess_pct": 1.234, "excess_t": 2.5, "excess_games": 8},
    "by_mode": [{"mode": "blind_a", "mode_label": "A股盲练", "games": 8, "avg_excess_pct": 1.234, "excess_t": 2.5}],
    "by_reason": [{"reason": "突破", "trips": 6, "win_rate": 0.5, "win_rate_lo": 0.2, "win_rate_hi": 0.8}]})";

TEST(HomeScreen, APlayerWithGamesSeesTheVerdictTheirStandingAndTheBoard) {
    HomeApp app;
    HomeApp::crowd(4, 5);
    app.signIn();
    app.finished();
    app.finished();
    app.running();
    HomeApp::serveProfile(kProfile);
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-verdict-card")));
    EXPECT_EQ(app.text(QStringLiteral("home-verdict")),
              "8 局下来，平均每局比一直拿着多赚 1.23 个百分点，这个差距不是运气 —— 你的操作在加分。");
    EXPECT_EQ(app.text(QStringLiteral("home-big")), "+2 局");
    EXPECT_TRUE(app.find(QStringLiteral("home-trend")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-tier-label")));
    EXPECT_FALSE(app.text(QStringLiteral("home-tier-label")).isEmpty());
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-chart-recent")));
    EXPECT_TRUE(app.find(QStringLiteral("home-chart-modes")));
    EXPECT_TRUE(app.find(QStringLiteral("home-chart-reasons")));
    EXPECT_FALSE(app.shown(QStringLiteral("home-guide")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-links")));

    // The status row: the game left open and the recent ones, side by side.
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-status-2col")));
    EXPECT_EQ(app.text(QStringLiteral("home-recent-headline")), "打过 3 局");
    EXPECT_EQ(app.find(QStringLiteral("home-recent"))->width(), 336);

    // Everyone else played today's question; this player has not.
    ASSERT_TRUE(app.waitFor(QStringLiteral("daily-cta")));
    EXPECT_EQ(app.text(QStringLiteral("daily-empty")), "今天已有 4 人打了");

    // Achievements earned by the two games; the streak follows the daily question.
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-achievements-count")));
    EXPECT_TRUE(app.text(QStringLiteral("home-achievements-count")).startsWith(QStringLiteral("成就 ")));
    EXPECT_FALSE(app.text(QStringLiteral("home-achievements-count")).startsWith(QStringLiteral("成就 0 ")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-streak")));
    EXPECT_EQ(app.text(QStringLiteral("home-streak-text")), "今天还没打 · 打了就是第 1 天");

    // The others are on the board; this player needs three more games.
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-leaderboard-me")));
    EXPECT_FALSE(app.find(QStringLiteral("leader-row-me")));
    EXPECT_EQ(app.text(QStringLiteral("leaderboard-total")), "4 人上榜");
    EXPECT_EQ(app.text(QStringLiteral("home-leaderboard-me")), "你近 30 天打了 2 局，再打 3 局上榜。");
    app.click(QStringLiteral("home-leaderboard"));
    ASSERT_TRUE(spinUntil([&] { return sheet(app, QStringLiteral("leaderboard-sheet")) != nullptr; }));
    EXPECT_TRUE(app.modal()->findChild<QWidget*>(QStringLiteral("leaderboard-table"))->isVisibleTo(app.modal()));
    EXPECT_EQ(app.modal()->findChild<VtText*>(QStringLiteral("leaderboard-sheet-me"))->text(), "你近 30 天打了 2 局，再打 3 局上榜。");
    app.click(app.modal()->findChild<QWidget*>(QStringLiteral("leaderboard-sheet-close")));
    ASSERT_TRUE(spinUntil([&] { return !app.modal(); }));

    app.click(QStringLiteral("home-tier"));
    ASSERT_TRUE(spinUntil([&] { return sheet(app, QStringLiteral("tier-sheet")) != nullptr; }));
    EXPECT_TRUE(app.modal()->findChild<VtText*>(QStringLiteral("tier-sheet-me"))->text().startsWith(QStringLiteral("近 2 局净胜 ")));
    app.click(app.modal()->findChild<QWidget*>(QStringLiteral("tier-sheet-close")));
    ASSERT_TRUE(spinUntil([&] { return !app.modal(); }));

    // An earned node leads to the review of the game that earned it.
    app.click(QStringLiteral("home-achievements"));
    ASSERT_TRUE(spinUntil([&] { return sheet(app, QStringLiteral("achievement-sheet")) != nullptr; }));
    auto* node = app.modal()->findChild<QWidget*>(QStringLiteral("ach-node-start-first_game"));
    ASSERT_NE(node, nullptr);
    app.click(node);
    ASSERT_TRUE(spinUntil([&] { return app.router().location().startsWith(QStringLiteral("/review?session=")); }));
    ASSERT_TRUE(spinUntil([&] { return !app.modal(); }));
    app.router().pop();

    // The wallet: a balance and one entry per game.
    ASSERT_TRUE(spinUntil([&] { return homeOf(app) != nullptr; }));
    app.click(QStringLiteral("home-to-wallet"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("wallet-balance")));
    EXPECT_TRUE(app.find(QStringLiteral("wallet-row-0")));
    EXPECT_TRUE(app.find(QStringLiteral("wallet-row-1")));
    EXPECT_FALSE(app.find(QStringLiteral("wallet-row-2")));
    EXPECT_EQ(app.text(QStringLiteral("wallet-awards")), "一共挣了 2 笔");
    EXPECT_TRUE(app.find(QStringLiteral("wallet-rule-0")));
}

// Thirty series; every third has neither nodes nor a description, so tiles differ in height.
AchievementBook longBook() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 30; ++i) {
        nlohmann::ordered_json s = {{"key", "k" + std::to_string(i)}, {"title", "系列 " + std::to_string(i)}, {"icon", "flag"}};
        if (i % 3 != 1) {
            s["desc"] = "把一局一局打完，节点由易到难";
            s["nodes"] = {{{"node", "a"}, {"title", "第一步"}, {"done", 1}, {"need", 4}}, {{"node", "b"}, {"title", "第二步"}}};
        }
        list.push_back(s);
    }
    const json::Json doc = json::parse(nlohmann::ordered_json{{"series", list}}.dump());
    return AchievementBook::fromJson(json::Obj(doc));
}

// A long book: the series below the fold are made a turn after the sheet shows, and each
// still lands in its own column, under the one before it.
TEST(HomeScreen, EverySeriesOfALongAchievementBookArrivesInItsColumn) {
    HomeApp app(1280, 800);
    app.open();
    showAchievementSheet(&app.window, longBook());
    ASSERT_TRUE(spinUntil([&] { return sheet(app, QStringLiteral("achievement-sheet")) && app.modal()->findChild<QWidget*>(QStringLiteral("series-k29")); }));
    ASSERT_NE(app.modal()->findChild<QWidget*>(QStringLiteral("achievement-columns-2")), nullptr);
    const auto tile = [&](int i) { return app.modal()->findChild<QWidget*>(QStringLiteral("series-k%1").arg(i))->geometry(); };
    for (int i = 1; i < 30; ++i) {
        if (i == 15) continue;  // the second column starts
        EXPECT_EQ(tile(i).x(), tile(i - 1).x()) << i;
        EXPECT_GT(tile(i).top(), tile(i - 1).bottom()) << i;
    }
    EXPECT_GT(tile(15).x(), tile(14).right());
    EXPECT_EQ(tile(15).top(), tile(0).top());
    EXPECT_NE(app.modal()->findChild<QWidget*>(QStringLiteral("ach-node-k29-a")), nullptr);
    app.click(app.modal()->findChild<QWidget*>(QStringLiteral("achievement-sheet-close")));
    ASSERT_TRUE(spinUntil([&] { return !app.modal(); }));
}

// Before the rest of a long book arrives, the tiles made when the sheet shows already
// reach the foot of what the sheet shows, in each column, so its first frame has no gap.
TEST(HomeScreen, TheFirstTilesOfALongAchievementBookFillTheSheet) {
    const std::pair<int, std::size_t> forms[] = {{1280, 2}, {500, 1}};
    for (const auto& [width, columns] : forms) {
        HomeApp app(width, 800);
        app.open();
        showAchievementSheet(&app.window, longBook());
        // Laid out, with no turn of the event loop that would bring the rest.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* top = app.modal();
        ASSERT_NE(top, nullptr) << width;
        auto* area = top->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr) << width;
        QWidget* viewport = area->viewport();
        std::map<int, int> foot;  // the lowest tile's bottom, by column
        for (QWidget* t : top->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^series-k\\d+$")))) {
            const QRect at(t->mapTo(viewport, QPoint(0, 0)), t->size());
            foot[at.x()] = std::max(foot[at.x()], at.bottom() + 1);
        }
        EXPECT_EQ(foot.size(), columns) << width;
        for (const auto& [x, bottom] : foot) EXPECT_GE(bottom, viewport->height()) << width << ", column at " << x;
    }
}

TEST(HomeScreen, TheGridAndStatusRowFollowTheWindow) {
    HomeApp app(1101, 800);
    app.signIn();
    app.finished();
    app.running();
    HomeApp::serveProfile(R"({"games": 2, "enough": false, "min_games": 5})");
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-guide")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-status-2col")));
    EXPECT_TRUE(app.find(QStringLiteral("home-grid-2col")));
    EXPECT_EQ(app.find(QStringLiteral("home-col-right"))->width(), 336);
    EXPECT_EQ(app.text(QStringLiteral("home-progress")), "已打 2 / 5 局");
    EXPECT_EQ(app.text(QStringLiteral("home-cta-sub")), "还差 3 局");
    EXPECT_TRUE(app.find(QStringLiteral("home-secondary")));

    const std::pair<int, const char*> forms[] = {
        {1100, "home-status-half"}, {600, "home-status-half"}, {599, "home-status"}, {1101, "home-status-2col"}};
    for (const auto& [width, form] : forms) {
        app.window.resize(width, 800);
        ASSERT_TRUE(spinUntil([&] { return app.shown(QString::fromLatin1(form)); })) << width;
        EXPECT_EQ(app.find(QStringLiteral("home-grid-2col")) != nullptr, width > 1100) << width;
    }
    // In one column the side cards follow the main ones.
    app.window.resize(1100, 800);
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("home-grid-1col")) != nullptr; }));
    const QStringList cards = cardsIn(app, QStringLiteral("home-col-left"));
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_EQ(cards.first(), "home-guide");
    EXPECT_EQ(cards.last(), "home-links");
}

// Every card fails on its own; the page stays and the failed card offers a retry.
TEST(HomeScreen, EachCardFailsAlone) {
    HomeApp app;
    for (const char* path : {"/api/train/daily", "/api/train/modes", "/api/train/tier", "/api/train/achievements",
                             "/api/train/leaderboard", "/api/train/learn/course"})
        DevServer::shared().addFault({{"path", path}, {"count", 1}, {"status", 422}, {"body", {{"detail", "参数不对"}}}});
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-guide")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("home-daily-card")) && app.find(QStringLiteral("async-error-text")); }));
    auto errors = [&] {
        QStringList out;
        for (auto* t : app.window.findChildren<VtText*>(QStringLiteral("async-error-text"))) out << t->text();
        out.sort();
        return out;
    };
    ASSERT_TRUE(spinUntil([&] { return errors().size() == 2; }));
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("今日一题没取到：参数不对"), QStringLiteral("品类清单没取到：参数不对")}));
    // The optional cards take no room and say nothing. The course's reply may come after
    // the two above: its skeleton shows until then.
    ASSERT_TRUE(spinUntil([&] { return !app.shown(QStringLiteral("home-learn-skeleton")); }));
    EXPECT_FALSE(app.shown(QStringLiteral("home-achievements")));
    EXPECT_FALSE(app.shown(QStringLiteral("home-leaderboard")));
    EXPECT_FALSE(app.shown(QStringLiteral("home-learn-card")));

    for (auto* retry : app.window.findChildren<QAbstractButton*>(QStringLiteral("async-error-retry"))) app.click(retry);
    ASSERT_TRUE(app.waitFor(QStringLiteral("daily-cta")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-mode-blind_a")));
    EXPECT_TRUE(errors().isEmpty());
}

// Names from other players are plain text on one line; an empty board says so.
TEST(HomeScreen, OtherPlayersNamesArePlainText) {
    HomeApp app(500, 800);
    app.signIn();
    const auto daily = nlohmann::ordered_json::parse(R"({"success": true, "data": {"mode": "blind_a", "mode_label": "A股盲练",
        "played": true, "session_id": "s1", "my_rank": 2, "joined": 10, "board": [
        {"rank": 1, "nickname": "<b>粗体</b>&amp;一个很长很长很长很长很长很长很长很长很长很长很长很长很长的名字", "excess_pct": 3.2},
        {"rank": 2, "nickname": "我", "excess_pct": 0, "is_me": true},
        {"rank": 3, "nickname": "丙", "excess_pct": -1.5}]}})");
    DevServer::shared().addFault({{"path", "/api/train/daily"}, {"count", 5}, {"status", 200}, {"body", daily}});
    app.open();
    ASSERT_TRUE(app.waitFor(QStringLiteral("daily-board")));
    EXPECT_EQ(app.text(QStringLiteral("daily-rank-text")), "今日第 2 / 10");
    EXPECT_EQ(app.text(QStringLiteral("daily-board-rest")), "榜上还有 7 人");
    auto* name = app.find(QStringLiteral("daily-board"))->findChild<VtText*>(QStringLiteral("daily-board-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("<b>粗体</b>&amp;")));
    EXPECT_EQ(name->maxLines(), 1);
    EXPECT_TRUE(name->isElided(name->width()));
    EXPECT_TRUE(app.find(QStringLiteral("daily-board-me")));
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("daily-cta"))->text(), "回到今天这一局 →");
}

TEST(HomeScreen, PullToRefreshReloadsTheProfileAndTheGamesOnly) {
    HomeApp app;
    app.signIn();
    DevServer::shared().addFault({{"path", "/api/train/profile"}, {"count", 1}, {"status", 422}, {"body", {{"detail", "画像还没算好"}}}});
    app.open();
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("async-error-text")) != nullptr; }));
    EXPECT_EQ(app.text(QStringLiteral("async-error-text")), "你的训练没取到：画像还没算好");
    // The daily card and the status row stay above the failed body.
    EXPECT_TRUE(app.waitFor(QStringLiteral("home-daily-card")));
    app.click(QStringLiteral("async-error-retry"));
    // A player without games gets the first-game guide with the login step done.
    ASSERT_TRUE(app.waitFor(QStringLiteral("home-guide")));
    EXPECT_TRUE(app.find(QStringLiteral("home-step-2"))->property("done").toBool());
    EXPECT_FALSE(app.find(QStringLiteral("home-links")));

    auto* page = homeOf(app);
    ASSERT_NE(page, nullptr);
    const int profile = app.requests("/vt/api/train/profile");
    const int history = app.requests("/vt/api/train/history");
    const int daily = app.requests("/vt/api/train/daily");
    const int tier = app.requests("/vt/api/train/tier");
    test::await(page->refreshAll());
    EXPECT_EQ(app.requests("/vt/api/train/profile"), profile + 1);
    ASSERT_TRUE(spinUntil([&] { return app.requests("/vt/api/train/history") == history + 1; }));
    EXPECT_EQ(app.requests("/vt/api/train/daily"), daily);
    EXPECT_EQ(app.requests("/vt/api/train/tier"), tier);
}

// ---- wallet ----

nlohmann::ordered_json ledger(int rows) {
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (int i = 0; i < rows; ++i)
        log.push_back({{"delta", 3}, {"biz_type", "settle"}, {"biz_id", "same-game"}, {"at", "2026-06-30T15:30:00+08:00"},
                       {"before", 0}, {"after", 3}});
    return {{"success", true}, {"data", {{"balance", 90.0}, {"awards", rows}, {"log", log}, {"rules", {"打完一局 +3"}}}}};
}

TEST(WalletScreen, EmptyFullAndUnreadableLedgers) {
    test::ScopedManualClock clock;
    HomeApp app(800, 800);
    app.signIn();
    // A ledger that cannot be read is tried again three times, then shown as a failure.
    DevServer::shared().addFault({{"path", "/api/train/wallet"},
                                  {"count", 4},
                                  {"status", 200},
                                  {"body", {{"success", true}, {"data", {{"balance", "90"}, {"awards", 1}}}}}});
    app.open();
    app.router().go(QStringLiteral("/wallet"));
    // Time moves only for the retry timers; a request's own time-out is far longer.
    ASSERT_TRUE(spinUntil([&] {
        const qint64 due = clock.clock.nextDueInMs();
        if (due >= 0 && due <= 1200) clock.clock.advance(std::chrono::milliseconds(due));
        return app.find(QStringLiteral("async-error-text")) != nullptr && !app.scope->read(walletProvider).loading;
    }));
    EXPECT_EQ(app.text(QStringLiteral("async-error-text")), "爆竹账本没取到：出错了，请稍后重试");
    EXPECT_EQ(app.requests("/vt/api/train/wallet"), 4);
    // Gone to, the page has nothing to go back to.
    EXPECT_FALSE(app.find(QStringLiteral("wallet-top-bar"))->findChild<VtBackButton*>()->isVisible());

    app.click(QStringLiteral("async-error-retry"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("wallet-empty")));
    EXPECT_EQ(app.text(QStringLiteral("wallet-balance")), "0");
    EXPECT_EQ(app.text(QStringLiteral("wallet-awards")), "还没有挣到过");
    EXPECT_FALSE(app.find(QStringLiteral("wallet-log-heading")));

    // Thirty entries of one game: thirty rows, each with its own key, and the note.
    DevServer::shared().addFault({{"path", "/api/train/wallet"}, {"count", 1}, {"status", 200}, {"body", ledger(30)}});
    app.scope->invalidate(walletProvider);
    ASSERT_TRUE(app.waitFor(QStringLiteral("wallet-more-note")));
    EXPECT_TRUE(app.find(QStringLiteral("wallet-row-29")));
    EXPECT_EQ(app.find(QStringLiteral("wallet-row-0"))->findChild<VtText*>(QStringLiteral("wallet-row-at"))->text(),
              "2026-06-30 07:30 UTC");
    EXPECT_EQ(app.text(QStringLiteral("wallet-balance")), "90");

    app.scope->invalidate(walletProvider);
    ASSERT_TRUE(app.waitFor(QStringLiteral("wallet-empty")));
    app.click(QStringLiteral("wallet-practice"));
    EXPECT_EQ(app.router().location(), "/practice");
    EXPECT_EQ(app.router().depth(), 1);
}

}  // namespace
}  // namespace vt
