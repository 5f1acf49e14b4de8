// The lesson screens against the local training server: the lesson page (read mark,
// reading bar, not-found view, stage rail, quiz hand-in and its failure, practice and
// neighbours), the course page (search, cards, stages) and the review book.

#include "app/app_scope.h"
#include "app/nav_shell.h"
#include "app/router/router.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/async_view.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_bits.h"
#include "features/learn/ui/learn_blocks.h"
#include "features/learn/ui/learn_page.h"
#include "features/learn/ui/learn_practice.h"
#include "features/learn/ui/learn_quiz.h"
#include "features/learn/ui/learn_review_page.h"
#include "features/learn/ui/learn_video_card.h"
#include "features/learn/ui/lesson_page.h"
#include "services/api_config_provider.h"
#include "services/storage_providers.h"

#include "features/learn/reading.h"
#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"
#include "support/mouse.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>

namespace vt {
namespace {

using test::DevServer;
using test::spinUntil;
using Json = nlohmann::ordered_json;

QWidget* blank(const VtRouteMatch& m) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("stub:") + m.path);
    return w;
}

// The lesson screens on a window of their own, routed, with a scope on the local server.
struct LearnEnv {
    // The order of the members matters: they are built from here down and destroyed from window
    // up. The page widgets therefore go while the router, scope, tokens and platform they may use
    // still exist.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    state::Scope scope;
    // /learn/review stands ahead of /learn/:key, whose pattern would take review as a lesson key
    // as well.
    VtRouter router{{{QStringLiteral("/"), blank},
                     {QStringLiteral("/learn"), [](const VtRouteMatch&) -> QWidget* { return new LearnPage; }},
                     {QStringLiteral("/learn/review"), [](const VtRouteMatch&) -> QWidget* { return new LearnReviewPage; }},
                     {QStringLiteral("/learn/:key"),
                      [](const VtRouteMatch& m) -> QWidget* { return new LessonPage(m.params.value(QStringLiteral("key"))); }},
                     {QStringLiteral("/training"), blank},
                     {QStringLiteral("/strategy"), blank},
                     {QStringLiteral("/profile"), blank}},
                    blank,
                    [](const QString&) { return std::optional<QString>(); }};
    QWidget window;

    // Puts shared state into a known condition first, then fills the scope, and shows the window
    // last, so no page can read a provider before its override is in place.
    explicit LearnEnv(QSize size = QSize(1000, 800)) {
        // The server is shared by the tests, so read marks, attempts and request counts from an
        // earlier one are dropped here; the checks for exact counts depend on it.
        server().reset();
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(apiConfigProvider, ApiConfig{server().baseUrl()});
        // Animations are a global switch, turned back on in the destructor; without them a changed
        // view reaches its final state without a wait.
        vtSetAnimationsEnabled(false);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        auto* navigator = new VtNavigatorView(&router);
        QObject::connect(&router, &VtRouter::changed, navigator, &VtNavigatorView::sync);
        l->addWidget(navigator);
        vtAttachScope(&window, &scope);
        router.attachTo(&window);
        window.resize(size);
        window.show();
    }
    ~LearnEnv() {
        // Leaves the lesson screens while everything they use is alive, then lets their pending
        // work run.
        router.go(QStringLiteral("/"));
        test::drainEvents();
        // Widgets given to deleteLater() wait for a DeferredDelete event, which plain event
        // processing may leave queued outside a running loop; sending it by type deletes them now,
        // before the members go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server().clearFaults();
        vtSetAnimationsEnabled(true);
    }
    static DevServer& server() { return DevServer::shared(); }
    // Counted paths carry the /vt prefix, while the paths given to addFault() go without it.
    static int requests(const std::string& path) { return server().requestCount("/vt/api/train/learn/" + path); }

    // Object names can repeat across pages, so hidden matches are skipped. isVisibleTo() asks
    // about visibility within the window, and null means that nothing shown there has this name
    // and type.
    template <class W = QWidget>
    W* find(const QString& key) {
        for (W* w : window.findChildren<W*>(key))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    QString textOf(const QString& key) {
        auto* t = find<VtText>(key);
        return t ? t->text() : QStringLiteral("<none>");
    }
    // True means the button was found, not that it acted: QAbstractButton::click() does nothing on
    // a disabled button. The position on screen plays no part either; the tests with
    // clickWhereShown() cover that.
    bool click(const QString& key) {
        auto* b = find<QAbstractButton>(key);
        if (!b) return false;
        b->click();
        return true;
    }
    LessonBody* body() {
        for (LessonBody* b : window.findChildren<LessonBody*>())
            if (b->isVisibleTo(&window)) return b;
        return nullptr;
    }
    // Opens a lesson and waits for its body to show and settle.
    LessonBody* open(const QString& key) {
        router.go(QStringLiteral("/learn/") + key);
        // The key is compared because the body of the lesson left behind may still be the visible
        // one. A null return means the wait ran out.
        if (!spinUntil([&] { return body() && body()->lesson().key == key; })) return nullptr;
        test::drainEvents();
        return body();
    }
};

TEST(LessonPage, AShortLessonIsMarkedReadRightAfterItIsShown) {
    LearnEnv env;
    // This lesson fits the window, so its end is in view from the start and it counts as read
    // without scrolling.
    LessonBody* body = env.open(QStringLiteral("my-profile"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(spinUntil([&] { return LearnEnv::requests("lessons/my-profile/read") == 1; }));
    EXPECT_DOUBLE_EQ(body->progress(), 1);
    // The lesson reloads with its read mark; the same body stays.
    ASSERT_TRUE(spinUntil([&] { return body->lesson().progress.read; }));
    // The same pointer shows that the reload updated the body in place rather than building a new
    // one.
    EXPECT_EQ(env.body(), body);
    // The header is made anew with the reload; its widgets show on the next turn.
    QWidget* mark = nullptr;
    // mark is looked up anew on each turn, since a pointer from before the reload could belong to
    // the old header.
    ASSERT_TRUE(spinUntil([&] { return (mark = env.find(QStringLiteral("learn-mark-read"))) != nullptr; }));
    EXPECT_EQ(mark->accessibleName(), "读完：已完成");
    EXPECT_EQ(env.find<LearnTopBar>(QStringLiteral("learn-app-bar"))->title(), "选修：换个角度看");
    test::drainEvents();
    EXPECT_EQ(LearnEnv::requests("lessons/my-profile/read"), 1);
}

TEST(LessonPage, ALongLessonIsMarkedReadAtItsEndOnce) {
    LearnEnv env(QSize(1000, 600));
    LessonBody* body = env.open(QStringLiteral("first-board"));
    ASSERT_NE(body, nullptr);
    QScrollBar* bar = body->scrollArea()->verticalScrollBar();
    // The range is known once the layout has run. Over 200 px keeps the halfway point clear of the
    // end zone: at 200 it would be 100 px from the end, outside the last 80.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 200; }));
    test::drainEvents();
    EXPECT_EQ(LearnEnv::requests("lessons/first-board/read"), 0);
    EXPECT_DOUBLE_EQ(body->progress(), 0);

    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(body->progress(), 0.5, 0.01);
    EXPECT_FALSE(body->marking());
    // 80 px before the end counts as the end: the bar is full and the mark goes out.
    bar->setValue(bar->maximum() - 80);
    EXPECT_DOUBLE_EQ(body->progress(), 1);
    EXPECT_TRUE(body->marking());
    ASSERT_TRUE(spinUntil([&] { return LearnEnv::requests("lessons/first-board/read") == 1; }));
    auto* fill = env.find(QStringLiteral("learn-reading-bar-fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->width(), env.find(QStringLiteral("learn-reading-bar"))->width());

    // Up again lowers the bar but never unmarks; the end again sends nothing.
    bar->setValue(0);
    EXPECT_DOUBLE_EQ(body->progress(), 0);
    bar->setValue(bar->maximum());
    // The read state comes with the reloaded lesson, not from marking(), so it is waited for
    // before the requests are counted again.
    ASSERT_TRUE(spinUntil([&] { return body->lesson().progress.read; }));
    test::drainEvents();
    EXPECT_EQ(LearnEnv::requests("lessons/first-board/read"), 1);
    EXPECT_EQ(env.body(), body);
}

TEST(LessonPage, AFailedReadMarkIsOnlyLoggedAndNotAskedAgain) {
    LearnEnv env;
    // count 1 fails one request and lets the next through, so a second try would show up as a read
    // lesson and a count of 2.
    LearnEnv::server().addFault({{"path", "/api/train/learn/lessons/my-profile/read"}, {"count", 1}, {"status", 500},
                                 {"body", {{"detail", "忙"}}}});
    LessonBody* body = env.open(QStringLiteral("my-profile"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(spinUntil([&] { return LearnEnv::server().requestCount("/vt/api/train/learn/lessons/my-profile/read") == 1; }));
    test::drainEvents();
    // marking() stays true after the failure, and this body sends no second mark.
    EXPECT_TRUE(body->marking());
    EXPECT_FALSE(body->lesson().progress.read);
    body->scrollArea()->verticalScrollBar()->setValue(0);
    test::drainEvents();
    EXPECT_EQ(LearnEnv::requests("lessons/my-profile/read"), 1);
}

TEST(LessonPage, BadKeysShowTheNotFoundViewWithoutARequest) {
    LearnEnv env;
    const QString longKey(33, QLatin1Char('a'));
    for (const QString& key : {QStringLiteral("Macd"), QStringLiteral("a_b"), longKey, QString()}) {
        // The empty key cannot come through a location: the page is made with it directly.
        auto* page = new LessonPage(key, &env.window);
        page->resize(800, 600);
        page->show();
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("learn-lesson-not-found")) != nullptr; }))
            << key.toStdString();
        auto* message = page->findChild<VtText*>(QStringLiteral("learn-lesson-not-found-message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), "没有这一课") << key.toStdString();
        delete page;
    }
    // No request at all for the four keys: their form is checked before the server is asked. The
    // options key below has a valid form, so there the server decides.
    EXPECT_EQ(LearnEnv::server().stats()["requests"].size(), 0u);

    // A lesson still being written: the server's 404, and the way back to the course.
    env.router.go(QStringLiteral("/learn/options"));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-lesson-not-found")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-lesson-not-found-message")), "没有这一课");
    ASSERT_TRUE(env.click(QStringLiteral("learn-lesson-not-found-back")));
    EXPECT_EQ(env.router.location(), "/learn");
    // Depth 1 shows that the way back doesn't stack the course on top of the page that wasn't
    // found.
    EXPECT_EQ(env.router.depth(), 1);
}

TEST(LessonPage, TheStageRailShowsFrom1200PixelsAndLeadsAcross) {
    // One pixel under the limit: 1199 has no rail, 1200 has it.
    LearnEnv env(QSize(1199, 800));
    LessonBody* body = env.open(QStringLiteral("volume"));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->wide());
    EXPECT_EQ(env.find(QStringLiteral("learn-lesson-wide")), nullptr);

    env.window.resize(1200, 800);
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-rail-volume")) != nullptr; }));
    // The body opened at 1199 px switches its layout in place; the lesson isn't opened again.
    EXPECT_TRUE(body->wide());
    EXPECT_EQ(env.textOf(QStringLiteral("learn-rail-heading")), "第 1 阶段 · 看懂 K 线");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-rail-count")), "本阶段 3 课 · 已读完 0");
    EXPECT_EQ(env.find(QStringLiteral("learn-rail-candle"))->accessibleName(), "一根 K 线说了什么，还没读");
    // The next stage leads to its first unread lesson.
    auto* jump = env.find<QAbstractButton>(QStringLiteral("learn-rail-stage-indicators"));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->accessibleName(), "第 2 阶段 · 指标入门，已读完 0 课，共 3 课，去看下一课");

    // Rows replace the lesson page: back returns to where the chain began.
    const int depth = env.router.depth();
    ASSERT_TRUE(env.click(QStringLiteral("learn-rail-candle")));
    EXPECT_EQ(env.router.location(), "/learn/candle");
    EXPECT_EQ(env.router.depth(), depth);
    ASSERT_TRUE(spinUntil([&] { return env.body() && env.body()->lesson().key == "candle"; }));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-rail-stage-indicators")) != nullptr; }));
    ASSERT_TRUE(env.click(QStringLiteral("learn-rail-stage-indicators")));
    // Nothing in the second stage has been read, so the jump lands on its first lesson, macd.
    EXPECT_EQ(env.router.location(), "/learn/macd");
}

TEST(LessonPage, QuizHandInFailsKeepsItsAnswersAndThenScores) {
    LearnEnv env;
    ASSERT_NE(env.open(QStringLiteral("candle")), nullptr);
    auto* quiz = env.find<LearnQuiz>(QStringLiteral("learn-quiz-candle"));
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-heading")), "小测验 · 2 题");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-left")), "还有 2 题没答");

    // Option 1 is right in both questions here, so picking 1 and then 0 gives one right and one
    // wrong for the score further down.
    ASSERT_TRUE(env.click(QStringLiteral("learn-option-0-1")));
    test::drainEvents();
    EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-0")), "答对了");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-why-0")), "收盘高于开盘，实体画成红色，叫阳线。");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-left")), "还有 1 题没答");
    // The hand-in button isn't shown until the last question is answered.
    EXPECT_EQ(env.find(QStringLiteral("learn-quiz-submit")), nullptr);
    // An answered question takes no other pick.
    ASSERT_TRUE(env.click(QStringLiteral("learn-option-0-2")));
    test::drainEvents();
    EXPECT_EQ(quiz->state().picks[0], 1);

    ASSERT_TRUE(env.click(QStringLiteral("learn-option-1-0")));
    test::drainEvents();
    EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-1")), "这题答错了");
    EXPECT_EQ(env.find<LearnOption>(QStringLiteral("learn-option-1-0"))->state(), LearnOptionState::wrong);
    EXPECT_EQ(env.find<LearnOption>(QStringLiteral("learn-option-1-1"))->state(), LearnOptionState::correct);

    // Fails the first hand-in alone; the second click below reaches the real scoring.
    LearnEnv::server().addFault({{"path", "/api/train/learn/lessons/candle/quiz"}, {"count", 1}, {"status", 503},
                                 {"body", {{"detail", "服务繁忙"}}}});
    ASSERT_TRUE(env.click(QStringLiteral("learn-quiz-submit")));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-quiz-error")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-error")), "交卷没成功：服务繁忙");
    // The picks outlive the failure, so the reader can hand in again without answering anew.
    EXPECT_EQ(quiz->state().picks, (std::vector<std::optional<int>>{1, 0}));
    auto* submit = env.find<QAbstractButton>(QStringLiteral("learn-quiz-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->isEnabled());

    submit->click();
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-quiz-result")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-score")), "答对 1 / 2（最好 1）");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-review-hint")), "答错的 1 道明天会进错题本，学习路线页上会提醒。");
    // The last-attempt line belongs to a restored attempt, so a result just scored goes without
    // it, also after the reload.
    EXPECT_EQ(env.find(QStringLiteral("learn-quiz-last-attempt")), nullptr);
    // The lesson reloads with the attempt; the fresh result stays as it is.
    ASSERT_TRUE(spinUntil([&] { return env.body()->lesson().progress.lastAttempt.has_value(); }));
    test::drainEvents();
    // The same widget survives the reload; a new one would be restored from the stored attempt and
    // show the line for it.
    EXPECT_EQ(env.find<LearnQuiz>(QStringLiteral("learn-quiz-candle")), quiz);
    EXPECT_EQ(env.find(QStringLiteral("learn-quiz-last-attempt")), nullptr);

    // Opened anew, the last attempt comes back with its time.
    env.router.go(QStringLiteral("/"));
    // The detour over / takes the old page away. Without it the body on show would meet the
    // condition in open() at once and nothing would be restored.
    test::drainEvents();
    ASSERT_NE(env.open(QStringLiteral("candle")), nullptr);
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-quiz-last-attempt")) != nullptr; }));
    // The time of day depends on the clock, so the fixed start is all that is compared.
    EXPECT_TRUE(env.textOf(QStringLiteral("learn-quiz-last-attempt")).startsWith(QStringLiteral("上一次交卷 · 今天 ")));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-score")), "答对 1 / 2（最好 1）");
    ASSERT_TRUE(env.click(QStringLiteral("learn-quiz-again")));
    test::drainEvents();
    EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-left")), "还有 2 题没答");
    EXPECT_EQ(env.find(QStringLiteral("learn-verdict-0")), nullptr);
}

TEST(LessonPage, PracticeAndNeighbours) {
    // The neighbour links are not side by side at 599 px and are from 600 on.
    LearnEnv env(QSize(599, 800));
    ASSERT_NE(env.open(QStringLiteral("macd")), nullptr);
    auto* nav = env.find<LearnLessonNav>(QStringLiteral("learn-lesson-nav"));
    ASSERT_NE(nav, nullptr);
    EXPECT_FALSE(nav->sideBySide());
    env.window.resize(600, 800);
    ASSERT_TRUE(spinUntil([&] { return nav->sideBySide(); }));
    EXPECT_EQ(env.find(QStringLiteral("learn-prev"))->height(), env.find(QStringLiteral("learn-next"))->height());

    EXPECT_EQ(env.textOf(QStringLiteral("learn-practice-done-when")), "怎样算练过：走过至少一根且下过单，或者走到头");
    auto* go = env.find<QAbstractButton>(QStringLiteral("learn-practice-go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->text(), "去练");
    const int depth = env.router.depth();
    go->click();
    EXPECT_EQ(env.router.location(), "/training?mode=blind_a&new=1&lesson=macd&sub=macd");
    // Practice is pushed, so pop() returns to the lesson; the next-lesson link then leaves the
    // depth as it was because it replaces the page.
    EXPECT_EQ(env.router.depth(), depth + 1);
    env.router.pop();
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-next")) != nullptr; }));
    ASSERT_TRUE(env.click(QStringLiteral("learn-next")));
    EXPECT_EQ(env.router.location(), "/learn/kdj-rsi");
    EXPECT_EQ(env.router.depth(), depth);
}

TEST(LessonBlocks, ATableScrollsSidewaysOnlyWhenItDoesNotFit) {
    QWidget host;
    LearnTable t{QStringLiteral("对照"),
                 {QStringLiteral("很长很长很长很长的列"), QStringLiteral("很长很长很长很长的列"), QStringLiteral("很长很长很长很长的列"),
                  QStringLiteral("很长很长很长很长的列")},
                 {}};
    auto* view = learnBlockView(LearnBlock{t}, &host);
    auto* table = qobject_cast<LearnTableView*>(view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(view->objectName(), "learn-block-table");
    // Rounded up, since a width cut down to whole pixels could be narrower than the grid needs.
    const int min = static_cast<int>(std::ceil(table->grid()->minWidth()));
    // This comes to 1 + 216 + 72 = 289, so the view is tried at 289 and at 288 px.
    EXPECT_EQ(min, 1 + 18 * 12 + 4 * 18);
    view->resize(min, 200);
    host.show();
    test::drainEvents();
    EXPECT_FALSE(table->scrolls());
    EXPECT_EQ(view->findChild<QScrollArea*>(QStringLiteral("learn-block-table-scroll")), nullptr);
    view->resize(min - 1, 200);
    test::drainEvents();
    EXPECT_TRUE(table->scrolls());
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("learn-block-table-scroll"));
    ASSERT_NE(scroll, nullptr);
    // The grid keeps its full 289 px inside the scroll area instead of being squeezed into 288,
    // and the view asks for more height than without scrolling.
    EXPECT_EQ(table->grid()->width(), min);
    EXPECT_GT(table->heightForWidth(min - 1), table->heightForWidth(min));
}

TEST(LessonBlocks, AVideoOpensItsPageOrSaysWhereToFindIt) {
    LearnEnv env;
    LearnVideo v;
    v.title = QStringLiteral("MACD 入门");
    v.parts = 1;
    v.pageUrl = QStringLiteral("https://www.bilibili.com/video/BV1xx?p=2");
    v.playerUrl = QStringLiteral("https://player.bilibili.com/player.html?bvid=BV1xx&p=2");
    auto* card = new LearnVideoCard(v, &env.window);
    card->show();
    auto* play = card->findChild<QAbstractButton*>(QStringLiteral("learn-video-play"));
    ASSERT_NE(play, nullptr);
    play->click();
    // The platform records the address instead of starting a browser, and the call may come after
    // click() returns.
    ASSERT_TRUE(spinUntil([&] { return !env.platform.launchedUrls.isEmpty(); }));
    EXPECT_EQ(env.platform.launchedUrls, QList<QUrl>{QUrl(v.pageUrl)});
    EXPECT_EQ(currentVtNotice(&env.window), nullptr);

    // With the launcher refusing, the same click ends in a notice that spells out the page
    // address, not the player's.
    env.platform.launcherOpens = false;
    play->click();
    ASSERT_TRUE(spinUntil([&] { return currentVtNotice(&env.window) != nullptr; }));
    EXPECT_EQ(currentVtNotice(&env.window)->findChild<VtText*>(QStringLiteral("vt-notice-text"))->text(),
              "打不开浏览器，请手动访问 https://www.bilibili.com/video/BV1xx?p=2");
    clearVtNotices(&env.window);
}

TEST(CoursePage, ShowsTheCourseAndSearchesIt) {
    LearnEnv env(QSize(1280, 800));
    env.router.go(QStringLiteral("/learn"));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-page-content")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-headline")), "从认识市场到自己的战法，一共 11 课");
    // A planned lesson counts towards the 11 but not towards the 10 that can be opened; the reset
    // server has none read.
    EXPECT_EQ(env.textOf(QStringLiteral("learn-progress")), "读完 0 / 共 11 课 · 已上线 10 课，可以跳着学");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-review-text")), "错题本：暂无到期错题，答错的题隔天会出现在这里");
    EXPECT_EQ(env.find<QAbstractButton>(QStringLiteral("learn-continue"))->text(), "从第一课开始");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-continue-stage")), "接着学 · 第 1 阶段 · 看懂 K 线");
    // The next lesson carries its pill; the planned one is not a link.
    EXPECT_NE(env.find(QStringLiteral("learn-lesson-candle"))->findChild<LearnPill*>(), nullptr);
    // Looked up as a button, so a plain row with this name would still give null.
    EXPECT_EQ(env.find<QAbstractButton>(QStringLiteral("learn-lesson-options")), nullptr);
    // Wide: two stage cards a row, as tall as each other.
    auto* basics = env.find(QStringLiteral("learn-stage-basics"));
    auto* indicators = env.find(QStringLiteral("learn-stage-indicators"));
    ASSERT_TRUE(basics && indicators);
    EXPECT_EQ(basics->y(), indicators->y());
    EXPECT_EQ(basics->height(), indicators->height());
    EXPECT_EQ(basics->width(), indicators->width());

    auto* field = env.find<QLineEdit>(QStringLiteral("learn-search"));
    ASSERT_NE(field, nullptr);
    // Blanks are something to clear but not something to search for: the button to clear appears
    // while the course stays on view.
    field->setText(QStringLiteral("   "));
    test::drainEvents();
    EXPECT_NE(env.find(QStringLiteral("learn-search-clear")), nullptr);
    EXPECT_NE(env.find(QStringLiteral("learn-review-card")), nullptr);

    field->setText(QStringLiteral("MACD"));
    test::drainEvents();
    EXPECT_EQ(env.find(QStringLiteral("learn-review-card")), nullptr);
    EXPECT_EQ(env.textOf(QStringLiteral("learn-search-count")), "找到 1 节课");
    ASSERT_NE(env.find(QStringLiteral("learn-search-row-macd")), nullptr);
    // The message quotes the query without its outer blanks. The words do occur in the bar title
    // of the my-profile lesson, 选修：换个角度看, which the search doesn't cover.
    field->setText(QStringLiteral(" 换个角度 "));
    test::drainEvents();
    EXPECT_EQ(env.textOf(QStringLiteral("learn-search-empty")), "没找到含「换个角度」的课。");
    ASSERT_TRUE(env.click(QStringLiteral("learn-search-clear")));
    test::drainEvents();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_NE(env.find(QStringLiteral("learn-review-card")), nullptr);

    ASSERT_TRUE(env.click(QStringLiteral("learn-review-open")));
    EXPECT_EQ(env.router.location(), "/learn/review");
    EXPECT_EQ(env.router.depth(), 2);
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-review-empty")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-review-empty-title")), "错题本里没有该复习的题");
}

TEST(ReviewBook, AnswersAreJudgedAtOnceAndTheLastReplySetsTheCount) {
    LearnEnv env;
    // Two wrong answers put two questions in the book.
    auto actions = env.scope.read(learnActionsProvider);
    // Both candle answers are wrong, as option 1 is right in each, and the stops answer is wrong
    // too, which makes three items. The hand-ins skip the quiz views, and each is awaited so the
    // book is complete before the page loads.
    test::await(actions.submitQuiz(QStringLiteral("candle"), {0, 0}));
    test::await(actions.submitQuiz(QStringLiteral("stops"), {1}));
    env.router.go(QStringLiteral("/learn/review"));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-review-body")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-review-left")), "还有 3 道没做");
    auto* heading = env.find<QAbstractButton>(QStringLiteral("learn-heading-1"));
    ASSERT_NE(heading, nullptr);
    // Positions count from 0: heading 1 is the second item, and its question index 1 is shown as 第
    // 2 题.
    EXPECT_EQ(heading->text(), "来自「一根 K 线说了什么」第 2 题");

    auto* body = env.find<LearnReviewBody>(QStringLiteral("learn-review-body"));
    ASSERT_NE(body, nullptr);
    // The server takes answers in the order they reach it, which two open requests do
    // not promise: the second answer goes once the first has its reply.
    ASSERT_TRUE(env.click(QStringLiteral("learn-option-0-1")));  // right
    ASSERT_TRUE(spinUntil([&] { return body->visit().left == 2; }));
    ASSERT_TRUE(env.click(QStringLiteral("learn-option-1-0")));  // wrong
    test::drainEvents();
    EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-0")), "答对了");
    EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-1")), "这题答错了");
    // The line counts questions not yet picked, so it moves with the tap and not with the reply.
    EXPECT_EQ(env.textOf(QStringLiteral("learn-review-left")), "还有 1 道没做");
    EXPECT_EQ(env.find(QStringLiteral("learn-review-back")), nullptr);

    // The last one fails to be recorded: its verdict stays, the count comes from the replies.
    // (The fault waits until the server has the first two answers.)
    ASSERT_TRUE(spinUntil([] {
        // Copied into a local so that the iterator below stays valid. The keys join the method and
        // the prefixed path.
        const auto all = LearnEnv::server().stats()["requests"];
        const auto it = all.find("POST /vt/api/train/learn/review");
        return it != all.end() && it->get<int>() == 2;
    }));
    // Limited to POST, so loading the book is unaffected. Added any earlier, it could hit the
    // second answer instead of the third.
    LearnEnv::server().addFault({{"path", "/api/train/learn/review"}, {"method", "POST"}, {"count", 1}, {"status", 503},
                                 {"body", {{"detail", "服务繁忙"}}}});
    ASSERT_TRUE(env.click(QStringLiteral("learn-option-2-0")));
    ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-review-error-2")) != nullptr; }));
    EXPECT_EQ(env.textOf(QStringLiteral("learn-review-error-2")), "这一道没记上（服务繁忙），下次还会出。");
    // The verdict is worked out from the question the page already holds, so it appears even
    // though the server recorded nothing.
    EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-2")), "答对了");
    // The wrong answer stays due and the failed one brings no new count, so the line keeps the 2
    // of the last reply.
    ASSERT_TRUE(spinUntil([&] { return env.textOf(QStringLiteral("learn-review-left")) == "这一批做完了，错题本里还有 2 道到期。"; }));
    ASSERT_TRUE(env.click(QStringLiteral("learn-review-back")));
    EXPECT_EQ(env.router.location(), "/learn");
    EXPECT_EQ(env.router.depth(), 1);
}

TEST(LearnAnswers, OptionsAreAnsweredByClickingWhereTheyAreLaidOut) {
    // One column of options in a narrow window, two in a wide one.
    for (const QSize size : {QSize(500, 800), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // A new environment per width resets the server, so the quiz is unanswered again the
        // second time round.
        LearnEnv env(size);
        // A wrong answer earlier puts a question in the review book.
        test::await(env.scope.read(learnActionsProvider).submitQuiz(QStringLiteral("stops"), {1}));

        ASSERT_NE(env.open(QStringLiteral("candle")), nullptr);
        for (const auto& [question, option, verdict, left] :
             {std::tuple{0, 1, "答对了", "还有 1 题没答"}, std::tuple{1, 0, "这题答错了", "<none>"}}) {
            auto* o = env.find(QStringLiteral("learn-option-%1-%2").arg(question).arg(option));
            // In contrast to click(), this goes by the option's place in the window, so the layout
            // at both widths is put to the test.
            ASSERT_TRUE(test::clickWhereShown(env.window, o)) << question;
            ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-verdict-%1").arg(question)) != nullptr; })) << question;
            EXPECT_EQ(env.textOf(QStringLiteral("learn-verdict-%1").arg(question)), verdict);
            EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-left")), left);
        }
        EXPECT_NE(env.find(QStringLiteral("learn-quiz-submit")), nullptr);

        env.router.go(QStringLiteral("/learn/review"));
        ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-option-0-0")) != nullptr; }));
        test::drainEvents();
        auto* body = env.find<LearnReviewBody>(QStringLiteral("learn-review-body"));
        ASSERT_NE(body, nullptr);
        // Option 0 is the right answer to the stops question, where 1 was wrong; a wrong pick
        // would leave it due.
        ASSERT_TRUE(test::clickWhereShown(env.window, env.find(QStringLiteral("learn-option-0-0"))));
        ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-verdict-0")) != nullptr; }));
        // The only due question, answered: the server's reply says none is left.
        ASSERT_TRUE(spinUntil([&] { return body->visit().left == 0; }));
    }
}

// ---- the screens as a player sees them ----

struct Themed {
    // The theme is shared by the whole process; the destructor takes it back even when an ASSERT
    // leaves the test early.
    explicit Themed(const VtPalette& p) { VtThemeHost::instance().install(VtThemeBuilder::build(p)); }
    ~Themed() { VtThemeHost::instance().reset(); }
};

QString shotPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(name);
}

// A long lesson with every kind of block, three figures among them, put together from
// the local course's own lessons.
Json everyBlockLesson() {
    DevServer& server = LearnEnv::server();
    // Everything but the blocks stays as in the macd lesson, its key and quiz included, so the
    // server can score a hand-in for it.
    Json lesson = server.apiData("GET", "/api/train/learn/lessons/macd");
    Json blocks = Json::array();
    for (const char* key : {"candle", "volume", "macd", "first-board", "stops"}) {
        const Json other = server.apiData("GET", std::string("/api/train/learn/lessons/") + key);
        for (const Json& b : other["blocks"]) blocks.push_back(b);
    }
    // nlohmann reads a braced list of pairs that start with a string as an object. The rows stay
    // lists because each has four cells; rows of two cells each would turn into an object.
    blocks.push_back({{"type", "table"},
                      {"title", "四种情形对照"},
                      {"header", {"情形（按出现的先后）", "它在说什么", "该怎么应对才稳妥", "常见的误读"}},
                      {"rows", {{"零轴上方金叉", "多头动能重新占上风", "跟随，但止损定在前低", "以为一定会大涨"},
                                {"零轴下方死叉", "空头延续", "观望，不抄底", "以为跌多了就该反弹"}}}});
    lesson["blocks"] = blocks;
    return lesson;
}

// Every text on the page stays inside the window across: nothing runs off to the side.
void expectNothingOverflows(QWidget& window, const QString& where) {
    // Goes by the widgets' boxes across the window; running on downwards is fine because the pages
    // scroll.
    for (VtText* t : window.findChildren<VtText*>()) {
        if (!t->isVisibleTo(&window) || t->text().isEmpty()) continue;
        // Texts inside a sideways scroll view may run on under it.
        bool sideways = false;
        for (QWidget* p = t->parentWidget(); p && p != &window; p = p->parentWidget())
            if (p->objectName() == QLatin1String("learn-block-table-scroll")) sideways = true;
        if (sideways) continue;
        const QRect r(t->mapTo(&window, QPoint(0, 0)), t->size());
        EXPECT_GE(r.left(), 0) << where.toStdString() << ": " << t->text().toStdString();
        EXPECT_LE(r.right(), window.width()) << where.toStdString() << ": " << t->text().toStdString();
    }
}

// The page and, for a scrolled page, its whole length, on the page's background.
void shoot(QWidget& window, QWidget* whole, const QString& name) {
    window.grab().save(shotPath(name + QStringLiteral(".png")));
    if (!whole) return;
    // The picture has the size of the content, not of the viewport, so parts scrolled out of view
    // are drawn too.
    QImage img(whole->size(), QImage::Format_ARGB32);
    img.fill(vtPalette().bg);
    QPainter p(&img);
    // DrawChildren without DrawWindowBackground leaves the widget's own background out, which is
    // why the picture is filled first.
    whole->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter has to finish before the picture is copied. A height of 3000 gives slices of
    // 1400, 1400 and 200 px.
    p.end();
    // In slices a viewer can show whole.
    for (int top = 0, n = 0; top < img.height(); top += 1400, ++n)
        img.copy(0, top, img.width(), std::min(1400, img.height() - top)).save(shotPath(name + QStringLiteral("-whole-%1.png").arg(n)));
}

TEST(LearnScreensRender, EveryScreenAtBothWidthsInBothThemes) {
    for (const VtPalette* pal : {&VtPalette::light(), &VtPalette::dark()}) {
        // Made before env and thus destroyed after it, so the widgets of a round live under one
        // palette from start to end.
        Themed themed(*pal);
        for (const QSize size : {QSize(1280, 800), QSize(500, 800)}) {
            // Part of each file name, like 1280-dark, so the four rounds don't overwrite each
            // other's pictures.
            const QString tag = QStringLiteral("%1-%2").arg(size.width()).arg(pal->isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
            SCOPED_TRACE(tag.toStdString());
            LearnEnv env(size);
            env.router.go(QStringLiteral("/learn"));
            ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-page-content")) != nullptr; }));
            test::drainEvents();
            expectNothingOverflows(env.window, QStringLiteral("course ") + tag);
            shoot(env.window, env.find(QStringLiteral("learn-page-content")), QStringLiteral("learn-course-") + tag);

            // A fault with status 200 serves the joined lesson in place of the real one. Arguments
            // are evaluated first, so everyBlockLesson() still fetches the real macd. The count of
            // 20 leaves room for the reloads after the read mark and the hand-in, and the method
            // keeps it to GET requests.
            LearnEnv::server().addFault({{"path", "/api/train/learn/lessons/macd"}, {"method", "GET"}, {"count", 20}, {"status", 200},
                                         {"body", {{"success", true}, {"data", everyBlockLesson()}}}});
            LessonBody* body = env.open(QStringLiteral("macd"));
            ASSERT_NE(body, nullptr);
            ASSERT_GE(body->lesson().blocks.size(), 20u);
            test::drainEvents();
            expectNothingOverflows(env.window, QStringLiteral("lesson ") + tag);
            QWidget* whole = body->scrollArea()->widget();
            shoot(env.window, whole, QStringLiteral("learn-lesson-") + tag);

            // One right, one wrong: the server scores the lesson's own quiz.
            ASSERT_TRUE(env.click(QStringLiteral("learn-option-0-0")));
            ASSERT_TRUE(env.click(QStringLiteral("learn-option-1-0")));
            test::drainEvents();
            ASSERT_TRUE(env.click(QStringLiteral("learn-quiz-submit")));
            ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-quiz-result")) != nullptr; }));
            test::drainEvents();
            auto* quiz = env.find(QStringLiteral("learn-quiz-macd"));
            ASSERT_NE(quiz, nullptr);
            EXPECT_EQ(env.textOf(QStringLiteral("learn-quiz-review-hint")), learnQuizReviewHint(1));
            expectNothingOverflows(env.window, QStringLiteral("quiz ") + tag);
            shoot(env.window, quiz, QStringLiteral("learn-quiz-after-") + tag);
            // The unanswered quiz is taken after the answered one: starting over clears the picks
            // in the same widget, so the quiz pointer is used again.
            ASSERT_TRUE(env.click(QStringLiteral("learn-quiz-again")));
            test::drainEvents();
            shoot(env.window, quiz, QStringLiteral("learn-quiz-before-") + tag);
            LearnEnv::server().clearFaults();

            // Adds a wrong stops answer to the one missed in the macd quiz, so the book has
            // questions from two lessons.
            test::await(env.scope.read(learnActionsProvider).submitQuiz(QStringLiteral("stops"), {2}));
            env.router.go(QStringLiteral("/learn/review"));
            ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-review-body")) != nullptr; }));
            // Ends at the first index without a button, as click() then returns false; this
            // answers every item without knowing their number.
            for (int i = 0; env.click(QStringLiteral("learn-option-%1-0").arg(i)); ++i) test::drainEvents();
            // This button needs every item picked, so its appearance shows that the loop reached
            // the last one.
            ASSERT_TRUE(spinUntil([&] { return env.find(QStringLiteral("learn-review-back")) != nullptr; }));
            test::drainEvents();
            expectNothingOverflows(env.window, QStringLiteral("review ") + tag);
            auto* reviewScroll = env.find<QScrollArea>(QStringLiteral("learn-review-scroll"));
            ASSERT_NE(reviewScroll, nullptr);
            shoot(env.window, reviewScroll->widget(), QStringLiteral("learn-review-") + tag);
        }
    }
}

}  // namespace
}  // namespace vt
