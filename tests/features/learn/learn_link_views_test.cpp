// The lesson link views: their labels, the back link's short form, and the push onto
// the router (or nothing without one).

#include "app/router/router.h"
#include "features/learn/ui/learn_link_views.h"
#include "support/async.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A window served by a router whose pages are blank.
struct Routed {
    // Members are destroyed in reverse order, so window and the link views it owns go before
    // router, which they push onto.
    VtRouter router{{{QStringLiteral("/"), [](const VtRouteMatch&) { return new QWidget; }},
                     {QStringLiteral("/learn/:key"), [](const VtRouteMatch&) { return new QWidget; }}},
                    [](const VtRouteMatch&) { return new QWidget; },
                    [](const QString&) { return std::optional<QString>(); }};
    QWidget window;
    Routed() {
        window.resize(800, 600);
        // A link view parented to window reaches the router through this; the test without a
        // router skips the step and gets a disabled link.
        router.attachTo(&window);
    }
    // Runs before the members go, so events still queued are handled while window and router both
    // exist.
    ~Routed() { test::drainEvents(); }
};

LearnLessonItem lessonItem() {
    LearnLessonItem l;
    l.key = QStringLiteral("first-board");
    l.num = 7;
    l.title = QStringLiteral("首板：第一个涨停");
    return l;
}

// The callback sees depth 1 and the check after the click sees 2, so the callback runs first and
// the lesson is pushed over the start page, not put in its place.
TEST(LearnLinkViews, RefLinkRunsItsCallbackThenPushesTheLesson) {
    Routed r;
    int taps = 0;
    auto* link = new LearnRefLink(QStringLiteral("这个形态"), {QStringLiteral("first-board"), 7, QStringLiteral("首板")},
                                  [&] {
                                      ++taps;
                                      EXPECT_EQ(r.router.depth(), 1);  // before the navigation
                                  },
                                  &r.window);
    r.window.show();
    EXPECT_EQ(link->text(), "这个形态在学习路线第 7 课讲过 ·「首板」");
    EXPECT_TRUE(link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(r.router.location(), "/learn/first-board");
    EXPECT_EQ(r.router.depth(), 2);
}

TEST(LearnLinkViews, WithoutARouterTheLinksDoNothing) {
    QWidget window;
    int taps = 0;
    auto* link = new LearnRefLink(QStringLiteral("这个任务"), {QStringLiteral("stops"), 8, QStringLiteral("止损")},
                                  [&] { ++taps; }, &window);
    auto* icon = new LearnRefIcon(QStringLiteral("这个任务"), {QStringLiteral("stops"), 8, QStringLiteral("止损")}, &window);
    // Both widgets start at the window's origin, so the icon is moved off the link.
    icon->move(0, 60);
    window.show();
    EXPECT_FALSE(link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(11, icon->height() - 8));
    EXPECT_EQ(taps, 0);
}

TEST(LearnLinkViews, BackLinkShortensWhenItDoesNotFit) {
    Routed r;
    auto* back = new LearnBackLink(lessonItem(), {}, &r.window);
    r.window.show();
    // The hint is the width of the full label, which makes it the exact switching point: at that
    // width the title is shown, one pixel less leaves the lesson number alone.
    const int whole = back->sizeHint().width();
    back->resize(whole, back->sizeHint().height());
    EXPECT_EQ(back->shownLabel(), "回到第 7 课「首板：第一个涨停」");
    back->resize(whole - 1, back->height());
    EXPECT_EQ(back->shownLabel(), "回到第 7 课");
    EXPECT_LT(back->minimumSizeHint().width(), whole);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(r.router.location(), "/learn/first-board");
}

TEST(LearnLinkViews, IconSaysWhyAndLeadsToTheLesson) {
    Routed r;
    auto* icon = new LearnRefIcon(QStringLiteral("这个形态"), {QStringLiteral("gaps"), 2, QStringLiteral("缺口")}, &r.window);
    r.window.show();
    EXPECT_EQ(icon->toolTip(), "这个形态在学习路线第 2 课讲过");
    EXPECT_EQ(icon->sizeHint().width(), 22);
    EXPECT_EQ(icon->tapHeight(), 14);  // an 800 px window is not narrow
    icon->resize(icon->sizeHint());
    // x = 11 is the middle of the 22 px icon. From the bottom edge, 3 px up misses the 14 px tap
    // area and 8 px up hits it.
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(11, icon->height() - 3));  // in the gap under the tap area
    EXPECT_EQ(r.router.depth(), 1);
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(11, icon->height() - 8));
    EXPECT_EQ(r.router.location(), "/learn/gaps");

    // The tap height follows the window's width on the same icon: 14 px at 800, 44 px at 700.
    r.window.resize(700, 600);
    EXPECT_EQ(icon->tapHeight(), 44);
}

}  // namespace
}  // namespace vt
