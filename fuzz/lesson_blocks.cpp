// The blocks of a lesson and the data of its charts.

#include "features/learn/model/learn_chart_data.h"
#include "features/learn/model/learn_lesson.h"
#include "harness.h"

using namespace vt;

namespace {

void blocks(const json::Obj& o) {
    o.each([&](const std::string& key, const json::Value& v) {
        // The value may be of any kind, and an empty result is a valid answer as long as the
        // second read is empty too.
        const auto block = LearnBlock::tryFrom(v);
        fuzz::require(block == LearnBlock::tryFrom(v), "a second read differs");
        const auto chart = LearnChartData::tryFrom(v);
        // A value may be refused as a chart, but one that is accepted must hold at least one bar.
        if (chart) fuzz::require(!chart->bars.empty(), "a chart without bars");
        fuzz::require(chart == LearnChartData::tryFrom(v), "a second read differs");
        (void)LearnChartSub::tryFrom(v.raw());
        (void)LearnStatRow::tryFrom(v);
        (void)learnNoteKindTryParse(v.raw());
        // Reads by key through the object, not from v, so the lookup is repeated as well as the
        // parsing.
        fuzz::require(LearnBlock::listFrom(o, key) == LearnBlock::listFrom(o, key), "a second read differs");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size), {blocks});
    return 0;
}
