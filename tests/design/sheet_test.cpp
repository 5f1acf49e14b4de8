/*
 * Opens modal sheets over plain top-level widgets and checks their form, size, closing value and
 * place in the modal stack, then checks the fade that marks content still below in a scroll area.
 * Animations are off for the fixture's tests, so a route's state can be read right after it opens
 * or closes; drainEvents() is called where queued layout work must run first. showVtSheet gives an
 * awaitable that settles with the value passed to the route's close(), while openVtSheet hands
 * back the route itself for tests that need no answer.
 */
#include "design/modal.h"
#include "design/scroll_fade.h"
#include "design/sheet.h"

#include "support/async.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override { vtSetAnimationsEnabled(false); }
    // The switch belongs to no window, so it has to be turned back on here or later tests in the
    // same process would run without motion. Draining afterwards keeps events left by this test's
    // routes out of the next one.
    void TearDown() override {
        vtSetAnimationsEnabled(true);
        test::drainEvents();
    }

    // A plain QWidget has no size hint, so the minimum height is what gives the body its height.
    // It is returned without a parent; callers put it into a sheet or a layout.
    static QWidget* tallBody(int height) {
        auto* body = new QWidget;
        body->setMinimumHeight(height);
        return body;
    }
};

TEST_F(SheetTest, FormFollowsTheWindowWidth) {
    const struct {
        int width;
        VtModalKind kind;
        // 599 and 600 stand on either side of the switch from bottom sheet to dialog. maxBox is a
        // limit and not a size: a 600 px window cannot fill a box of 960.
        int maxBox;
    } cases[] = {{599, VtModalKind::bottomSheet, 560}, {600, VtModalKind::dialog, 960}, {1280, VtModalKind::dialog, 960}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.width, 800);
        window.show();
        auto* sheet = new VtSheet(tallBody(200));
        VtModalRoute* route = openVtSheet(&window, sheet);
        EXPECT_EQ(route->kind(), c.kind) << c.width;
        EXPECT_EQ(sheet->boxMaxWidth(), c.maxBox) << c.width;
        EXPECT_LE(sheet->boxRect().width(), c.maxBox) << c.width;
        // Only this window is wider than the limit, so only here must the box reach it exactly.
        if (c.width == 1280) {
            EXPECT_EQ(sheet->boxRect().width(), 960);
        }
        route->close();
    }
}

TEST_F(SheetTest, HeightIsCappedByTheFactorAndTheBodyScrolls) {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // The factor applies to the window height: 0.5 * 800 gives the 400 px below, and the rest of
    // the 3000 px body has to scroll.
    auto* sheet = new VtSheet(tallBody(3000), nullptr, 0.5);
    VtModalRoute* route = openVtSheet(&window, sheet);
    test::drainEvents();
    EXPECT_EQ(sheet->boxRect().height(), 400);
    EXPECT_GT(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(sheet->fade()->more());
    route->close();
}

TEST_F(SheetTest, ResolvesWithTheClosingValueOrNothingWhenDismissed) {
    QWidget window;
    window.resize(900, 700);
    window.show();

    // showVtSheet runs the builder before it returns, so content can be used straight after the
    // call. Each later builder points it at the new sheet.
    QPointer<QWidget> content;
    auto closed = showVtSheet(&window, [&] {
        content = new VtSheet(tallBody(100));
        return content.data();
    });
    ASSERT_TRUE(content);
    VtModalRoute::of(content)->close(QStringLiteral("ok"));
    EXPECT_EQ(test::await(std::move(closed)).toString(), QStringLiteral("ok"));

    // A click on the barrier dismisses.
    auto barrier = showVtSheet(&window, [&] { return content = new VtSheet(tallBody(100)); });
    VtModalRoute* route = VtModalRoute::of(content);
    // The click goes to the route itself, at a corner the sheet's box does not cover. A dismissal
    // settles with an invalid QVariant, which sets it apart from a closing value such as "ok".
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(test::await(std::move(barrier)).isValid());

    // So does Escape.
    auto escaped = showVtSheet(&window, [&] { return content = new VtSheet(tallBody(100)); });
    QTest::keyClick(VtModalRoute::of(content), Qt::Key_Escape);
    EXPECT_FALSE(test::await(std::move(escaped)).isValid());
}

TEST_F(SheetTest, ModalStackTracksOpenRoutes) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    // find() only looks: it gives null until a first route has opened on the window.
    EXPECT_EQ(VtModalStack::find(&window), nullptr);
    VtModalRoute* a = openVtSheet(&window, new VtSheet(tallBody(50)));
    VtModalRoute* b = openVtSheet(&window, new VtSheet(tallBody(50)));
    VtModalStack* stack = VtModalStack::find(&window);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->top(), b);
    b->close();
    // No events are drained between close() and this check, so a closing route must leave the top
    // at once.
    EXPECT_EQ(stack->top(), a);
    a->close();
    test::drainEvents();
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(SheetTest, RouteTornDownWithItsWindowStillAnswers) {
    // On the heap so that the test can delete it while the sheet is open and its result still
    // pending. The await can only finish if tearing down the route settles that result.
    auto* window = new QWidget;
    window->resize(900, 700);
    window->show();
    auto result = showVtSheet(window, [] { return new VtSheet(new QWidget); });
    delete window;
    EXPECT_FALSE(test::await(std::move(result)).isValid());
}

TEST(ScrollFade, ShowsOnlyWhileMoreThanOnePixelRemains) {
    // The viewport is 300 px high, so extra is exactly what remains below it. One leftover pixel
    // shows no fade, two do.
    const struct {
        int extra;
        bool fade;
    } cases[] = {{0, false}, {1, false}, {2, true}, {400, true}};
    for (const auto& c : cases) {
        auto* area = new QScrollArea;
        // A frame or a visible scroll bar would take pixels from the viewport and shift the
        // remainder that the cases count on.
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->setFixedSize(200, 300 + c.extra);
        area->setWidget(content);
        VtScrollFade fade(area);
        fade.resize(200, 300);
        fade.show();
        test::drainEvents();
        EXPECT_EQ(fade.more(), c.fade) << c.extra;
        // The edge is found by object name in the cases without a fade too: it stays a child of
        // the viewport and only its visibility changes.
        auto* edge = area->viewport()->findChild<QWidget*>(QStringLiteral("vt-scroll-fade"));
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->isVisible(), c.fade) << c.extra;
        if (c.fade) {
            EXPECT_EQ(edge->height(), 24);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            EXPECT_FALSE(fade.more()) << "scrolled to the end";
        }
    }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST_F(SheetTest, AFooterLineThatAppearsLaterGetsItsRoom) {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto* footer = new QWidget;
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    auto* late = new QWidget;
    late->setFixedHeight(40);
    // A child hidden explicitly stays hidden when its parent is shown, so the footer opens with
    // room for the button alone. With no margins or spacing, showing this line must add exactly 40
    // px.
    late->hide();
    auto* button = new QWidget;
    button->setFixedHeight(44);
    fl->addWidget(late);
    fl->addWidget(button);
    auto* sheet = new VtSheet(tallBody(200), footer);
    VtModalRoute* route = openVtSheet(&window, sheet);
    test::drainEvents();
    const int before = footer->height();
    late->show();
    test::drainEvents();
    EXPECT_EQ(footer->height(), before + 40);
    EXPECT_GE(late->height(), 40);
    route->close();
}

TEST_F(SheetTest, TheSheetGrowsWithABodyThatGrowsAfterItOpened) {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // A body whose content comes later, as a load that settles after the sheet opened.
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* late = new QWidget;
    late->setFixedHeight(240);
    late->hide();
    bl->addWidget(tallBody(40));
    bl->addWidget(late);
    auto* sheet = new VtSheet(body);
    VtModalRoute* route = openVtSheet(&window, sheet);
    test::drainEvents();
    const int before = sheet->boxRect().height();
    late->show();
    test::drainEvents();
    EXPECT_GE(sheet->boxRect().height(), before + 240);
    // The body grew from 40 to 280 px. An empty scroll range shows that the box took up the growth
    // instead of leaving it to scrolling.
    EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    route->close();
}

}  // namespace
}  // namespace vt
