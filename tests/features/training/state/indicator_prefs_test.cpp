/*
 * Checks how chart settings are read from stored texts, how a link can override them for a while,
 * and how choices are saved. Values go from the preference store into an IndicatorPrefs, read
 * through indicatorPrefsProvider; its controller lays a link's sub-indicator, overlay and period
 * over them and writes the player's choices back. A choice made while a link is shown ends the
 * link's hold on that setting alone. The tests count the platform's calls to tell a save from a
 * no-op, so the number of keys written matters.
 */
#include "features/training/prefs_scope.h"
#include "features/training/state/indicator_prefs.h"

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

using test::PrefsScope;

// The scope and its store end with this function, so the settings are returned by value.
IndicatorPrefs loaded(const QVariantMap& stored) {
    PrefsScope s(stored);
    return s.scope.read(indicatorPrefsProvider);
}

TEST(IndicatorPrefs, Defaults) {
    const auto p = loaded({});
    EXPECT_EQ(p.overlays, VtOverlaySet{VtOverlay::ma});
    EXPECT_TRUE(p.subs.empty());
    EXPECT_EQ(p.priceAxis, VtPriceAxis::normal);
    EXPECT_EQ(p.candleStyle, VtCandleStyle::solid);
    EXPECT_EQ(p.mode, VtChartMode::candle);
    EXPECT_EQ(p.params, VtIndicatorParams::defaults());
    EXPECT_EQ(p.period, VtPeriod::day);
    EXPECT_EQ(p.intradayPeriod, VtPeriod::min1);
    EXPECT_TRUE(p.showStrategyLevels);
    EXPECT_EQ(p, IndicatorPrefs{});
}

// Unknown, misplaced or malformed values fall back to the default or are skipped. An empty overlay
// text means no overlays, unlike a missing key, which gives ma. Blanks after a comma are accepted
// for the sub-indicators but not for the overlays, so "ma, ema" reads as ma alone. Words are
// matched by exact case: "FALSE" leaves the strategy levels on. A minute period under the day key,
// or a week under the intraday key, is ignored.
TEST(IndicatorPrefs, ReadingStoredTexts) {
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const IndicatorPrefs&)> check;
    };
    const Case cases[] = {
        {"vt.chart_overlays", "", [](const auto& p) { return p.overlays.empty(); }},
        {"vt.chart_overlays", "ma,bogus", [](const auto& p) { return p.overlays == VtOverlaySet{VtOverlay::ma}; }},
        {"vt.chart_overlays", "ma, ema", [](const auto& p) { return p.overlays == VtOverlaySet{VtOverlay::ma}; }},
        {"vt.chart_overlays", "boll,ma",
         [](const auto& p) { return p.overlays == VtOverlaySet{VtOverlay::boll, VtOverlay::ma}; }},
        {"vt.chart_sub", "macd, kdj",
         [](const auto& p) { return p.subs == VtSubSet{VtSubIndicator::macd, VtSubIndicator::kdj}; }},
        {"vt.chart_sub", "none", [](const auto& p) { return p.subs.empty(); }},
        {"vt.chart_period", "min5", [](const auto& p) { return p.period == VtPeriod::day; }},
        {"vt.chart_period", "month", [](const auto& p) { return p.period == VtPeriod::month; }},
        {"vt.chart_period_intraday", "week", [](const auto& p) { return p.intradayPeriod == VtPeriod::min1; }},
        {"vt.chart_period_intraday", "min15", [](const auto& p) { return p.intradayPeriod == VtPeriod::min15; }},
        {"vt.strat_levels", "FALSE", [](const auto& p) { return p.showStrategyLevels; }},
        {"vt.strat_levels", "false", [](const auto& p) { return !p.showStrategyLevels; }},
        {"vt.price_axis", "Percent", [](const auto& p) { return p.priceAxis == VtPriceAxis::normal; }},
        {"vt.chart_mode", "timeshare", [](const auto& p) { return p.mode == VtChartMode::timeshare; }},
        {"vt.indicator_params", "1,2", [](const auto& p) { return p.params == VtIndicatorParams::defaults(); }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.check(loaded({{QString::fromLatin1(c.key), QString::fromLatin1(c.text)}}))) << c.key << "=" << c.text;
    }
    // One bad value never resets the others.
    const auto mixed = loaded({{"vt.candle_style", "hollow"}, {"vt.price_axis", "???"}});
    // The style is kept although the price axis next to it is unreadable.
    EXPECT_EQ(mixed.candleStyle, VtCandleStyle::hollow);
}

// Two settings are equal when their overlays have the same members, whatever the order in which
// they were added.
TEST(IndicatorPrefs, SetsCompareAsSets) {
    IndicatorPrefs a, b;
    a.overlays = {VtOverlay::ma, VtOverlay::boll};
    b.overlays = {VtOverlay::boll, VtOverlay::ma};
    EXPECT_EQ(a, b);
    b.subs = {VtSubIndicator::kdj};
    EXPECT_NE(a, b);
}

// The offered list decides which of the two remembered periods applies, the day one or the minute
// one. If that period isn't offered, as min15 in the last list, the result is min1.
TEST(IndicatorPrefs, PeriodForOfferedPeriods) {
    IndicatorPrefs p;
    p.period = VtPeriod::week;
    p.intradayPeriod = VtPeriod::min15;
    EXPECT_EQ(p.periodFor({VtPeriod::day, VtPeriod::week, VtPeriod::month}), VtPeriod::week);
    EXPECT_EQ(p.periodFor({VtPeriod::min1, VtPeriod::min5, VtPeriod::min15, VtPeriod::min30}), VtPeriod::min15);
    EXPECT_EQ(p.periodFor({VtPeriod::min1, VtPeriod::min5}), VtPeriod::min1);
}

TEST(ChartUrlParams, QueryRoundTrip) {
    using Query = QList<std::pair<QString, QString>>;
    // Keys that don't belong to the chart, here "mode", are left out and so don't come back from
    // toAction().
    const auto c = ChartUrlParams::fromQuery(
        Query{{"sub", "kdj"}, {"overlay", "boll"}, {"period", "min5"}, {"mode", "blind_a"}});
    EXPECT_EQ(c, (ChartUrlParams{VtSubIndicator::kdj, VtOverlay::boll, VtPeriod::min5}));
    EXPECT_EQ(c.toAction(), (Query{{"sub", "kdj"}, {"overlay", "boll"}, {"period", "min5"}}));
    EXPECT_FALSE(ChartUrlParams::fromQuery(Query{{"sub", "none"}, {"overlay", ""}, {"period", "Week"}}).isNotEmpty());
    // The flags are not in the order of the fields: they stand for sub, period and overlay, so
    // true, false, true drops the sub-indicator and the overlay and keeps min5.
    EXPECT_EQ(c.without(true, false, true), (ChartUrlParams{std::nullopt, std::nullopt, VtPeriod::min5}));
}

TEST(IndicatorPrefsController, LinkChoiceShowsWithoutSaving) {
    PrefsScope s({{"vt.chart_sub", "macd,rsi"}, {"vt.chart_period", "day"}});
    auto& c = s.scope.notifier(indicatorPrefsProvider);
    // A link's sub-indicator replaces the stored ones, while its overlay is added to those already
    // shown: macd and rsi give way to kdj, and ma is joined by boll.
    c.applyTransient({VtSubIndicator::kdj, VtOverlay::boll, VtPeriod::week});
    auto shown = s.scope.read(indicatorPrefsProvider);
    EXPECT_EQ(shown.subs, VtSubSet{VtSubIndicator::kdj});
    EXPECT_EQ(shown.overlays, (VtOverlaySet{VtOverlay::ma, VtOverlay::boll}));
    EXPECT_EQ(shown.period, VtPeriod::week);
    // The store still has the player's own period, so the link has changed the view and nothing
    // else.
    EXPECT_EQ(s.platform.prefs.value("vt.chart_period"), QStringLiteral("day"));

    // A minute game ignores the day period of the link.
    EXPECT_EQ(shown.periodFor({VtPeriod::min1, VtPeriod::min5}), VtPeriod::min1);

    // A pane chosen now starts from what is shown and ends the link's pane.
    test::await(c.setSub(VtSubIndicator::rsi));
    shown = s.scope.read(indicatorPrefsProvider);
    EXPECT_EQ(shown.subs, (VtSubSet{VtSubIndicator::kdj, VtSubIndicator::rsi}));
    // The saved list grows from the link's kdj, not from the stored "macd,rsi", so macd and the
    // old list are gone for good after this choice.
    EXPECT_EQ(s.platform.prefs.value("vt.chart_sub"), QStringLiteral("kdj,rsi"));
    EXPECT_FALSE(c.transient().sub);
    // Choosing a pane ends the link's pane but not its period, which stays until it is chosen
    // itself or the link is cleared.
    EXPECT_TRUE(c.transient().period);

    // With the link gone, the period from the store shows again.
    c.clearTransient();
    EXPECT_EQ(s.scope.read(indicatorPrefsProvider).period, VtPeriod::day);
}

TEST(IndicatorPrefsController, AChoiceEqualToTheLinksIsStillSaved) {
    PrefsScope s({{"vt.chart_period", "day"}});
    auto& c = s.scope.notifier(indicatorPrefsProvider);
    c.applyTransient({VtSubIndicator::kdj, VtOverlay::boll, VtPeriod::week});

    // The week is already on screen because of the link, so a plain comparison with the shown
    // state would skip the save. The choice has to reach the store and take the period over from
    // the link.
    test::await(c.setPeriod(VtPeriod::week));
    EXPECT_EQ(s.platform.prefs.value("vt.chart_period"), QStringLiteral("week"));
    EXPECT_FALSE(c.transient().period);

    test::await(c.setSubs({VtSubIndicator::kdj}));
    EXPECT_EQ(s.platform.prefs.value("vt.chart_sub"), QStringLiteral("kdj"));

    test::await(c.setOverlays({VtOverlay::ma, VtOverlay::boll}));
    EXPECT_EQ(s.platform.prefs.value("vt.chart_overlays"), QStringLiteral("ma,boll"));
    EXPECT_FALSE(c.transient().isNotEmpty());

    // Without a link an equal choice is no change at all.
    const auto writes = s.platform.calls.size();
    // The second call lists the same overlays in another order, which is no change either.
    test::await(c.setPeriod(VtPeriod::week));
    test::await(c.setOverlays({VtOverlay::boll, VtOverlay::ma}));
    EXPECT_EQ(s.platform.calls.size(), writes);
}

TEST(IndicatorPrefsController, SettersSaveAllNineKeys) {
    PrefsScope s({{"vt.chart_mode", "timeshare"}});
    auto& c = s.scope.notifier(indicatorPrefsProvider);
    // A change to one setting writes all nine keys, and choosing a candle style also leaves the
    // time share for the candle chart.
    test::await(c.setCandleStyle(VtCandleStyle::hollow));
    const auto p = s.scope.read(indicatorPrefsProvider);
    EXPECT_EQ(p.mode, VtChartMode::candle);
    EXPECT_EQ(p.candleStyle, VtCandleStyle::hollow);
    // No sub-indicators are saved as an empty text, which differs from a key that isn't there.
    const QVariantMap expected{{"vt.chart_overlays", "ma"},      {"vt.chart_sub", ""},
                               {"vt.price_axis", "normal"},      {"vt.candle_style", "hollow"},
                               {"vt.chart_mode", "candle"},      {"vt.indicator_params", VtIndicatorParams{}.encode()},
                               {"vt.chart_period", "day"},       {"vt.chart_period_intraday", "min1"},
                               {"vt.strat_levels", "true"}};
    EXPECT_EQ(s.platform.prefs, expected);

    test::await(c.setSub(VtSubIndicator::none));
    test::await(c.setShowStrategyLevels(false));
    EXPECT_FALSE(s.scope.read(indicatorPrefsProvider).showStrategyLevels);
    EXPECT_EQ(s.platform.prefs.value("vt.strat_levels"), QStringLiteral("false"));
    // A minute period goes into the intraday setting and leaves the day period as it was, so one
    // setter serves both kinds of game.
    test::await(c.setPeriod(VtPeriod::min30));
    EXPECT_EQ(s.scope.read(indicatorPrefsProvider).intradayPeriod, VtPeriod::min30);
    EXPECT_EQ(s.scope.read(indicatorPrefsProvider).period, VtPeriod::day);
}

TEST(IndicatorPrefsController, AFailedSaveKeepsTheNewSettings) {
    PrefsScope s;
    s.platform.failPrefsWrites = true;
    auto& c = s.scope.notifier(indicatorPrefsProvider);
    const auto before = s.platform.calls.size();
    // The new axis applies at once and stays for this run; the failed write is not raised to the
    // caller.
    test::await(c.setPriceAxis(VtPriceAxis::percent));
    EXPECT_EQ(s.scope.read(indicatorPrefsProvider).priceAxis, VtPriceAxis::percent);
    // The first write failed and the others were not tried.
    EXPECT_EQ(s.platform.calls.size(), before + 1);
}

// Applying the settings dialog ends where its seven setters, run one by one, would
// end, with one published state and one pass over the stored keys.
TEST(IndicatorPrefsController, ApplyingSettingsAtOnceEndsAsTheSetters) {
    struct Case {
        const char* name;
        QVariantMap stored;
        ChartUrlParams link;
        std::function<void(ChartSettings&)> edit;
    };
    // The third case hands over the stored overlays in another order, and the stored order wins.
    // In the last one nothing is edited, but the settings are taken from what the link shows, so
    // applying them makes kdj and boll the player's own. The link's period is not part of these
    // settings.
    const Case cases[] = {
        {"no change from the time share", {{"vt.chart_mode", "timeshare"}, {"vt.chart_sub", "kdj,macd"}}, {},
         [](ChartSettings&) {}},
        {"everything changes", {}, {},
         [](ChartSettings& s) {
             s.axis = VtPriceAxis::percent;
             s.style = VtCandleStyle::line;
             s.params.kdj = 14;
             s.overlays = {VtOverlay::boll, VtOverlay::ma};
             s.subs = {VtSubIndicator::rsi};
             s.stratLevels = false;
             s.mode = VtChartMode::timeshare;
         }},
        {"same members in another order keep the stored order", {{"vt.chart_overlays", "ma,ema"}}, {},
         [](ChartSettings& s) { s.overlays = {VtOverlay::ema, VtOverlay::ma}; }},
        {"a link's choices on screen become the player's", {{"vt.chart_sub", "macd"}},
         {VtSubIndicator::kdj, VtOverlay::boll, VtPeriod::week}, [](ChartSettings&) {}},
    };
    // What each way leaves behind: the settings shown, the stored texts and what remains of the
    // link. All three must agree.
    struct End {
        IndicatorPrefs shown;
        QVariantMap stored;
        ChartUrlParams link;
    };
    for (const Case& c : cases) {
        // Filled in the first run and reused in the second, so both ways apply exactly the same
        // settings.
        ChartSettings s;
        End seven;
        {
            PrefsScope b(c.stored);
            auto& p = b.scope.notifier(indicatorPrefsProvider);
            p.applyTransient(c.link);
            s = p.chartSettings();
            c.edit(s);
            // The order matters: the chart mode comes last because choosing a candle style
            // switches to the candle chart, which would undo a time share set earlier.
            test::await(p.setPriceAxis(s.axis));
            test::await(p.setCandleStyle(s.style));
            test::await(p.setParams(s.params));
            test::await(p.setOverlays(s.overlays));
            test::await(p.setSubs(s.subs));
            test::await(p.setShowStrategyLevels(s.stratLevels));
            test::await(p.setChartMode(s.mode));
            seven = {b.scope.read(indicatorPrefsProvider), b.platform.prefs, p.transient()};
        }
        PrefsScope a(c.stored);
        auto& p = a.scope.notifier(indicatorPrefsProvider);
        p.applyTransient(c.link);
        int published = 0;
        const auto watch = a.scope.watch(indicatorPrefsProvider, [&] { ++published; });
        // Notices still waiting from the link are delivered first and the count is set back to 0,
        // so that it covers applySettings() alone.
        test::drainEvents();
        published = 0;
        const auto before = a.platform.calls.size();
        const IndicatorPrefs start = a.scope.read(indicatorPrefsProvider);
        EXPECT_TRUE(test::await(p.applySettings(s))) << c.name;
        test::drainEvents();
        // Settings that end equal to those at the start must publish nothing, and a real change
        // publishes once, not once for each setting.
        EXPECT_EQ(published, a.scope.read(indicatorPrefsProvider) == start ? 0 : 1) << c.name;
        // Nine calls are expected even where nothing changed, one for each stored key. The single
        // setters differ here, as they write nothing for an equal choice.
        EXPECT_EQ(a.platform.calls.size(), before + 9) << c.name << ": one pass over the keys";

        const IndicatorPrefs shown = a.scope.read(indicatorPrefsProvider);
        EXPECT_EQ(shown, seven.shown) << c.name;
        EXPECT_EQ(shown.overlays, seven.shown.overlays) << c.name << ": same order";
        // The stored texts also show the order of the lists, which the comparison of whole
        // settings ignores.
        EXPECT_EQ(a.platform.prefs, seven.stored) << c.name;
        EXPECT_EQ(p.transient(), seven.link) << c.name;
    }
}

TEST(IndicatorPrefsController, AFailedSettingsWriteIsReportedAndKept) {
    PrefsScope s;
    s.platform.failPrefsWrites = true;
    auto& c = s.scope.notifier(indicatorPrefsProvider);
    ChartSettings settings = c.chartSettings();
    settings.subs = {VtSubIndicator::atr};
    // Unlike the single setters, which stay quiet about a failed write, this one returns false.
    // The new settings are kept either way.
    EXPECT_FALSE(test::await(c.applySettings(settings)));
    EXPECT_EQ(s.scope.read(indicatorPrefsProvider).subs, VtSubSet{VtSubIndicator::atr});
}

// Parameters that need more bars than the warm-up has are narrowed and saved again. `ma20` is
// never given values, so the expected result is the defaults in all three cases: with 60 bars,
// both the RSI lengths 12 and 21 and the averages 20, 60 and 250 end there.
TEST(IndicatorPrefsController, AlignToWarmup) {
    struct Case {
        VtIndicatorParams stored;
        VtIndicatorParams aligned;
    };
    VtIndicatorParams rsiLong, ma250, ma20;
    rsiLong.rsi = {12, 21};
    ma250.ma = {20, 60, 250};
    const Case cases[] = {{VtIndicatorParams{}, VtIndicatorParams{}}, {rsiLong, VtIndicatorParams{}}, {ma250, ma20}};
    for (const auto& c : cases) {
        PrefsScope s({{"vt.indicator_params", c.stored.encode()}});
        auto& controller = s.scope.notifier(indicatorPrefsProvider);
        // Counted after the stored parameters were loaded, so just the calls made by the alignment
        // show up in the comparison below.
        const auto before = s.platform.calls.size();
        test::await(controller.alignToWarmup(60));
        EXPECT_EQ(s.scope.read(indicatorPrefsProvider).params, c.aligned);
        EXPECT_EQ(s.platform.prefs.value("vt.indicator_params"), c.aligned.encode());
        // Nothing to narrow: nothing written.
        if (c.stored == c.aligned) {
            EXPECT_EQ(s.platform.calls.size(), before);
        }
    }
}

}  // namespace
}  // namespace vt
