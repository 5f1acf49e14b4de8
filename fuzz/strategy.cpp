// Strategies: the book, each strategy with its rules (also written back as a draft), the
// texts around it, and the examples and practice documents.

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
        (void)StrategyRuler::from(value);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {fuzz::roundTrip<StrategySpec::fromJson>, read<StrategyStats::fromJson>,
                          read<TrainStrategy::fromJson>, read<StrategyBook::fromJson>,
                          read<StrategyPlaybookSection::fromJson>, read<StrategyBacktest::fromJson>,
                          read<StrategyExample::fromJson>, read<StrategyExamples::fromJson>,
                          read<StrategyPractice::fromJson>, anyValue});
    return 0;
}
