// The report view's words and figures, the manifest card's values, and the request
// form's rules, without widgets.

#include "features/backtest/model/backtest_form_state.h"
#include "features/backtest/model/manifest_texts.h"
#include "features/backtest/model/report_texts.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace rt = report_text;
namespace mt = manifest_text;

// Sets only the expectancy and the trade count. The other fields keep their defaults, so a text
// that also reads the win rate or the payoff shows its default case unless the test fills it in.
BacktestSummary withExpectancy(double e, int n = 10) {
    BacktestSummary s;
    s.expectancy = e;
    s.n = n;
    return s;
}

// Plain number formats: two decimals, a sign that zero carries too, and words in place of a figure
// that is absent.
TEST(ReportTexts, Figures) {
    EXPECT_EQ(rt::pp(0), QStringLiteral("+0.00%"));
    EXPECT_EQ(rt::pp(-1.234), QStringLiteral("-1.23%"));
    EXPECT_EQ(rt::payoff(std::nullopt), QStringLiteral("无亏损"));
    EXPECT_EQ(rt::sharpe(std::nullopt), QStringLiteral("样本太少"));
    // The double nearest to 1.005 lies just below it, so rounding the binary value to two decimals
    // gives 1.00. Expecting 1.01 holds the function to rounding the decimal number as it is
    // written.
    EXPECT_EQ(rt::sharpe(1.005), QStringLiteral("1.01"));

    // The line ends with a year span cut from the two entry dates: 2012-03-05 and 2024-11-29 give
    // 2012–2024. The counts before it are printed as they stand.
    BacktestScope s;
    s.symbols = 400;
    s.symbolsWithSignal = 120;
    s.signalCount = 300;
    s.trades = 280;
    s.firstEntry = QStringLiteral("2012-03-05");
    s.lastEntry = QStringLiteral("2024-11-29");
    EXPECT_EQ(rt::scopeLine(s), QStringLiteral("400 只标的里 120 只出过信号 · 共 300 个信号 · 成交 280 笔 · 2012–2024"));
    // With one end missing the whole span becomes a dash, although the first date is still set. A
    // half-open range is not printed.
    s.lastEntry.reset();
    EXPECT_TRUE(rt::scopeLine(s).endsWith(QStringLiteral("笔 · —")));

    // An empty list gives no line at all, so the caller has nothing to show. Up to three names are
    // written out; a fourth raises the count to 4 but is folded into the closing 等.
    const QString label = QStringLiteral("换月复权修不了，整只跳过");
    EXPECT_FALSE(rt::skipLine(label, {}));
    EXPECT_EQ(rt::skipLine(label, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), label + QStringLiteral("：3 只（a、b、c）"));
    EXPECT_EQ(rt::skipLine(label, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}),
              label + QStringLiteral("：4 只（a、b、c 等）"));
}

// A scope without an edge yields no headline. With one, the t value decides whether the edge is
// shown as a figure or as indistinguishable.
TEST(ReportTexts, HeadlineSignificance) {
    BacktestScope s;
    EXPECT_FALSE(rt::headline(s));
    s.edgeLocalPp = 0.5;
    // Significance goes by the size of t, not its sign, and the limit of 2 is inclusive. So -2.0
    // counts even beside a positive edge.
    s.edgeLocalT = -2.0;
    auto h = rt::headline(s);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->significant);
    EXPECT_EQ(h->value, QStringLiteral("+0.50pp  t=-2.0"));
    // 1.99 is printed as 2.0 but is still below the limit. The comparison must therefore use the
    // raw t; rounding first would turn this case significant.
    s.edgeLocalT = 1.99;
    h = rt::headline(s);
    EXPECT_FALSE(h->significant);
    EXPECT_EQ(h->value, QStringLiteral("分不出  t=2.0"));
}

// Two texts that build on each other's figures: first how the pattern does against random entry,
// then how much of that gap comes from timing.
TEST(ReportTexts, BaselineVerdictAndTimingLine) {
    struct Row {
        // The two numbers are expectancies in percent, and the text speaks of their difference.
        // Only the beginning of the text is compared, which leaves its tail free to change.
        double overall, baseline;
        std::optional<double> t;
        const char* starts;
        bool warn;
    };
    // The sign of the gap is looked at before t: 1.0 - 1.2 = -0.20 warns even at t = 3.0. A gain
    // of 1.42 - 1.0 = 0.42 warns at t = 1.3, because that is too weak to tell apart. It passes
    // with no t at all, and at -2.5, where the size of t is enough.
    for (const Row& r : {Row{1.0, 1.2, 3.0, "形态比随机入场每笔少 0.20pp", true},
                         Row{1.42, 1.0, 1.3, "比随机入场好 0.42pp，但这点差距分不出来", true},
                         Row{1.42, 1.0, std::nullopt, "形态比随机入场每笔多 0.42pp", false},
                         Row{1.42, 1.0, -2.5, "形态比随机入场每笔多 0.42pp（t≈-2.5）", false}}) {
        SCOPED_TRACE(r.starts);
        const auto v = rt::baselineVerdict(withExpectancy(r.overall), withExpectancy(r.baseline), r.t);
        EXPECT_TRUE(v.text.startsWith(QString::fromUtf8(r.starts))) << v.text.toStdString();
        EXPECT_EQ(v.warn, r.warn);
    }
    // Compared in full, since a prefix check would not notice a stray t bracket after the number
    // when there is no t.
    EXPECT_EQ(rt::baselineVerdict(withExpectancy(1.42), withExpectancy(1.0), std::nullopt).text, QStringLiteral("形态比随机入场每笔多 0.42pp"));

    // The local expectancy is a second yardstick beside the baseline: another day of the same
    // period instead of a random entry.
    struct Timing {
        double overall, baseline, local;
        std::optional<double> lt;
        const char* starts;
    };
    // Where the pattern beats the baseline, the gain is split at the local value: 2.0 against 1.0
    // with local 1.8 gives 1.8 - 1.0 = 0.80 from timing and 2.0 - 1.8 = 0.20 left over. Where it
    // does not, only overall minus local counts: 1.0 - 0.5 = 0.50 is claimed at t = 2.5 and called
    // undecided at 1.0. A difference of zero or less gets the "neither" wording.
    for (const Timing& r : {Timing{2.0, 1.0, 1.8, 1.0, "其中 0.80pp 来自「踩对了行情」——跟同期的另一天比只剩 0.20pp"},
                            Timing{2.0, 1.0, 1.0, 1.5, "其中 0.00pp"},
                            Timing{1.0, 1.2, 0.5, 2.5, "跟同期的另一天比也好 0.50pp（t≈2.5）"},
                            Timing{1.0, 1.2, 0.5, 1.0, "跟同期的另一天比是 +0.50pp，这个样本量分不出"},
                            Timing{1.0, 1.2, 1.0, std::nullopt, "跟同期的另一天比是 +0.00pp —— 两头都没占到"},
                            Timing{1.0, 1.2, 1.3, std::nullopt, "跟同期的另一天比是 -0.30pp —— 两头都没占到"}}) {
        SCOPED_TRACE(r.starts);
        const QString line = rt::timingLine(withExpectancy(r.overall), withExpectancy(r.baseline), withExpectancy(r.local), r.lt);
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(r.starts))) << line.toStdString();
    }
}

TEST(ReportTexts, ExitMixAndHalves) {
    // The two reasons tied at 3 come out with hold first, although it is listed second here. A key
    // without a translation is printed as it is. Shares are rounded one by one: 3/7 is 42.9 and
    // becomes 43%, 1/7 is 14.3 and becomes 14%.
    const auto lines = rt::exitMixLines({{QStringLiteral("stop_loss"), 3}, {QStringLiteral("hold"), 3}, {QStringLiteral("odd"), 1}}, 7);
    EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("拿满走  3 笔（43%）"), QStringLiteral("止损  3 笔（43%）"),
                                           QStringLiteral("odd  1 笔（14%）")}));
    // A total of 0 must not lead to a division by zero. The expected 200% is what 2 trades give
    // over a divisor of 1.
    EXPECT_EQ(rt::exitMixLines({{QStringLiteral("end"), 2}}, 0), std::vector<QString>{QStringLiteral("数据末尾  2 笔（200%）")});
    // A half without trades is a dash, whatever expectancy it carries.
    EXPECT_EQ(rt::halfLine(withExpectancy(1, 0)), QStringLiteral("—"));
    BacktestSummary s = withExpectancy(1, 12);
    // 55.5 rounds up to 56%. The payoff is not set by the helper, so the line ends with the
    // no-loss wording.
    s.winRate = 55.5;
    EXPECT_EQ(rt::halfLine(s), QStringLiteral("12 笔 · 胜率 56% · 盈亏比 无亏损"));
}

// The span is a pair of indexes, peak then trough, of the deepest relative fall. A curve that
// never falls has none, and neither has a single point.
TEST(ReportTexts, DrawdownSpanAndSeries) {
    using Span = std::optional<std::pair<int, int>>;
    // Two falls compete: 1.2 to 0.9 is 25%, while 1.3 to 1.0 is about 23%. The first wins, giving
    // indexes 1 and 2.
    EXPECT_EQ(rt::maxDrawdownSpan({1.0, 1.2, 0.9, 1.3, 1.0}), Span(std::make_pair(1, 2)));
    EXPECT_EQ(rt::maxDrawdownSpan({1.0, 1.1, 1.2}), Span());
    EXPECT_EQ(rt::maxDrawdownSpan({1.0}), Span());
    // Both falls are 20%. The earlier one is kept, so a later fall has to be strictly deeper to
    // replace it.
    EXPECT_EQ(rt::maxDrawdownSpan({1.0, 0.8, 1.0, 0.8}), Span(std::make_pair(0, 1)));
    // A value equal to the peak does not move the peak, so the span starts at index 0 and not at
    // 1.
    EXPECT_EQ(rt::maxDrawdownSpan({1.0, 1.0, 0.5}), Span(std::make_pair(0, 2)));

    // A series is usable with as many dates as values and at least two points. A value of zero
    // also makes it unusable. Each refused case below breaks one of these rules.
    const std::vector<QString> two = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_TRUE((NavSeries{two, {1.0, 1.1}}.ok()));
    EXPECT_FALSE((NavSeries{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {1.0, 1.1}}.ok()));
    EXPECT_FALSE((NavSeries{two, {1.0, 0.0}}.ok()));
    EXPECT_FALSE((NavSeries{{QStringLiteral("a")}, {1.0}}.ok()));
}

// The manifest's formatters. Values that are missing or of the wrong type become 未知 instead of
// raising an error.
TEST(ManifestTexts, ValueFormats) {
    // The input is a fraction, not a percentage, so it is multiplied by 100. Trailing zeros go,
    // yet 0.00025 must keep its third decimal: cut to two, the rate would be shown wrongly.
    EXPECT_EQ(mt::pct(0.0003), QStringLiteral("0.03%"));
    EXPECT_EQ(mt::pct(0.05), QStringLiteral("5%"));
    EXPECT_EQ(mt::pct(0.00025), QStringLiteral("0.025%"));
    EXPECT_EQ(mt::pct(0.0), QStringLiteral("0%"));
    EXPECT_EQ(mt::times(2), QStringLiteral("2 倍"));
    // Whole amounts have no decimals and others have exactly two, so 1234.5 becomes 1,234.50. The
    // minus sign must not upset the grouping by thousands.
    EXPECT_EQ(mt::money(1000000), QStringLiteral("1,000,000 元"));
    EXPECT_EQ(mt::money(1234.5), QStringLiteral("1,234.50 元"));
    EXPECT_EQ(mt::money(-1234567), QStringLiteral("-1,234,567 元"));
    EXPECT_EQ(mt::trimZeros(QStringLiteral("12.50")), QStringLiteral("12.5"));
    EXPECT_EQ(mt::trimZeros(QStringLiteral("3.00")), QStringLiteral("3"));
    // JSON may deliver a count as a floating number. A whole one loses its decimals, a broken one
    // is shown unrounded, and null is unknown.
    EXPECT_EQ(mt::count(json::Json(3.0)), QStringLiteral("3"));
    EXPECT_EQ(mt::count(json::Json(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(mt::count(json::Json()), QStringLiteral("未知"));
    EXPECT_EQ(mt::direction(json::Json("short")), QStringLiteral("做空"));
    // A word the table does not know is passed through, so that the reader still sees it. Blank
    // text and non-strings have nothing worth showing and become unknown.
    EXPECT_EQ(mt::direction(json::Json("sideways")), QStringLiteral("sideways"));
    EXPECT_EQ(mt::direction(json::Json(" ")), QStringLiteral("未知"));
    EXPECT_EQ(mt::direction(json::Json(1)), QStringLiteral("未知"));
    EXPECT_EQ(mt::range(std::nullopt, std::nullopt), QStringLiteral("未知"));
    EXPECT_EQ(mt::range(QStringLiteral("a"), std::nullopt), QStringLiteral("a ~ 未知"));
    // Offsets are turned into UTC; a time without one is UTC on every machine.
    EXPECT_EQ(mt::utc(QStringLiteral("2024-05-01T08:00:00Z")), QStringLiteral("2024-05-01 08:00 UTC"));
    EXPECT_EQ(mt::utc(QStringLiteral("2024-05-01T08:00:00+08:00")), QStringLiteral("2024-05-01 00:00 UTC"));
    EXPECT_EQ(mt::utc(QStringLiteral("2024-05-01T08:00:00")), QStringLiteral("2024-05-01 08:00 UTC"));
    EXPECT_EQ(mt::utc(QStringLiteral("yesterday")), QStringLiteral("未知"));
    // The bar count is cut, not rounded: 10.7 gives 10. The percentages here are already in
    // percent, unlike the input of pct, so 12.5 stays 12.5%.
    EXPECT_EQ(mt::exitLine(json::Json{{"hold_bars", 10.7}, {"take_profit_pct", 12.5}, {"stop_loss_pct", 8}, {"exit_pattern", "x"}}),
              QStringLiteral("持满 10 根 · 止盈 +12.5% · 止损 8%（跌幅） · 出场形态 x"));
    EXPECT_EQ(mt::exitLine(json::Json("x")), QStringLiteral("未知"));
    // Unknown keys are counted on both levels: "odd" at the top and "trail" inside "exit" make 2.
    // The known keys "mode", "exit" and "hold_bars" do not count.
    EXPECT_EQ(mt::unknownStrategyKeys(json::Json{{"mode", "a"}, {"odd", 1}, {"exit", {{"hold_bars", 1}, {"trail", 2}}}}), 2);

    // The two rates are fractions. The text puts the last one, 0.001, before the change date as
    // 0.1%, and 0.0005 from that date on as 0.05%.
    RunManifestStampTax tax{true, QStringLiteral("sell"), std::nullopt, 0.0005, 0.001, QStringLiteral("2023-08-28")};
    EXPECT_EQ(mt::sides(tax), QStringLiteral("仅卖出"));
    EXPECT_EQ(mt::stampRates(tax), QStringLiteral("2023-08-28 前 0.1% · 起 0.05%"));
    // Switching the tax off overrides the side and the rates, which are still filled in. The two
    // functions word it differently: not applicable for the sides, unknown for the rates.
    tax.enabled = false;
    EXPECT_EQ(mt::sides(tax), QStringLiteral("不适用"));
    EXPECT_EQ(mt::stampRates(tax), QStringLiteral("未知"));
}

TEST(ManifestTexts, EmptyManifestAndFrozenFlag) {
    RunManifest m;
    // Apart from the format version nothing is filled in, so each text below has to cope with
    // absent values.
    m.schemaVersion = 1;
    const auto s = mt::summary(m, std::nullopt);
    EXPECT_EQ(s.head, QStringLiteral("入场形态未知 · 未知"));
    EXPECT_EQ(s.range, QStringLiteral("未知 · 行情 未知（未知 根）"));
    EXPECT_EQ(s.counts, QStringLiteral("扫描 未知 只 · 出现信号 未知 只 · 取到行情 未知 只 · 成交 未知 只"));
    // An unset flag is read as not frozen. The promise that a rerun gives the same result appears
    // only when the flag is true.
    EXPECT_EQ(s.disclaimer, QStringLiteral("数据未冻结，重跑结果可能变化"));
    m.data.frozen = true;
    EXPECT_EQ(mt::summary(m, QStringLiteral("A股")).disclaimer, QStringLiteral("数据已冻结，重跑结果不变"));
    EXPECT_EQ(mt::summary(m, QStringLiteral("A股")).head, QStringLiteral("入场形态未知 · 未知 · 品类 A股"));
    // Back to unset, so the sections are built from the same empty manifest as the first summary.
    m.data.frozen.reset();

    const auto sections = mt::sections(m, std::nullopt);
    ASSERT_EQ(sections.size(), 7u);
    // Rows are looked up by label, so these checks do not depend on their order. A label that is
    // absent yields an empty string, which fails the comparisons below.
    QHash<QString, QString> values;
    for (const auto& sec : sections)
        for (const auto& rows : {sec.rows, sec.after})
            for (const auto& kv : rows) values.insert(kv.label, kv.value);
    EXPECT_EQ(values.value(QStringLiteral("后台任务")), QStringLiteral("无（直接运行）"));
    EXPECT_EQ(values.value(QStringLiteral("数据版本")), QStringLiteral("未版本化"));
    EXPECT_EQ(values.value(QStringLiteral("原始读取时间")), QStringLiteral("未记录"));
    EXPECT_EQ(values.value(QStringLiteral("出场条件指纹")), QStringLiteral("无出场形态"));
    EXPECT_EQ(values.value(QStringLiteral("清单格式版本")), QStringLiteral("1"));
    EXPECT_EQ(values.value(QStringLiteral("入场日期范围")), QStringLiteral("未知"));
    EXPECT_FALSE(values.contains(QStringLiteral("其他条件")));
    // Zero traded symbols is a known fact, unlike an unset count: the values that depend on trades
    // now say 无成交 where they said 未知. The rows are read by position, so moving rows in the second
    // section breaks these checks.
    m.universe.tradedCount = 0;
    const auto noTrades = mt::sections(m, std::nullopt);
    EXPECT_EQ(noTrades[1].rows[2].value, QStringLiteral("无成交"));
    EXPECT_EQ(noTrades[1].rows[3].value, QStringLiteral("无成交"));
    EXPECT_EQ(mt::unsupportedMessage(2), QStringLiteral("清单格式版本 2，本界面未按当前格式解读 —— 报告其余部分不受影响。"));
    EXPECT_TRUE(mt::unsupportedMessage(std::nullopt).startsWith(QStringLiteral("清单格式版本未知")));
}

// A ready mode whose label equals its id. The last argument is the reason shown when the mode
// cannot be backtested.
TrainMode mode(const char* id, bool canBacktest, bool allowShort = false, const char* why = "") {
    TrainMode m;
    m.mode = QString::fromUtf8(id);
    m.label = m.mode;
    m.ready = true;
    m.canBacktest = canBacktest;
    m.allowShort = allowShort;
    m.backtestReason = QString::fromUtf8(why);
    return m;
}

// An entry pattern unless told otherwise; the form must not offer an exit pattern as an entry.
TrainPattern pattern(const char* id, bool exit = false) {
    TrainPattern p;
    p.id = QString::fromUtf8(id);
    p.name = p.id;
    p.side = exit ? TrainPattern::Side::exit : TrainPattern::Side::entry;
    return p;
}

// The form is filled in two steps: fromLast takes over the plain values of an earlier request,
// then settle checks the choices against the loaded lists.
TEST(BacktestFormState, StartsFromDefaultsOrTheLastRequest) {
    const std::vector<TrainPattern> patterns = {pattern("a"), pattern("b"), pattern("x", true)};
    // The first mode cannot be backtested, so a default that simply took the first entry would be
    // wrong. "blind" is the first usable one.
    const std::vector<TrainMode> modes = {mode("index", false, false, "不做"), mode("blind", true), mode("fut", true, true)};
    BacktestFormState s = BacktestFormState::fromLast(std::nullopt);
    s.settle(patterns, modes, std::nullopt, std::nullopt);
    // Optional fields that are unset are left out of the request, not sent as null.
    EXPECT_EQ(s.request(), json::Json::parse(R"({"entry_pattern": "a", "mode": "blind", "hold_bars": 10, "universe_n": 400, "max_concurrent": 5})"));

    // Besides the stale mode this holds awkward numbers: 20.9 bars are cut to 20, and the quoted
    // "10" is not read as a number, so the default of 5 stands.
    const json::Json last = json::Json::parse(R"({"entry_pattern": "b", "mode": "gone", "direction": "short", "hold_bars": 20.9,
        "stop_loss_pct": 8, "exit_pattern": "x", "universe_n": 1000, "max_concurrent": "10", "year_from": 2017})");
    s = BacktestFormState::fromLast(last);
    s.settle(patterns, modes, last, QStringLiteral("a"));
    // The previous pattern wins over the page's; a mode no longer offered falls back;
    // short is dropped where the mode cannot short.
    EXPECT_EQ(s.request(), json::Json::parse(R"({"entry_pattern": "b", "mode": "blind", "hold_bars": 20, "stop_loss_pct": 8.0,
        "exit_pattern": "x", "universe_n": 1000, "max_concurrent": 5, "year_from": 2017})"));

    s = BacktestFormState::fromLast(std::nullopt);
    s.settle(patterns, modes, std::nullopt, QStringLiteral("x"));  // an exit pattern is no entry
    EXPECT_EQ(s.entryPattern, QStringLiteral("a"));
    EXPECT_EQ(BacktestFormState::blocked(modes).size(), 1u);
}

// Choices that no longer fit the loaded lists must vanish from the request, not only from the
// screen.
TEST(BacktestFormState, NothingHiddenIsSent) {
    const std::vector<TrainMode> modes = {mode("blind", true), mode("fut", true, true)};
    BacktestFormState s;
    s.settle({pattern("a"), pattern("x", true)}, modes, std::nullopt, std::nullopt);
    s.mode = QStringLiteral("fut");
    s.direction = QStringLiteral("short");
    s.exitPattern = QStringLiteral("x");
    // Settling again with unchanged lists must leave the user's choices alone; the short direction
    // is still there afterwards.
    s.settle({pattern("a"), pattern("x", true)}, modes, std::nullopt, std::nullopt);
    EXPECT_EQ(s.request().value("direction", ""), "short");
    // The catalogues reload without the chosen mode and exit pattern.
    s.settle({pattern("a")}, {mode("blind", true), mode("fut", false)}, std::nullopt, std::nullopt);
    // "fut" is still listed but can no longer be backtested, which counts as gone. The form falls
    // back to "blind", and the direction goes with it because that mode cannot short.
    EXPECT_EQ(s.mode, QStringLiteral("blind"));
    EXPECT_FALSE(s.request().contains("direction"));
    EXPECT_FALSE(s.request().contains("exit_pattern"));
    // No list at all: nothing to send.
    s.settle({pattern("a")}, {}, std::nullopt, std::nullopt);
    EXPECT_FALSE(s.mode);
    // The same empty list has two explanations, and the flag selects between them: still being
    // fetched, or fetched with nothing in it.
    EXPECT_EQ(s.whyBlocked(true), QStringLiteral("品类清单还在取 —— 取到了才知道在什么上面跑"));
    EXPECT_EQ(s.whyBlocked(false), QStringLiteral("没有可回测的品类，跑不了 —— 上面那一项是空的"));
    // Now the entry pattern is missing as well as the mode. The pattern is reported first.
    s.settle({}, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(s.whyBlocked(false), QStringLiteral("先在上面挑一个入场形态"));
}

}  // namespace
}  // namespace vt
