// Tiles made as they come into view, and a painted text block laid out like a text
// widget.

#include "design/text.h"
#include "design/tile_grid.h"
#include "support/async.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A tile of a fixed height.
class Box final : public QWidget {
public:
    explicit Box(int h) : h_(h) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return h_; }
    QSize sizeHint() const override { return QSize(100, h_); }

private:
    int h_;
};

struct Scrolled {
    QScrollArea area;
    VtLazyTileGrid* grid;
    int made = 0;

    Scrolled(int count, int tileHeight) {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        grid = new VtLazyTileGrid(count, [this, tileHeight](int) {
            ++made;
            return new Box(tileHeight);
        }, 100, 200, 4, 10);
        col->addWidget(grid);
        col->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(body);
        area.resize(470, 300);
        area.show();
        test::drainEvents();
    }
};

TEST(LazyTileGrid, MakesOnlyTheRowsInView) {
    Scrolled s(400, 90);  // 4 columns of 100 rows
    // 300 px of view and a quarter more: the first four rows.
    EXPECT_EQ(s.grid->madeCount(), 16);
    EXPECT_EQ(s.made, 16);
    EXPECT_NE(s.grid->tile(15), nullptr);
    EXPECT_EQ(s.grid->tile(16), nullptr);
    // Rows not made count as tall as the made ones: the whole list scrolls.
    EXPECT_EQ(s.grid->height(), 100 * 90 + 99 * 10);
    EXPECT_EQ(s.grid->tile(5)->geometry().top(), 100);
    EXPECT_EQ(s.grid->tile(5)->geometry().height(), 90);

    s.area.verticalScrollBar()->setValue(2000);
    test::drainEvents();
    EXPECT_NE(s.grid->tile(4 * 21), nullptr);  // the row at 2100 px
    EXPECT_EQ(s.grid->tile(4 * 40), nullptr);
    const int before = s.made;
    s.area.verticalScrollBar()->setValue(0);
    test::drainEvents();
    EXPECT_EQ(s.made, before);  // made once, kept

    s.grid->makeAll();
    EXPECT_EQ(s.grid->madeCount(), 400);
}

TEST(LazyTileGrid, OutsideAScrollAreaMakesEverythingOnceShown) {
    int made = 0;
    VtLazyTileGrid grid(5, [&](int) {
        ++made;
        return new Box(40);
    }, 100, 200, 4, 10);
    grid.resize(430, 100);
    EXPECT_EQ(made, 0);  // nothing before it shows
    grid.show();
    test::drainEvents();
    EXPECT_EQ(made, 5);
    EXPECT_EQ(grid.heightForWidth(430), 40 + 10 + 40);
}

TEST(TextBlock, LaysOutLikeTheTextWidget) {
    const QString text = QStringLiteral("收盘价高过前 20 根的最高价，跌破前 10 根的最低价就卖出");
    const VtTextStyle style(12);
    VtText widget(text, style);
    widget.setMaxLines(2);
    const VtTextBlock block(text, style, 2);
    for (int w : {60, 120, 400}) {
        EXPECT_EQ(block.height(w), widget.heightForWidth(w)) << w;
    }
    EXPECT_GT(block.naturalWidth(), block.height(400));
    EXPECT_EQ(VtTextBlock().height(100), 0);
}

}  // namespace
}  // namespace vt
