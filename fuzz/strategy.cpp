// Strategies: the book, each strategy with its rules (also written back as a draft), the
// texts around it, the examples with their ruler, the practice documents and the block
// catalogue.

#include "features/strategy/model/strategy_blocks.h"
#include "features/strategy/model/strategy_ruler.h"
#include "features/strategy/model/strategy_spec.h"
#include "features/strategy/model/strategy_texts.h"
#include "features/strategy/model/train_strategy.h"
#include "harness.h"

using namespace vt;

namespace {

template <auto From>
void read(const json::Obj& o) {
    (void)From(o);
}

// The readers that take whatever value a key holds.
void anyValue(const json::Obj& o) {
    o.each([](const std::string&, const json::Value& v) {
        const std::optional<json::Value> value(v);
        (void)parseStrategyDetailSections(value);
        (void)parseStrategyPlaybookSections(value);
        (void)parseStrategyBacktest(value);
        (void)StrategySameAs::fromJson(value);
        // A ruler that can be drawn puts its marks inside the figure, on its own bars.
        const auto ruler = StrategyRuler::from(value);
        for (const StrategyRulerMark& m : ruler ? strategyRulerMarks(*ruler) : std::vector<StrategyRulerMark>{}) {
            fuzz::require(m.x >= -1 && m.x <= 1, "a ruler mark beside the figure");
            fuzz::require(m.index >= 0 && m.index < static_cast<int>(ruler->bars.size()), "a ruler mark on no bar");
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {fuzz::roundTrip<StrategySpec::fromJson>, read<StrategyStats::fromJson>,
                          read<TrainStrategy::fromJson>, read<StrategyBook::fromJson>,
                          read<StrategyPlaybookSection::fromJson>, read<StrategyBacktest::fromJson>,
                          read<StrategyExample::fromJson>, read<StrategyExamples::fromJson>,
                          read<StrategyPractice::fromJson>, read<StrategyBlocks::fromJson>, read<BlockPreset::fromJson>,
                          read<EntryBlock::fromJson>, read<ExitBlock::fromJson>, anyValue});
    return 0;
}
