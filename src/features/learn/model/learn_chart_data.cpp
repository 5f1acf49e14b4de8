/*
 * Turns the loosely written JSON of a lesson chart into bars, overlays and an optional sub-chart.
 * The bars are read first and strictly: a single bad one gives up the chart, because the other
 * parts point at bars by position. Overlays are read leniently, and an entry that lacks what it
 * needs is dropped while the rest stay. One case is harsher: a position that is present but not a
 * number throws out of LearnChartData::tryFrom.
 */
#include "features/learn/model/learn_chart_data.h"

#include "features/learn/model/learn_reading.h"

namespace vt {

using namespace learnread;

namespace {

using json::Json;

// A position: absent or null none, a number its integer part, anything else fails.
std::optional<int> position(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    if (!v) return std::nullopt;
    if (!v->isNumber()) (void)r.maybe<double>(key);  // throws with the key's path
    return intPart(v->raw());
}

// The pointer borrows from obj and is valid as long as obj is. A member that is present but null
// gives a pointer to a JSON null, so callers still check the type.
const Json* member(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// An entry that cannot be read stays as an empty slot and is not removed. Otherwise later values
// would move one place to the left and no longer belong to the same position.
LearnSeries seriesOf(const Json& list) {
    LearnSeries out;
    out.reserve(list.size());
    for (const Json& e : list) out.push_back(finite(e));
    return out;
}

// The order is open, high, low, close and then an optional volume, so [10, 12, 9, 11] is a
// complete bar. Fewer than four items, or one of the four unreadable, gives nothing.
std::optional<KlineBar> bar(int position, const Json& e) {
    if (!e.is_array() || e.size() < 4) return std::nullopt;
    double v[4];
    for (std::size_t k = 0; k < 4; ++k) {
        const auto d = finite(e[k]);
        if (!d) return std::nullopt;
        v[k] = *d;
    }
    KlineBar b;
    b.index = position;
    b.open = v[0];
    b.high = v[1];
    b.low = v[2];
    b.close = v[3];
    // A volume that cannot be read becomes 0, as it is not worth losing the bar and with it the
    // whole chart.
    if (e.size() >= 5) b.volume = finite(e[4]).value_or(0);
    return b;
}

// A line needs its list of values, while the label may be empty. The number of values is not
// compared with the number of bars.
std::optional<LearnLine> line(const json::Value& v) {
    if (!v.isObject()) return std::nullopt;
    const Json* values = member(v.raw(), "values");
    if (!values || !values->is_array()) return std::nullopt;
    const json::Obj r(v.raw(), v.path());
    return LearnLine{text(r, "label"), seriesOf(*values)};
}

std::optional<LearnMark> mark(const json::Value& v) {
    if (!v.isObject()) return std::nullopt;
    const json::Obj r(v.raw(), v.path());
    // The position is read before the text is tested, so one of the wrong type throws even when
    // the mark would have been dropped for having no text.
    const auto i = position(r, "i");
    QString t = text(r, "text");
    if (!i || t.isEmpty()) return std::nullopt;
    const Json* pos = member(v.raw(), "pos");
    // Just the exact string "below" puts a mark below; a missing pos, another type or another word
    // all count as above.
    const bool below = pos && pos->is_string() && pos->get_ref<const std::string&>() == "below";
    return LearnMark{*i, std::move(t), !below};
}

std::optional<LearnTag> tag(const json::Value& v) {
    if (!v.isObject()) return std::nullopt;
    const json::Obj r(v.raw(), v.path());
    const auto i = position(r, "i");
    const Json* p = member(v.raw(), "price");
    const auto price = p ? finite(*p) : std::nullopt;
    QString t = text(r, "text");
    // A tag needs position, price and text. A level differs: it needs its price alone and keeps an
    // empty text.
    if (!i || !price || t.isEmpty()) return std::nullopt;
    return LearnTag{*i, *price, std::move(t)};
}

std::optional<LearnLevel> level(const json::Value& v) {
    if (!v.isObject()) return std::nullopt;
    const Json* p = member(v.raw(), "price");
    const auto price = p ? finite(*p) : std::nullopt;
    if (!price) return std::nullopt;
    const json::Obj r(v.raw(), v.path());
    return LearnLevel{*price, text(r, "text")};
}

// The ends may come in either order and may reach past the chart. With 30 bars, 35 to 25 becomes
// 25 to 29, while -5 to -1 and 30 to 40 lie wholly outside and are dropped.
std::optional<LearnZone> zone(const json::Value& v, int barCount) {
    if (!v.isObject()) return std::nullopt;
    const json::Obj r(v.raw(), v.path());
    const auto from = position(r, "from");
    const auto to = position(r, "to");
    if (!from || !to) return std::nullopt;
    const int lo = std::min(*from, *to);
    const int hi = std::max(*from, *to);
    if (hi < 0 || lo >= barCount) return std::nullopt;
    return LearnZone{std::max(lo, 0), std::min(hi, barCount - 1), text(r, "text")};
}

// Each entry of an optional list, read by fn; absent or not a list is empty.
template <class F>
void eachEntry(const json::Obj& chart, const char* key, F&& fn) {
    const auto v = chart.tolerant(key);
    if (!v || !v->isList()) return;
    std::size_t i = 0;
    // The counter moves on for each entry, including those fn drops, so the path in an error, such
    // as lines[2], names the entry's place in the source list.
    for (const Json& e : v->raw()) fn(json::Value(e, v->path() + '[' + std::to_string(i++) + ']'));
}

}  // namespace

// The two small kinds start from 10 and the others from 11 before scaling: at 1.5 that is 15 and
// 16.5.
double learnLabelFontSize(LearnLabelKind kind, double scale) {
    return (kind == LearnLabelKind::axis || kind == LearnLabelKind::subLevel ? 10 : 11) * scale;
}

std::optional<LearnChartSub> LearnChartSub::tryFrom(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* kind = member(value, "kind");
    if (!kind || !kind->is_string() || kind->get_ref<const std::string&>().empty()) return std::nullopt;
    // The volume kind is complete by its name and skips the test for data below. One constant is
    // kept and a copy of it returned.
    if (kind->get_ref<const std::string&>() == "vol") {
        static const LearnChartSub volume{QStringLiteral("vol"), {}, std::nullopt, {}};
        return volume;
    }
    LearnChartSub s;
    s.kind = QString::fromStdString(kind->get_ref<const std::string&>());
    if (const Json* series = member(value, "series"); series && series->is_object()) {
        // Members that are not lists are skipped one by one, so a bad series does not cost the
        // others.
        for (auto it = series->begin(); it != series->end(); ++it)
            if (it.value().is_array()) s.series.emplace_back(QString::fromStdString(it.key()), seriesOf(it.value()));
    }
    if (const Json* hist = member(value, "hist"); hist && hist->is_array()) s.hist = seriesOf(*hist);
    // Another kind needs at least one series or a histogram to be drawn; levels alone are not
    // enough. An empty list still counts as present.
    if (s.series.empty() && !s.hist) return std::nullopt;
    if (const Json* levels = member(value, "levels"); levels && levels->is_array()) {
        for (const Json& e : *levels)
            if (const auto d = finite(e)) s.levels.push_back(*d);
    }
    return s;
}

// Reads in a fixed order: the bars come first because their number n is the limit for the marks,
// tags and zones after them.
std::optional<LearnChartData> LearnChartData::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const Json* bars = member(value.raw(), "bars");
    if (!bars || !bars->is_array() || bars->empty()) return std::nullopt;
    LearnChartData d;
    d.bars.reserve(bars->size());
    int k = 0;
    for (const Json& e : *bars) {
        // k is the bar's place in the list and becomes its index. Skipping a bad bar would shift
        // or break the positions the overlays use, so the whole chart is refused.
        auto b = bar(k++, e);
        if (!b) return std::nullopt;
        d.bars.push_back(std::move(*b));
    }
    const int n = static_cast<int>(d.bars.size());
    const json::Obj chart(value.raw(), value.path());
    eachEntry(chart, "lines", [&](const json::Value& v) {
        if (auto l = line(v)) d.lines.push_back(std::move(*l));
    });
    // Marks and tags outside the bars are dropped: with 30 bars, 29 is kept and 30 is not. A zone
    // is cut to fit instead, since part of it may still be visible.
    eachEntry(chart, "marks", [&](const json::Value& v) {
        if (auto m = mark(v); m && m->i >= 0 && m->i < n) d.marks.push_back(std::move(*m));
    });
    eachEntry(chart, "tags", [&](const json::Value& v) {
        if (auto t = tag(v); t && t->i >= 0 && t->i < n) d.tags.push_back(std::move(*t));
    });
    eachEntry(chart, "levels", [&](const json::Value& v) {
        if (auto l = level(v)) d.levels.push_back(std::move(*l));
    });
    eachEntry(chart, "zones", [&](const json::Value& v) {
        if (auto z = zone(v, n)) d.zones.push_back(std::move(*z));
    });
    // A sub-chart that cannot be read leaves d.sub empty and the main chart stands.
    if (const Json* sub = member(value.raw(), "sub")) d.sub = LearnChartSub::tryFrom(*sub);
    return d;
}

}  // namespace vt
