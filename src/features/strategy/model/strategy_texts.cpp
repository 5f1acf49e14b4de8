/*
 * Reads the descriptive parts of a strategy from JSON and checks the ruler's indexes before a
 * figure relies on them. The section and back-test parsers take an optional value and turn a wrong
 * outer shape into an empty result, while members inside an accepted object go through the typed
 * readers. StrategyExamples gathers its examples and its ruler from one document. A ruler that was
 * read is not yet known to be usable: ok() has to be asked separately.
 */
#include "features/strategy/model/strategy_texts.h"

#include <algorithm>
#include <limits>

namespace vt {

bool StrategyDetailSection::isRenderable() const {
    // Either text alone is enough, so a section may have a blank title or a blank body.
    return !title.trimmed().isEmpty() || !body.trimmed().isEmpty();
}

std::vector<StrategyDetailSection> parseStrategyDetailSections(const std::optional<json::Value>& value) {
    std::vector<StrategyDetailSection> out;
    if (!value || !value->isList()) return out;
    const json::Json& list = value->raw();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) continue;
        // The path is built by hand because the loop walks the raw list. It uses the original
        // index, so the third element is reported as [2] even if the first two were skipped.
        const json::Obj r(list[i], value->path() + '[' + std::to_string(i) + ']');
        StrategyDetailSection s{r.opt<QString>("title", {}), r.opt<QString>("body", {})};
        if (s.isRenderable()) out.push_back(std::move(s));
    }
    return out;
}

StrategyPlaybookSection StrategyPlaybookSection::fromJson(const json::Obj& r) {
    StrategyPlaybookSection s;
    s.title = r.opt<QString>("title", {});
    if (const auto items = r.maybe<json::Value>("items")) {
        for (const json::Value& e : items->list<json::Value>()) {  // must be a list
            // Skipping here keeps a number or null in the list from reaching the text conversion.
            if (!e.isString()) continue;
            QString text = e.as<QString>();
            if (text.trimmed().isEmpty()) continue;
            s.items.push_back(std::move(text));
        }
    }
    return s;
}

std::vector<StrategyPlaybookSection> parseStrategyPlaybookSections(const std::optional<json::Value>& value) {
    std::vector<StrategyPlaybookSection> out;
    if (!value || !value->isList()) return out;
    const json::Json& list = value->raw();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) continue;
        auto s = StrategyPlaybookSection::fromJson(json::Obj(list[i], value->path() + '[' + std::to_string(i) + ']'));
        // A title alone does not save a section; compare the detail sections, where it does.
        if (!s.items.empty()) out.push_back(std::move(s));
    }
    return out;
}

StrategyBacktest StrategyBacktest::fromJson(const json::Obj& r) {
    StrategyBacktest b;
    // Missing figures stay none, so they cannot be mistaken for a measured 0; just the note
    // defaults to empty text.
    b.samples = r.maybe<int>("samples");
    b.annualReturnPct = r.maybe<double>("annual_return_pct");
    b.profitFactor = r.maybe<double>("profit_factor");
    b.maxDrawdownPct = r.maybe<double>("max_drawdown_pct");
    b.bestTradePct = r.maybe<double>("best_trade_pct");
    b.worstTradePct = r.maybe<double>("worst_trade_pct");
    b.note = r.opt<QString>("note", {});
    return b;
}

std::optional<StrategyBacktest> parseStrategyBacktest(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    return StrategyBacktest::fromJson(value->obj());
}

StrategyExample StrategyExample::fromJson(const json::Obj& r) {
    StrategyExample e;
    e.tsCode = r.opt<QString>("ts_code", {});
    e.name = r.opt<QString>("name", {});
    e.eventDate = r.opt<QString>("event_date", {});
    e.entryPrice = r.maybe<double>("entry_price");
    e.afterPct = r.maybe<double>("after_pct");
    r.dropped<double>("after_bars");
    r.dropped<double>("max_drawdown");
    e.note = r.opt<QString>("note", {});
    // Anything but a list, or a list of fewer than two points, leaves the curve out without
    // failing the example. The elements of a longer list are then read as numbers.
    if (const auto curve = r.tolerant("curve"); curve && curve->isList() && curve->raw().size() >= 2)
        e.curve = curve->list<double>();
    return e;
}

std::optional<StrategyRuler> StrategyRuler::from(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Obj r = value->obj();
    const auto entry = r.maybe<int>("entry_i");
    // Without an entry index there is nothing to place the bars against, so the whole ruler is
    // dropped. Its range is not checked here.
    if (!entry) return std::nullopt;
    StrategyRuler ruler;
    ruler.entryI = *entry;
    ruler.bars = r.list("bars", [](const json::Obj& b) {
        b.dropped<double>("h");
        b.dropped<double>("l");
        // A missing close stays missing: drawn as 0 it would put a cliff in the figure.
        return StrategyRulerBar{b.maybe<double>("c")};
    });
    ruler.exitI = r.maybe<int>("exit_i");
    return ruler;
}

bool StrategyRuler::ok() const {
    const int count = static_cast<int>(bars.size());
    // Needs two bars and an entry inside them. With 5 bars and entryI = 2, an exit of 3 or 4
    // passes, while 2 or 5 fails; no exit at all also passes.
    if (count < 2 || entryI < 0 || entryI >= count) return false;
    return !exitI || (*exitI > entryI && *exitI < count);
}

std::vector<double> StrategyRuler::closes() const {
    std::vector<double> out;
    out.reserve(bars.size());
    // One value per bar, so entryI and exitI remain valid indexes into the result. Comparisons
    // with NaN are false, so test for it explicitly.
    for (const auto& b : bars) out.push_back(b.close.value_or(std::numeric_limits<double>::quiet_NaN()));
    return out;
}

bool StrategyRuler::hasEveryClose() const {
    // True for an empty list as well, so it does not replace ok().
    return std::all_of(bars.begin(), bars.end(), [](const StrategyRulerBar& b) { return b.close.has_value(); });
}

StrategyExamples StrategyExamples::fromJson(const json::Obj& r) {
    StrategyExamples x;
    // If the strategy object is absent, id and name stay empty and the rest is still read.
    if (const auto s = r.maybe<json::Obj>("strategy")) {
        x.id = s->opt<QString>("id", {});
        x.name = s->opt<QString>("name", {});
    }
    x.cond = r.opt<QString>("cond", {});
    x.note = r.opt<QString>("note", {});
    x.examples = r.list("examples", StrategyExample::fromJson);
    // A ruler that is not an object becomes none, so the examples can be used without it.
    x.ruler = StrategyRuler::from(r.tolerant("ruler"));
    return x;
}

StrategyPractice StrategyPractice::fromJson(const json::Obj& r) {
    StrategyPractice p;
    p.signal = r.flag("signal");
    p.text = r.opt<QString>("text", {});
    r.dropped<QString>("why");
    return p;
}

}  // namespace vt
