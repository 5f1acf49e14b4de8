// Reading a lesson figure: what makes no chart, which elements are dropped, and which
// wrong types fail the lesson.

#include "features/learn/model/learn_chart_data.h"
#include "reading.h"

namespace vt {
namespace {

using test::failsWith;

// An empty result means the text makes no chart; a failing type is tested separately through
// failsWith. The parsed document is a named local, so it outlives the Value made from it.
std::optional<LearnChartData> chart(std::string_view text) {
    const json::Json doc = json::parse(text);
    return LearnChartData::tryFrom(json::Value(doc, "chart"));
}

// Five bars and the given extra keys.
std::optional<LearnChartData> five(const std::string& extra) {
    // The bars are valid and have the indices 0 to 4, so the outcome depends on the extra keys
    // alone, and 4 is the limit that positions are checked and clamped against.
    return chart(R"({"bars": [[10,11,9,10.5,100],[10.5,12,10,11,200],[11,11.5,10.2,10.4,150],[10.4,10.9,10,10.8,90],[10.8,11.4,10.6,11.2,120]])" +
                 (extra.empty() ? std::string() : ", " + extra) + "}");
}

TEST(LearnChartData, Bars) {
    const auto one = chart(R"({"bars": [[10, 11, 9.5, 10.5]]})");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->bars.size(), 1u);
    EXPECT_EQ(one->bars[0].volume, 0);
    EXPECT_EQ(one->bars[0].index, 0);
    EXPECT_EQ(one->bars[0].high, 11);
    EXPECT_TRUE(one->lines.empty() && one->marks.empty() && one->tags.empty() && one->levels.empty() && one->zones.empty());
    EXPECT_FALSE(one->sub);

    // Volume is read leniently, unlike the four prices: text or null counts as 0, and entries
    // after the fifth are ignored. The index comes from the position in the array.
    const auto volumes = chart(R"({"bars": [[1, 2, 0.5, 1.5, "x"], [1, 2, 0.5, 1.5, null], [1, 2, 0.5, 1.5, 7, "extra"]]})");
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->bars[0].volume, 0);
    EXPECT_EQ(volumes->bars[1].volume, 0);
    EXPECT_EQ(volumes->bars[2].volume, 7);
    EXPECT_EQ(volumes->bars[2].index, 2);

    // One bad bar rejects the whole chart instead of being skipped: in the sixth text the first
    // bar is fine, but the string "11" in the second leaves no chart.
    const char* none[] = {
        R"([1])", R"({})", R"({"bars": []})", R"({"bars": {"0": [1, 2, 0, 1]}})", R"({"bars": [[10, 11, 9.5]]})",
        R"({"bars": [[1, 2, 0.5, 1.5], [10, "11", 9.5, 10.5]]})", R"({"bars": [[1, 2, 0.5, null]]})", R"({"bars": [5]})",
    };
    for (const char* text : none) EXPECT_FALSE(chart(text)) << text;
}

TEST(LearnChartData, ElementsKeptDroppedAndClamped) {
    const auto c = five(R"(
      "lines": [{"label": "MA5", "values": [1, null, "x", 4, 5, 6, 7]}, {"values": "no"}, {"label": null, "values": []}, 3],
      "marks": [{"i": 5, "text": "出界"}, {"i": 4.7, "text": "四"}, {"i": 1, "text": "下", "pos": "below"},
                {"i": 2, "text": "上", "pos": "BELOW"}, {"i": 3, "text": ""}, {"i": 3, "text": null}, {"text": "无位"}, {"i": -1, "text": "负"}],
      "tags": [{"i": 0, "price": 10.5, "text": "买点"}, {"i": 0, "price": "10", "text": "坏价"}, {"i": 9, "price": 1, "text": "出界"}],
      "levels": [{"price": 11, "text": "压力"}, {"price": 10}, {"price": null, "text": 5}, {"text": "无价"}],
      "zones": [{"from": 7, "to": -2, "text": "全部"}, {"from": 5, "to": 9}, {"from": 3, "to": 3}, {"from": -3, "to": -1}, {"from": 1}]
    )");
    ASSERT_TRUE(c);
    // A line needs an array of values, even an empty one, so the second and fourth entries go.
    // Unreadable values turn into gaps to keep later ones at their bar, and values beyond the five
    // bars are still stored here.
    ASSERT_EQ(c->lines.size(), 2u);
    EXPECT_EQ(c->lines[0].values, (LearnSeries{1.0, std::nullopt, std::nullopt, 4.0, 5.0, 6.0, 7.0}));
    EXPECT_TRUE(c->lines[1].label.isEmpty());

    // Left out are positions 5 and -1, the missing position, and the empty and null texts. The
    // fraction in 4.7 is cut off, which makes it the last bar.
    ASSERT_EQ(c->marks.size(), 3u);
    EXPECT_EQ(c->marks[0].i, 4);
    EXPECT_TRUE(c->marks[0].above);
    EXPECT_FALSE(c->marks[1].above);
    EXPECT_TRUE(c->marks[2].above);  // only "below" exactly puts a mark below

    ASSERT_EQ(c->tags.size(), 1u);
    EXPECT_EQ(c->tags[0].text, "买点");

    // A level needs a numeric price but no text. The entry with a null price is dropped before its
    // text of 5 could fail the lesson.
    ASSERT_EQ(c->levels.size(), 2u);
    EXPECT_TRUE(c->levels[1].text.isEmpty());

    // The ends are put in order first and then clamped: 7 and -2 become -2 to 7, then 0 to 4.
    // Zones entirely outside the bars (5 to 9, -3 to -1) are dropped, as is the one without an
    // end.
    ASSERT_EQ(c->zones.size(), 2u);
    EXPECT_EQ(c->zones[0].from, 0);
    EXPECT_EQ(c->zones[0].to, 4);
    EXPECT_EQ(c->zones[1].from, 3);
    EXPECT_EQ(c->zones[1].to, 3);
}

TEST(LearnChartData, LowerPanel) {
    const auto vol = five(R"("sub": {"kind": "vol", "series": {"x": [1]}, "levels": [1]})");
    ASSERT_TRUE(vol && vol->sub);
    EXPECT_TRUE(vol->sub->isVolume());
    EXPECT_TRUE(vol->sub->series.empty());
    EXPECT_FALSE(vol->sub->hist);

    // A panel needs a non-empty text as its kind and at least one readable series or histogram.
    // Without them only the panel is lost; the chart itself is still there to be dereferenced.
    for (const char* sub : {R"("sub": {"kind": "macd"})", R"("sub": {"kind": "", "hist": [1]})", R"("sub": {"kind": 3, "hist": [1]})",
                            R"("sub": [1])", R"("sub": {"kind": "macd", "series": {"dif": "x"}, "hist": {}})"})
        EXPECT_FALSE(five(sub)->sub) << sub;

    // An empty histogram array still counts as a histogram and keeps the panel, whereas a missing
    // one does not.
    const auto emptyHist = five(R"("sub": {"kind": "macd", "hist": []})");
    ASSERT_TRUE(emptyHist->sub);
    EXPECT_TRUE(emptyHist->sub->hist->empty());
    EXPECT_TRUE(emptyHist->sub->series.empty());

    const auto kdj = five(R"("sub": {"kind": "kdj", "series": {"K": [1, null, "a"], "D": [2], "skip": 5}, "levels": [80, "x", 20, null]})");
    ASSERT_TRUE(kdj->sub);
    ASSERT_EQ(kdj->sub->series.size(), 2u);
    EXPECT_EQ(kdj->sub->series[0].first, "K");
    EXPECT_EQ(kdj->sub->series[0].second, (LearnSeries{1.0, std::nullopt, std::nullopt}));
    // Bad entries are removed from the levels but become gaps in a series, since only a series is
    // matched to bars by position.
    EXPECT_EQ(kdj->sub->levels, (std::vector<double>{80, 20}));
}

// A wrong type is treated more strictly than a missing value: a mark whose text is null is
// dropped, while one whose text is 12 fails the lesson.
TEST(LearnChartData, WrongTypesThatFailTheLesson) {
    const char* failing[] = {
        R"("marks": [{"i": 0, "text": 12}])",
        R"("marks": [{"i": "0", "text": "a"}])",
        R"("tags": [{"i": 0, "price": 1, "text": true}])",
        R"("levels": [{"price": 1, "text": 2}])",
        R"("zones": [{"from": "0", "to": 1}])",
        R"("zones": [{"from": 0, "to": 1, "text": 1}])",
        R"("lines": [{"label": 3, "values": []}])",
    };
    for (const char* extra : failing) EXPECT_TRUE(failsWith([&] { return five(extra); })) << extra;
    // Checked only where the element is otherwise read.
    const char* fine[] = {
        R"("lines": [{"label": 3}])",
        R"("levels": [{"price": "x", "text": 2}])",
        R"("marks": [{"i": 0, "text": "a", "pos": 3}])",
        R"("sub": {"kind": "macd", "hist": [true, "x"]})",
    };
    // These still give a chart. The label of 3 is not reached because the line has no values, the
    // text of 2 because the price is unusable, and a position of 3 simply is not "below".
    for (const char* extra : fine) EXPECT_TRUE(five(extra)) << extra;
}

}  // namespace
}  // namespace vt
