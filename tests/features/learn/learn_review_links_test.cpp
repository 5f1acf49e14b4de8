// The review-book replies and the lesson links: which lesson fits a game or a strategy,
// and the texts of the link views.

#include "features/learn/model/learn_links.h"
#include "features/learn/model/learn_review.h"
#include "reading.h"

namespace vt {
namespace {

using test::failsWith;
using test::readAs;

// Two of the six entries survive. The second has its index cut from 1.7 to 1; the others are
// dropped for a negative index, no index, a key with a capital letter and a question with one
// option. A dropped entry doesn't fail the batch, nor does the missing lesson_title of the second.
TEST(LearnReview, Batch) {
    const auto batch = readAs<LearnReviewBatch>(R"({"total": 9, "items": [
        {"lesson": "macd", "lesson_title": "MACD", "index": 0, "question": "金叉是", "options": ["a", "b"], "answer": 1, "why": "w", "wrong_n": 2},
        {"lesson": "macd", "index": 1.7, "question": "q", "options": ["a", "b"], "answer": 0},
        {"lesson": "macd", "index": -1, "question": "q", "options": ["a", "b"], "answer": 0},
        {"lesson": "macd", "question": "q", "options": ["a", "b"], "answer": 0},
        {"lesson": "Bad", "index": 0, "question": "q", "options": ["a", "b"], "answer": 0},
        {"lesson": "macd", "index": 0, "question": "q", "options": ["a"], "answer": 0, "lesson_title": 5}
    ]})");
    // total comes from the reply as sent and isn't reduced to the two items kept.
    EXPECT_EQ(batch.total, 9);
    ASSERT_EQ(batch.items.size(), 2u);
    EXPECT_EQ(batch.items[0].lessonTitle, "MACD");
    EXPECT_EQ(batch.items[0].question.q, "金叉是");
    EXPECT_EQ(batch.items[0].question.why, "w");
    EXPECT_EQ(batch.items[1].index, 1);

    const auto empty = readAs<LearnReviewBatch>("{}");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.total, 0);

    // A value of the wrong type fails the whole read instead of dropping its entry. The first case
    // has index -1 as well, which alone would drop the entry, but the numeric question still fails
    // it.
    const char* failing[] = {
        R"({"items": [{"lesson": "macd", "index": -1, "question": 3, "options": ["a", "b"], "answer": 0}]})",
        R"({"items": [{"lesson": "macd", "index": 0, "question": "q", "options": ["a", "b"], "answer": "0"}]})",
        R"({"items": [{"lesson": "macd", "index": 0, "question": "q", "options": ["a", "b"], "answer": 0, "wrong_n": "2"}]})",
        R"({"total": "9"})",
    };
    for (const char* text : failing) EXPECT_TRUE(failsWith([&] { return readAs<LearnReviewBatch>(text); })) << text;
}

TEST(LearnReview, AnswerReply) {
    // correct isn't read strictly, as "yes" passes, and left is cut from 3.2 to 3. A wrong type in
    // answer, why or left does fail.
    EXPECT_EQ(readAs<LearnReviewResult>(R"({"correct": "yes", "left": 3.2, "answer": 1, "why": "w"})").left, 3);
    EXPECT_EQ(readAs<LearnReviewResult>("{}").left, 0);
    for (const char* text : {R"({"answer": "1"})", R"({"why": 1})", R"({"left": true})"})
        EXPECT_TRUE(failsWith([&] { return readAs<LearnReviewResult>(text); })) << text;
}

// Of the patterns, first_board and gap_up are usable: the rest have a zero, negative, textual or
// missing num, or a key with capitals and a space.
constexpr const char* kLinks = R"({
  "patterns": {"first_board": {"key": "first-board", "num": 4, "title": "首板"},
               "gap_up": {"key": "gaps", "num": 2.9, "title": "缺口"},
               "zero": {"key": "x", "num": 0, "title": "零"}, "neg": {"key": "x", "num": -1, "title": "负"},
               "text": {"key": "x", "num": "3", "title": "文本"}, "none": {"key": "x", "title": "无"},
               "bad": {"key": "Bad Key", "num": 3, "title": "坏"}},
  "goals": {"always_stop": {"key": "stops", "num": 5, "title": "止损"}},
  "strategies": {"builtin-new-high": {"key": "breakout", "num": 6, "title": "突破"}},
  "modes": {"blind_a": {"key": "blind", "num": 1, "title": "盲练"}, "etf": {"key": "etf", "num": 7, "title": "ETF"},
            "minute": {"key": "minute", "num": 8, "title": "分钟线"}},
  "user_strategy": {"key": "my-strategy", "num": 9, "title": "自建战法"}
})";

TEST(LearnLinks, ReadsTablesAndDropsBadReferences) {
    const auto links = readAs<LearnLinks>(kLinks);
    ASSERT_EQ(links.patterns.size(), 2u);
    EXPECT_EQ(links.patterns[0].first, "first_board");
    // num 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(links.patterns[1].second.num, 2);
    ASSERT_TRUE(links.userStrategy);
    EXPECT_EQ(links.userStrategy->key, "my-strategy");
    // A list or a text in place of a table doesn't fail the read; the patterns come out empty.
    EXPECT_TRUE(readAs<LearnLinks>(R"({"patterns": [1], "modes": "x"})").patterns.empty());
    // A textual num merely drops its reference, as above, but a key or title that isn't text fails
    // the whole read.
    EXPECT_TRUE(failsWith([] { return readAs<LearnLinks>(R"({"goals": {"g": {"key": 1, "num": 1, "title": "t"}}})"); }));
    EXPECT_TRUE(failsWith([] { return readAs<LearnLinks>(R"({"user_strategy": {"key": "k", "num": 1, "title": []}})"); }));
}

TEST(LearnLinks, LessonForAGame) {
    const auto links = readAs<LearnLinks>(kLinks);
    // Has one mode and no user_strategy, so an unknown strategy finds no player's lesson to fall
    // back to.
    const auto noUser = readAs<LearnLinks>(R"({"modes": {"blind_a": {"key": "blind", "num": 1, "title": "盲练"}}})");
    using S = std::optional<QString>;
    const struct {
        const char* name;
        const LearnLinks* links;
        // The steps are tried in the order pattern, goal, strategy, mode, and one without a match
        // passes on to the next. {} stands for no value, while QString() is a value that is empty;
        // both skip their step.
        S goal, mode, pattern, strategy;
        const char* key;  // nullptr: no lesson
        const char* reason;
    } cases[] = {
        {"the pattern wins over the goal", &links, QStringLiteral("always_stop"), QStringLiteral("etf"),
         QStringLiteral("first_board"), {}, "first-board", "这个形态"},
        {"then the goal", &links, QStringLiteral("always_stop"), QStringLiteral("etf"), QStringLiteral("unknown"), {},
         "stops", "这个任务"},
        {"a known strategy", &links, {}, QStringLiteral("etf"), {}, QStringLiteral("builtin-new-high"), "breakout", "这类战法"},
        {"an unknown strategy falls back to the player's lesson before the mode", &links, {}, QStringLiteral("etf"), {},
         QStringLiteral("mine-1"), "my-strategy", "这类战法"},
        {"an empty strategy skips the strategy step", &links, {}, QStringLiteral("blind_a"), QString(), QString(), "blind",
         "这种练法"},
        {"minute bars are a way to practise", &links, {}, QStringLiteral("minute"), {}, {}, "minute", "这种练法"},
        {"another mode is a kind of instrument", &links, {}, QStringLiteral("etf"), {}, {}, "etf", "这个品种"},
        {"nothing matches", &links, QStringLiteral("x"), QStringLiteral("hk"), QStringLiteral("y"), {}, nullptr, nullptr},
        {"an unknown strategy without a player's lesson tries the mode", &noUser, {}, QStringLiteral("blind_a"), {},
         QStringLiteral("mine-1"), "blind", "这种练法"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = c.links->forSession(c.goal, c.mode, c.pattern, c.strategy);
        // Without a key the result has to be empty, so the checks that read it are skipped.
        if (!c.key) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->lessonRef.key, QString::fromLatin1(c.key));
        EXPECT_EQ(got->reason, QString::fromUtf8(c.reason));
    }
    // The second name is tried when the first isn't in the table, and it comes before the player's
    // own lesson: mine is unknown, builtin-new-high leads to breakout.
    EXPECT_EQ(links.forStrategy(QStringLiteral("mine"), QStringLiteral("builtin-new-high"))->key, "breakout");
    EXPECT_EQ(links.forStrategy(QStringLiteral("mine"))->key, "my-strategy");
    EXPECT_FALSE(noUser.forStrategy(QStringLiteral("mine")));
}

TEST(LearnLinks, Texts) {
    const LearnLessonRef ref{QStringLiteral("first-board"), 4, QStringLiteral("首板")};
    // The icon's tooltip has the form of learnRefFact(), the link's text that of learnRefLabel(),
    // which adds the title.
    EXPECT_EQ(learnRefFact(QStringLiteral("这个形态"), ref), "这个形态在学习路线第 4 课讲过");
    EXPECT_EQ(learnRefLabel(QStringLiteral("这个形态"), ref), "这个形态在学习路线第 4 课讲过 ·「首板」");
    LearnLessonItem item;
    item.key = QStringLiteral("macd");
    item.num = 12;
    item.title = QStringLiteral("MACD 金叉");
    EXPECT_EQ(learnBackLabel(item), "回到第 12 课「MACD 金叉」");
    EXPECT_EQ(learnBackShortLabel(item), "回到第 12 课");
}

}  // namespace
}  // namespace vt
