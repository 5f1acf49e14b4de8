// The home page's modes card: its rows take room and answer a click on a cold start, and
// again after a failed list and its retry.

#include "home_app.h"
#include "support/mouse.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::DevServer;
using test::HomeApp;
using test::spinUntil;

// The mode rows shown, by key.
QList<QWidget*> modeRows(HomeApp& app) {
    QList<QWidget*> out;
    // The part after the prefix allows no hyphen, so home-mode-blind_a matches while
    // home-mode-pool-blind_a does not.
    for (QWidget* w : app.window.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^home-mode-[a-z0-9_]+$"))))
        if (w->isVisibleTo(&app.window)) out << w;
    return out;
}

TEST(HomeModesCard, RowsTakeRoomAndLeadToTheirGame) {
    const struct {
        QSize size;
        // At 1280 the page lays its cards out in two columns, at 600 in one.
        bool failFirst;
    } cases[] = {{{1280, 800}, false}, {{1280, 800}, true}, {{600, 800}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << (c.failFirst ? " after a retry" : " cold"));
        HomeApp app(c.size.width(), c.size.height());
        // The fault is queued before the page opens and is spent by one request, so the first list
        // fails and the retry gets the server's own answer.
        if (c.failFirst)
            DevServer::shared().addFault({{"path", "/api/train/modes"}, {"count", 1}, {"status", 422}, {"body", {{"detail", "参数不对"}}}});
        app.open();
        if (c.failFirst) {
            ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("home-modes")) && app.shown(QStringLiteral("async-error-retry")); }));
            app.click(QStringLiteral("async-error-retry"));
        }
        ASSERT_TRUE(app.waitFor(QStringLiteral("home-modes-count")));
        // The count can show before pending events have run, so they are drained before any size
        // is read.
        test::drainEvents();
        const QList<QWidget*> rows = modeRows(app);
        // With no rows the size loop would pass without checking anything, and front() needs at
        // least one.
        ASSERT_FALSE(rows.isEmpty());
        for (QWidget* row : rows) {
            EXPECT_GT(row->width(), 0) << row->objectName().toStdString();
            EXPECT_GE(row->height(), 24) << row->objectName().toStdString();
        }
        QWidget* first = rows.front();
        // From home-mode-blind_a this leaves blind_a, so the location must start with
        // /training?mode=blind_a; further parameters may follow.
        const QString mode = first->objectName().mid(QStringLiteral("home-mode-").size());
        ASSERT_TRUE(test::clickWhereShown(app.window, first));
        ASSERT_TRUE(spinUntil([&] { return app.router().location().startsWith(QStringLiteral("/training?mode=") + mode); }))
            << app.router().location().toStdString();
    }
}

}  // namespace
}  // namespace vt
