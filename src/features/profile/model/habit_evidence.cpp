/*
 * Turns the loosely typed evidence of a habit or card into one of five typed figures.
 * HabitEvidence::tryParse picks the kind by the text of "type" and hands the same object to that
 * kind's fromJson, which reads its keys and then checks the numbers against each other. A misread
 * key and a failed check both surface as FormatError; tryParse turns that into no figure, while a
 * direct call of a fromJson lets it through.
 */
#include "features/profile/model/habit_evidence.h"

#include "core/errors.h"

#include <algorithm>

namespace vt {

namespace {

// Throws the same exception type that tryParse catches, so a broken rule drops one figure and not
// the profile around it.
void check(bool ok, const char* message) {
    if (!ok) throw FormatError(message);
}

}  // namespace

EvidenceTone evidenceToneParse(const std::optional<json::Value>& value) {
    if (!value || !value->isString()) return EvidenceTone::neutral;
    // get_ref throws on a value that is not text, so the isString test has to come first.
    const std::string& s = value->raw().get_ref<const std::string&>();
    if (s == "good") return EvidenceTone::good;
    if (s == "bad") return EvidenceTone::bad;
    return EvidenceTone::neutral;
}

// Parts without entries give 0, and so do parts that all count 0; a caller dividing by the total
// has to allow for that.
int SplitEvidence::total() const {
    int sum = 0;
    for (const SplitPart& p : parts) sum += p.n;
    return sum;
}

SplitEvidence SplitEvidence::fromJson(const json::Obj& r) {
    SplitEvidence e;
    e.parts = r.list("parts", [](const json::Obj& o) {
        SplitPart p;
        p.label = o.req<QString>("label");
        p.n = o.req<int>("n");
        // Only the tone is read tolerantly: an unknown one becomes neutral, whereas a missing
        // label or count drops the whole figure.
        p.tone = evidenceToneParse(o.tolerant("tone"));
        return p;
    });
    check(!e.parts.empty() && std::none_of(e.parts.begin(), e.parts.end(), [](const SplitPart& p) { return p.n < 0; }),
          "split 没有分段或个数为负");
    e.unit = r.req<QString>("unit");
    return e;
}

BarsEvidence BarsEvidence::fromJson(const json::Obj& r) {
    BarsEvidence e;
    const json::Value items = r.req<json::Value>("items");
    e.items = items.list([](const json::Obj& o) {
        BarsItem b;
        b.label = o.req<QString>("label");
        b.value = o.req<double>("value");
        b.text = o.req<QString>("text");
        return b;
    });
    // The unit read next is not kept, yet it stays required: without it the figure is dropped.
    check(!e.items.empty(), "bars 没有条");
    (void)r.req<QString>("unit");
    e.isSigned = r.req<bool>("signed");
    return e;
}

RateEvidence RateEvidence::fromJson(const json::Obj& r) {
    RateEvidence e;
    e.rangeText = r.req<QString>("range_text");
    e.n = r.req<int>("n");
    e.hits = r.req<int>("hits");
    e.lo = r.req<double>("lo");
    e.hi = r.req<double>("hi");
    // n is at least 1, so hits / n can be formed: 3 of 5 passes, 6 of 5 does not. The bounds are
    // only held in order, not to a range.
    check(e.n > 0 && e.hits >= 0 && e.hits <= e.n && e.lo <= e.hi, "rate 的分子分母或区间不成立");
    e.label = r.req<QString>("label");
    e.unit = r.req<QString>("unit");
    return e;
}

ProgressEvidence ProgressEvidence::fromJson(const json::Obj& r) {
    ProgressEvidence e;
    e.need = r.req<int>("need");
    e.have = r.req<int>("have");
    // need is at least 1, so have / need never divides by zero.
    check(e.need > 0 && e.have >= 0, "progress 的数不成立");
    e.unit = r.req<QString>("unit");
    e.label = r.opt<QString>("label", {});
    return e;
}

// Starting from 0 covers the case without bins; bins (3, 5) and (4, 1) give 5.
int HistEvidence::peak() const {
    int top = 0;
    for (const HistBin& b : bins) top = std::max({top, b.a, b.b});
    return top;
}

HistEvidence HistEvidence::fromJson(const json::Obj& r) {
    HistEvidence e;
    const auto series = r.req<json::Value>("series").list<QString>();
    e.edges = r.req<json::Value>("edges").list<QString>();
    e.bins = r.req<json::Value>("bins").list([](const json::Obj& o) {
        HistBin b;
        (void)o.req<QString>("label");
        b.a = o.req<int>("a");
        b.b = o.req<int>("b");
        b.text = o.req<QString>("text");
        return b;
    });
    e.zero = r.maybe<int>("zero");
    // Edges lie between bins, so 4 bins need 3 edges and a single bin needs none. The size of
    // series is checked here, before its two elements are indexed below.
    check(series.size() == 2 && !e.bins.empty() && e.bins.size() == e.edges.size() + 1, "hist 的组 / 档 / 刻度对不上");
    e.series = {series[0], series[1]};
    const char* counts = "hist 个数为负或 0 线不在刻度上";
    check(std::none_of(e.bins.begin(), e.bins.end(), [](const HistBin& b) { return b.a < 0 || b.b < 0; }), counts);
    // With 3 edges the zero line may be 0 to 2; with a single bin there are no edges, so any zero
    // line fails.
    check(!e.zero || (*e.zero >= 0 && *e.zero < static_cast<int>(e.edges.size())), counts);
    return e;
}

std::optional<HabitEvidence> HabitEvidence::tryParse(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Obj r = value->obj();
    const auto type = r.tolerant("type");
    if (!type || !type->isString()) return std::nullopt;
    const std::string& t = type->raw().get_ref<const std::string&>();
    try {
        if (t == "split") return HabitEvidence{SplitEvidence::fromJson(r)};
        if (t == "bars") return HabitEvidence{BarsEvidence::fromJson(r)};
        if (t == "rate") return HabitEvidence{RateEvidence::fromJson(r)};
        if (t == "progress") return HabitEvidence{ProgressEvidence::fromJson(r)};
        if (t == "hist") return HabitEvidence{HistEvidence::fromJson(r)};
    } catch (const FormatError&) {
        // A type error or a failed check: the figure is left out.
    }
    // Reached by an unknown type as well as after a caught error.
    return std::nullopt;
}

}  // namespace vt
