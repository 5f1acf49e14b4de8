/*
 * Checks how the location and the window width together decide the navigation, the text scale, the
 * theme and the window title. The table tests call plain mapping functions directly; the others
 * build a Shell, move its router with go() or resize its app, and read the outcome back from the
 * app or its navigation shell. The theme host is one shared instance that the app writes to, so a
 * Shell resets it on destruction and one test's scale or palette does not carry into the next.
 */
#include "app/nav_shell.h"
#include "app/router/router.h"
#include "app/router/routes.h"
#include "app/theme_mode.h"
#include "app/vt_app.h"
#include "app_routes.h"
#include "design/theme.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// The app holds a pointer to the router, so the router is declared first and destroyed last. The
// redirect passes a fixed true to vtAuthRedirectFor, so these tests need no account state to reach
// pages such as /history.
struct Shell {
    VtRouter router{vtAppRoutes(), vtBuildNotFoundPage, [](const QString& l) { return vtAuthRedirectFor(true, l); }};
    VtApp app{&router};
    explicit Shell(int width) {
        app.resize(width, 800);
        app.show();
    }
    // The body runs while app and router still exist, so queued events are handled against live
    // objects. The theme host is reset after that, so late events cannot write to it again.
    ~Shell() {
        test::drainEvents();
        VtThemeHost::instance().reset();
    }
    VtNavShell* shell() { return app.shell(); }
};

// A sub-page does not simply inherit the tab of its prefix: /learn/review belongs to learn, but
// /backtest/runs has no tab although /backtest belongs to practice. A trailing slash makes no
// difference to /learn/.
TEST(NavTabs, ParentOfAPath) {
    const struct {
        const char* path;
        std::optional<VtTab> want;
    } cases[] = {
        {"/", VtTab::home},          {"/learn", VtTab::learn},       {"/learn/review", VtTab::learn},
        {"/learn/", VtTab::learn},   {"/practice", VtTab::practice}, {"/training", VtTab::practice},
        {"/backtest", VtTab::practice}, {"/strategy/7", VtTab::strategy}, {"/history", VtTab::history},
        {"/review", VtTab::history}, {"/stats", VtTab::profile},     {"/profile", VtTab::profile},
        {"/download", VtTab::download}, {"/wallet", std::nullopt},   {"/login", std::nullopt},
        {"/backtest/runs", std::nullopt}, {"/backtest/runs/3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vtTabParentOf(QString::fromUtf8(c.path)), c.want) << c.path;
    // Being under a tab is not the same as being its own page: /training has practice as its
    // parent above, yet it is not a top page.
    EXPECT_TRUE(vtTabIsTop(QStringLiteral("/")));
    EXPECT_FALSE(vtTabIsTop(QStringLiteral("/training")));
    // Unlike vtTabParentOf, which may answer with no tab, vtTabForPath falls back to home for a
    // path it does not know.
    EXPECT_EQ(vtTabForPath(QStringLiteral("/nowhere")), VtTab::home);
}

// The rail starts at a width of 600. Below it the bar appears on a tab's own page alone, so
// /training at 599 has neither, while at 600 it has the rail. Pages without a tab, such as
// /wallet, keep the rail with nothing selected; an unknown path has no navigation at either width.
TEST(NavShell, RailOrBarByWidthAndPage) {
    const struct {
        int width;
        const char* location;
        bool rail, bar;
        std::optional<VtTab> selected;
    } cases[] = {
        {599, "/practice", false, true, VtTab::practice},
        {599, "/training", false, false, VtTab::practice},
        {600, "/practice", true, false, VtTab::practice},
        {600, "/training", true, false, VtTab::practice},
        {1280, "/wallet", true, false, std::nullopt},
        {1280, "/backtest/runs", true, false, std::nullopt},
        {1280, "/learn/review", true, false, VtTab::learn},
        {1280, "/strategy/7", true, false, VtTab::strategy},
        {1280, "/stats", true, false, VtTab::profile},
        {1280, "/review", true, false, VtTab::history},
        {1280, "/", true, false, VtTab::home},
        {1280, "/nowhere", false, false, std::nullopt},
        {500, "/nowhere", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh Shell for each row keeps the page stack and size of the previous row out of the
        // result.
        Shell s(c.width);
        s.router.go(QString::fromUtf8(c.location));
        EXPECT_EQ(s.shell()->railShown(), c.rail) << c.width << c.location;
        EXPECT_EQ(s.shell()->barShown(), c.bar) << c.width << c.location;
        EXPECT_EQ(s.shell()->selected(), c.selected) << c.width << c.location;
        // The button must exist even in rows where neither rail nor bar is shown. With no tab
        // selected the comparison below is false, so home must not light up as a fallback.
        auto* home = s.shell()->findChild<QAbstractButton*>(QStringLiteral("vt-nav-home"));
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->isChecked(), c.selected == VtTab::home) << c.width << c.location;
        // The shown page fills what the navigation leaves.
        EXPECT_TRUE(s.router.currentPage()->isVisible()) << c.width << c.location;
    }
}

TEST(NavShell, ChoosingATab) {
    Shell s(1280);
    s.router.go(QStringLiteral("/practice"));
    // Kept to compare by identity: after the click the router must still hold the same widget, not
    // a rebuilt page at the same location.
    QWidget* lobby = s.router.currentPage();
    // The current tab on its own page leaves the page as it is.
    QTest::mouseClick(s.shell()->findChild<QAbstractButton*>(QStringLiteral("vt-nav-practice")), Qt::LeftButton);
    EXPECT_EQ(s.router.currentPage(), lobby);

    // From a page below a tab, the tab goes back to its own page, replacing the stack.
    s.router.go(QStringLiteral("/training?mode=etf"));
    QTest::mouseClick(s.shell()->findChild<QAbstractButton*>(QStringLiteral("vt-nav-practice")), Qt::LeftButton);
    EXPECT_EQ(s.router.location(), QStringLiteral("/practice"));
    EXPECT_EQ(s.router.depth(), 1);

    QTest::mouseClick(s.shell()->findChild<QAbstractButton*>(QStringLiteral("vt-nav-download")), Qt::LeftButton);
    EXPECT_EQ(s.router.location(), QStringLiteral("/download"));
    EXPECT_EQ(s.shell()->selected(), VtTab::download);
}

// The rows fit a width factor of 1.0 up to 1440 that rises in a straight line to 1.22 at 2560:
// 2000 is halfway, giving 1 + 0.22 * 0.5 = 1.11. A system factor of 1.4 counts as 1.3 and 0.8 as
// 0.9. The product is capped too, since 1.3 * 1.22 = 1.586 comes out as 1.5.
TEST(App, TextScaleByWidthAndSystemFactor) {
    const struct {
        std::optional<double> system;
        double width;
        double want;
    } cases[] = {
        {1.0, 1280, 1.0},  {1.0, 1440, 1.0},  {1.0, 2000, 1.11},  {1.0, 2560, 1.22}, {1.0, 4000, 1.22},
        {1.4, 2560, 1.5},  {1.4, 1000, 1.3},  {0.8, 1440, 0.9},   {0.8, 500, 0.9},   {std::nullopt, 800, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(vtAppTextScale(c.system, c.width), c.want, 1e-9) << c.width;
}

TEST(App, AppliesTheTextScaleOfItsWidth) {
    Shell s(2000);
    EXPECT_NEAR(VtThemeHost::instance().textScale(), 1.11, 1e-9);
    // Nothing drains events before the next check, so the new scale must be in place when resize()
    // returns.
    s.app.resize(1200, 800);
    EXPECT_NEAR(VtThemeHost::instance().textScale(), 1.0, 1e-9);
}

TEST(App, ThemeModeFromThePreference) {
    const struct {
        std::optional<QString> stored;
        VtThemeMode want;
    } cases[] = {
        {QStringLiteral("dark"), VtThemeMode::dark},     {QStringLiteral("light"), VtThemeMode::light},
        {QStringLiteral("system"), VtThemeMode::system}, {QStringLiteral("Dark"), VtThemeMode::system},
        {std::nullopt, VtThemeMode::system},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vtThemeModeFromPref(c.stored), c.want);
        // The round trip starts from the wanted mode, not the stored text, because "Dark" and a
        // missing value both become system and cannot be turned back.
        EXPECT_EQ(vtThemeModeFromPref(vtThemeModePref(c.want)), c.want);
    }
}

TEST(App, PushesTheWindowAppearanceOnlyWhenItChanges) {
    Shell s(1280);
    std::vector<VtBrightness> pushed;
    // Set before the sink exists, so the first pushed value does not depend on the desktop's own
    // appearance.
    s.app.setThemeMode(VtThemeMode::light);
    // Installing the sink delivers the current brightness at once, which is the first of the three
    // pushes counted here.
    s.app.setBrightnessSink([&](VtBrightness b) { pushed.push_back(b); });
    ASSERT_EQ(pushed.size(), 1u);
    s.app.setThemeMode(VtThemeMode::dark);
    EXPECT_EQ(vtPalette().name, QStringLiteral("终端"));
    // Repeating the mode adds no push, so the count stays at two: one from installing the sink,
    // one from the change to dark.
    s.app.setThemeMode(VtThemeMode::dark);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed.back(), VtBrightness::dark);
    s.app.setThemeMode(VtThemeMode::light);
    EXPECT_EQ(pushed.back(), VtBrightness::light);
    EXPECT_EQ(pushed.size(), 3u);
}

TEST(App, WindowTitleFollowsTheLocation) {
    Shell s(1280);
    EXPECT_EQ(s.app.windowTitle(), QStringLiteral("我的训练 · Vantle"));
    // The title comes from the path; the query leaves no trace in it.
    s.router.go(QStringLiteral("/training?mode=etf"));
    EXPECT_EQ(s.app.windowTitle(), QStringLiteral("训练 · Vantle"));
    s.router.go(QStringLiteral("/x"));
    EXPECT_EQ(s.app.windowTitle(), QStringLiteral("页面不存在 · Vantle"));
}

}  // namespace
}  // namespace vt
