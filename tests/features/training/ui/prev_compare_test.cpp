// "这次 vs 上次" on the reveal and on the review of a replayed game: it takes room once the
// previous game is there.

#include "design/sheet.h"
#include "features/training/ui/parts/reveal_sheet.h"
#include "features/training/ui/parts/review_sheet.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;
using test::spinUntil;

// The shown comparison in the sheet on top, once it has its place.
QWidget* shownCompare(ReviewEnv& env, const QString& sheetPart) {
    // Kept outside the lambda because the widget can be found some turns before the layout gives
    // it a height, and polling goes on until it has one.
    QWidget* found = nullptr;
    spinUntil([&] {
        auto* stack = VtModalStack::find(&env.window);
        QWidget* top = stack ? stack->top() : nullptr;
        // Requiring the named part keeps the search from settling on another sheet while the one
        // asked for is not yet on top.
        if (!top || !top->findChild<QWidget*>(sheetPart)) return false;
        for (QWidget* w : top->findChildren<QWidget*>(QStringLiteral("prev-compare")))
            if (w->isVisibleTo(&env.window)) found = w;
        return found && found->height() > 0;
    });
    return found;
}

TEST(PrevCompare, TakesRoomOnTheRevealAndTheReview) {
    // Runs the whole flow once in a wide and once in a narrow window, as the comparison must get
    // room in both.
    for (const int width : {1280, 600}) {
        SCOPED_TRACE(width);
        ReviewEnv env;
        env.window.resize(width, 800);
        // This switch is not tied to the environment, so it is turned on again at the end of each
        // round.
        vtSetAnimationsEnabled(false);
        const SessionView first = env.finishedGame();
        auto repo = env.repo();
        // Replaying the finished game opens a second session. Finishing that one gives a result
        // that carries the first as `prev`, which the comparison needs.
        const SessionView again = test::await(repo->replay(first.sessionId));
        test::await(repo->step(again.sessionId, 40));
        const SessionView game = test::await(repo->finish(again.sessionId));
        ASSERT_TRUE(game.prev && game.prev->hasAnything());

        openVtSheet(&env.window, new VtSheet(new RevealBody(env.scope, game), new RevealFooter(env.scope, game)));
        QWidget* onReveal = shownCompare(env, QStringLiteral("reveal-body"));
        ASSERT_NE(onReveal, nullptr);
        EXPECT_GT(onReveal->width(), 0);
        EXPECT_NE(onReveal->findChild<QWidget*>(QStringLiteral("prev-row-0")), nullptr);

        auto* stack = VtModalStack::find(&env.window);
        // The review is opened through the reveal's own button, so the path between the two sheets
        // is covered as well.
        stack->top()->findChild<QAbstractButton*>(QStringLiteral("reveal-review"))->click();
        QWidget* onReview = shownCompare(env, QStringLiteral("review-sheet"));
        ASSERT_NE(onReview, nullptr);
        EXPECT_GT(onReview->width(), 0);
        vtSetAnimationsEnabled(true);
    }
}

}  // namespace
}  // namespace vt
