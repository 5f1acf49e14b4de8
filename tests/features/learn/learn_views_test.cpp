// The small rules of the lesson screens: break points, reading time, progress marks,
// what a load shows, the block texts and table widths, the video lines, the practice
// card's lines, reading progress, stage targets and the course page's search and texts.

#include "core/net/failure_policy.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/ui/learn_bits.h"
#include "features/learn/ui/learn_blocks.h"
#include "features/learn/ui/learn_page.h"
#include "features/learn/ui/learn_practice.h"
#include "features/learn/ui/learn_video_card.h"
#include "features/learn/ui/lesson_page.h"

#include "features/learn/reading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

// The wide layout starts at exactly 1200, so 1199.9 is still narrow. An absent, zero or negative
// minute count gives no text at all rather than "约 0 分钟", and 1 is the smallest count that is
// shown.
TEST(LearnViewHelpers, WideLayoutAndReadingTime) {
    const struct {
        double width;
        bool wide;
    } widths[] = {{1199.9, false}, {1200, true}, {1280, true}, {500, false}};
    for (const auto& w : widths) EXPECT_EQ(learnIsWideLayout(w.width), w.wide) << w.width;

    const struct {
        std::optional<int> minutes;
        std::optional<QString> text;
    } minutes[] = {{std::nullopt, std::nullopt}, {0, std::nullopt}, {-3, std::nullopt}, {1, "约 1 分钟"}, {12, "约 12 分钟"}};
    for (const auto& m : minutes) EXPECT_EQ(learnMinutes(m.minutes), m.text);
}

// Marks come in a fixed order: read, quiz, practice. The two flags decide whether the quiz and
// practice marks appear, whatever progress is stored: the last case holds a quiz result but passes
// false for the quiz, and no quiz mark comes out.
TEST(LearnViewHelpers, ProgressMarks) {
    LearnProgress none;
    LearnProgress some;
    some.read = true;
    // Set to 0 rather than left unset, because the two differ: a check for a non-zero score would
    // take this quiz for one never done and lose "测验 0/3".
    some.quizBest = 0;
    some.quizTotal = 3;
    some.practiced = true;
    using M = LearnProgressMark;
    const struct {
        LearnProgress progress;
        bool quiz, practice;
        std::vector<M> marks;
    } cases[] = {
        {none, false, false, {M{"read", "读完", false}}},
        {none, true, true, {M{"read", "读完", false}, M{"quiz", "测验", false}, M{"practice", "练过", false}}},
        // A best score of 0 still counts as a quiz taken.
        {some, true, true, {M{"read", "读完", true}, M{"quiz", "测验 0/3", true}, M{"practice", "练过", true}}},
        {some, false, true, {M{"read", "读完", true}, M{"practice", "练过", true}}},
    };
    for (const auto& c : cases) EXPECT_EQ(learnProgressMarks(c.progress, c.quiz, c.practice), c.marks);
    EXPECT_EQ((M{"read", "读完", true}).spoken(), "读完：已完成");
    EXPECT_EQ((M{"quiz", "测验", false}).spoken(), "测验：还没做");
}

// The cases pin an order of precedence. A held value wins over both an error and a running load;
// next, a 404 gives the not-found view if the screen has one; what remains, loading or any other
// failure, falls to S::async.
TEST(LearnViewHelpers, WhatALoadShows) {
    // Passing no status builds an ApiException that carries none, which must not be mistaken for a
    // 404. The last case goes further and uses an exception of another type.
    const auto failed = [](std::optional<int> status) {
        return std::make_exception_ptr(ApiException(QStringLiteral("没有这一课"), status));
    };
    using S = LearnAsyncShows;
    const struct {
        // Filled in the order value, error, loading flag.
        state::Async<int> value;
        bool notFound;
        S shows;
    } cases[] = {
        {{std::nullopt, nullptr, true}, true, S::async},
        {{5, nullptr, false}, true, S::data},
        {{std::nullopt, failed(404), false}, true, S::notFound},
        // An older value wins over a later 404.
        {{5, failed(404), false}, true, S::data},
        {{5, failed(500), true}, false, S::data},
        // No not-found view (the course page): the failure card.
        {{std::nullopt, failed(404), false}, false, S::async},
        {{std::nullopt, failed(500), false}, true, S::async},
        {{std::nullopt, failed(std::nullopt), false}, true, S::async},
        {{std::nullopt, std::make_exception_ptr(std::runtime_error("x")), false}, true, S::async},
    };
    // The index is printed on failure because an exception pointer has no readable form to tell
    // the cases apart.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(learnAsyncShows(cases[i].value, cases[i].notFound), cases[i].shows) << i;
}

// The sign is decided after rounding, so −0.001 becomes "0.00" with neither plus nor minus.
// Negative numbers use the character "−", not the ASCII hyphen, and just the edge text puts a plus
// before positive ones. −0.25 at one decimal must give −0.3: a tie goes away from zero, where
// ties-to-even formatting would give −0.2.
TEST(LearnBlocks, NumberTexts) {
    const struct {
        double x;
        const char* edge;
        const char* t;
    } cases[] = {
        {1.5, "+1.50 个百分点", "t = 1.5"},
        {-0.25, "−0.25 个百分点", "t = −0.3"},
        {0, "0.00 个百分点", "t = 0.0"},
        {-0.0, "0.00 个百分点", "t = 0.0"},
        // Rounds to zero: no sign either.
        {-0.001, "0.00 个百分点", "t = 0.0"},
        {-1.96, "−1.96 个百分点", "t = −2.0"},
        {12.345, "+12.35 个百分点", "t = 12.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(learnEdgeText(c.x), QString::fromUtf8(c.edge)) << c.x;
        EXPECT_EQ(learnTText(c.x), QString::fromUtf8(c.t)) << c.x;
    }
}

// The kind's word and the title are joined with " · ", and either stands alone when the other is
// missing. A title that already opens with the kind's word is not given it twice: "注意：止损要先定" stays
// as it is.
TEST(LearnBlocks, NoteHeadings) {
    const struct {
        std::optional<LearnNoteKind> kind;
        const char* title;
        const char* heading;
    } cases[] = {
        {LearnNoteKind::myth, "", "误区"},
        {LearnNoteKind::tip, "先看零轴", "小贴士 · 先看零轴"},
        {LearnNoteKind::warn, "注意：止损要先定", "注意：止损要先定"},
        {LearnNoteKind::rule, "规则", "规则"},
        {std::nullopt, "只有标题", "只有标题"},
        {std::nullopt, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(learnNoteHeading(LearnNote{c.kind, QString::fromUtf8(c.title), QStringLiteral("正文")}), QString::fromUtf8(c.heading))
            << c.title;
}

// A site link needs one leading slash, since two make a scheme-relative URL that names another
// host. A route needs "vt:/" and a path the app accepts from a lesson: "vt:learn" lacks the slash,
// and "vt:/login" is well formed yet still refused. The query after "vt:/practice" does not stop
// the match.
TEST(LearnBlocks, LinkTargets) {
    const struct {
        const char* href;
        LearnLinkTarget target;
    } cases[] = {
        {"/quant/first-board", LearnLinkTarget::site},
        {"vt:/learn", LearnLinkTarget::route},
        {"vt:/practice?mode=blind_a", LearnLinkTarget::route},
        {"//evil.example/x", LearnLinkTarget::none},
        {"https://vantle.app/x", LearnLinkTarget::none},
        {"vt:learn", LearnLinkTarget::none},
        {"vt:/login", LearnLinkTarget::none},
        {"mailto:a@b.c", LearnLinkTarget::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(learnLinkTarget(LearnLink{QStringLiteral("看看"), QString::fromUtf8(c.href)}), c.target) << c.href;
}

// The first field of LearnTable plays no part in the column rules tested here, so the helper does
// not ask for it.
LearnTable table(std::vector<QString> header, std::vector<std::vector<QString>> rows) {
    return LearnTable{QString(), std::move(header), std::move(rows)};
}

// The expected value holds flex weights first, then minimum characters. A weight follows the
// longest text in the column, held between 2 and 14: "金叉出现在零轴上方" has 9 characters and gives 9,
// while the long second header is cut to 14. Minimums stop at 6 for the first column and 4 for a
// later one, but short columns ask for less. A table without rows is measured by its header.
TEST(LearnBlocks, TableColumns) {
    const struct {
        LearnTable table;
        LearnTableColumns columns;
    } cases[] = {
        // One-character headers: weight 2, at least one character.
        {table({"甲", "乙"}, {{"", "丙"}}), {{2, 2}, {1, 1}}},
        {table({"情形", "含义很长很长很长很长很长很长很长很长"}, {{"金叉出现在零轴上方", "转强"}}), {{9, 14}, {6, 4}}},
        {table({"a"}, {}), {{2}, {1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(learnTableColumns(c.table), c.columns);

    // Four long columns: 1 + (6 + 4 + 4 + 4) x unit + 4 x 18, and more at a larger text scale.
    const LearnTableColumns wide = learnTableColumns(
        table({"很长很长很长很长的列", "很长很长很长很长的列", "很长很长很长很长的列", "很长很长很长很长的列"}, {}));
    // Traced at scale 1: the unit is 12, so 1 + 216 + 72 = 289.
    EXPECT_DOUBLE_EQ(learnTableMinWidth(wide, learnTableUnit(1)), 1 + 18 * 12 + 4 * 18);
    // Just the character part grows with the text scale: the unit becomes 15.6, giving 1 + 280.8 +
    // 72 = 353.8. The 18 per column and the single 1 stay fixed.
    EXPECT_DOUBLE_EQ(learnTableMinWidth(wide, learnTableUnit(1.3)), 1 + 18 * 12 * 1.3 + 4 * 18);
}

// With unit 12 the column minimums are 30, 66 and 66, so the smallest table width is 163. At 320
// plain flex is not enough: the third column's share of 319 would be 4/20, or 63.8, below its 66.
// The widths must respect that minimum and still add up to the whole.
TEST(LearnBlocks, TableWidthsFillTheWidthAndKeepTheirMinimums) {
    const LearnTableColumns c{{2, 14, 4}, {1, 4, 4}};
    const double unit = 12;
    for (double width : {learnTableMinWidth(c, unit), 320.0, 480.0, 720.0}) {
        const auto w = learnTableWidths(c, unit, width);
        // Asserted, not just expected, because the lines below index three entries.
        ASSERT_EQ(w.size(), 3u);
        // The extra 1 is the same constant that learnTableMinWidth adds, so the columns share
        // width − 1.
        EXPECT_NEAR(w[0] + w[1] + w[2] + 1, width, 1e-6) << width;
        // The small allowance is for floating-point rounding at the narrowest width, where each
        // column sits exactly on its minimum.
        for (std::size_t i = 0; i < w.size(); ++i) EXPECT_GE(w[i] + 1e-9, c.minChars[i] * unit + 18) << width;
    }
    // Roomy: plain flex shares.
    const auto roomy = learnTableWidths(c, unit, 2001);
    // 2001 leaves 2000 to share over a total weight of 20, so one unit of weight is worth 100 and
    // no minimum comes into play.
    EXPECT_NEAR(roomy[0], 200, 1e-6);
    EXPECT_NEAR(roomy[1], 1400, 1e-6);
    EXPECT_NEAR(roomy[2], 400, 1e-6);
}

// Minutes are never rolled over into hours: 3725 seconds is 62 × 60 + 5 and reads "62:05". Seconds
// are padded to two digits, minutes are not.
TEST(LearnVideo, Lines) {
    const struct {
        int seconds;
        const char* text;
    } times[] = {{0, "0:00"}, {75, "1:15"}, {3725, "62:05"}, {59, "0:59"}};
    for (const auto& t : times) EXPECT_EQ(learnVideoMmss(t.seconds), t.text);

    LearnVideo v;
    v.title = QStringLiteral("MACD 入门");
    v.series = QStringLiteral("指标课");
    v.up = QStringLiteral("讲师");
    v.duration = 742;
    v.parts = 1;
    // With a single part the series is left out of the head although it is set. The duration 742
    // is 12 × 60 + 22, hence "12:22" in the line below.
    EXPECT_EQ(learnVideoHead(v), "MACD 入门");
    EXPECT_EQ(learnVideoMeta(v), "B 站 · 讲师 · 12:22 · 版权归原作者");
    v.parts = 3;
    v.p = 2;
    v.start = 90;
    // More than one part brings in the series and the part number, and a start of 90 seconds adds
    // the "从 1:30 看起" piece to the meta line.
    EXPECT_EQ(learnVideoHead(v), "指标课 · 第 2 集 MACD 入门");
    EXPECT_EQ(learnVideoMeta(v), "B 站 · 讲师 · 12:22 · 从 1:30 看起 · 版权归原作者");
    v.series.clear();
    v.up.clear();
    // Empty texts do not remove their separators: the head keeps its leading dot and the meta line
    // keeps both dots around the gap.
    EXPECT_EQ(learnVideoHead(v), " · 第 2 集 MACD 入门");
    EXPECT_EQ(learnVideoMeta(v), "B 站 ·  · 12:22 · 从 1:30 看起 · 版权归原作者");
}

// The server's text does not always win. For the blind_a mode the app's own sentence is used
// although doneWhen is filled, while the strategy page takes doneWhen. Known routes without a text
// fall back to the app's sentence, and an unknown route without one has no line.
TEST(LearnPracticeCard, ButtonAndDoneLine) {
    const struct {
        const char* action;
        const char* doneWhen;
        const char* button;
        const char* line;  // nullptr: none
    } cases[] = {
        {R"({"mode": "blind_a"})", "走完一局", "去练", "怎样算练过：走过至少一根且下过单，或者走到头"},
        {R"({"route": "strategy"})", "存一个自己的战法", "去战法页", "怎样算练过：存一个自己的战法"},
        {R"({"route": "backtest"})", "", "去形态回测", "怎样算练过：走过至少一根且下过单，或者走到头"},
        {R"({"route": "profile"})", "", "去看画像", "怎样算练过：走过至少一根且下过单，或者走到头"},
        // A page this app does not know: no button, a line only from the server's text.
        {R"({"route": "forum"})", "发一帖", "去练", "怎样算练过：发一帖"},
        {R"({"route": "forum"})", "", "去练", nullptr},
        // A number names no page and leads nowhere.
        {R"({"route": 3})", "随便", "去练", nullptr},
    };
    for (const auto& c : cases) {
        LearnPractice p;
        p.doneWhen = QString::fromUtf8(c.doneWhen);
        p.action = Json::parse(c.action);
        // Whether the action leads anywhere is taken from learnPracticeLocation instead of being
        // written into the table, so the done line is tested against the real answer. The label
        // does not depend on it: learnPracticeButton returns "去练" even for an action with no
        // location.
        const bool goes = learnPracticeLocation(p.action, QStringLiteral("macd")).has_value();
        EXPECT_EQ(learnPracticeButton(p), QString::fromUtf8(c.button)) << c.action;
        const auto line = learnPracticeDoneLine(p, goes);
        if (c.line) {
            EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.action;
        } else {
            EXPECT_FALSE(line) << c.action;
        }
    }
}

// Progress is offset / max until 80 or less remains, then it jumps to 1. With max 1000, offset 919
// leaves 81 and gives 0.919, while 920 leaves 80 and gives 1. Testing the remainder before
// dividing also keeps a max of 0 away from the division.
TEST(LessonPageRules, ReadingProgress) {
    const struct {
        double max, offset, progress;
    } cases[] = {
        {0, 0, 1},   {-5, 0, 1},       {80, 0, 1},  // nothing or little to scroll
        {81, 0, 0},  {81, 1, 1},                    // 80 px left counts as the end
        {1000, 500, 0.5}, {1000, 919, 0.919}, {1000, 920, 1}, {1000, 1000, 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(learnReadingProgress(c.max, c.offset), c.progress) << c.max << " " << c.offset;
}

// Lessons are ready unless told otherwise, and the key doubles as the title. Keys must be plain
// Latin-1; titles are read as UTF-8.
LearnLessonItem item(const char* key, bool ready = true, const char* title = nullptr) {
    LearnLessonItem l;
    l.key = QString::fromLatin1(key);
    l.title = title ? QString::fromUtf8(title) : QString::fromLatin1(key);
    l.ready = ready;
    return l;
}

// A key in read gets a progress entry, and other lessons have no entry at all. Keys are not
// checked against the stages, and done and total are left for the caller to set.
LearnCourse course(std::vector<LearnStage> stages, std::vector<const char*> read) {
    LearnCourse c;
    c.stages = std::move(stages);
    for (const char* k : read) {
        LearnProgress p;
        p.read = true;
        c.progress.emplace_back(QString::fromLatin1(k), p);
    }
    return c;
}

// The target is the first ready lesson not yet read, not the one after the last read: with b and d
// read it is c. Lesson a is not ready, so it is passed over even when nothing has been read.
TEST(LessonPageRules, StageTargets) {
    const LearnStage stage{QStringLiteral("s"), 1, QStringLiteral("阶段"), {}, {}, {item("a", false), item("b"), item("c"), item("d")}};
    const LearnStage planned{QStringLiteral("p"), 2, QStringLiteral("未上线"), {}, {}, {item("x", false)}};
    const struct {
        std::vector<const char*> read;
        std::optional<QString> target;
    } cases[] = {
        {{}, "b"},
        {{"b"}, "c"},
        {{"b", "d"}, "c"},
        // All read: back to the first ready lesson.
        {{"b", "c", "d"}, "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(learnStageTarget(stage, course({stage}, c.read)), c.target);
    // A stage with no ready lesson has no target, so callers must handle an empty result.
    EXPECT_FALSE(learnStageTarget(planned, course({planned}, {})));

    LearnLesson lesson;
    // A missing lesson and a lesson without a stage share the general title.
    EXPECT_EQ(learnLessonTitle(std::nullopt), "学习路线");
    EXPECT_EQ(learnLessonTitle(lesson), "学习路线");
    lesson.stage = LearnStageRef{QStringLiteral("s"), 2, QStringLiteral("指标入门")};
    EXPECT_EQ(learnLessonTitle(lesson), "第 2 阶段 · 指标入门");
}

// A hit is a pair of zero-based indexes, stage then lesson. The query is trimmed and compared
// without regard to case. For "k", candle matches by its title and kdj in the second stage
// follows, so hits keep the course's order. A blank query lists nothing, not everything.
TEST(CoursePageRules, SearchListsEachLessonOnce) {
    LearnLessonItem macd = item("macd", true, "MACD：快线与慢线");
    macd.gist = QStringLiteral("动能的 Divergence");
    const LearnLessonItem kdj = item("kdj", false, "KDJ 与 RSI");
    const LearnLessonItem candle = item("candle", true, "一根 K 线");
    // "macd" sits in two stages: it is listed once, with the first.
    const LearnCourse c = course({{QStringLiteral("one"), 1, QStringLiteral("入门"), {}, {}, {candle, macd}},
                                  {QStringLiteral("two"), 2, QStringLiteral("指标"), {}, {}, {macd, kdj}}},
                                 {});
    const struct {
        const char* text;
        std::vector<LearnSearchHit> hits;
    } cases[] = {
        {"macd", {{0, 1}}},
        {"  MaCd ", {{0, 1}}},
        {"divergence", {{0, 1}}},  // in the gist alone
        {"k", {{0, 0}, {1, 1}}},
        {"rsi", {{1, 1}}},  // not online yet, found all the same
        {"   ", {}},
        {"", {}},
        {"均线", {}},
    };
    for (const auto& cs : cases) EXPECT_EQ(learnSearch(c, QString::fromUtf8(cs.text)), cs.hits) << cs.text;
}

// LearnStageCount holds ready lessons, then those of them that are read. Lesson c is marked read
// in the second check but is not ready, so the count stays at 2 and cannot exceed the ready
// number.
TEST(CoursePageRules, CountsAndTexts) {
    const LearnStage stage{QStringLiteral("s"), 1, QStringLiteral("入门"), {}, {}, {item("a"), item("b"), item("c", false)}};
    EXPECT_EQ(learnStageCount(stage, course({stage}, {})), (LearnStageCount{2, 0}));
    EXPECT_EQ(learnStageCount(stage, course({stage}, {"a", "b", "c"})), (LearnStageCount{2, 2}));
    const LearnStage none{QStringLiteral("n"), 0, QStringLiteral("选修"), {}, {}, {item("z", false)}};
    EXPECT_EQ(learnStageCount(none, course({none}, {})), (LearnStageCount{0, 0}));

    // A whole of zero or less gives 0, which avoids the division, and a part larger than the whole
    // is held at 1.
    const struct {
        int part, whole;
        double fraction;
    } fractions[] = {{0, 0, 0}, {3, 0, 0}, {3, -1, 0}, {1, 4, 0.25}, {5, 4, 1}};
    for (const auto& f : fractions) EXPECT_DOUBLE_EQ(learnFraction(f.part, f.whole), f.fraction);

    // The stage has two ready lessons, and total is varied around that number. At 3 the texts
    // mention the one still to come; at 2 the progress line drops the "已上线" piece.
    LearnCourse c = course({stage}, {"a"});
    c.done = 1;
    c.total = 3;
    EXPECT_EQ(learnCourseProgressLine(c), "读完 1 / 共 3 课 · 已上线 2 课，可以跳着学");
    EXPECT_EQ(learnAllDoneText(c), "已上线的 2 课都读完了；另有 1 课还在制作中，做好了会出现在这里。");
    c.total = 2;
    EXPECT_EQ(learnCourseProgressLine(c), "读完 1 / 共 2 课，可以跳着学");
    // A total below the ready count would leave 0 − 2 lessons in the making. The text then leaves
    // that clause out and counts the ready lessons instead.
    c.total = 0;
    EXPECT_EQ(learnAllDoneText(c), "路线上的 2 课都读完了。");

    // Text and button switch together at zero, so an empty review list offers a look and not a
    // review.
    EXPECT_EQ(learnReviewCardText(0), "错题本：暂无到期错题，答错的题隔天会出现在这里");
    EXPECT_EQ(learnReviewCardButton(0), "查看");
    EXPECT_EQ(learnReviewCardText(3), "错题本：有 3 道之前答错的题，该再做一遍了");
    EXPECT_EQ(learnReviewCardButton(3), "去复习");
}

}  // namespace
}  // namespace vt
