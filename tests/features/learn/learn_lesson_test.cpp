// The lesson reply: the key rule, questions, the eight block kinds, where links may
// lead, videos, practice actions and the quiz result.

#include "core/links/links.h"
#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_lesson.h"
#include "reading.h"

#include <QUrl>

#include <functional>

namespace vt {
namespace {

using test::failsWith;
using test::readAs;
using test::tryRead;

LearnLesson lesson(std::string_view text) { return readAs<LearnLesson>(text); }

// Reads one block outside a lesson. A block that would be dropped comes back empty, which is what
// the rows without a check in KindsAndValidity expect.
std::optional<LearnBlock> block(std::string_view text) { return tryRead(LearnBlock::tryFrom, text); }

// The cases outline the rule: 1 to 32 characters, made of lower-case ASCII letters, digits and
// hyphens. Lengths 32 and 33 mark the upper bound, and the line break at the end guards against
// matching only up to it.
TEST(LearnKey, Rule) {
    const struct {
        QString key;
        bool ok;
    } cases[] = {
        {QStringLiteral("macd"), true},
        {QStringLiteral("kdj-rsi"), true},
        {QString(32, QLatin1Char('a')), true},
        {QStringLiteral("0-9"), true},
        {QString(), false},
        {QStringLiteral("MACD"), false},
        {QStringLiteral("kdj_rsi"), false},
        {QStringLiteral("kdj rsi"), false},
        {QString(33, QLatin1Char('a')), false},
        {QStringLiteral("macd\n"), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("ｍacd"), false},  // a full-width letter
    };
    for (const auto& c : cases) EXPECT_EQ(isLearnLessonKey(c.key), c.ok) << c.key.toStdString();
}

TEST(LearnLesson, ReadsAWholeLesson) {
    // Sound and broken parts are mixed in one reply to show that the broken ones do not take the
    // lesson down: a num of text, a null web_url, a neighbour with a bad key, an unknown block
    // type, a para without text and a question with one option.
    const LearnLesson l = lesson(R"({
      "key": "macd", "num": "x", "title": "MACD", "gist": "快慢线", "minutes": 7.5, "web_url": null,
      "stage": {"key": "ind", "n": 2, "title": "指标"},
      "prev": {"key": "candle", "title": "一根 K 线"}, "next": {"key": "Bad", "title": "坏的"},
      "practice": {"label": "练一局", "done_when": "下过单", "action": {"mode": "blind_a", "n": 2}},
      "blocks": [{"type": "para", "text": "正文"}, {"type": "mystery", "text": "x"}, {"type": "para"}],
      "quiz": [{"q": "哪个对", "options": ["A", "B"], "answer": 1, "why": "因为"}, {"q": "坏题", "options": ["A"], "answer": 0}],
      "progress": {"read": true}
    })");
    EXPECT_EQ(l.key, "macd");
    EXPECT_EQ(l.title, "MACD");
    EXPECT_EQ(l.gist, "快慢线");
    // The fraction is cut, so 7.5 minutes become 7.
    EXPECT_EQ(l.minutes, 7);
    ASSERT_TRUE(l.stage);
    EXPECT_EQ(l.stage->n, 2);
    ASSERT_TRUE(l.prev);
    EXPECT_EQ(l.prev->key, "candle");
    EXPECT_FALSE(l.next);  // its key breaks the rule
    ASSERT_TRUE(l.practice);
    EXPECT_EQ(l.practice->doneWhen, "下过单");
    // The practice is kept because its action is an object with entries, but with no route among
    // them route() gives none.
    EXPECT_FALSE(l.practice->route());
    // One of three blocks remains; the unknown type and the para without text vanish silently, so
    // indexes here need not match those in the reply.
    ASSERT_EQ(l.blocks.size(), 1u);
    EXPECT_EQ(l.blocks[0].as<LearnPara>()->text, "正文");
    // The second question offers a single option and is dropped.
    ASSERT_EQ(l.quiz.size(), 1u);
    EXPECT_EQ(l.quiz[0].answer, 1);
    EXPECT_EQ(l.quiz[0].why, "因为");
    EXPECT_TRUE(l.progress.read);

    const LearnLesson empty = lesson("{}");
    EXPECT_TRUE(empty.key.isEmpty() && empty.title.isEmpty() && empty.blocks.empty() && empty.quiz.empty());
    EXPECT_FALSE(empty.practice || empty.prev || empty.next || empty.stage);
    // A key that breaks the rule reads as empty instead of failing the lesson.
    EXPECT_EQ(lesson(R"({"key": "Not A Key"})").key, QString());
}

TEST(LearnLesson, WrongTypesFailTheLesson) {
    // Each text is expected to fail the whole lesson, even where the broken value sits deep inside
    // a block. The figure's chart has a proper bar, but the number as a mark's text still fails
    // the reply. The video has a p of 0, which would get it dropped, yet the wrong aspect type
    // fails it, so that type is checked before the block is given up.
    const char* failing[] = {
        R"({"title": 3})",
        R"({"web_url": 1})",
        R"({"quiz": [{"q": "q", "options": ["a", "b"], "answer": "1"}]})",
        R"({"quiz": [{"q": "q", "options": ["a", "b"], "answer": 1, "why": 5}]})",
        R"({"blocks": [{"type": "para", "text": 1}]})",
        R"({"blocks": [{"type": "figure", "chart": {"bars": [[1, 2, 0.5, 1.5]], "marks": [{"i": 0, "text": 12}]}}]})",
        R"({"blocks": [{"type": "video", "bvid": "BV1", "title": "t", "p": 0, "aspect": "wide"}]})",
        R"({"stage": {"title": "t", "n": "2"}})",
        R"({"progress": {"quiz_best": "1"}})",
    };
    for (const char* text : failing) EXPECT_TRUE(failsWith([&] { return lesson(text); })) << text;
    // A why of the wrong type counts only on a question that is otherwise kept.
    EXPECT_TRUE(lesson(R"({"quiz": [{"q": "q", "options": ["a"], "answer": 0, "why": 5}]})").quiz.empty());
}

TEST(LearnLesson, Questions) {
    const auto question = [](std::string_view text) { return tryRead([](const json::Value& v) { return LearnQuestion::tryFrom(v); }, text); };
    const auto mixed = question(R"({"q": "选", "options": ["甲", null, 3], "answer": 2})");
    ASSERT_TRUE(mixed);
    // Options keep their places: null becomes an empty text and 3 becomes "3". Leaving the null
    // out would shift the list, and answer 2 would no longer point at its option.
    EXPECT_EQ(mixed->options, (std::vector<QString>{QStringLiteral("甲"), QString(), QStringLiteral("3")}));
    // The answer is cut to its integer part, so 1.9 means index 1.
    EXPECT_EQ(question(R"({"q": "选", "options": ["a", "b"], "answer": 1.9})")->answer, 1);
    // A question needs a non-empty text, a list of at least two options and an answer that indexes
    // it. With two options the valid answers are 0 and 1, so 2 and -1 are refused, and a missing
    // answer drops the question instead of standing for 0.
    const char* dropped[] = {
        R"({"q": "选", "options": ["a"], "answer": 0})",
        R"({"q": "选", "options": ["a", "b"], "answer": 2})",
        R"({"q": "选", "options": ["a", "b"], "answer": -1})",
        R"({"q": "选", "options": ["a", "b"]})",
        R"({"q": "", "options": ["a", "b"], "answer": 0})",
        R"({"q": "选", "options": "a,b", "answer": 0})",
        R"("选")",
    };
    for (const char* text : dropped) EXPECT_FALSE(question(text)) << text;
}

TEST(LearnBlocks, KindsAndValidity) {
    // One block per row; check receives the block only after the loop has made sure there is one.
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const LearnBlock&)> check;  // none: dropped
    };
    // A type that is unknown, not a text, or missing because the value is no object drops the
    // block without failing, unlike a wrongly typed field inside a known kind.
    const Case cases[] = {
        {"unknown type", R"({"type": "poem", "text": "x"})", nullptr},
        {"type of another kind", R"({"type": 3})", nullptr},
        {"not an object", R"(["para"])", nullptr},
        {"para", R"({"type": "para", "text": "一段"})", [](const LearnBlock& b) { EXPECT_EQ(b.as<LearnPara>()->text, "一段"); }},
        {"empty para", R"({"type": "para", "text": ""})", nullptr},
        {"points keep non-empty texts", R"({"type": "points", "title": "要点", "items": ["甲", "", "乙", 3]})",
         [](const LearnBlock& b) {
             // Both the empty text and the number 3 are left out. Question options behave
             // differently: there a number is turned into text, because positions matter.
             EXPECT_EQ(b.as<LearnPoints>()->items, (std::vector<QString>{QStringLiteral("甲"), QStringLiteral("乙")}));
             EXPECT_EQ(b.as<LearnPoints>()->title, "要点");
         }},
        {"points with nothing kept", R"({"type": "points", "items": ["", 3]})", nullptr},
        {"note with a title only", R"({"type": "note", "kind": "warn", "title": "注意量能", "text": ""})",
         [](const LearnBlock& b) {
             // A title alone is enough to keep a note whose text is empty; the empty note further
             // down has neither and is dropped.
             EXPECT_EQ(b.as<LearnNote>()->kind, LearnNoteKind::warn);
             EXPECT_EQ(b.as<LearnNote>()->title, "注意量能");
         }},
        {"note of an unknown kind", R"({"type": "note", "kind": "Tip", "text": "x"})",
         [](const LearnBlock& b) { EXPECT_FALSE(b.as<LearnNote>()->kind); }},
        {"empty note", R"({"type": "note", "kind": "tip"})", nullptr},
        {"table pads and cuts rows to the header",
         R"({"type": "table", "header": ["a", "b"], "rows": [["1"], ["1", "2", "3"], "x", [null, 4.5]]})",
         [](const LearnBlock& b) {
             const auto& rows = b.as<LearnTable>()->rows;
             // Four rows go in and three come out, because "x" is not a list.
             ASSERT_EQ(rows.size(), 3u);
             // Every kept row has as many cells as the header, here two: the short row gains an
             // empty cell and the long one loses its third. Null becomes an empty cell and 4.5 its
             // text.
             EXPECT_EQ(rows[0], (std::vector<QString>{QStringLiteral("1"), QString()}));
             EXPECT_EQ(rows[1], (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2")}));
             EXPECT_EQ(rows[2], (std::vector<QString>{QString(), QStringLiteral("4.5")}));
         }},
        {"table without header", R"({"type": "table", "header": [], "rows": [["1"]]})", nullptr},
        {"figure", R"({"type": "figure", "caption": "图", "chart": {"bars": [[1, 2, 0.5, 1.5]]}})",
         [](const LearnBlock& b) {
             EXPECT_EQ(b.as<LearnFigure>()->caption, "图");
             // A bar takes four numbers. The row after this one gives three, and the whole figure
             // is dropped with its chart.
             EXPECT_EQ(b.as<LearnFigure>()->chart->bars.size(), 1u);
         }},
        {"figure with a broken chart", R"({"type": "figure", "chart": {"bars": [[1, 2, 0.5]]}})", nullptr},
        {"stat keeps rows with numbers",
         R"({"type": "stat", "note": "样本", "rows": [{"name": "首板", "side": "exit", "edge_pp": 1.5, "t": -2, "n": 30.7, "pattern": "first_board"},
                                                     {"name": "坏行", "edge_pp": "1", "t": 1, "n": 1}]})",
         [](const LearnBlock& b) {
             const auto& rows = b.as<LearnStat>()->rows;
             // The second row has its edge_pp as text, which drops that row alone and does not
             // fail the block.
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_TRUE(rows[0].isExit());
             // Cut from 30.7.
             EXPECT_EQ(rows[0].n, 30);
             EXPECT_EQ(rows[0].t, -2);
         }},
        {"stat without a valid row", R"({"type": "stat", "rows": [{"name": "", "edge_pp": 1, "t": 1, "n": 1}]})", nullptr},
        {"link", R"({"type": "link", "text": "看看", "href": "/quant/"})",
         [](const LearnBlock& b) { EXPECT_EQ(b.as<LearnLink>()->href, "/quant/"); }},
        {"link without href", R"({"type": "link", "text": "看看", "href": ""})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = block(c.json);
        if (!c.check) {
            EXPECT_FALSE(b);
            continue;
        }
        // Stops the whole test, later rows included, because the next line dereferences the
        // optional.
        ASSERT_TRUE(b);
        c.check(*b);
    }
    // The label is the Chinese wording, while the name matches the enumerator's own spelling.
    EXPECT_EQ(learnNoteKindLabel(LearnNoteKind::myth), "误区");
    EXPECT_EQ(learnNoteKindName(LearnNoteKind::rule), "rule");
}

TEST(LearnBlocks, LinksLeadOnlyInsideTheAppOrTheSite) {
    // The expected site addresses use the built-in origin, so a value set in the surrounding
    // environment would make the rows fail.
    qunsetenv("VT_SITE_ORIGIN");
    // An href resolves to an app route, to a site address, or to neither; no row yields both. The
    // vt: scheme with a path leads into the app, and a path with a single leading slash leads to
    // the site. Two leading slashes name a host, so that form is neither. Dot segments are refused
    // whether written plainly or as %2e.
    const struct {
        const char* href;
        std::optional<QString> route;
        std::optional<QString> site;
    } cases[] = {
        {"vt:/learn/macd", QStringLiteral("/learn/macd"), std::nullopt},
        {"vt:/learn", QStringLiteral("/learn"), std::nullopt},
        {"vt:/training?mode=blind_a&new=1", QStringLiteral("/training?mode=blind_a&new=1"), std::nullopt},
        {"vt:/practice", QStringLiteral("/practice"), std::nullopt},
        {"vt:/", QStringLiteral("/"), std::nullopt},
        {"vt:/login?from=/x", std::nullopt, std::nullopt},       // not on the allow-list
        {"vt:/_design", std::nullopt, std::nullopt},
        {"vt:/learnmore", std::nullopt, std::nullopt},           // a prefix match must end at a segment
        {"vt:/learn/../login", std::nullopt, std::nullopt},
        {"vt:/learn/%2e%2e/login", std::nullopt, std::nullopt},
        {"vt://evil.example/learn", std::nullopt, std::nullopt},
        {"vt:/learn\\..\\login", std::nullopt, std::nullopt},
        {"vt:learn", std::nullopt, std::nullopt},
        {"/quant/", std::nullopt, QStringLiteral("https://vantle.app/quant/")},
        {"/quant/page?x=1 2", std::nullopt, QStringLiteral("https://vantle.app/quant/page?x=1%202")},
        {"/@evil.example/", std::nullopt, QStringLiteral("https://vantle.app/@evil.example/")},
        {"//evil.example/x", std::nullopt, std::nullopt},
        {"https://evil.example/", std::nullopt, std::nullopt},
        {"javascript:alert(1)", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Built directly, without JSON, so the rows exercise the link's own methods rather than
        // the reading of a block.
        const LearnLink link{QStringLiteral("看"), QString::fromUtf8(c.href)};
        EXPECT_EQ(link.appRoute(), c.route) << c.href;
        EXPECT_EQ(link.siteUrl(), c.site) << c.href;
        // isSitePath has to agree with siteUrl, so callers can ask the one before using the other.
        EXPECT_EQ(link.isSitePath(), c.site.has_value()) << c.href;
    }
}

TEST(LearnBlocks, SiteOriginIsASetting) {
    // The variable is changed several times within this test and each change takes effect, so the
    // origin must not be cached at first use.
    qputenv("VT_SITE_ORIGIN", "https://learn.example.org/");
    // The trailing slash is removed; otherwise joining the origin with "/a" would give two slashes
    // in a row.
    EXPECT_EQ(siteOrigin(), "https://learn.example.org");
    EXPECT_EQ(learnSiteUrl(QStringLiteral("/a")), QString("https://learn.example.org/a"));
    // An origin must be https with nothing but a host here: another scheme, a path or a user part
    // makes the setting fall back to the built-in origin, with no error raised.
    for (const char* refused : {"http://learn.example.org", "https://learn.example.org/sub", "ftp://x", "https://u@x.org"}) {
        qputenv("VT_SITE_ORIGIN", refused);
        EXPECT_EQ(siteOrigin(), kBuiltInSiteOrigin) << refused;
    }
    // The environment belongs to the whole process, so the value has to be taken back before other
    // tests run.
    qunsetenv("VT_SITE_ORIGIN");
}

TEST(LearnBlocks, VideosOnlyOnThePlatformsHosts) {
    // Builds an otherwise complete video in which p and the two addresses are the only things that
    // vary, so a refusal below can be traced to one of them.
    const auto video = [](const char* page, const char* player, int p = 1) {
        json::Json j = json::parse(R"({"type": "video", "bvid": "BV1xx", "title": "均线", "series": "K 线课", "up": "讲师",
                                       "parts": 3, "start": 90, "duration": 600, "note": "看前半"})");
        j["p"] = p;
        j["page_url"] = page;
        j["player_url"] = player;
        return LearnBlock::tryFrom(json::Value(j, "v"));
    };
    const char* page = "https://www.bilibili.com/video/BV1xx?p=2";
    const char* player = "https://player.bilibili.com/player.html?bvid=BV1xx&p=2";
    const auto ok = video(page, player, 2);
    ASSERT_TRUE(ok);
    const LearnVideo* v = ok->as<LearnVideo>();
    EXPECT_EQ(v->p, 2);
    EXPECT_EQ(v->parts, 3);
    EXPECT_EQ(v->start, 90);
    EXPECT_EQ(v->pageUrl, page);
    // Parts count from 1, so p 0 drops the video even though both addresses are accepted above.
    EXPECT_FALSE(video(page, player, 0));
    // The page must be https, even on the right host.
    EXPECT_FALSE(video("http://www.bilibili.com/video/BV1xx", player));
    EXPECT_FALSE(video(page, "https://player.example.com/player.html"));
    // The host is compared as a whole. Here the known name is merely the start of a longer host;
    // in the next line it stands before an @ and is therefore user info; in the one after it is
    // part of the path.
    EXPECT_FALSE(video("https://www.bilibili.com.evil.example/video", player));
    EXPECT_FALSE(video("https://www.bilibili.com@evil.example/video", player));
    EXPECT_FALSE(video("https://evil.example/www.bilibili.com/video", player));
    // The right host with an explicit port of 8443 does not match either.
    EXPECT_FALSE(video(page, "https://player.bilibili.com:8443/x"));
    EXPECT_FALSE(video(page, page));  // the page host is not the player host
}

TEST(LearnLesson, PracticeAndQuizResult) {
    const auto practice = [](const char* text) { return tryRead(LearnPractice::tryFrom, text); };
    // A practice needs an action that is an object with at least one entry: an empty object, a
    // list and a missing action each drop it.
    EXPECT_FALSE(practice(R"({"label": "x", "action": {}})"));
    EXPECT_FALSE(practice(R"({"label": "x", "action": [1]})"));
    EXPECT_FALSE(practice(R"({"label": "x"})"));
    // The label may be absent. A route that is not a text leaves the practice in place, with
    // route() giving none.
    EXPECT_FALSE(practice(R"({"action": {"route": 3}})")->route());
    EXPECT_EQ(practice(R"({"action": {"route": "strategy"}})")->route(), QString("strategy"));

    const auto result = [](const char* text) { return readAs<LearnQuizResult>(text); };
    // The reply's own best comes first, so 3 wins over the 1 in progress. Without it, the
    // quiz_best from progress stands in, giving 2 in the next line, and with neither there is no
    // best. The correct count of 2 is not used as a substitute.
    EXPECT_EQ(result(R"({"correct": 2, "total": 3, "best": 3, "progress": {"quiz_best": 1}})").best, 3);
    EXPECT_EQ(result(R"({"correct": 2, "total": 3, "progress": {"quiz_best": 2}})").best, 2);
    EXPECT_FALSE(result(R"({"correct": 2, "total": 3})").best);
    // A best of the wrong type fails the result; it does not fall back to progress.
    EXPECT_TRUE(failsWith([&] { return result(R"({"best": "3"})"); }));
}

}  // namespace
}  // namespace vt
