/*
 * Pins down the outward forms of the chart model types: enum names, the comma-separated indicator
 * text, and the JSON of bars and extra metrics. Values are written out, read back and compared
 * with ==, which the equality and hash tests cover in turn. Bad input meets two policies:
 * indicator text falls back to the defaults as a whole, while a bar or metric with a field of the
 * wrong kind throws FormatError.
 */
#include "kline/model/extra_metric.h"
#include "kline/model/indicator_params.h"
#include "kline/model/kline_bar.h"
#include "kline/model/position_mark.h"
#include "kline/model/vt_period.h"

#include "core/errors.h"
#include "core/json/reader.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vt {
namespace {

// names must follow the order of vtEnumValues, since both are walked by position, and the size
// check comes first so that values[i] stays in range. Lookup is exact: an empty string finds
// nothing, and Day does not match day.
template <class E>
void expectNamesRoundTrip(std::initializer_list<const char*> names) {
    const auto values = vtEnumValues<E>();
    ASSERT_EQ(values.size(), names.size());
    std::size_t i = 0;
    for (const char* name : names) {
        EXPECT_EQ(vtName(values[i]), QLatin1String(name));
        EXPECT_EQ(vtFromName<E>(QString::fromLatin1(name)), values[i]);
        ++i;
    }
    EXPECT_EQ(vtFromName<E>(u""), std::nullopt);
    EXPECT_EQ(vtFromName<E>(u"Day"), std::nullopt);
}

TEST(ChartEnums, NamesAreTheStoredForms) {
    expectNamesRoundTrip<VtPeriod>({"day", "week", "month", "min1", "min5", "min15", "min30"});
    expectNamesRoundTrip<VtBarTrend>({"up", "down", "flat"});
    expectNamesRoundTrip<VtDrawTool>({"hLine", "trend", "fib"});
    expectNamesRoundTrip<VtSubIndicator>({"none", "macd", "kdj", "rsi", "atr", "cci", "bias", "wr", "extra"});
    expectNamesRoundTrip<VtChartMode>({"candle", "timeshare"});
    expectNamesRoundTrip<VtCandleStyle>({"solid", "hollow", "line"});
    expectNamesRoundTrip<VtPriceAxis>({"normal", "percent"});
    expectNamesRoundTrip<VtOverlay>({"ma", "ema", "boll", "benchmark", "sar"});
}

TEST(ChartEnums, PeriodsKnowTheirLabelsAndGroups) {
    EXPECT_EQ(vtLabel(VtPeriod::day), "日");
    EXPECT_EQ(vtLabel(VtPeriod::min15), "15分");
    EXPECT_EQ(barsPerGroup(VtPeriod::week), 5);
    EXPECT_EQ(barsPerGroup(VtPeriod::month), 20);
    EXPECT_EQ(barsPerGroup(VtPeriod::min30), 30);
    EXPECT_EQ(barsPerGroup(VtPeriod::min1), 1);
    EXPECT_TRUE(isDayPeriod(VtPeriod::month));
    EXPECT_FALSE(isDayPeriod(VtPeriod::min1));
    const std::vector<VtPeriod> days{VtPeriod::day, VtPeriod::week, VtPeriod::month};
    // A period in the list is kept. One outside it gives way to day, the front of this list. An
    // empty list leaves nothing to fall back to and throws.
    EXPECT_EQ(within(VtPeriod::week, days), VtPeriod::week);
    EXPECT_EQ(within(VtPeriod::min5, days), VtPeriod::day);
    EXPECT_THROW(within(VtPeriod::day, {}), ProgramError);

    EXPECT_EQ(drawToolPoints(VtDrawTool::hLine), 1);
    EXPECT_EQ(drawToolPoints(VtDrawTool::fib), 2);
    EXPECT_EQ(vtLabel(VtDrawTool::trend), "趋势线");
    EXPECT_EQ(drawToolHint(VtDrawTool::hLine), "点一下定这条线的价位");
    EXPECT_EQ(vtLabel(VtChartMode::timeshare), "分时");
    EXPECT_EQ(vtLabel(VtCandleStyle::hollow), "空心");
    EXPECT_EQ(vtLabel(VtPriceAxis::percent), "百分比");
}

TEST(IndicatorParams, EncodesNineteenNumbers) {
    const auto& d = VtIndicatorParams::defaults();
    // The text carries no names, so position alone gives a number its meaning. The groups hold 3,
    // 3, 1, 2, 1, 1, 1, 1, 3 and 3 numbers, which makes 19.
    EXPECT_EQ(d.encode(), "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,9");
    EXPECT_EQ(VtIndicatorParams::decode(d.encode()), d);
    // All 19 numbers differ from the default in the same place, so a decode that fell back to the
    // defaults would fail here. The single values 10, 20 and 30 also differ from one another,
    // unlike the three default 14s, so swapped fields would show.
    const VtIndicatorParams custom{{3, 8, 55}, {4, 9, 60}, 26, {7, 21}, 5, 10, 20, 30, {5, 10, 30}, {8, 17, 6}};
    EXPECT_EQ(VtIndicatorParams::decode(custom.encode()), custom);
    EXPECT_EQ(custom.copyWith({.boll = 20}).boll, 20);
    EXPECT_EQ(custom.copyWith({.boll = 20}).ma, custom.ma);
    EXPECT_EQ(custom.copyWith({}), custom);
}

TEST(IndicatorParams, AnyBadTextGivesTheDefaults) {
    const auto& d = VtIndicatorParams::defaults();
    // One bad field rejects the whole text, and no good neighbour is kept. Fields must be whole
    // numbers from 1 up to the int limit, with no blanks around them.
    for (const char* text : {
             "",
             "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26",       // 18
             "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,9,9",   // 20
             "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,,9",       // empty field
             "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,0",     // zero
             "5,10,20,5,10,20,20,6,12,-9,14,14,14,6,12,24,12,26,9",    // negative
             "5,10,20,5,10,20,20,6,12,9a,14,14,14,6,12,24,12,26,9",    // a letter
             "5,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,99999999999",  // past int
             "5, 10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,9",    // a blank
         }) {
        EXPECT_EQ(VtIndicatorParams::decode(QString::fromLatin1(text)), d) << text;
    }
    EXPECT_EQ(VtIndicatorParams::decode(QString()), d);
    // A plus sign is still a number.
    EXPECT_EQ(VtIndicatorParams::decode(u"+7,10,20,5,10,20,20,6,12,9,14,14,14,6,12,24,12,26,9").ma[0], 7);
}

TEST(IndicatorParams, EqualSetsHashAlike) {
    const VtIndicatorParams a{{5, 10, 20}, {5, 10, 20}, 20, {6, 12}, 9, 14, 14, 14, {6, 12, 24}, {12, 26, 9}};
    // b is rebuilt from text, so the equal hashes come from equal contents. The unequal pair is
    // only compared, not hashed, because different values may share a hash.
    const VtIndicatorParams b = VtIndicatorParams::decode(a.encode());
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<VtIndicatorParams>{}(a), std::hash<VtIndicatorParams>{}(b));
    EXPECT_NE(a, a.copyWith({.wr = 15}));
}

TEST(ChartMarks, CompareByValue) {
    const VtFillMark fill{3, 10.5, true, false, QStringLiteral("B")};
    VtPositionMarks a{10.0, std::nullopt, 9.0, {fill}, {VtWaveMark{1, 4, 12.5, 11}}};
    VtPositionMarks b = a;
    EXPECT_EQ(a, b);
    // The edit reaches b alone, so the inequality also shows that b holds its own fills and does
    // not share them with a.
    b.fills[0].forced = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(VtPositionMarks{}, VtPositionMarks{});
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_NE(VtPositionMarks{}, (VtPositionMarks{std::nullopt, 1.0, std::nullopt, {}, {}}));
    EXPECT_EQ((VtStrategyMark{9.5, QStringLiteral("止损")}), (VtStrategyMark{9.5, QStringLiteral("止损")}));
    // The three metrics show that additive follows the key: oi is not additive, while turnover and
    // an empty key are.
    EXPECT_EQ((VtExtraMetric{QStringLiteral("oi"), {}, {}, 2}).additive(), false);
    EXPECT_EQ((VtExtraMetric{QStringLiteral("turnover"), {}, {}, 2}).additive(), true);
    EXPECT_EQ(VtExtraMetric{}.additive(), true);
}

// Each field is set, and the fractions, such as 9.25 and 130000.5, are exact in binary, so the
// text and JSON tests can compare whole strings.
KlineBar sampleBar() {
    KlineBar b;
    b.index = 3;
    b.open = 10;
    b.high = 11.5;
    b.low = 9.25;
    b.close = 10.75;
    b.volume = 12000;
    b.amount = 130000.5;
    b.date = "2024-05-06";
    b.benchmark = 3100.25;
    b.groups = 3;
    b.extra = 42;
    return b;
}

TEST(KlineBar, EqualityHashAndText) {
    const KlineBar a = sampleBar();
    KlineBar b = sampleBar();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<KlineBar>{}(a), std::hash<KlineBar>{}(b));
    b.extra = std::nullopt;
    EXPECT_NE(a, b);
    b = sampleBar();
    b.date = std::nullopt;
    EXPECT_NE(a, b);
    // Whole doubles print here as 10, where the JSON form writes 10.0.
    EXPECT_EQ(a.toString(),
              "KlineBar(index: 3, open: 10, high: 11.5, low: 9.25, close: 10.75, volume: 12000, amount: 130000.5, "
              "date: 2024-05-06, benchmark: 3100.25, groups: 3, extra: 42)");
}

TEST(KlineBar, WritesElevenKeysInOrder) {
    const auto j = sampleBar().toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Insertion order has to survive: an object that sorts its keys would start with a, not i.
    EXPECT_EQ(keys, (std::vector<std::string>{"i", "o", "h", "l", "c", "v", "a", "d", "x", "g", "e"}));
    EXPECT_EQ(j.dump(),
              R"({"i":3,"o":10.0,"h":11.5,"l":9.25,"c":10.75,"v":12000.0,"a":130000.5,"d":"2024-05-06","x":3100.25,"g":3,"e":42.0})");
    // Unset optional fields are written as null rather than left out.
    KlineBar bare;
    const auto k = bare.toJson();
    EXPECT_TRUE(k.at("d").is_null());
    EXPECT_TRUE(k.at("x").is_null());
    EXPECT_TRUE(k.at("e").is_null());
}

KlineBar readBar(const char* text) {
    const auto doc = json::parse(text);
    return KlineBar::fromJson(json::Obj(doc));
}

TEST(KlineBar, ReadsTheWireForm) {
    const KlineBar full = readBar(
        R"({"i":3,"o":10,"h":11.5,"l":9.25,"c":10.75,"v":12000,"a":130000.5,"d":"2024-05-06","x":3100.25,"g":3,"e":42})");
    EXPECT_EQ(full, sampleBar());
    EXPECT_EQ(readBar(sampleBar().toJson().dump().c_str()), sampleBar());

    // Optional keys missing or null; integers truncated; reals where ints are expected.
    const KlineBar bare = readBar(R"({"i":-4.9,"o":1,"h":2,"l":0.5,"c":1.5,"d":null,"x":null,"g":4.7})");
    EXPECT_EQ(bare.index, -4);
    EXPECT_EQ(bare.volume, 0);
    EXPECT_EQ(bare.amount, 0);
    EXPECT_EQ(bare.date, std::nullopt);
    EXPECT_EQ(bare.benchmark, std::nullopt);
    EXPECT_EQ(bare.groups, 4);
    EXPECT_EQ(bare.extra, std::nullopt);
    EXPECT_EQ(readBar(R"({"i":0,"o":1,"h":1,"l":1,"c":1,"g":8})").groups, 8);  // kept; no bit of ours
}

TEST(KlineBar, RejectsMissingPricesAndWrongKinds) {
    // A missing i or price is refused, and so is a null price. Keys that may be left out must
    // still have the right kind when present: the string 9 is not read as a number, nor true as 1.
    // The texts are well-formed JSON, so the refusal comes from the field rules and not from
    // syntax.
    for (const char* text : {
             R"({"o":1,"h":1,"l":1,"c":1})",
             R"({"i":0,"h":1,"l":1,"c":1})",
             R"({"i":0,"o":1,"h":1,"l":1})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":null})",
             R"({"i":"0","o":1,"h":1,"l":1,"c":1})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":"1"})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"v":"9"})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"a":true})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"d":20240506})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"x":[1]})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"g":"3"})",
             R"({"i":0,"o":1,"h":1,"l":1,"c":1,"e":{}})",
         }) {
        EXPECT_THROW(readBar(text), FormatError) << text;
    }
}

TEST(ExtraMetric, ReadsWithDefaults) {
    const auto read = [](const char* text) {
        const auto doc = json::parse(text);
        return VtExtraMetric::fromJson(json::Obj(doc));
    };
    // With only key given, label and unit come out empty and precision is 2.
    const auto oi = read(R"({"key":"oi"})");
    EXPECT_EQ(oi, (VtExtraMetric{QStringLiteral("oi"), QString(), QString(), 2}));
    EXPECT_FALSE(oi.additive());
    const auto empty = read("{}");
    EXPECT_EQ(empty.key, "");
    EXPECT_TRUE(empty.additive());
    // Precision 1.9 is cut to 1, as the whole-number fields of a bar are.
    EXPECT_EQ(read(R"({"key":"turnover","label":"换手率","unit":"%","precision":1.9})"),
              (VtExtraMetric{QStringLiteral("turnover"), QStringLiteral("换手率"), QStringLiteral("%"), 1}));
    EXPECT_THROW(read(R"({"key":1})"), FormatError);
    EXPECT_THROW(read(R"({"precision":"2"})"), FormatError);
}

}  // namespace
}  // namespace vt
