// A long column whose rows are widgets only near the view.

#include "design/lazy_rows.h"
#include "support/async.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A row of a height that can change.
class Bar final : public QWidget {
public:
    explicit Bar(int h) : h_(h) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return h_; }
    QSize sizeHint() const override { return QSize(100, h_); }
    void grow(int h) {
        h_ = h;
        updateGeometry();
    }

private:
    int h_;
};

struct Scrolled {
    QScrollArea area;
    VtLazyRows* rows;
    int made = 0;

    // Rows of 50 px with 10 px between them in a 300 px view.
    explicit Scrolled(int count) {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        rows = new VtLazyRows(10, [this](int) {
            ++made;
            return new Bar(50);
        });
        rows->setCount(count);
        col->addWidget(rows);
        col->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(body);
        area.resize(400, 300);
        area.show();
        test::drainEvents();
    }
    void scrollTo(int y) {
        area.verticalScrollBar()->setValue(y);
        test::drainEvents();
    }
    int top(int i) const { return rows->row(i)->geometry().top(); }
};

TEST(LazyRows, OnlyTheRowsNearTheViewAreWidgets) {
    Scrolled s(1000);
    // The view and half a screen below it: rows 0 to 7 (a row is 60 px with its gap).
    EXPECT_NE(s.rows->row(0), nullptr);
    EXPECT_NE(s.rows->row(7), nullptr);
    EXPECT_EQ(s.rows->row(8), nullptr);
    EXPECT_EQ(s.rows->height(), 1000 * 60 - 10);
    EXPECT_EQ(s.top(5), 300);

    // Far down: the rows there are made where the whole list puts them, and those far
    // behind are let go.
    s.scrollTo(30'000);
    ASSERT_NE(s.rows->row(500), nullptr);
    EXPECT_EQ(s.top(500), 30'000);
    EXPECT_EQ(s.rows->row(0), nullptr);
    EXPECT_LT(s.rows->madeRows().size(), 20u);

    // A small step back and forth makes nothing again.
    s.scrollTo(29'940);
    const int before = s.made;
    s.scrollTo(30'000);
    s.scrollTo(29'940);
    EXPECT_EQ(s.made, before);

    // Back at the top, the first rows are made again in their old places.
    s.scrollTo(0);
    ASSERT_NE(s.rows->row(0), nullptr);
    EXPECT_EQ(s.top(5), 300);
    EXPECT_EQ(s.rows->row(500), nullptr);
    // Rows let go are deleted on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(s.rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 20);
}

TEST(LazyRows, ARowThatGrowsMovesTheRowsBelow) {
    Scrolled s(50);
    auto* first = static_cast<Bar*>(s.rows->row(0));
    ASSERT_NE(first, nullptr);
    const int height = s.rows->height();
    first->grow(150);
    test::drainEvents();
    EXPECT_EQ(first->height(), 150);
    EXPECT_EQ(s.top(1), 160);
    EXPECT_EQ(s.rows->height(), height + 100);
}

TEST(LazyRows, AddingRowsKeepsTheRowsMade) {
    Scrolled s(3);
    QWidget* first = s.rows->row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.made, 3);
    s.rows->setCount(6);
    test::drainEvents();
    EXPECT_EQ(s.rows->row(0), first);
    EXPECT_EQ(s.made, 6);
    EXPECT_EQ(s.top(5), 300);
    EXPECT_EQ(s.rows->madeRows().back(), s.rows->row(5));
}

TEST(LazyRows, OutsideAScrollAreaEveryRowOnceShown) {
    int made = 0;
    VtLazyRows rows(10, [&](int) {
        ++made;
        return new Bar(40);
    });
    rows.setCount(30);
    rows.resize(200, 100);
    EXPECT_EQ(made, 0);
    rows.show();
    test::drainEvents();
    EXPECT_EQ(made, 30);
    EXPECT_EQ(rows.heightForWidth(200), 30 * 50 - 10);
}

}  // namespace
}  // namespace vt
