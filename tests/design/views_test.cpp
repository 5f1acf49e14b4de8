/*
 * Drives skeletons and notices with a manual clock, then checks how text is measured, cut and
 * measured again after changes. Advancing the clock by exact amounts lets a test look one
 * millisecond before a limit and again right on it; drainEvents() then lets queued work finish
 * before a window is asked for its current notice. The animation switch and the text scale are
 * shared by the whole process, so the tests that change them put them back.
 */
#include "design/modal.h"
#include "design/notice.h"
#include "design/skeleton.h"
#include "design/text.h"
#include "design/measure.h"

#include "support/async.h"
#include "support/manual_clock.h"

#include <QAbstractButton>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;

TEST(Skeleton, PhaseRunsOnceEveryCycleInsideAScope) {
    // Declared first so that it is in place before the scope is built and, as locals go in reverse
    // order, is destroyed after it.
    test::ScopedManualClock clock;
    auto* bar = new VtSkeletonBar;
    VtSkeletonScope scope(bar);
    scope.resize(200, 20);
    EXPECT_EQ(VtSkeletonScope::phaseOf(bar), 0);
    scope.show();
    EXPECT_TRUE(scope.running());
    clock.clock.advance(600ms);
    // A cycle lasts 1200 ms, so 600 ms is half of it. The tolerance leaves room for the phase
    // moving in steps.
    EXPECT_NEAR(VtSkeletonScope::phaseOf(bar), 0.5, 0.02);
    clock.clock.advance(600ms);
    // The full 1200 ms wrap the phase round to the start; it does not stay at 1.
    EXPECT_LT(VtSkeletonScope::phaseOf(bar), 0.05);
    scope.hide();
    EXPECT_FALSE(scope.running());
}

TEST(Skeleton, OutsideAScopeOrWithMotionOffItStandsStill) {
    test::ScopedManualClock clock;
    VtSkeletonBar loose;
    EXPECT_EQ(VtSkeletonScope::phaseOf(&loose), 0);
    // Phase 0 puts the highlight band 1.7 widths left of the bar: nothing shows.
    EXPECT_DOUBLE_EQ(VtSkeletonBar::shiftFor(0), -2.2);
    // One cycle moves the shift by 3.2 bar widths, from -2.2 to 1.0.
    EXPECT_DOUBLE_EQ(VtSkeletonBar::shiftFor(1), 1.0);

    // Switched off before the scope is shown, so show() must not start the cycle. If it ran, 700
    // ms would put the phase near 0.58.
    vtSetAnimationsEnabled(false);
    auto* bar = new VtSkeletonBar;
    VtSkeletonScope scope(bar);
    scope.show();
    clock.clock.advance(700ms);
    EXPECT_FALSE(scope.running());
    EXPECT_EQ(VtSkeletonScope::phaseOf(bar), 0);
    vtSetAnimationsEnabled(true);
}

TEST(Notice, LastsFourSecondsAndANewOneReplacesIt) {
    test::ScopedManualClock clock;
    QWidget window;
    window.resize(800, 600);
    window.show();
    showVtNotice(&window, QStringLiteral("网络超时，请重试"));
    ASSERT_NE(currentVtNotice(&window), nullptr);
    // The first notice has one second left when the second replaces it. If its timer could still
    // clear the window, the second would be gone before the 3999 ms check.
    clock.clock.advance(3000ms);
    QWidget* second = showVtNotice(&window, QStringLiteral("请求已取消"));
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(&window), second);
    clock.clock.advance(3999ms);
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(&window), second);
    // This completes exactly 4000 ms since the second notice appeared, so its time counts from its
    // own start.
    clock.clock.advance(1ms);
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(&window), nullptr);
}

TEST(Notice, ChosenLengthAndAnActionThatStaysUntilUsed) {
    test::ScopedManualClock clock;
    QWidget window;
    window.resize(800, 600);
    window.show();
    showVtNotice(&window, QStringLiteral("止损成交，已暂停"), 1920);
    clock.clock.advance(1919ms);
    test::drainEvents();
    ASSERT_NE(currentVtNotice(&window), nullptr);
    clock.clock.advance(1ms);
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(&window), nullptr);

    int taps = 0;
    // The same 1920 ms as above, but with an action the length no longer counts: the notice is
    // still there after a minute. Using the action runs the callback once and removes the notice.
    QWidget* n = showVtNotice(&window, QStringLiteral("登录已过期，请重新扫码"), 1920,
                              VtNoticeAction{QStringLiteral("去登录"), [&taps] { ++taps; }});
    clock.clock.advance(60s);
    test::drainEvents();
    ASSERT_EQ(currentVtNotice(&window), n);
    auto* action = n->findChild<QAbstractButton*>(QStringLiteral("vt-notice-action"));
    ASSERT_NE(action, nullptr);
    action->click();
    test::drainEvents();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(currentVtNotice(&window), nullptr);

    showVtNotice(&window, QStringLiteral("网络超时，请重试"));
    // The clock does not move here, so the notice goes by this call and not by running out.
    clearVtNotices(&window);
    test::drainEvents();
    EXPECT_EQ(currentVtNotice(&window), nullptr);
}

TEST(Measure, LinesHeightAndWidestText) {
    const VtTextStyle s(14);
    EXPECT_EQ(vtWidestText(nullptr, {}, s), 0);
    const QFontMetricsF fm(s.font(1.0));
    // Without a widget the text scale is 1, which is why the expected values come from font(1.0).
    EXPECT_DOUBLE_EQ(vtLinesHeight(nullptr, s, 3), 3 * fm.lineSpacing());
    EXPECT_DOUBLE_EQ(vtWidestText(nullptr, {QStringLiteral("一"), QStringLiteral("一二三")}, s),
                     fm.horizontalAdvance(QStringLiteral("一二三")));
}

TEST(Text, MaxLinesCutsWithAnEllipsis) {
    VtText t(QString(200, QChar(0x4E00)));
    t.setMaxLines(4);
    const int h4 = t.heightForWidth(200);
    EXPECT_TRUE(t.isElided(200));
    // 0 means no limit: the text takes all the lines it needs and nothing is cut.
    t.setMaxLines(0);
    EXPECT_GT(t.heightForWidth(200), h4);
    EXPECT_FALSE(t.isElided(200));
    // A limit alone does not count as elided; the text has to run past it.
    VtText shortText(QStringLiteral("重试"));
    shortText.setMaxLines(4);
    EXPECT_FALSE(shortText.isElided(200));
}

TEST(Text, MeasuresAgainAfterEveryChangeThatMovesItsLines) {
    VtText t(QStringLiteral("一二三"));
    const int one = t.heightForWidth(200);
    const QSize shortHint = t.sizeHint();
    EXPECT_EQ(t.heightForWidth(200), one);  // asked again, same answer

    // The same width is asked for after each change, so a height kept from before the change would
    // show up as a wrong answer.
    t.setText(QString(200, QChar(0x4E00)));
    const int many = t.heightForWidth(200);
    EXPECT_GT(many, one);
    EXPECT_GT(t.sizeHint().width(), shortHint.width());
    EXPECT_GT(t.heightForWidth(100), many);  // narrower: more lines

    t.setMaxLines(2);
    const int two = t.heightForWidth(200);
    EXPECT_GT(two, one);
    EXPECT_LT(two, many);
    t.setMaxLines(0);
    t.setWordWrap(false);
    // Without wrapping, 200 characters take one line, as high as the three-character text at the
    // start.
    EXPECT_EQ(t.heightForWidth(200), one);
    t.setWordWrap(true);
    EXPECT_EQ(t.heightForWidth(200), many);

    VtThemeHost& host = VtThemeHost::instance();
    const double scale = host.textScale();
    // The widget is not told of the new scale directly; its next measurement has to notice it.
    // Setting the old scale again must bring back the old height.
    host.setTextScale(scale * 2);
    EXPECT_GT(t.heightForWidth(200), many);
    host.setTextScale(scale);
    EXPECT_EQ(t.heightForWidth(200), many);
}

}  // namespace
}  // namespace vt
