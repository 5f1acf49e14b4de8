// The review body and sheet against the local training server: what shows while the
// review and its game load, bad replies, and the ways into the review sheet.

#include "design/async_view.h"
#include "design/sheet.h"
#include "design/layout.h"
#include "design/mini_line_chart.h"
#include "design/text.h"
#include "features/learn/api.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/ui/parts/equity_curve.h"
#include "features/training/ui/parts/note_field.h"
#include "features/training/ui/parts/order_panel.h"
#include "features/training/ui/parts/reveal_sheet.h"
#include "features/training/ui/parts/review_sheet.h"
#include "features/training/ui/parts/action_button.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;
using B = ReviewBlock;
using Json = nlohmann::ordered_json;

// True once the view has left loading, on failure as well as on data, so a test that expects an
// error card has something to wait for that does not depend on blocks.
bool settled(ReviewBody& body) { return body.view()->shows() != VtAsyncView::Shows::loading; }

// Looks a text up by its object name anywhere below root. A missing widget gives a null string, so
// the comparison or startsWith check at the caller fails cleanly instead of reading through a null
// pointer.
QString textOf(QWidget* root, const QString& key) {
    auto* t = root->findChild<VtText*>(key);
    return t ? t->text() : QString();
}

// The review and the game record are separate requests. The fault on the record is in place before
// the body is built, so the body's first fetch of it fails, and invalidating the provider later
// makes the body fetch it again. The test counts on that second request getting the real record.
TEST(ReviewBody, ShowsTheReviewWithoutItsGameAndAddsTheGameBlocksWhenItComes) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    // The game record fails: the review shows all the same, without the blocks that need it.
    ReviewEnv::fault("GET", ReviewEnv::apiPath(game.sessionId), 500, Json{{"success", false}, {"message", "忙"}});
    ReviewBody body(env.scope, game.sessionId, {});
    ASSERT_TRUE(test::spinUntil([&] { return !body.blocks().empty(); }));
    EXPECT_EQ(body.blocks(), (std::vector<B>{B::heading, B::curves}));
    EXPECT_EQ(body.findChild<QWidget*>(QStringLiteral("review-holding-line")), nullptr);
    // The failed game record stays quiet: the error card belongs to the review's own load, and
    // that one succeeded.
    EXPECT_EQ(body.findChildren<QWidget*>(QStringLiteral("async-error-card")).size(), 0);

    // The game arrives: its verdict and the holding line join in.
    env.scope.invalidate(reviewSessionProvider(game.sessionId));
    // Waits for the third block, not for a non-empty list: heading and curves are already there,
    // so a non-empty check would pass at once and look at the state before the refetch.
    ASSERT_TRUE(test::spinUntil([&] { return body.blocks().size() == 3; }));
    EXPECT_EQ(body.blocks(), (std::vector<B>{B::heading, B::verdict, B::curves}));
    EXPECT_TRUE(textOf(&body, QStringLiteral("review-holding-line")).startsWith(QStringLiteral("持仓率 ")));
    EXPECT_EQ(textOf(&body, QStringLiteral("review-card-title")), QStringLiteral("三条线"));
    auto* curve = body.findChild<EquityCurve*>();
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->shows());
    EXPECT_TRUE(curve->hasRule());
}

TEST(ReviewBody, AWrongTypeShowsTheFailureCardAndRetryLoadsTheReview) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    // A text where the goal's object belongs: the reply can't be read.
    ReviewEnv::fault("GET", ReviewEnv::apiPath(game.sessionId, "/review"), 200,
                     Json{{"success", true}, {"data", {{"goal", "cut"}}}});
    ReviewBody body(env.scope, game.sessionId, {});
    // Waiting for blocks would not do here, since a failed review leaves the list empty. Leaving
    // the loading state is the sign that the reply was handled.
    ASSERT_TRUE(test::spinUntil([&] { return settled(body); }));
    EXPECT_EQ(body.view()->shows(), VtAsyncView::Shows::error);
    EXPECT_TRUE(body.blocks().empty());
    EXPECT_TRUE(textOf(&body, QStringLiteral("async-error-text")).startsWith(QStringLiteral("复盘没取到：")));
    auto* retry = body.findChild<QAbstractButton*>(QStringLiteral("async-error-retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // The retry has to reach data, not merely settle: right after the click the view may still
    // show the old error, which counts as settled.
    ASSERT_TRUE(test::spinUntil([&] { return body.view()->shows() == VtAsyncView::Shows::data; }));
    EXPECT_EQ(body.blocks().front(), B::heading);
    // Checks for curves anywhere in the list instead of comparing the whole list, because the
    // verdict joins when the game record arrives and that may be before or after this point.
    EXPECT_TRUE(std::find(body.blocks().begin(), body.blocks().end(), B::curves) != body.blocks().end());
}

// Each case replaces the review's data while the game record comes from the server as usual, which
// is why the verdict stands in every expected list, even for an empty review object.
TEST(ReviewBody, AReplyWithoutItsOptionalBlocksShowsWhatItHas) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    const struct {
        Json review;
        std::vector<B> blocks;
    } cases[] = {
        {Json::object(), {B::heading, B::verdict}},
        {{{"goal", {{"title", "每笔都挂止损"}, {"done", false}}}}, {B::heading, B::verdict, B::goalVerdict}},
        // Curves of different lengths are no curves; a rule of the wrong length is left out.
        {{{"equity_curve", {1, 1.1}}, {"hold_curve", {1, 1.05, 1.2}}}, {B::heading, B::verdict}},
        {{{"equity_curve", {1, 1.1}}, {"hold_curve", {1, 1.05}}, {"rule_curve", {1}}}, {B::heading, B::verdict, B::curves}},
    };
    for (const auto& c : cases) {
        // Set again for each case and before the body is built, so that the body's fetch meets
        // this case's reply.
        ReviewEnv::fault("GET", ReviewEnv::apiPath(game.sessionId, "/review"), 200, Json{{"success", true}, {"data", c.review}});
        {
            // The body lives in an inner scope so that it is destroyed before the events are
            // drained. If it were still alive it would keep the review in use, and the next case
            // would see this case's reply.
            ReviewBody body(env.scope, game.sessionId, {});
            // The count is awaited first because review and game arrive separately; the comparison
            // after it then checks which blocks they are and in what order.
            ASSERT_TRUE(test::spinUntil([&] { return body.blocks().size() == c.blocks.size(); }));
            EXPECT_EQ(body.blocks(), c.blocks) << c.review.dump();
            // Reached by the last case, whose equity and holding curves both have two points. Its
            // rule curve has one, so the chart shows without a rule line.
            if (auto* curve = body.findChild<EquityCurve*>()) {
                EXPECT_FALSE(curve->hasRule());
            }
            if (c.review.contains("goal")) {
                EXPECT_EQ(textOf(&body, QStringLiteral("review-goal-title")), QStringLiteral("这一局的任务：每笔都挂止损"));
                EXPECT_EQ(textOf(&body, QStringLiteral("review-goal-word")), QStringLiteral("没做到"));
            }
        }
        // Nothing shows the review now: it is dropped, and the next body fetches it again.
        test::drainEvents();
    }
}

// The chart's height switches on the window's width at 600: 599 gives 190 and 600 gives 240. The
// second half covers curves that can't be compared point by point.
TEST(EquityCurve, HeightFollowsTheWindowAndNothingShowsWithoutComparableCurves) {
    QWidget window;
    for (const auto& [width, height] : {std::pair{599, 190}, std::pair{600, 240}}) {
        window.resize(width, 700);
        EquityCurve curve({1, 1.1, 1.2}, {1, 1.0, 0.9}, {}, std::nullopt, &window);
        // The curve is made narrower than its window to show which width counts. In the second
        // case it is 560 wide, below 600, and still gets the taller chart because the window is
        // 600.
        curve.resize(width - 40, 400);
        ASSERT_TRUE(curve.shows());
        EXPECT_EQ(curve.chart()->chartHeight(), height) << width;
        EXPECT_EQ(curve.chart()->series().size(), 2u);  // no rule: holding and the player's line
        // With no score given, each return comes from the last point of its curve: 1.2 reads
        // +20.00% and 0.9 reads -10.00%.
        EXPECT_EQ(curve.chart()->accessibleName(), QStringLiteral("资金曲线（三条线）：你 +20.00%、一直拿着 -10.00%。"));
        EXPECT_EQ(curve.findChild<QWidget*>(QStringLiteral("equity-key-rule")), nullptr);
        EXPECT_EQ(curve.findChild<QWidget*>(QStringLiteral("equity-rule-text")), nullptr);
    }
    for (const auto& [equity, hold] : {std::pair{std::vector<double>{1, 2}, std::vector<double>{1}},
                                       std::pair{std::vector<double>{1, 2, 3}, std::vector<double>{1, 2}}}) {
        EquityCurve curve(equity, hold, {}, std::nullopt, &window);
        EXPECT_FALSE(curve.shows());
        // A zero size hint means the hidden curve asks for no room in a layout, and no legend is
        // built for it either.
        EXPECT_EQ(curve.sizeHint(), QSize(0, 0));
        EXPECT_EQ(curve.findChild<QWidget*>(QStringLiteral("equity-legend")), nullptr);
    }
}

// Finds the sheet on top of the window, once it is there.
QWidget* topSheet(ReviewEnv& env, const QString& name) {
    // Stays null if the wait gives up, so callers assert on the result before using it.
    QWidget* found = nullptr;
    test::spinUntil([&] {
        // Stack and top sheet are looked up afresh on each pass: the window may have no stack yet,
        // and the top changes while one sheet closes and the next one opens.
        auto* stack = VtModalStack::find(&env.window);
        auto* top = stack ? stack->top() : nullptr;
        found = top ? top->findChild<QWidget*>(name) : nullptr;
        return found != nullptr;
    });
    return found;
}

TEST(ReviewSheet, OpensFromTheRevealAndFromTheFinishedActions) {
    ReviewEnv env;
    // Switched off so that opening and closing sheets does not wait on animations. The setting
    // belongs to no window or scope, so the test's last line turns it on again for the tests that
    // follow.
    vtSetAnimationsEnabled(false);
    const SessionView game = env.finishedGame();

    // The reveal's "看复盘" closes the reveal first, then the review opens over the window.
    openVtSheet(&env.window, new VtSheet(new RevealBody(env.scope, game), new RevealFooter(env.scope, game)));
    auto* reveal = topSheet(env, QStringLiteral("reveal-footer"));
    ASSERT_NE(reveal, nullptr);
    reveal->findChild<QAbstractButton*>(QStringLiteral("reveal-review"))->click();
    QWidget* review = topSheet(env, QStringLiteral("review-sheet"));
    ASSERT_NE(review, nullptr);
    // One sheet in the stack shows that the reveal really closed and is not lying underneath the
    // review.
    EXPECT_EQ(VtModalStack::find(&env.window)->count(), 1);
    auto* body = review->findChild<ReviewBody*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->sessionId(), game.sessionId);
    ASSERT_TRUE(test::spinUntil([&] { return !body->blocks().empty(); }));
    review->findChild<QAbstractButton*>(QStringLiteral("review-sheet-close"))->click();
    // The stack must be empty before the second way in is tried; otherwise topSheet would find
    // this same review sheet and the check would pass without a new one opening.
    ASSERT_TRUE(test::spinUntil([&] { return VtModalStack::find(&env.window)->isEmpty(); }));

    // The finished actions open it directly.
    FinishedActions actions(env.scope, &env.window);
    actions.setView(game, false);
    actions.reviewButton()->click();
    review = topSheet(env, QStringLiteral("review-sheet"));
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->findChild<ReviewBody*>()->sessionId(), game.sessionId);
    actions.setView(game, true);  // busy: all three wait
    EXPECT_FALSE(actions.reviewButton()->isEnabled());
    vtSetAnimationsEnabled(true);
}

TEST(ReviewSheet, TheRevealNamesTheLessonAndMovesTheKeyboardToTheNote) {
    ReviewEnv env;
    vtSetAnimationsEnabled(false);
    const SessionView game = env.finishedGame();
    // A known lesson text is put into the reply before the reveal opens, since the reveal takes
    // its lesson line from the review.
    ReviewEnv::fault("GET", ReviewEnv::apiPath(game.sessionId, "/review"), 200,
                     Json{{"success", true}, {"data", {{"lesson", {{"key", "k"}, {"text", "追高之前先看量"}}}}}});
    openVtSheet(&env.window, new VtSheet(new RevealBody(env.scope, game), new RevealFooter(env.scope, game)));
    auto* body = qobject_cast<RevealBody*>(topSheet(env, QStringLiteral("reveal-body")));
    ASSERT_NE(body, nullptr);
    auto* lesson = body->findChild<QAbstractButton*>(QStringLiteral("reveal-lesson"));
    ASSERT_NE(lesson, nullptr);
    // The lesson button exists from the start and is found above; what has to be waited for is its
    // becoming visible once the review has loaded.
    ASSERT_TRUE(test::spinUntil([&] { return lesson->isVisible(); }));
    EXPECT_TRUE(lesson->findChildren<VtText*>().front()->text() == QStringLiteral("追高之前先看量"));

    auto* entry = body->findChild<QAbstractButton*>(QStringLiteral("reveal-note-entry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    // Qt gives keyboard focus to widgets of the active window, so without this the hasFocus check
    // below could not come true.
    env.window.activateWindow();
    entry->click();
    ASSERT_NE(body->noteField(), nullptr);
    // The field itself must exist right after the click, but the focus may arrive some events
    // later, hence the wait.
    EXPECT_TRUE(test::spinUntil([&] { return body->noteField()->input()->hasFocus(); }));

    // The lesson line leads to the review sheet.
    lesson->click();
    QWidget* review = topSheet(env, QStringLiteral("review-sheet"));
    ASSERT_NE(review, nullptr);
    vtSetAnimationsEnabled(true);
}

TEST(ReviewSheet, LeadsBackToTheLessonTheGameWasStartedFrom) {
    ReviewEnv env;
    vtSetAnimationsEnabled(false);
    const SessionView fromLesson = env.finishedGame();
    const SessionView plain = env.finishedGame();
    // Awaited so that the lesson key is stored before the sheet looks it up. The plain game gets
    // no entry and serves as the counterpart.
    test::await(env.scope.read(sessionLessonMemoryProvider).remember(fromLesson.sessionId, QStringLiteral("candle")));

    showReviewSheet(&env.window, fromLesson.sessionId);
    QWidget* review = topSheet(env, QStringLiteral("review-sheet"));
    ASSERT_NE(review, nullptr);
    LearnBackLinkFor* back = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        back = review->findChild<LearnBackLinkFor*>(QStringLiteral("review-sheet-learn"));
        // Three steps can lag behind the sheet: the widget, its link, and its being shown.
        // isVisibleTo asks about visibility relative to the sheet, whatever the state of the
        // windows above it.
        return back && back->link() && back->isVisibleTo(review);
    }));
    // The memory was given the key alone, so the lesson's number and title in this text had to be
    // looked up from it.
    EXPECT_EQ(back->link()->text(), "回到第 1 课「一根 K 线说了什么」");
    review->findChild<QAbstractButton*>(QStringLiteral("review-sheet-close"))->click();
    ASSERT_TRUE(test::spinUntil([&] { return VtModalStack::find(&env.window)->isEmpty(); }));

    showReviewSheet(&env.window, plain.sessionId);
    review = topSheet(env, QStringLiteral("review-sheet"));
    ASSERT_NE(review, nullptr);
    // For a game without a remembered lesson the widget is expected to be absent, not just hidden.
    EXPECT_EQ(review->findChild<QWidget*>(QStringLiteral("review-sheet-learn")), nullptr);
    vtSetAnimationsEnabled(true);
}

}  // namespace
}  // namespace vt
