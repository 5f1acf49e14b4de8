// The quiz and the review book as rules: how options are drawn, which stored attempts
// come back, picks that are final, what stands under the questions, the last attempt's
// stamp; and the review visit's counts when answers overtake each other.

#include "features/learn/ui/learn_quiz.h"
#include "features/learn/ui/learn_review_page.h"

#include "features/learn/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// answer is a zero-based index into options and isn't checked here, so callers keep it below the
// option count.
LearnQuestion question(int options, int answer) {
    LearnQuestion q;
    q.q = QStringLiteral("哪种金叉更可靠？");
    for (int i = 0; i < options; ++i) q.options.push_back(QStringLiteral("选项 %1").arg(i));
    q.answer = answer;
    return q;
}

// Nothing is revealed before a pick. After one, the right option is marked correct whatever was
// picked, and wrong appears on a picked option that isn't the answer: picking 2 with answer 1
// gives other, correct, wrong.
TEST(LearnQuizRules, OptionStates) {
    using S = LearnOptionState;
    const LearnQuestion q = question(3, 1);
    const struct {
        std::optional<int> pick;
        std::vector<S> states;
    } cases[] = {
        {std::nullopt, {S::open, S::open, S::open}},
        {1, {S::other, S::correct, S::other}},
        {2, {S::other, S::correct, S::wrong}},
        {0, {S::wrong, S::correct, S::other}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(learnOptionState(q, c.pick, i), c.states[static_cast<std::size_t>(i)]) << i;
}

LearnProgress withAttempt(std::vector<int> picks, int correct, std::optional<int> best, std::optional<QString> at = std::nullopt) {
    LearnProgress p;
    p.quizBest = best;
    // Read before picks is moved from in the next statement; afterwards its size could no longer
    // be relied on.
    p.quizTotal = static_cast<int>(picks.size());
    p.lastAttempt = LearnAttempt{std::move(picks), correct, 3, std::move(at)};
    return p;
}

TEST(LearnQuizRules, RestoresOnlyAnAttemptThatFits) {
    // An attempt fits when it has one pick per question and each pick is an index into that
    // question's options. With 2, 3 and 4 options, {0, 2, 3} takes the last allowed index twice,
    // while {2, 0, 0} is one too high for the first question.
    const std::vector<LearnQuestion> qs{question(2, 0), question(3, 2), question(4, 1)};
    const struct {
        std::optional<LearnAttempt> attempt;
        bool usable;
    } cases[] = {
        {std::nullopt, false},
        {LearnAttempt{{0, 2, 3}, 2, 3, {}}, true},
        {LearnAttempt{{0, 2}, 1, 2, {}}, false},        // fewer picks than questions
        {LearnAttempt{{0, 2, 1, 0}, 1, 4, {}}, false},  // more
        {LearnAttempt{{2, 0, 0}, 1, 3, {}}, false},     // option 2 of a two-option question
        {LearnAttempt{{0, -1, 0}, 1, 3, {}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(learnUsablePicks(cases[i].attempt, qs), cases[i].usable) << i;

    const LearnQuizState restored = LearnQuizState::restore(qs, withAttempt({0, 2, 3}, 2, 3, QStringLiteral("2026-03-07T01:05:00Z")));
    EXPECT_EQ(restored.picks, (std::vector<std::optional<int>>{0, 2, 3}));
    ASSERT_TRUE(restored.result);
    EXPECT_EQ(*restored.result, (LearnQuizResult{2, 3, 3}));
    EXPECT_TRUE(restored.restored);
    EXPECT_EQ(restored.restoredAt, "2026-03-07T01:05:00Z");
    EXPECT_EQ(restored.under(), LearnQuizState::Under::result);

    // Two picks for three questions don't fit, so the result equals a fresh quiz with all three
    // open, although a best score is stored.
    const LearnQuizState fresh = LearnQuizState::restore(qs, withAttempt({0, 2}, 1, 1));
    EXPECT_EQ(fresh, LearnQuizState::fresh(3));
    EXPECT_EQ(fresh.under(), LearnQuizState::Under::left);
}

TEST(LearnQuizRules, PicksAreFinalAndTheHandInWaitsForAll) {
    LearnQuizState s = LearnQuizState::fresh(3);
    EXPECT_EQ(s.left(), 3);
    EXPECT_TRUE(s.pick(0, 1));
    EXPECT_FALSE(s.pick(0, 0));  // a second tap changes nothing
    EXPECT_EQ(s.picks[0], 1);
    // There is no question 7, so the pick is refused and the list doesn't grow.
    EXPECT_FALSE(s.pick(7, 0));
    EXPECT_TRUE(s.pick(2, 0));
    EXPECT_EQ(s.left(), 1);
    EXPECT_EQ(s.under(), LearnQuizState::Under::left);
    EXPECT_FALSE(s.canSubmit());
    // fresh() is given the number of questions and nothing about their options, so the state takes
    // option 3 without checking it against an option count.
    EXPECT_TRUE(s.pick(1, 3));
    EXPECT_EQ(s.under(), LearnQuizState::Under::submit);
    EXPECT_TRUE(s.canSubmit());
    // Answers come in question order, not in the order of the taps 0, 2, 1.
    EXPECT_EQ(s.answers(), (std::vector<int>{1, 3, 0}));
    s.submitting = true;
    EXPECT_FALSE(s.canSubmit());
    s.submitting = false;
    s.error = QStringLiteral("网络超时，请重试");
    // A failed hand-in keeps every pick and can be tried again.
    EXPECT_TRUE(s.canSubmit());
    EXPECT_EQ(s.under(), LearnQuizState::Under::submit);
}

// The day decides the form: the same calendar date shows 今天 with the time, another date shows
// month and day. The year is left out, so 2024-03-07 and 2026-03-07 read alike, yet 2025-03-09
// doesn't count as today on 2026-03-09.
TEST(LearnQuizRules, LastAttemptStamp) {
    const QDateTime now(QDate(2026, 3, 9), QTime(20, 0), Qt::LocalTime);
    const struct {
        QDateTime at;
        const char* stamp;
    } stamps[] = {
        {QDateTime(QDate(2026, 3, 9), QTime(9, 5), Qt::LocalTime), "今天 09:05"},
        {QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime), "03-07 09:05"},
        {QDateTime(QDate(2024, 3, 7), QTime(9, 5), Qt::LocalTime), "03-07 09:05"},
        {QDateTime(QDate(2025, 3, 9), QTime(23, 59), Qt::LocalTime), "03-09 23:59"},
    };
    for (const auto& s : stamps) EXPECT_EQ(learnLastAttemptStamp(s.at, now), QString::fromUtf8(s.stamp));

    EXPECT_EQ(learnLastAttemptLabel(std::nullopt, now), "上一次交卷");
    // Text that can't be read as a time falls back to the label used without one.
    EXPECT_EQ(learnLastAttemptLabel(QStringLiteral("昨天"), now), "上一次交卷");
    // The stored time is UTC text; building it from local 09:05 makes the expected label hold in
    // any time zone.
    const QDateTime utc = QDateTime(QDate(2026, 3, 9), QTime(9, 5), Qt::LocalTime).toUTC();
    EXPECT_EQ(learnLastAttemptLabel(utc.toString(Qt::ISODate), now), "上一次交卷 · 今天 09:05");

    EXPECT_EQ(learnQuizReviewHint(2), "答错的 2 道明天会进错题本，学习路线页上会提醒。");
}

// total is independent of items, since a batch may hold fewer questions than are due.
LearnReviewBatch batch(int items, int total) {
    LearnReviewBatch b;
    for (int i = 0; i < items; ++i) b.items.push_back(LearnReviewItem{QStringLiteral("macd"), QStringLiteral("MACD"), i, question(3, 1)});
    b.total = total;
    return b;
}

TEST(LearnReviewRules, StatusLine) {
    const LearnReviewBatch three = batch(3, 5);
    LearnReviewVisit v;
    EXPECT_EQ(v.status(three), "还有 3 道没做");
    ASSERT_TRUE(v.pick(1, 0));
    EXPECT_FALSE(v.pick(1, 2));  // an answer is final and sent once
    EXPECT_EQ(v.picks.at(1), 0);
    EXPECT_EQ(v.status(three), "还有 2 道没做");
    ASSERT_TRUE(v.pick(0, 1));
    ASSERT_TRUE(v.pick(2, 1));
    // Every answer failed: the batch's own total.
    EXPECT_EQ(v.status(three), "这一批做完了，错题本里还有 5 道到期。");
    v.answered(3, 0);
    EXPECT_EQ(v.status(three), "这一批做完了，错题本里没有到期的题了。");
    // A reply with the same number as the last one applied is still accepted, so 2 replaces 0; it
    // takes a lower number to be ignored.
    v.answered(3, 2);
    EXPECT_EQ(v.status(three), "这一批做完了，错题本里还有 2 道到期。");
}

TEST(LearnReviewRules, AnOlderReplyDoesNotOverwriteANewerCount) {
    const LearnReviewBatch two = batch(2, 4);
    LearnReviewVisit v;
    const auto first = v.pick(0, 1);
    const auto second = v.pick(1, 1);
    ASSERT_TRUE(first && second);
    // The second pick gets a higher number than the first, and answered() goes by these numbers to
    // tell a newer reply from an older one.
    EXPECT_LT(*first, *second);
    // The second request answers first; the first one's late reply has no say.
    v.answered(*second, 2);
    v.answered(*first, 3);
    EXPECT_EQ(v.left, 2);
    EXPECT_EQ(v.status(two), "这一批做完了，错题本里还有 2 道到期。");

    LearnReviewVisit inOrder;
    const auto a = inOrder.pick(0, 1);
    const auto b = inOrder.pick(1, 1);
    inOrder.answered(*a, 3);
    EXPECT_EQ(inOrder.left, 3);
    inOrder.answered(*b, 2);
    EXPECT_EQ(inOrder.left, 2);

    // The newest request failed: the count stays with the newest reply that came.
    LearnReviewVisit failed;
    const auto c = failed.pick(0, 1);
    failed.pick(1, 1);
    failed.answered(*c, 3);
    // failed() keeps the text under the given index and leaves the count at 3.
    failed.failed(1, QStringLiteral("网络超时，请重试"));
    EXPECT_EQ(failed.left, 3);
    EXPECT_EQ(failed.errors.at(1), "网络超时，请重试");
}

}  // namespace
}  // namespace vt
