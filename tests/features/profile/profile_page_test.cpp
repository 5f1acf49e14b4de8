// The profile page against the local training server: a new player, a player with games
// played, the training families, and a reply the app cannot read.

#include "design/modal.h"
#include "design/pull_refresh.h"
#include "design/text.h"
#include "features/profile/ui/profile_page.h"

#include "support/app_window.h"
#include "support/async.h"
#include "support/devserver.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

// A window with the real profile page and a player who is signed in from the start. Tests add
// faults or play games first and then call open(), so the page's first request already meets them.
struct ProfileApp : test::AppWindow {
    ProfileApp() : AppWindow(routes(), R"({"total_bars": 12, "warmup_bars": 40, "context_bars": 6})") {
        signIn("profile-player");
    }

    // The size is set before going to the page, so the page starts out with the wide or narrow
    // layout under test.
    void open(int width = 1280, int height = 900) {
        show(width, height);
        router().go(QStringLiteral("/profile"));
    }

    // Only /profile gets a real page here. The other paths are listed so that the page's links
    // have somewhere to go and the location can be checked afterwards.
    static std::shared_ptr<const VtRouteTable> routes() {
        return routesOf({{QStringLiteral("/profile"),
                          [](const VtRouteMatch&) -> QWidget* { return new ProfilePage(QStringLiteral("all")); }}},
                        {"/", "/training", "/review", "/stats", "/practice", "/login"});
    }

    static int profileRequests() { return requests("/vt/api/train/profile"); }

    void play(const QString& mode, int games) {
        for (int i = 0; i < games; ++i) finished(mode);
    }

    // The one on screen: a page the router let go of may linger a moment.
    template <class T = QWidget>
    T* find(const QString& name) {
        const QList<T*> all = window.findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisibleTo(&window)) return w;
        // Falls back to a hidden match, so a result that is not null does not prove the widget can
        // be seen. Where that matters, ask isVisibleTo as waitFor does. A null result means there
        // is no such widget at all.
        return all.isEmpty() ? nullptr : all.front();
    }
    bool waitFor(const QString& name) {
        return spinUntil([&] { return find(name) != nullptr && find(name)->isVisibleTo(&window); });
    }
    // A missing label reads as an empty text, which lets a wait poll this before the label exists.
    QString text(const QString& name) {
        auto* t = find<VtText>(name);
        return t ? t->text() : QString();
    }
    ProfilePage* page() { return find<ProfilePage>("profile-page"); }
    void click(QWidget* w) {
        // A failed ASSERT leaves just this helper, so the calling test records the failure and
        // runs on.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

TEST(ProfilePageLive, NewPlayerSeesTheNotEnoughStateAndTheFamilies) {
    ProfileApp app;
    app.open();
    ASSERT_TRUE(app.waitFor("sec-habits"));
    EXPECT_TRUE(app.find("sec-habits"));
    for (const char* absent : {"sec-next", "sec-progress", "sec-warn", "sec-good", "sec-ops", "sec-skill", "trend-text"})
        EXPECT_EQ(app.find(absent), nullptr) << absent;
    EXPECT_TRUE(app.find("profile-tocwrap"));
    EXPECT_TRUE(app.find("toc-unclear"));
    // The counts are read from the accessible name, which holds the whole line as one text.
    EXPECT_EQ(app.find("profile-family-note")->accessibleName(), "股票 0 局 · 指数和基金 0 局 · 可转债 0 局 · 期货 0 局 · 分钟线 0 局");
    bool notEnough = false;
    // The sentence is searched for among the window's texts by its wording, whichever label holds
    // it.
    for (VtText* t : app.window.findChildren<VtText*>())
        notEnough |= t->text() == "还没有打完的局。打完几局之后这里会告诉你一些自己看不出来的习惯。";
    EXPECT_TRUE(notEnough);
}

TEST(ProfilePageLive, TenGamesGiveFindingsAndFamiliesFilterThem) {
    ProfileApp app;
    app.play(QStringLiteral("blind_a"), 8);
    app.play(QStringLiteral("etf"), 2);
    app.open();
    ASSERT_TRUE(app.waitFor("sec-habits"));
    EXPECT_EQ(app.text("profile-games"), "10 局");
    EXPECT_TRUE(app.find("trend-text"));
    EXPECT_TRUE(app.find("profile-verdict-line"));
    EXPECT_TRUE(app.find("profile-ability"));
    EXPECT_TRUE(app.find("fold-block-modes"));
    // The server found something to say about the habits.
    EXPECT_TRUE(app.find("sec-warn") || app.find("sec-good") || app.find("sec-unclear"));
    // blind_a counts towards the stocks and etf towards the funds, 8 and 2 of the 10 games.
    EXPECT_EQ(app.find("profile-family-note")->accessibleName(), "股票 8 局 · 指数和基金 2 局 · 可转债 0 局 · 期货 0 局 · 分钟线 0 局");

    // The table of contents scrolls the body to the habits section.
    auto* scroll = app.find<VtPullRefresh>("profile-scroll");
    ASSERT_NE(scroll, nullptr);
    app.click(app.find("toc-habits"));
    // Checks that the view moved down, not where it stopped.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);

    // A closed family asks the server nothing.
    int before = app.profileRequests();
    app.click(app.find("profile-family-options"));
    // The panel is waited for before counting, so a request sent by the click would have had time
    // to show.
    ASSERT_TRUE(app.waitFor("profile-family-closed"));
    EXPECT_EQ(app.profileRequests(), before);

    // An open family without games offers a game of it.
    app.click(app.find("profile-family-cb"));
    ASSERT_TRUE(app.waitFor("profile-family-empty"));
    // Still measured from the count before the closed family, which added nothing, so the one
    // request belongs to this family.
    EXPECT_EQ(app.profileRequests(), before + 1);
    app.click(app.find("profile-family-go"));
    EXPECT_TRUE(spinUntil([&] { return app.router().location() == "/practice"; }));
    app.router().go(QStringLiteral("/profile"));
    ASSERT_TRUE(app.waitFor("sec-net"));

    // One family's own profile.
    app.click(app.find("profile-family-fund"));
    // The label already reads 10 局 from the full profile, so its text is polled until the two etf
    // games replace it.
    ASSERT_TRUE(spinUntil([&] { return app.text("profile-games") == "2 局"; }));
    app.click(app.find("profile-family-all"));
    ASSERT_TRUE(spinUntil([&] { return app.text("profile-games") == "10 局"; }));
}

TEST(ProfilePageLive, NarrowWindowPinsTheContentsAndFoldsTheBlocks) {
    ProfileApp app;
    app.play(QStringLiteral("blind_a"), 6);
    app.open(700, 900);
    ASSERT_TRUE(app.waitFor("sec-habits"));
    // Pinned above the scroll view, not inside it.
    auto* scroll = app.find<VtPullRefresh>("profile-scroll");
    ASSERT_NE(scroll, nullptr);
    QWidget* toc = app.find("profile-tocwrap");
    ASSERT_NE(toc, nullptr);
    // The contents are looked up in the whole window and must not lie inside the scrolled widget,
    // or they would move away with it.
    EXPECT_FALSE(scroll->widget()->isAncestorOf(toc));
    // Fold blocks start closed with their summary.
    QWidget* fold = app.find("fold-modes");
    ASSERT_NE(fold, nullptr);
    // Six games of a single mode make one row, so the summary says 1.
    EXPECT_EQ(app.text("fold-summary-modes"), "1 个品类");
    QWidget* table = app.find("fold-block-modes")->findChild<QWidget*>("mode-table");
    ASSERT_NE(table, nullptr);
    // The table exists while the block is closed and is just hidden. Asking relative to the block
    // leaves out whatever else might hide it.
    EXPECT_FALSE(table->isVisibleTo(app.find("fold-block-modes")));
    app.click(fold);
    EXPECT_TRUE(table->isVisibleTo(app.find("fold-block-modes")));
}

TEST(ProfilePageLive, AReplyOfTheWrongShapeShowsTheCardAndRetries) {
    ProfileApp app;
    // The reply is a 200 that claims success, but games is a text where a number belongs. The
    // fault is set before open() so the first load meets it, and it serves one request, so the
    // retry gets the real profile.
    DevServer::shared().addFault(
        {{"path", "/api/train/profile"}, {"count", 1}, {"status", 200}, {"body", {{"success", true}, {"data", {{"games", "十"}}}, {"message", ""}}}});
    app.open();
    ASSERT_TRUE(app.waitFor("profile-failure"));
    auto* retry = app.find<QAbstractButton>("async-error-retry");
    ASSERT_NE(retry, nullptr);
    app.click(retry);
    EXPECT_TRUE(app.waitFor("sec-net"));
}

}  // namespace
}  // namespace vt::test
