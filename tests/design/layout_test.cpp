/*
 * Pins down the numbers behind responsive pages: size classes, tile columns, content height and
 * the capped page frame. The expected values are worked out from widths in pixels, so a changed
 * limit, gap or gutter shows up as a wrong number. Layouts are resized and activated by hand,
 * which places their children without a visible window. One test stands apart: it checks that work
 * put off to the next turn of the event loop is dropped with its context object.
 */
#include "design/layout.h"
#include "design/text.h"
#include "design/tile_grid.h"

#include "support/async.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

TEST(Layout, FromSizeAtTheBreakpoints) {
    // The sides of the limits differ: 600 and 1000 already belong to the larger class, while 760
    // is still narrow and 1100 is not yet wide. NaN fails any comparison with a limit, so it ends
    // as expanded, neither narrow nor wide.
    const struct {
        double w;
        VtSizeClass cls;
        bool narrow, wide;
        double gutter;
    } cases[] = {
        {599.9, VtSizeClass::compact, true, false, 12},   {600, VtSizeClass::medium, true, false, 16},
        {760, VtSizeClass::medium, true, false, 16},      {760.5, VtSizeClass::medium, false, false, 16},
        {999, VtSizeClass::medium, false, false, 16},     {1000, VtSizeClass::expanded, false, false, 16},
        {1100, VtSizeClass::expanded, false, false, 16},  {1100.5, VtSizeClass::expanded, false, true, 16},
        {std::numeric_limits<double>::quiet_NaN(), VtSizeClass::expanded, false, false, 16},
    };
    for (const auto& c : cases) {
        const VtLayout l = VtLayout::fromSize(QSizeF(c.w, 700));
        EXPECT_EQ(l.sizeClass, c.cls) << c.w;
        EXPECT_EQ(l.narrow, c.narrow) << c.w;
        EXPECT_EQ(l.wide, c.wide) << c.w;
        EXPECT_EQ(l.gutter, c.gutter) << c.w;
    }
}

TEST(Layout, EqualSizesGiveEqualValuesAndHashes) {
    const VtLayout a = VtLayout::fromSize(QSizeF(812, 640));
    const VtLayout b = VtLayout::fromSize(QSizeF(812, 640));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // One pixel of height makes the values differ, although the class and the gutter are the same.
    EXPECT_FALSE(a == VtLayout::fromSize(QSizeF(812, 641)));
}

TEST(TileGrid, ColumnsAndTileWidth) {
    // Gaps come off before the width is shared: 1000 with three columns gives (1000 - 2 * 8) / 3 =
    // 328. At 1600 the share is 528 and is cut to 460. At 200 not even one minimum tile fits, so a
    // single column takes what there is. At 900 five columns share 900 - 4 * 16 = 836, which is
    // 167.2 each.
    const struct {
        double w;
        int n;
        double min, max;
        int maxCols;
        double gap;
        VtTileColumns want;
    } cases[] = {
        {1000, 5, 300, 460, 3, 8, {3, 328}},
        {1600, 5, 300, 460, 3, 8, {3, 460}},
        {1600, 2, 300, 460, 3, 8, {2, 460}},
        {1000, 1, 300, 460, 3, 8, {1, 460}},  // never a column without a child
        {200, 4, 300, 460, 3, 8, {1, 200}},
        {1000, 0, 300, 460, 3, 8, {0, 0}},
        {900, 8, 150, 300, 5, 16, {5, 167.2}},
    };
    for (const auto& c : cases) {
        const VtTileColumns got = vtTileColumns(c.w, c.n, c.min, c.max, c.maxCols, c.gap);
        EXPECT_EQ(got.columns, c.want.columns) << c.w << " " << c.n;
        EXPECT_NEAR(got.tile, c.want.tile, 1e-9) << c.w << " " << c.n;
    }
}

TEST(TileGrid, PlacesEqualTilesInRowsAndTakesNoSpaceEmpty) {
    VtTileGrid empty(300, 460, 3, 8);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_EQ(empty.layout()->heightForWidth(1000), 0);

    VtTileGrid grid(300, 460, 3, 8);
    std::vector<QWidget*> tiles;
    for (int i = 0; i < 5; ++i) {
        auto* t = new QWidget;
        t->setFixedHeight(50);
        tiles.push_back(t);
        grid.addTile(t);
    }
    grid.resize(1000, grid.layout()->heightForWidth(1000));
    // Applies the geometry now; without it the tiles would wait for an event that this test does
    // not run.
    grid.layout()->activate();
    EXPECT_EQ(grid.layout()->heightForWidth(1000), 50 + 8 + 50);
    EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, 328, 50));
    // The second tile starts after one tile and one gap, 328 + 8; the fourth opens the second row
    // at 50 + 8.
    EXPECT_EQ(tiles[1]->x(), 336);
    EXPECT_EQ(tiles[3]->geometry().topLeft(), QPoint(0, 58));
}

TEST(Later, RunsOnTheNextTurnAndOnlyWhileItsContextLives) {
    int runs = 0;
    QObject kept;
    vtLater(&kept, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    test::drainEvents();
    EXPECT_EQ(runs, 1);

    auto* gone = new QObject;
    vtLater(gone, [&] { ++runs; });
    // The call is already queued; losing its context must cancel it, so callbacks may use that
    // object without a check.
    delete gone;
    test::drainEvents();
    EXPECT_EQ(runs, 1);
}

TEST(LayoutHeight, AnswersAHeightWhetherOrNotTheContentWraps) {
    // A fixed line and, maybe, a paragraph that wraps: Qt's own answer is -1 without one.
    const QString paragraph = QStringLiteral("一段会换行的说明文字，").repeated(12);
    for (const bool wraps : {false, true}) {
        QWidget host;
        auto* col = new QVBoxLayout(&host);
        col->setContentsMargins(4, 6, 4, 6);
        col->setSpacing(0);
        auto* line = new QWidget;
        line->setFixedHeight(30);
        col->addWidget(line);
        if (wraps) col->addWidget(new VtText(paragraph));
        const int narrow = vtLayoutHeight(col, 200);
        const int wide = vtLayoutHeight(col, 2000);
        EXPECT_GE(wide, 30 + 12) << wraps;
        // The fixed line is as tall at 200 px as at 2000, so the heights differ exactly when there
        // is a paragraph to wrap.
        EXPECT_EQ(narrow > wide, wraps) << wraps;
    }
}

TEST(PageFrame, CapsTheChildAndAlignsIt) {
    auto* child = new QWidget;
    child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    VtPageFrame frame(child, 900, Qt::AlignTop | Qt::AlignHCenter);
    frame.resize(1200, 500);
    frame.layout()->activate();
    // Gutter 16 of a 1200 px wide window on both sides, then at most 900 wide, centred.
    EXPECT_EQ(child->width(), 900);
    // The gutters leave 1168, more than the cap, so the child gets 900 and the spare 300 is split
    // in two.
    EXPECT_EQ(child->x(), 150);

    auto* padded = new QWidget;
    // Given margins replace the gutter, which would be 12 at this width. They leave 500 - 48 =
    // 452, below the cap, so the child fills the space.
    VtPageFrame narrow(padded, 900, Qt::AlignTop | Qt::AlignHCenter, QMargins(24, 24, 24, 24));
    narrow.resize(500, 300);
    narrow.layout()->activate();
    EXPECT_EQ(padded->geometry().left(), 24);
    EXPECT_EQ(padded->width(), 452);
}

}  // namespace
}  // namespace vt
