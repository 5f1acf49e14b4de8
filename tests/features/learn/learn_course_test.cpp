// The course reply: its reading rules, look-ups and progress records.

#include "features/learn/model/learn_course.h"
#include "reading.h"

#include <functional>

namespace vt {
namespace {

using test::readAs;

// Parses a whole course reply. A reply that breaks a type rule surfaces here as a failure, which
// ReadingRules catches by wrapping this call in test::failsWith.
LearnCourse course(std::string_view text) { return readAs<LearnCourse>(text); }

// The key macd stands in both stages, with num 2 and num 9, so look-ups by key have two
// candidates. The progress entry for macd is the number 7 rather than an object, and unused is a
// key that the reading has to tolerate. The first two tests count on these oddities, so tidying
// the text would empty their checks.
constexpr const char* kCourse = R"({
  "stages": [
    {"key": "basics", "n": 1, "title": "看懂 K 线", "level": "入门", "intro": "从一根 K 线开始",
     "lessons": [
       {"key": "candle", "num": 1, "title": "一根 K 线", "gist": "开高低收", "ready": true, "minutes": 6,
        "has_quiz": true, "has_practice": false},
       {"key": "macd", "num": 2, "title": "MACD", "ready": false}
     ]},
    {"key": "extra", "n": 0, "title": "选修", "lessons": [{"key": "macd", "num": 9, "title": "又一个 MACD"}]}
  ],
  "progress": {
    "candle": {"read": true, "quiz_best": 2, "quiz_total": 3, "practiced": false,
               "last_attempt": {"picks": [0, 2, 1], "correct": 2, "total": 3, "at": "2026-01-02T03:04:05Z"}},
    "macd": 7
  },
  "next": "macd", "done": 1, "total": 3, "review_due": 4, "unused": [1]
})";

TEST(LearnCourse, ReadsStagesLessonsAndProgress) {
    // Kept in a local because s, l and p below are references into it and would dangle on a
    // temporary.
    const LearnCourse c = course(kCourse);
    // ASSERT and not EXPECT: the next line indexes the vector, so the test has to stop here if the
    // size is wrong.
    ASSERT_EQ(c.stages.size(), 2u);
    const LearnStage& s = c.stages[0];
    EXPECT_EQ(s.key, "basics");
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.level, "入门");
    EXPECT_EQ(s.intro, "从一根 K 线开始");
    ASSERT_EQ(s.lessons.size(), 2u);
    const LearnLessonItem& l = s.lessons[0];
    EXPECT_EQ(l.key, "candle");
    EXPECT_EQ(l.num, 1);
    EXPECT_EQ(l.gist, "开高低收");
    EXPECT_TRUE(l.ready);
    EXPECT_EQ(l.minutes, 6);
    EXPECT_TRUE(l.hasQuiz);
    EXPECT_FALSE(l.hasPractice);
    EXPECT_EQ(c.next, QString("macd"));
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.reviewDue, 4);

    const LearnProgress& p = c.progressOf(QStringLiteral("candle"));
    EXPECT_TRUE(p.read);
    EXPECT_TRUE(p.quizTaken());
    EXPECT_EQ(p.quizBest, 2);
    EXPECT_EQ(p.quizTotal, 3);
    ASSERT_TRUE(p.lastAttempt);
    EXPECT_EQ(p.lastAttempt->picks, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(p.lastAttempt->at, QString("2026-01-02T03:04:05Z"));
    EXPECT_EQ(p.toString(),
              "LearnProgress(read: true, quiz: 2/3, practiced: false, lastAttempt: LearnAttempt(picks: [0, 2, 1], "
              "correct: 2/3, at: 2026-01-02T03:04:05Z))");
    // A progress entry that is not an object stands as the default; a missing one too.
    EXPECT_EQ(c.progressOf(QStringLiteral("macd")), LearnProgress::defaults());
    // Compares addresses, not values: an unknown key yields the shared default object itself. That
    // is what lets progressOf return a reference even when there is no entry to refer to.
    EXPECT_EQ(&c.progressOf(QStringLiteral("nothing")), &LearnProgress::defaults());
    // A quiz never taken prints null/0, which keeps it apart from one taken with a best of 0.
    EXPECT_EQ(LearnProgress::defaults().toString(),
              "LearnProgress(read: false, quiz: null/0, practiced: false, lastAttempt: null)");
}

TEST(LearnCourse, LooksUpLessonsStageByStage) {
    const LearnCourse c = course(kCourse);
    // The first match in stage order wins: macd resolves to num 2 in basics, not to num 9 in
    // extra.
    const auto at = c.locate(QStringLiteral("macd"));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->stage->key, "basics");
    EXPECT_EQ(at->lesson->num, 2);
    // An absent key is accepted and finds nothing, just as an unknown one does.
    EXPECT_FALSE(c.locate(std::nullopt));
    EXPECT_FALSE(c.locate(QStringLiteral("nope")));
    EXPECT_EQ(c.lessonByKey(QStringLiteral("macd"))->title, "MACD");
    EXPECT_FALSE(c.lessonByKey(QStringLiteral("nope")));
    // The list runs across the stages and keeps repeated keys: two lessons from basics plus one
    // from extra give 3, with macd counted twice.
    EXPECT_EQ(c.lessons().size(), 3u);
    // Only candle has ready set to true. The first macd says false and the second leaves the flag
    // out, which counts as not ready.
    EXPECT_EQ(c.readyCount(), 1);
}

// One row of the table in ReadingRules; the name ends up in the trace of a failing check.
struct Case {
    const char* name;
    const char* reply;
    std::function<void(const LearnCourse&)> check;  // none: the reply fails
};

TEST(LearnCourse, ReadingRules) {
    // A broken value has one of three outcomes: the whole reply fails (nullptr as check), the item
    // holding it is dropped, or the field falls back to none, false or 0. Which one applies
    // differs from field to field, so loosening or tightening a single field should show up as a
    // changed row.
    const Case cases[] = {
        {"an empty object is an empty course", "{}",
         [](const LearnCourse& c) {
             EXPECT_TRUE(c.stages.empty());
             EXPECT_TRUE(c.progress.empty());
             EXPECT_FALSE(c.next);
             EXPECT_EQ(c.done + c.total + c.reviewDue, 0);
         }},
        {"an empty next is none", R"({"next": ""})", [](const LearnCourse& c) { EXPECT_FALSE(c.next); }},
        {"a next that breaks the key rule is none", R"({"next": "Bad Key"})",
         [](const LearnCourse& c) { EXPECT_FALSE(c.next); }},
        {"a number as next fails", R"({"next": 3})", nullptr},
        {"a count keeps its integer part", R"({"done": 2.9, "total": -3.9})",
         [](const LearnCourse& c) {
             // Fractions are cut toward zero, so -3.9 gives -3 where rounding down would give -4.
             // Negative counts are not clamped.
             EXPECT_EQ(c.done, 2);
             EXPECT_EQ(c.total, -3);
         }},
        {"a count as text fails", R"({"done": "2"})", nullptr},
        {"a lesson num as text reads 0", R"({"stages": [{"key": "s", "title": "t", "lessons": [{"key": "a", "title": "A", "num": "2"}]}]})",
         [](const LearnCourse& c) { EXPECT_EQ(c.stages.at(0).lessons.at(0).num, 0); }},
        {"minutes that are not a number are none",
         R"({"stages": [{"key": "s", "title": "t", "lessons": [{"key": "a", "title": "A", "minutes": "5"}, {"key": "b", "title": "B", "minutes": 4.5}]}]})",
         [](const LearnCourse& c) {
             // Text as minutes gives none without failing the reply, unlike text as done. The
             // fractional 4.5 in the second lesson is cut to 4.
             EXPECT_FALSE(c.stages.at(0).lessons.at(0).minutes);
             EXPECT_EQ(c.stages.at(0).lessons.at(1).minutes, 4);
         }},
        {"a stage without a title is dropped before its other keys are read",
         R"({"stages": [{"key": "s", "title": "", "lessons": 5, "n": "x"}, 7, {"key": "t", "title": "T"}]})",
         [](const LearnCourse& c) {
             // Of three entries one stays: the first has an empty title and the second is not an
             // object. The first also carries an n of text, which by itself fails a reply, so the
             // title has to be judged before n is read.
             ASSERT_EQ(c.stages.size(), 1u);
             EXPECT_EQ(c.stages[0].key, "t");
             EXPECT_EQ(c.stages[0].n, 0);
         }},
        {"a stage key of the wrong type fails", R"({"stages": [{"key": 1, "title": "T"}]})", nullptr},
        {"a stage number of the wrong type fails", R"({"stages": [{"key": "s", "title": "T", "n": "1"}]})", nullptr},
        {"flags are only the JSON true",
         R"({"stages": [{"key": "s", "title": "t", "lessons": [{"key": "a", "title": "A", "ready": "true", "has_quiz": 1}]}]})",
         [](const LearnCourse& c) {
             // The text "true" and the number 1 both read as false, and neither fails the reply.
             EXPECT_FALSE(c.stages[0].lessons[0].ready);
             EXPECT_FALSE(c.stages[0].lessons[0].hasQuiz);
         }},
        {"a lesson whose key breaks the key rule is dropped",
         R"({"stages": [{"key": "s", "title": "t", "lessons": [{"key": "Bad_Key", "title": "A"}, {"key": "a\n", "title": "B"}, {"key": "ok", "title": "C"}]}]})",
         [](const LearnCourse& c) {
             // Bad_Key has capitals and an underscore. In the raw string, \n reaches the JSON
             // parser as an escape, so the second key ends in a real line break; a pattern whose
             // end anchor also matches before a final line break would let it through.
             ASSERT_EQ(c.stages[0].lessons.size(), 1u);
             EXPECT_EQ(c.stages[0].lessons[0].key, "ok");
         }},
        {"a lesson title of the wrong type fails",
         R"({"stages": [{"key": "s", "title": "t", "lessons": [{"key": "a", "title": 5}]}]})", nullptr},
        {"stages that are not a list read as none", R"({"stages": {"key": "s"}})",
         [](const LearnCourse& c) { EXPECT_TRUE(c.stages.empty()); }},
        {"progress that is not an object is empty; keys that break the rule are dropped",
         R"({"progress": {"Bad": {"read": true}, "ok": {"read": true}}})",
         [](const LearnCourse& c) {
             // The entry Bad is left out because of its capital, without harm to its neighbour.
             ASSERT_EQ(c.progress.size(), 1u);
             EXPECT_TRUE(c.progressOf(QStringLiteral("ok")).read);
         }},
        {"a progress field of the wrong type fails", R"({"progress": {"a": {"quiz_total": "3"}}})", nullptr},
        {"attempts without valid picks are none and not read further",
         R"({"progress": {"a": {"last_attempt": {"picks": [], "correct": "x"}},
                          "b": {"last_attempt": {"picks": [1.5], "correct": "x"}},
                          "c": {"last_attempt": {"picks": ["1"]}},
                          "d": {"last_attempt": {"picks": [1.0]}},
                          "e": {"last_attempt": {"picks": [0, 3], "correct": 1, "total": 2}}}})",
         [](const LearnCourse& c) {
             // Picks are refused when the list is empty or holds a fraction, a text, or even 1.0,
             // which is whole but written as a floating-point number. Entries a and b also have a
             // correct of the wrong type, yet the reply reads, so picks are settled before correct
             // is looked at.
             for (const char* k : {"a", "b", "c", "d"}) EXPECT_FALSE(c.progressOf(QString::fromLatin1(k)).lastAttempt) << k;
             const auto& e = c.progressOf(QStringLiteral("e")).lastAttempt;
             ASSERT_TRUE(e);
             EXPECT_EQ(e->picks, (std::vector<int>{0, 3}));
             // A missing time is none, not an empty text.
             EXPECT_FALSE(e->at);
         }},
        {"an attempt count of the wrong type fails", R"({"progress": {"a": {"last_attempt": {"picks": [0], "total": "2"}}}})",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::function made from nullptr tests as false, and calling it would throw, so these
        // rows must leave the loop body before the call below.
        if (!c.check) {
            EXPECT_TRUE(test::failsWith([&] { return course(c.reply); }));
            continue;
        }
        // The temporary course lives until this call returns, so references taken inside a check
        // stay valid. An ASSERT that fails in a check leaves only that lambda, and the loop goes
        // on to the next row.
        c.check(course(c.reply));
    }
}

TEST(LearnCourse, ProgressComparesByValueWithItsAttempt) {
    // Reads a single progress entry on its own, without a course around it.
    const auto progress = [](const char* text) {
        const json::Json doc = json::parse(text);
        return LearnProgress::fromJson(json::Value(doc, "p"));
    };
    const LearnProgress a = progress(R"({"read": true, "last_attempt": {"picks": [1, 2], "correct": 1, "total": 2, "at": "t"}})");
    const LearnProgress b = progress(R"({"read": true, "last_attempt": {"picks": [1, 2], "correct": 1, "total": 2, "at": "t"}})");
    // Differs from a and b only in the order of the picks, which shows that equality reaches into
    // the attempt and respects order.
    const LearnProgress c = progress(R"({"read": true, "last_attempt": {"picks": [2, 1], "correct": 1, "total": 2, "at": "t"}})");
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes or hashed containers would miss them. Nothing is asked
    // of the hashes of a and c, since unequal values may collide.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // Neither null nor a list fails here; both read as the default. The two lines together also
    // tie defaults() to a value-initialised LearnProgress.
    EXPECT_EQ(progress("null"), LearnProgress::defaults());
    EXPECT_EQ(progress("[1]"), LearnProgress{});
}

}  // namespace
}  // namespace vt
