// The top of the training screen and the first-game strip against the local training
// server: the header's two forms by width, the glossary from each, and the strip that
// explains a first game until its first bar.

#include "design/text.h"
#include "features/training/state/how_to_play.h"
#include "features/training/ui/parts/how_to_play_strip.h"
#include "features/training/ui/parts/training_header.h"
#include "features/training/ui/training_body.h"

#include "app_fixture.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::App;
using test::spinUntil;

// In this shape 24 total bars less 8 context bars leave 16 to play, the number the strip quotes
// below. Change either count and that expected text changes too.
const nlohmann::ordered_json kShape = {{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}};

// The route's new=1 draws a game at once, with no preparation view to click through. ASSERT needs
// a void function and leaves only this helper, so the calling test still runs on after a failure
// here.
void startGame(App& app) {
    app.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
    ASSERT_TRUE(spinUntil([&] { return app.page() && app.page()->content() == TrainingContent::body; }));
    ASSERT_TRUE(app.settled());
}

// Null both when no sheet is open and when the open one is something else, so tests can poll it
// for the glossary's arrival.
QWidget* glossary(App& app) {
    QWidget* top = app.sheet();
    return top ? top->findChild<QWidget*>(QStringLiteral("glossary-sheet")) : nullptr;
}

// Needs the glossary already open, since the result of glossary() is dereferenced unchecked. The
// key completes the object name: "blind" finds "glossary-term-blind".
VtText* term(App& app, const char* key) {
    return glossary(app)->findChild<VtText*>(QStringLiteral("glossary-term-") + QString::fromLatin1(key));
}

TEST(TrainingHeader, WideRowOrCompactBarAndTheGlossaryFromEach) {
    App app(kShape);
    startGame(app);
    TrainingHeader* header = app.page()->header();
    ASSERT_TRUE(header->isWide());
    EXPECT_NE(header->findChild<QWidget*>(QStringLiteral("training-header-row")), nullptr);
    auto* progress = header->findChild<VtText*>(QStringLiteral("training-progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text(), QStringLiteral("%1 / %2").arg(app.game().view->cursor).arg(app.game().view->totalBars));

    // The help button: the glossary with nothing highlighted.
    auto* help = header->findChild<QAbstractButton*>(QStringLiteral("training-glossary"));
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_TRUE(spinUntil([&] { return glossary(app) != nullptr; }));
    EXPECT_EQ(term(app, "blind")->textStyle().role, VtColor::text);
    glossary(app)->findChild<QAbstractButton*>(QStringLiteral("glossary-ok"))->click();
    // Wait for the sheet to go, or the next wait for a glossary could be met by this old one.
    ASSERT_TRUE(spinUntil([&] { return app.sheet() == nullptr; }));

    // Below 1000 the compact bar: its title opens the glossary on "双盲".
    app.window.resize(999, 760);
    ASSERT_TRUE(spinUntil([&] { return !header->isWide(); }));
    test::drainEvents();
    EXPECT_NE(header->findChild<QWidget*>(QStringLiteral("training-app-bar")), nullptr);
    // findChild also returns hidden widgets, so the wide row's button must be gone from the tree,
    // not merely hidden. The help pointer must not be used from here on.
    EXPECT_EQ(header->findChild<QAbstractButton*>(QStringLiteral("training-glossary")), nullptr);
    auto* title = header->findChild<QAbstractButton*>(QStringLiteral("training-title-button"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->toolTip(), QStringLiteral("名词解释"));
    title->click();
    ASSERT_TRUE(spinUntil([&] { return glossary(app) != nullptr; }));
    EXPECT_EQ(term(app, "blind")->textStyle().role, VtColor::accent);
    // A second term in the plain colour shows that the accent marks the chosen term and not the
    // whole list.
    EXPECT_EQ(term(app, "hold")->textStyle().role, VtColor::text);

    // To the lessons: the dialog goes first, then the location is replaced.
    glossary(app)->findChild<QAbstractButton*>(QStringLiteral("glossary-to-learn"))->click();
    ASSERT_TRUE(spinUntil([&] { return app.router().location() == QStringLiteral("/learn"); }));
    // Checked with no further wait: a sheet still open when the location changes fails here.
    EXPECT_EQ(glossary(app), nullptr);
}

TEST(TrainingHeader, TheFirstGameStripGoesWithTheFirstBar) {
    App app(kShape);
    startGame(app);
    TrainingBody* body = app.page()->body();
    ASSERT_TRUE(spinUntil([&] { return body->howToPlayStrip() != nullptr; }));
    EXPECT_TRUE(body->howToPlayStrip()->text().contains(QStringLiteral("走完 16 根自动揭晓")));
    EXPECT_TRUE(body->howToPlayStrip()->text().startsWith(QStringLiteral("怎么玩 · 真实历史行情")));
    // Showing the strip does not count as seen; the flag turns true only once the strip has gone.
    EXPECT_FALSE(howToPlaySeen(app.prefs.get()));

    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    ASSERT_TRUE(spinUntil([&] { return body->howToPlayStrip() == nullptr; }));
    EXPECT_TRUE(howToPlaySeen(app.prefs.get()));
}

TEST(TrainingHeader, TheStripClosesByItsButtonAndIsNotOfferedAgain) {
    {
        App app(kShape);
        startGame(app);
        TrainingBody* body = app.page()->body();
        ASSERT_TRUE(spinUntil([&] { return body->howToPlayStrip() != nullptr; }));
        body->howToPlayStrip()->findChild<QAbstractButton*>(QStringLiteral("how-to-play-start"))->click();
        ASSERT_TRUE(spinUntil([&] { return body->howToPlayStrip() == nullptr; }));
        EXPECT_TRUE(howToPlaySeen(app.prefs.get()));
        // Read from the platform's own store as well, which shows the flag was written through
        // under this exact key.
        EXPECT_EQ(app.platform.prefs.value(QStringLiteral("vt.how_to_play_seen")), QVariant(true));
    }
    App again(kShape);
    again.platform.prefs.insert(QStringLiteral("vt.how_to_play_seen"), true);
    // The flag is set by hand for this second App, and the write is awaited before startGame so
    // that the page finds it when it opens.
    test::await(again.prefs->setBool(QStringLiteral("vt.how_to_play_seen"), true));
    startGame(again);
    // An absence cannot be polled for, as the check would pass at once. Pending events run first
    // to give a strip the chance to appear.
    test::drainEvents();
    EXPECT_EQ(again.page()->body()->howToPlayStrip(), nullptr);
}

TEST(TrainingHeader, ALowWindowKeepsTheOrderAreaInView) {
    App app(kShape);
    startGame(app);
    TrainingBody* body = app.page()->body();
    // Lower than the desktop window ever goes: the chart gives way, the order area keeps its room.
    for (const int h : {800, 420, 300}) {
        // One window shrinks step by step, so each height is also a relayout from the one before.
        // At 600 wide the header is in its compact form.
        app.window.resize(600, h);
        test::drainEvents();
        const QWidget* order = body->findChild<QWidget*>(QStringLiteral("order-column"));
        EXPECT_GE(order->height(), 138) << h;
        EXPECT_GE(body->chartPanel()->height(), 0) << h;
        // QRect's bottom is top + height - 1: a column ending flush with a 300-high body gives
        // 299.
        EXPECT_LE(order->geometry().bottom(), body->height()) << h;
        EXPECT_LE(body->chartPanel()->geometry().bottom(), order->geometry().top()) << h;
    }
}

}  // namespace
}  // namespace vt
