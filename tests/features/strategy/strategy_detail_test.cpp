// The strategy page from given replies: the ruler's marks, which sections show, the
// back-test figures and the buttons in its bar.

#include "core/storage/token_store.h"
#include "design/text.h"
#include "features/strategy/model/strategy_ruler.h"
#include "features/learn/api.h"
#include "features/strategy/ui/strategy_detail_page.h"
#include "features/training/state/training_providers.h"
#include "reading.h"
#include "services/storage_providers.h"
#include "support/async.h"
#include "support/memory_platform.h"

#include <QAbstractButton>

#include <cmath>

namespace vt {
namespace {

using test::readStrategyModel;

// The text is the ruler object itself; "ruler" only names the value for the reader. The result of
// from is dereferenced unchecked, so the text must be one it accepts, even where the test expects
// a ruler that can't be drawn.
StrategyRuler ruler(const std::string& json) {
    const auto doc = json::parse(json);
    return *StrategyRuler::from(json::Value(doc, "ruler"));
}

// Closes start at 10 and rise by step: bars(3) gives 10, 11, 12, and a step of 0 gives equal
// closes.
std::string bars(int n, double step = 1) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::string(R"({"c": )") + std::to_string(10 + i * step) + "}";
    return out + "]";
}

TEST(StrategyRulerMarks, PlacesAndLabelsTheMarks) {
    const auto thirty = ruler(R"({"entry_i": 9, "exit_i": 20, "bars": )" + bars(30) + "}");
    const auto marks = strategyRulerMarks(thirty);
    ASSERT_EQ(marks.size(), 2u);
    // Labels count bars from one, so index 9 reads as bar 10.
    EXPECT_EQ(marks[0].legend(), "进场 第 10 根");
    EXPECT_EQ(marks[0].key(), "strategy-ruler-mark-entry");
    // Thirty bars leave 29 gaps, and x runs from -1 at the first bar to 1 at the last: 18/29 - 1
    // is about -0.379.
    EXPECT_DOUBLE_EQ(marks[0].x, 2.0 * 9 / 29 - 1);
    // y grows downwards. Bar 9 closes at 19 in a range of 10 to 39, which is 9/29 of the way up,
    // so y is about 0.379.
    EXPECT_DOUBLE_EQ(marks[0].y, 1 - 2.0 * 9 / 29);  // on the line of closes
    EXPECT_EQ(marks[1].legend(), "出场 第 21 根");
    EXPECT_EQ(marks[1].legendKey(), "strategy-ruler-legend-exit");

    // Equal closes: a flat line with the marks at the bottom edge.
    const auto flat = strategyRulerMarks(ruler(R"({"entry_i": 1, "bars": )" + bars(4, 0) + "}"));
    ASSERT_EQ(flat.size(), 1u);
    // The range of closes is zero here, so a height taken as a share of it would divide by zero;
    // the expected answer is a fixed 1.
    EXPECT_DOUBLE_EQ(flat[0].y, 1);

    // bars(5) has indexes 0 to 4, so an entry at 5 is just past the end. With one bar there is no
    // gap to divide x by. A missing exit is fine, but an exit on the entry bar rules the drawing
    // out.
    const struct {
        const char* what;
        std::string json;
        bool drawable;
    } cases[] = {
        {"no exit", R"({"entry_i": 4, "bars": )" + bars(5) + "}", true},
        {"exit on the entry bar", R"({"entry_i": 2, "exit_i": 2, "bars": )" + bars(5) + "}", false},
        {"entry past the bars", R"({"entry_i": 5, "bars": )" + bars(5) + "}", false},
        {"one bar", R"({"entry_i": 0, "bars": )" + bars(1) + "}", false},
        {"a bar without a close", R"({"entry_i": 0, "bars": [{"c": 1}, {"c": null}, {"c": 3}]})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strategyRulerDrawable(ruler(c.json)), c.drawable) << c.what;
        // The two functions must agree: the list of marks is empty exactly when the ruler can't be
        // drawn.
        EXPECT_EQ(strategyRulerMarks(ruler(c.json)).empty(), !c.drawable) << c.what;
    }
    EXPECT_FALSE(strategyRulerDrawable(std::nullopt));

    EXPECT_EQ(strategySignedPct(12.34), "+12.3%");
    // Zero takes the plus sign.
    EXPECT_EQ(strategySignedPct(0), "+0.0%");
    EXPECT_EQ(strategySignedPct(-5), "-5.0%");
}

// A page over fixed replies.
struct Page {
    // Members are destroyed in reverse order, so the page goes before the scope it points to, and
    // the platform goes last. Keep page at the end and platform at the start.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    state::Scope scope;
    std::unique_ptr<StrategyDetailPage> page;

    // The overrides must be in place before the page is built on the scope. The examples reply is
    // overridden for this one id, so the page has to be opened with the same id.
    Page(const char* examples, const char* book, const QString& id = QStringLiteral("s1")) {
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        // Built-in b1 has lesson 3 and a user's own strategy has lesson 5; the lesson test tells
        // its two cases apart by these numbers.
        scope.overrideWith(learnLinksProvider, readStrategyModel<LearnLinks>(R"({
            "strategies": {"b1": {"key": "trend", "num": 3, "title": "趋势"}},
            "user_strategy": {"key": "stops", "num": 5, "title": "止损"}})"));
        scope.overrideWith(strategyExamplesProvider(id), readStrategyModel<StrategyExamples>(examples));
        scope.overrideWith(strategyBookProvider, readStrategyModel<StrategyBook>(book));
        page = std::make_unique<StrategyDetailPage>(id, &scope);
        page->resize(900, 1200);
        // Qt reports children of an unshown window as not visible, so shown() would be false for
        // everything without this.
        page->show();
        test::drainEvents();
    }
    QWidget* find(const QString& key) { return page->findChild<QWidget*>(key); }
    // Stricter than find(), which also returns hidden widgets. The bar's buttons are checked with
    // this one, because a button may exist and still be hidden.
    bool shown(const QString& key) {
        QWidget* w = find(key);
        return w && w->isVisible();
    }
    // A missing label gives a null string, so comparing it with real text fails the check instead
    // of crashing.
    QString text(const QString& key) {
        auto* t = page->findChild<VtText*>(key);
        return t ? t->text() : QString();
    }
};

// The replies mix blank and filled members: the condition and the examples' note hold just spaces,
// the ruler has no exit, and the second example has a curve of one point.
TEST(StrategyDetail, SectionsFollowTheReplies) {
    const char* examples = R"({"strategy": {"id": "s1", "name": ""}, "cond": "  ", "note": " ",
        "examples": [{"ts_code": "A", "name": "甲", "event_date": "2024-01-02", "after_pct": -3.2, "curve": [0, -1, -3.2]},
                     {"ts_code": "B", "name": "乙", "curve": [1], "note": "只有一个点"}],
        "ruler": {"entry_i": 1, "bars": [{"c": 1}, {"c": 2}, {"c": 3}]}})";
    const char* book = R"({"strategy_min_n": 5, "items": [{"id": "s1", "name": "我的", "source": "builtin",
        "detail": [{"title": "标题", "body": "正文"}], "playbook": [{"title": "步骤", "items": ["一"]}],
        "backtest": {"samples": 12, "profit_factor": 1.5, "note": "共 12 个回合"}}]})";
    Page p(examples, book);
    // The book calls this strategy 我的, but that name isn't used; the title falls back to a fixed
    // word.
    EXPECT_EQ(p.page->title(), "战法");  // the reply's name is empty
    EXPECT_FALSE(p.find(QStringLiteral("strategy-cond")));
    EXPECT_TRUE(p.find(QStringLiteral("strategy-ruler-card")));
    // The ruler has an entry and no exit, so the card is drawn with one mark and a note that says
    // why.
    EXPECT_EQ(p.text(QStringLiteral("strategy-ruler-note")), "这段窗口里这套规则的出场判不出来，图上只标了进场那一根。");
    EXPECT_TRUE(p.find(QStringLiteral("strategy-ruler-legend-entry")));
    EXPECT_FALSE(p.find(QStringLiteral("strategy-ruler-legend-exit")));
    EXPECT_TRUE(p.find(QStringLiteral("strategy-example-chart-A")));
    EXPECT_FALSE(p.find(QStringLiteral("strategy-example-chart-B")));  // a curve of one number draws nothing
    // The example keeps its own note even though its chart is left out.
    EXPECT_EQ(p.text(QStringLiteral("strategy-example-note-B")), "只有一个点");
    EXPECT_FALSE(p.find(QStringLiteral("strategy-examples-note")));
    // The book item has no stats member, and this block is still expected.
    EXPECT_TRUE(p.find(QStringLiteral("strategy-detail-stats-s1")));
    EXPECT_TRUE(p.find(QStringLiteral("strategy-detail-0")));
    EXPECT_TRUE(p.find(QStringLiteral("strategy-playbook")));
    // The note already counts the rounds, so the figures leave them out.
    QStringList figures;
    for (auto* t : p.find(QStringLiteral("strategy-backtest"))->findChildren<VtText*>()) figures << t->text();
    // The factor 1.5 is written with two decimals.
    EXPECT_TRUE(figures.contains(QStringLiteral("盈亏比 1.50")));
    EXPECT_FALSE(figures.contains(QStringLiteral("12 个回合")));
    // Built-in: practice, no editing.
    EXPECT_TRUE(p.shown(QStringLiteral("strategy-detail-train")));
    EXPECT_FALSE(p.shown(QStringLiteral("strategy-detail-edit")));
}

// The book holds just another id, so whether s1 is built-in or the user's own can't be told.
// Practice stays open, while editing and the lesson link are withheld.
TEST(StrategyDetail, StrategyMissingFromTheBook) {
    const char* examples = R"({"strategy": {"id": "s1", "name": "旧的"}, "cond": "站上前高",
        "examples": [], "ruler": {"entry_i": 1, "exit_i": 1, "bars": [{"c": 1}, {"c": 2}]}})";
    Page p(examples, R"({"items": [{"id": "other", "name": "别的"}]})");
    // Here the reply has a name of its own, so the title uses it.
    EXPECT_EQ(p.page->title(), "旧的");
    EXPECT_TRUE(p.find(QStringLiteral("strategy-cond")));
    EXPECT_FALSE(p.find(QStringLiteral("strategy-ruler-card")));  // exit on the entry bar
    // An empty list drops the whole section, not just its rows.
    EXPECT_FALSE(p.find(QStringLiteral("strategy-examples")));
    EXPECT_FALSE(p.find(QStringLiteral("strategy-stats")));
    EXPECT_TRUE(p.shown(QStringLiteral("strategy-detail-train")));
    EXPECT_FALSE(p.shown(QStringLiteral("strategy-detail-edit")));

    EXPECT_FALSE(p.find(QStringLiteral("strategy-learn")));  // no strategy, no lesson

    // The same examples with s1 in the book. The item names no source and so counts as the user's
    // own, which brings the edit button back.
    Page own(examples, R"({"items": [{"id": "s1", "name": "我的"}]})");
    EXPECT_TRUE(own.shown(QStringLiteral("strategy-detail-edit")));
}

// The lesson follows same_as when the item has one: b1 is looked up among the built-in strategies
// and gives lesson 3. Without it the item gets the lesson for own strategies, 5.
TEST(StrategyDetail, LessonOfTheStrategyOrTheBuiltInItFollows) {
    const char* examples = R"({"strategy": {"id": "s1", "name": "我的"}})";
    const struct {
        const char* what;
        const char* book;
        const char* label;  // the start of the link's text
    } cases[] = {
        {"own rules", R"({"items": [{"id": "s1"}]})", "自建战法在学习路线第 5 课讲过"},
        {"same rules as a built-in", R"({"items": [{"id": "s1", "same_as": {"id": "b1", "name": "内置"}}]})",
         "这类战法在学习路线第 3 课讲过"},
    };
    for (const auto& c : cases) {
        Page p(examples, c.book);
        auto* link = p.page->findChild<LearnLinkButton*>(QStringLiteral("strategy-learn"));
        // This has to be an ASSERT, since the link is dereferenced on the next line.
        ASSERT_NE(link, nullptr) << c.what;
        // Just the start is compared, so the rest of the link's text can change without breaking
        // the test.
        EXPECT_TRUE(link->text().startsWith(QString::fromUtf8(c.label))) << c.what << ' ' << link->text().toStdString();
    }
}

}  // namespace
}  // namespace vt
