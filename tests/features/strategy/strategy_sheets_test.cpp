// The editor sheet and the picker sheet on fixed lists: what the fields accept, when
// saving is refused, what a dismissed sheet gives back, and the hold row's edges.

#include "app/app_scope.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/text.h"
#include "features/strategy/api.h"
#include "features/strategy/ui/strategy_spec_sheet.h"
#include "features/training/state/training_providers.h"
#include "reading.h"
#include "services/storage_providers.h"
#include "support/async.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>

namespace vt {
namespace {

using test::readStrategyModel;

// The text is the array itself; "list" only names it. T is worked out from the reader passed in,
// so callers give just the text and a fromJson function.
template <class T>
std::vector<T> listOf(const char* text, T (*read)(const json::Obj&)) {
    const auto doc = json::parse(text);
    return json::Value(doc, "list").list(read);
}

// The window is declared after the scope attached to it and so is destroyed first. The platform
// comes first because the constructor opens the preferences while it is in place.
struct Host {
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    state::Scope scope;
    QWidget window;

    explicit Host(const char* book = R"({"items": []})") {
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(trainModesProvider,
                           listOf(R"([{"mode": "blind_a", "label": "A股", "ready": true}])", &TrainMode::fromJson));
        scope.overrideWith(trainPatternsProvider, listOf(R"([{"id": "p1", "name": "一", "ready": true}])", &TrainPattern::fromJson));
        scope.overrideWith(strategyBlocksProvider, readStrategyModel<StrategyBlocks>(
                                                       R"({"exits": [{"rule": "hold", "name": "拿满"}], "entries": []})"));
        scope.overrideWith(strategyBookProvider, readStrategyModel<StrategyBook>(book));
        // The sheets are given nothing but the window, so the scope with the fixed lists has to be
        // attached to it before one is opened.
        vtAttachScope(&window, &scope);
        // This switch outlives the host, so the destructor turns it back on for later tests.
        vtSetAnimationsEnabled(false);
        window.resize(1000, 800);
        window.show();
    }
    ~Host() { vtSetAnimationsEnabled(true); }

    template <class W = QWidget>
    W* find(const QString& key) {
        // Returns the first visible match, so a hidden widget counts as missing. Checks that
        // something is gone rely on this.
        for (W* w : window.findChildren<W*>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void dismiss() {
        auto* stack = VtModalStack::find(&window);
        // A failed ASSERT leaves just this function, not the test that called it.
        ASSERT_TRUE(stack && stack->top());
        stack->top()->close();
    }
};

// Runs a sheet until it closes, with `drive` acting once it is shown.
template <class T>
std::optional<T> run(QCoro::Task<std::optional<T>> sheet, const std::function<void()>& drive) {
    // The outer optional says whether the sheet has closed, the inner one whether it gave a value.
    // A dismissed sheet fills the outer one with an empty inner one.
    std::optional<std::optional<T>> out;
    // The task and the result pointer are passed as parameters because those are stored with the
    // coroutine. Captures would belong to the temporary lambda, which is gone once this statement
    // ends.
    auto waiter = [](QCoro::Task<std::optional<T>> t, std::optional<std::optional<T>>* out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(std::move(sheet), &out);
    // The sheet has to be on screen before drive looks for its widgets.
    test::drainEvents();
    drive();
    // drive must have closed the sheet or set its closing going. If it never closes, the check
    // fails and the caller gets an empty result.
    EXPECT_TRUE(test::spinUntil([&] { return out.has_value(); }));
    return out ? *out : std::nullopt;
}

TEST(StrategySheets, EditorFieldsAndRefusals) {
    Host h;
    const auto draft = run<StrategyDraft>(showStrategySpecSheet(&h.window), [&] {
        ASSERT_NE(h.find(QStringLiteral("st-sheet")), nullptr);
        auto* save = h.find<QAbstractButton>(QStringLiteral("st-save"));
        // A new sheet has no name yet, so saving is refused and the reason is shown.
        EXPECT_FALSE(save->isEnabled());
        EXPECT_EQ(h.find<VtText>(QStringLiteral("st-blocked"))->text(), "先给这个战法起个名字");
        auto* name = h.find<QLineEdit>(QStringLiteral("st-name"));
        // Spaces alone don't make a name.
        name->insert(QStringLiteral("   "));
        test::drainEvents();
        EXPECT_FALSE(save->isEnabled());
        // Longer than 24 characters: the field keeps 24 and shows the count.
        name->selectAll();
        // The text has 28 characters and replaces the selected spaces. insert() edits the field
        // the way typing does, so the limit applies.
        name->insert(QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八"));
        EXPECT_EQ(name->text().size(), 24);
        EXPECT_EQ(h.find<VtText>(QStringLiteral("st-name-count"))->text(), "24/24");
        // A pasted line break is taken out.
        name->selectAll();
        name->insert(QStringLiteral("回踩\n不破"));
        EXPECT_EQ(name->text(), "回踩不破");
        auto* memo = h.find<QLineEdit>(QStringLiteral("st-memo"));
        memo->insert(QString(70, QChar(u'字')));
        // The memo has its own limit: 70 characters go in and 60 stay.
        EXPECT_EQ(memo->text().size(), 60);
        test::drainEvents();
        EXPECT_TRUE(save->isEnabled());
        EXPECT_FALSE(h.find(QStringLiteral("st-blocked")));
        // The catalogue has no entry blocks: patterns only; a lone hold block and its slider.
        EXPECT_NE(h.find(QStringLiteral("st-entry-p1")), nullptr);
        EXPECT_EQ(h.find(QStringLiteral("st-ind-donchian_high_break")), nullptr);
        EXPECT_NE(h.find<QSlider>(QStringLiteral("bt-hold")), nullptr);
        // Saving closes the sheet, which lets run() return the draft.
        save->click();
    });
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->name, "回踩不破");
    EXPECT_EQ(draft->memo.size(), 60);
    // The test never picks a pattern, so p1, the sole one on offer, must have been chosen already.
    EXPECT_EQ(draft->spec.toJson()["entry"].dump(), R"({"kind":"pattern","id":"p1"})");

    // Dismissed: nothing comes back.
    EXPECT_FALSE(run<StrategyDraft>(showStrategySpecSheet(&h.window), [&] { h.dismiss(); }));
}

// A stored hold may lie outside the slider's 1 to 60. The handle stops at the nearest end, but the
// stored value must not change until the user moves it.
TEST(StrategySheets, HoldOutsideTheSlidersRange) {
    Host h;
    int reported = 0;
    SpecHoldRow row(90, [&](int v) { reported = v; });
    EXPECT_EQ(row.slider()->value(), 60);
    EXPECT_EQ(reported, 0);  // showing a stored hold reports nothing
    QStringList texts;
    for (auto* t : row.findChildren<VtText*>()) texts << t->text();
    // The label shows the real 90, not the 60 the handle stands at.
    EXPECT_TRUE(texts.contains(QStringLiteral("90 根")));
    row.slider()->setValue(12);
    EXPECT_EQ(reported, 12);
    // Zero is below the range and lands on 1. The empty callback must not be called while the row
    // is being built.
    SpecHoldRow low(0, {});
    EXPECT_EQ(low.slider()->value(), 1);
}

TEST(StrategySheets, PickerListsTheServersBook) {
    {
        // This host ends with the block, before the next one is built. Its destructor turns
        // animations back on, which would undo the second host's setting if it ran later.
        Host empty;
        const auto picked = run<TrainStrategy>(showStrategyPickerSheet(&empty.window), [&] {
            EXPECT_NE(empty.find(QStringLiteral("pick-strategy-empty")), nullptr);
            empty.dismiss();
        });
        // Dismissing an empty picker gives no strategy, just like dismissing the editor.
        EXPECT_FALSE(picked);
    }
    Host h(R"({"strategy_min_n": 5, "items": [{"id": "b1", "name": "内置", "source": "builtin"},
                                              {"id": "m1", "name": "我的", "memo": "  "}]})");
    const auto picked = run<TrainStrategy>(showStrategyPickerSheet(&h.window), [&] {
        // Built-in strategies are offered beside the user's own.
        ASSERT_NE(h.find(QStringLiteral("pick-strategy-b1")), nullptr);
        // Choosing a row is enough to close the sheet; there is no separate confirm step.
        h.find<QAbstractButton>(QStringLiteral("pick-strategy-m1"))->click();
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, "m1");
}

}  // namespace
}  // namespace vt
