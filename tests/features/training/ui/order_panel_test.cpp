/*
 * Feeds hand-built session snapshots to the order panel and checks which sections, buttons, texts
 * and folds come out. `game` makes a snapshot, and `Panel` holds the scope, chart, window and
 * panel under test. Its `show` pushes a snapshot in, sizes the panel and drains events, so checks
 * after it see a settled widget tree. The table tests build a fresh `Panel` per case, while the
 * others call `show` again on one `Panel` to see what survives an update. Order size, picked
 * reasons and playback live in providers of the scope, so tests can change them without a new
 * snapshot.
 */
#include "core/storage/token_store.h"
#include "design/text.h"
#include "features/training/model/session_view.h"
#include "features/training/state/playback.h"
#include "features/training/ui/parts/action_button.h"
#include "features/training/ui/parts/advance_row.h"
#include "features/training/ui/parts/fold.h"
#include "features/training/ui/parts/ledger_tier.h"
#include "features/training/ui/parts/order_actions.h"
#include "features/training/ui/parts/order_panel.h"
#include "features/training/ui/parts/order_tier.h"
#include "features/training/ui/parts/playback_row.h"
#include "features/training/ui/parts/reason_row.h"
#include "features/training/state/reason_pick.h"
#include "features/training/ui/training_hotkeys.h"
#include "kline/chart/chart_controller.h"
#include "services/storage_providers.h"

#include "features/training/prefs_scope.h"

#include <QMouseEvent>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

// A game in the middle, at bar 5 of 10. The cash fields stay at 100000 whatever is passed, so a
// case with `maxBuy` 0 tests that the panel goes by `maxBuyQty` and does not work it out from
// cash.
SessionView game(int qty, int sellable, int maxBuy) {
    SessionView v;
    v.sessionId = QStringLiteral("g1");
    v.mode = QStringLiteral("blind_a");
    v.cursor = 5;
    v.totalBars = 10;
    v.qty = qty;
    v.sellable = sellable;
    v.maxBuyQty = maxBuy;
    v.initialCash = 100000;
    v.cash = 100000;
    v.equity = 100000;
    return v;
}

// Members are destroyed in reverse order, so the scope in `env` outlives the window and the chart
// that the panel was given.
struct Panel {
    test::PrefsScope env;
    std::shared_ptr<VtChartController> chart = std::make_shared<VtChartController>();
    QWidget window;
    // A child of `window`, yet deleted by hand in the destructor. Qt takes a deleted child off its
    // parent's list, so the window does not delete it a second time.
    OrderPanel* panel;

    Panel() {
        // The override must be in place before the panel is built, because the panel gets the
        // scope in its constructor and may read providers from then on.
        env.scope.overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        panel = new OrderPanel(env.scope, chart, &window);
        window.resize(360, 900);
        window.show();
    }
    ~Panel() {
        // The panel goes first, while scope, chart and window are all alive. Draining afterwards
        // lets queued events run before those members are destroyed.
        delete panel;
        test::drainEvents();
    }
    // No layout is set on the window here, so the panel is given the window's size by hand.
    // Draining events then lets pending layout and provider updates land before the caller checks
    // anything.
    void show(const SessionView& v, bool busy = false, bool tall = false, bool inlined = false) {
        panel->setView(v, busy, tall, inlined);
        panel->resize(window.size());
        test::drainEvents();
    }
    // Section numbers in the order the panel reports them, so a test can compare order and
    // presence in one go.
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (OrderTier* t : panel->sections()) out.push_back(t->number());
        return out;
    }
    OrderActions* actions() const { return panel->now()->actions(); }
    AdvanceRow* advance() const { return panel->now()->advance(); }
};

// `inlined` puts section 2 before section 3. `tall` takes section 1 out of the list and pins it,
// so {2, 3, 1} becomes {2, 3}. A finished game drops section 2 and keeps section 1 in the list
// even when `tall` is set.
TEST(OrderPanel, SectionOrder) {
    SessionView done = game(0, 0, 0);
    done.status = QStringLiteral("finished");
    const struct {
        const char* name;
        SessionView view;
        bool tall, inlined;
        std::vector<int> sections;
        bool pinned;
    } cases[] = {
        {"narrow", game(0, 0, 1000), false, true, {2, 3, 1}, false},
        {"wide", game(0, 0, 1000), false, false, {3, 2, 1}, false},
        {"wide and tall: section 1 stands under the panel", game(0, 0, 1000), true, false, {3, 2}, true},
        {"narrow and tall", game(0, 0, 1000), true, true, {2, 3}, true},
        {"finished: never pinned, no parameters", done, true, false, {3, 1}, false},
    };
    for (const auto& c : cases) {
        Panel p;
        p.show(c.view, false, c.tall, c.inlined);
        EXPECT_EQ(p.numbers(), c.sections) << c.name;
        EXPECT_EQ(p.panel->tier1Pinned(), c.pinned) << c.name;
    }
}

TEST(OrderPanel, OrderButtonsFollowThePosition) {
    SessionView flat = game(0, 0, 1000);
    // 300 held but 0 sellable: selling is off although there is a position, and buying more stays
    // on.
    SessionView boughtToday = game(300, 0, 1000);
    SessionView noCash = game(300, 300, 0);
    // A negative quantity is a short position. Sell is then enabled with `sellable` at 0 and reads
    // as closing the short, while buy is off despite a `maxBuyQty` of 1000.
    SessionView shortPos = game(-200, 0, 1000);
    shortPos.allowShort = true;
    shortPos.tPlusOne = false;
    // The same figures as `noCash`, where selling is allowed. Only the cursor differs, so this
    // case shows that the last bar alone turns selling off.
    SessionView atEnd = game(300, 300, 0);
    atEnd.cursor = 10;
    const struct {
        const char* name;
        SessionView view;
        bool busy;
        bool buy, sell;
        const char* sellLabel;
        bool shortShown, shortOn;
    } cases[] = {
        {"flat", flat, false, true, false, "卖出", false, false},
        {"bought today under T+1: more may be bought", boughtToday, false, true, false, "卖出", false, false},
        {"the server says nothing can be bought", noCash, false, false, true, "卖出", false, false},
        {"short", shortPos, false, false, true, "平空", true, true},
        {"at the last bar", atEnd, false, false, false, "卖出", false, false},
        {"busy", flat, true, false, false, "卖出", false, false},
    };
    for (const auto& c : cases) {
        Panel p;
        p.show(c.view, c.busy);
        EXPECT_EQ(p.actions()->buyButton()->isEnabled(), c.buy) << c.name;
        EXPECT_EQ(p.actions()->sellButton()->isEnabled(), c.sell) << c.name;
        EXPECT_EQ(p.actions()->sellButton()->text(), QString::fromUtf8(c.sellLabel)) << c.name;
        // `isHidden` reads the widget's own flag and does not depend on whether its parents are on
        // screen, which `isVisible` would.
        EXPECT_EQ(!p.actions()->shortButton()->isHidden(), c.shortShown) << c.name;
        // A hidden button counts as off whatever its enabled flag says, so the table needs no
        // separate value for that flag.
        EXPECT_EQ(!p.actions()->shortButton()->isHidden() && p.actions()->shortButton()->isEnabled(), c.shortOn) << c.name;
    }
}

TEST(OrderPanel, AdvanceRowThroughTheGame) {
    Panel p;
    SessionView v = game(0, 0, 1000);
    p.show(v);
    // Fetched once and used after each later `show`, so the test also needs the row to live
    // through view updates instead of being rebuilt.
    auto* adv = p.advance();
    EXPECT_EQ(adv->advanceButton()->text(), QStringLiteral("观望 →"));
    EXPECT_EQ(adv->advanceButton()->shownKeycap(), QStringLiteral("H"));
    EXPECT_TRUE(adv->settleButton()->isHidden());
    EXPECT_TRUE(adv->findChild<QWidget*>(QStringLiteral("order-acthint"))->isHidden());

    // With a bar played and shares held, the label turns from watching to holding, and the
    // separate settle button and the hint appear.
    v.playedBars = 1;
    v.qty = 100;
    p.show(v);
    EXPECT_EQ(adv->advanceButton()->text(), QStringLiteral("持有 →"));
    EXPECT_FALSE(adv->settleButton()->isHidden());
    EXPECT_FALSE(adv->findChild<QWidget*>(QStringLiteral("order-acthint"))->isHidden());

    // At the end the main button itself settles: it stays enabled but loses its key cap, and the
    // separate settle button goes away again.
    v.cursor = v.totalBars;
    p.show(v);
    EXPECT_EQ(adv->advanceButton()->text(), QStringLiteral("结算 →"));
    EXPECT_FALSE(adv->advanceButton()->shownKeycap());
    EXPECT_TRUE(adv->advanceButton()->isEnabled());
    EXPECT_FALSE(adv->step5Button()->isEnabled());
    EXPECT_FALSE(adv->step5Button()->shownKeycap());
    EXPECT_TRUE(adv->settleButton()->isHidden());
    // The size still changes at the last bar.
    EXPECT_TRUE(p.panel->slider()->slider()->isEnabled());
    // The playback fold goes at the end.
    EXPECT_TRUE(p.panel->ledger()->playbackFold()->isHidden());

    // The same last bar, now busy: the controls that stayed usable a moment ago must all be off.
    p.show(v, true);
    EXPECT_FALSE(adv->advanceButton()->isEnabled());
    EXPECT_FALSE(adv->newGameButton()->isEnabled());
    EXPECT_FALSE(p.panel->slider()->slider()->isEnabled());
}

TEST(OrderPanel, PlaybackCanBePausedWhileBusy) {
    Panel p;
    p.show(game(0, 0, 1000), true);
    auto* row = p.panel->ledger()->playbackRow();
    EXPECT_FALSE(row->playButton()->isEnabled());
    // The coroutine handed over finishes at once and steps nothing, so what changes below comes
    // from playback having started. The view is still the busy one, and the row has to notice the
    // provider without another `show`.
    p.env.scope.notifier(playbackProvider).start([]() -> QCoro::Task<> { co_return; });
    test::drainEvents();
    EXPECT_TRUE(row->playButton()->isEnabled());
    EXPECT_EQ(row->playButton()->text(), QStringLiteral("‖ 暂停"));
    row->playButton()->click();
    test::drainEvents();
    EXPECT_FALSE(p.env.scope.read(playbackProvider).playing);
}

TEST(OrderPanel, SliderReachesTheSmallestOrderSize) {
    // The stops run from the smallest size the holder keeps, then in tenths.
    EXPECT_DOUBLE_EQ(SizeSlider::stopNear(0), 0.05);
    // `stopNear` takes a position on the track and returns a size, while `positionOf` goes the
    // other way. Feeding one into the other must give the same size back for a size that is a
    // stop.
    EXPECT_DOUBLE_EQ(SizeSlider::stopNear(SizeSlider::positionOf(0.1)), 0.1);
    EXPECT_DOUBLE_EQ(SizeSlider::stopNear(1), 1.0);
    // A position 0.01 past the one for 0.5 is still nearest to that stop, so it snaps back to 0.5.
    EXPECT_DOUBLE_EQ(SizeSlider::stopNear(SizeSlider::positionOf(0.5) + 0.01), 0.5);
    // A size set by key stays off the grid.
    EXPECT_DOUBLE_EQ(SizeSlider::positionOf(0.25), 0.1 + 0.15);

    Panel p;
    p.show(game(300, 300, 1000));
    SizeSlider* s = p.panel->slider()->slider();
    // x = 0 is the left end of the track and must give the smallest size. The click further down
    // uses `width() - 1`, the last pixel inside the widget, and must still give exactly 1.0.
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(0, s->height() / 2));
    test::drainEvents();
    // Read from the provider and not from the slider, to show that the click reached the shared
    // order size.
    EXPECT_DOUBLE_EQ(p.env.scope.read(orderPctProvider), 0.05);
    EXPECT_EQ(p.panel->slider()->percentText(), QStringLiteral("5%"));
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 1, s->height() / 2));
    test::drainEvents();
    EXPECT_DOUBLE_EQ(p.env.scope.read(orderPctProvider), 1.0);
}

TEST(OrderPanel, SizePreviewFollowsEveryStep) {
    Panel p;
    p.env.scope.notifier(orderPctProvider).set(0.5);
    // Looks the item up afresh on each call, since items come and go between views. "(none)" tells
    // a missing item from one with an empty text.
    auto value = [&](const char* id) -> QString {
        auto* t = p.panel->slider()->findChild<VtText*>(QString::fromLatin1(id) + QStringLiteral("-value"));
        return t ? t->text() : QStringLiteral("(none)");
    };
    // Half of 1000 gives 500. With nothing held there is no closing item at all.
    SessionView v = game(0, 0, 1000);
    p.show(v);
    EXPECT_EQ(value("qty-open"), QStringLiteral("500 股"));
    EXPECT_EQ(value("qty-close"), QStringLiteral("(none)"));

    v.maxBuyQty = 800;  // a step: the price moved
    p.show(v);
    EXPECT_EQ(value("qty-open"), QStringLiteral("400 股"));

    // Half of 300 is 150, but the preview shows 100: the amount is cut down to whole hundreds. The
    // opening item keeps its 400 beside it.
    v.qty = v.sellable = 300;  // bought: a second item
    p.show(v);
    EXPECT_EQ(value("qty-open"), QStringLiteral("400 股"));
    EXPECT_EQ(value("qty-close"), QStringLiteral("100 股"));

    v.maxBuyQty = 0;  // no cash left: the first item goes
    // Half of 600 is 300, already a whole hundred, so nothing is cut off this time.
    v.sellable = 600;
    v.qty = 600;
    p.show(v);
    EXPECT_EQ(value("qty-open"), QStringLiteral("(none)"));
    EXPECT_EQ(value("qty-close"), QStringLiteral("300 股"));
}

TEST(OrderPanel, NoKeyCapsWithoutAKeyboard) {
    // This setting outlives any panel, so it has to be lifted again before the test ends. The
    // checks up to there use EXPECT, which carries on after a failure, so the reset is still
    // reached.
    setHardwareKeyboardForTest(false);
    {
        Panel p;
        p.show(game(0, 0, 1000));
        EXPECT_FALSE(p.actions()->buyButton()->shownKeycap());
        EXPECT_TRUE(p.actions()->buyButton()->toolTip().isEmpty());
        EXPECT_TRUE(p.panel->tier2()->hint().isEmpty());
        EXPECT_EQ(p.panel->findChild<QWidget*>(QStringLiteral("order-pct-keys")), nullptr);
    }
    // An empty value drops the forced answer. The checks below expect key hints, so they rely on
    // the default counting as having a keyboard. The first panel is already gone by now because of
    // the inner block.
    setHardwareKeyboardForTest(std::nullopt);
    Panel p;
    p.show(game(0, 0, 1000));
    EXPECT_EQ(p.actions()->buyButton()->toolTip(), QStringLiteral("快捷键 B"));
    EXPECT_EQ(p.panel->tier2()->hint(), QStringLiteral("按 1–4 直接设仓位"));
}

TrainFill manualFill(int bar, const char* side) {
    TrainFill f;
    f.barIndex = bar;
    f.side = QString::fromLatin1(side);
    f.qty = 100;
    f.price = 10;
    return f;
}

// One ledger goes through several views, and folds opened by a click must keep their state through
// each of them, even while hidden.
TEST(OrderPanel, LedgerFoldsKeepTheirOwnState) {
    Panel p;
    LedgerTier* ledger = p.panel->ledger();
    SessionView v = game(0, 0, 1000);
    p.show(v);
    EXPECT_EQ(ledger->shownBlocks(),
              (std::vector<LedgerBlock>{LedgerBlock::pnl, LedgerBlock::stats, LedgerBlock::days, LedgerBlock::playback}));
    // Opened by a click as a user would, so that the later views have a state they could lose.
    ledger->playbackFold()->header()->click();
    ASSERT_TRUE(ledger->playbackFold()->isOpen());

    // Fills arrive: their fold comes closed, the playback fold stays open.
    for (int i = 0; i < 7; ++i) v.fills.push_back(manualFill(i, i % 2 ? "sell" : "buy"));
    // Four buys and three sells of 100 leave 100 held, so the position agrees with the fills.
    v.qty = v.sellable = 100;
    p.show(v);
    EXPECT_FALSE(ledger->fillsFold()->isHidden());
    EXPECT_FALSE(ledger->fillsFold()->isOpen());
    EXPECT_TRUE(ledger->playbackFold()->isOpen());
    ledger->fillsFold()->header()->click();
    // Of the seven fills the list first shows six; the click on its footer brings out the last
    // one.
    EXPECT_EQ(ledger->fillList()->rowCount(), 6);
    ledger->fillList()->footer()->click();
    EXPECT_EQ(ledger->fillList()->rowCount(), 7);
    EXPECT_TRUE(ledger->fillList()->expanded());

    // The last bar takes the playback fold away; the fills fold and its list stay as they were.
    v.cursor = v.totalBars;
    p.show(v);
    EXPECT_TRUE(ledger->playbackFold()->isHidden());
    EXPECT_TRUE(ledger->fillsFold()->isOpen());
    EXPECT_EQ(ledger->fillList()->rowCount(), 7);
    // One bar back from the end the playback fold returns, and still open: hiding it did not reset
    // it.
    v.cursor = v.totalBars - 1;
    p.show(v);
    EXPECT_TRUE(ledger->playbackFold()->isOpen());
}

TEST(OrderPanel, BracketRowFollowsThePosition) {
    SessionView suggest = game(300, 300, 0);
    suggest.avgCost = 10;
    // Five percent under a cost of 10 is 9.5. A close of 9.6 is still above that level, so a stop
    // is suggested; at 9.4 the price is already below it and the suggestion goes.
    suggest.lastClose = 9.6;
    SessionView low = suggest;
    low.lastClose = 9.4;
    // Being busy keeps the suggestion text but hides the adopt button and disables the row.
    const struct {
        const char* name;
        SessionView view;
        bool busy;
        const char* text;
        bool adopt, enabled;
    } cases[] = {
        {"suggesting", suggest, false, "未设置 · 建议 −5% 止损", true, true},
        {"under the level", low, false, "未设置", false, true},
        {"busy: no adopt, no sheet", suggest, true, "未设置 · 建议 −5% 止损", false, false},
    };
    for (const auto& c : cases) {
        Panel p;
        p.show(c.view, c.busy);
        BracketRow* row = p.panel->ledger()->bracketRow();
        EXPECT_FALSE(row->isHidden()) << c.name;
        EXPECT_EQ(row->shownText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(!row->adoptButton()->isHidden(), c.adopt) << c.name;
        EXPECT_EQ(row->isEnabled(), c.enabled) << c.name;
    }
}

TEST(OrderPanel, ReasonsStandByTheSizeInTheOrderOfTheLayout) {
    for (const bool inlined : {true, false}) {
        Panel p;
        p.show(game(0, 0, 1000), false, false, inlined);
        // Both widgets must be items of this one layout for their indexes to be comparable;
        // `indexOf` gives -1 for a widget it does not hold.
        QLayout* params = p.panel->slider()->parentWidget()->layout();
        const int reasons = params->indexOf(p.panel->reasonRow());
        const int size = params->indexOf(p.panel->slider());
        // Under the chart the reasons come first; beside it the size does.
        EXPECT_EQ(reasons < size, inlined) << inlined;
    }
    Panel p;
    p.show(game(0, 0, 1000));
    EXPECT_EQ(p.panel->tier1()->hint(), QStringLiteral("选个理由，或者直接买"));
    TrainReason gut;
    gut.id = QStringLiteral("gut");
    // The pick goes straight into the provider and no new view follows, so the changed hint shows
    // that the panel listens to it.
    p.env.scope.notifier(reasonPickProvider).toggle(gut);
    test::drainEvents();
    EXPECT_EQ(p.panel->tier1()->hint(), QStringLiteral("已记下 —— 会进复盘与画像"));
}

TEST(ReasonRow, ChipsFollowThePositionAndThePick) {
    QWidget window;
    std::vector<QString> toggled;
    // The row is used without a panel here. It reports a click through the callback, and `toggled`
    // records the ids in order.
    auto* row = new ReasonRow([&](const TrainReason& r) { toggled.push_back(r.id); }, &window);
    row->resize(320, 100);
    window.show();
    auto reason = [](const char* id, const char* side) {
        TrainReason r;
        r.id = QString::fromLatin1(id);
        r.label = r.id;
        r.hint = QStringLiteral("<b>突破</b>前高");
        r.side = QString::fromLatin1(side);
        return r;
    };
    const std::vector<TrainReason> all{reason("breakout", "open"), reason("stop", "close"), reason("gut", "both")};
    // Lists the chips in their shown order, with a star after each selected one.
    auto ids = [&] {
        QStringList out;
        for (ReasonChip* c : row->chips()) out << c->reason().id + (c->selected() ? QStringLiteral("*") : QString());
        return out;
    };

    // With no reasons the last argument decides. True keeps a placeholder one chip row high plus
    // 8, rounded up; false hides the row.
    row->setState({}, {}, false, true, true);
    EXPECT_TRUE(row->placeholderShown());
    EXPECT_EQ(row->heightForWidth(320), static_cast<int>(std::ceil(row->chipRowExtent() + 8)));
    row->setState({}, {}, false, true, false);
    EXPECT_TRUE(row->isHidden());

    // The third argument says whether there is a position. Without one the close-only "stop" is
    // left out; with one it returns to its place in the list. "gut" fills both slots of the pick
    // but gets one chip.
    row->setState(all, ReasonPick{QStringLiteral("gut"), QStringLiteral("gut")}, false, true, false);
    EXPECT_EQ(ids(), (QStringList{"breakout", "gut*"}));
    row->setState(all, ReasonPick{QStringLiteral("gut"), QStringLiteral("gut")}, true, true, false);
    EXPECT_EQ(ids(), (QStringList{"breakout", "stop", "gut*"}));
    // The server's hint is shown as it is, markup and all.
    EXPECT_TRUE(row->chips()[0]->toolTip().contains(QStringLiteral("&lt;b&gt;")));

    // Index 1 is "stop" in the list set last. The disabled case below keeps the same list, so its
    // click goes to the same reason.
    row->chips()[1]->click();
    EXPECT_EQ(toggled, std::vector<QString>{QStringLiteral("stop")});
    row->setState(all, {}, true, false, false);
    row->chips()[1]->click();
    EXPECT_EQ(toggled.size(), 1u);  // disabled: no toggle
}

}  // namespace
}  // namespace vt
