/*
 * Holds the rules of the back-test form, from a previous request to the next one. fromLast
 * restores the plain values, but leaves the mode and entry pattern unset; settle chooses those
 * once the catalogues are there, because only then can a remembered id be checked. whyBlocked then
 * tells whether both picks exist, and request writes the JSON under the same keys that fromLast
 * and settle read, so a sent request can seed the form again.
 */
#include "features/backtest/model/backtest_form_state.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Gives a reference into `last`, or to a shared null when there is no object or no such key, so
// callers need no check of their own. The reference is valid only as long as `last` is.
const json::Json& member(const std::optional<json::Json>& last, const char* key) {
    static const json::Json null;
    if (!last || !last->is_object()) return null;
    const auto it = last->find(key);
    return it == last->end() ? null : *it;
}

// Fractions are cut toward zero: 12.9 gives 12.
std::optional<int> intOf(const json::Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double t = std::trunc(v.get<double>());
    // The bounds keep the cast inside int, and the negated form also turns NaN away, since every
    // comparison with NaN is false. 3e9 counts as absent.
    if (!(t >= -2e9 && t <= 2e9)) return std::nullopt;
    return static_cast<int>(t);
}

std::optional<double> dblOf(const json::Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<QString> textOf(const json::Json& v) {
    if (!v.is_string()) return std::nullopt;
    return QString::fromStdString(v.get_ref<const std::string&>());
}

// The member pointer lets one search serve patterns by `id` and modes by `mode`.
template <class T>
bool hasId(const std::vector<T>& list, const QString& id, QString T::*field) {
    return std::any_of(list.begin(), list.end(), [&](const T& x) { return x.*field == id; });
}

}  // namespace

// Each missing or mistyped key falls back to the value a fresh form has, except that the optional
// limits stay unset.
BacktestFormState BacktestFormState::fromLast(const std::optional<json::Json>& last) {
    BacktestFormState s;
    if (const auto d = textOf(member(last, "direction"))) s.direction = *d;
    s.exitPattern = textOf(member(last, "exit_pattern"));
    s.hold = intOf(member(last, "hold_bars")).value_or(10);
    s.stopLossPct = dblOf(member(last, "stop_loss_pct"));
    s.takeProfitPct = dblOf(member(last, "take_profit_pct"));
    s.universe = intOf(member(last, "universe_n")).value_or(400);
    s.slotCount = intOf(member(last, "max_concurrent")).value_or(5);
    s.yearFrom = intOf(member(last, "year_from"));
    return s;
}

std::vector<TrainPattern> BacktestFormState::entries(const std::vector<TrainPattern>& patterns) {
    std::vector<TrainPattern> out;
    std::copy_if(patterns.begin(), patterns.end(), std::back_inserter(out), [](const TrainPattern& p) { return !p.isExit(); });
    return out;
}

std::vector<TrainPattern> BacktestFormState::exits(const std::vector<TrainPattern>& patterns) {
    std::vector<TrainPattern> out;
    std::copy_if(patterns.begin(), patterns.end(), std::back_inserter(out), [](const TrainPattern& p) { return p.isExit(); });
    return out;
}

std::vector<TrainMode> BacktestFormState::backtestable(const std::vector<TrainMode>& modes) {
    std::vector<TrainMode> out;
    std::copy_if(modes.begin(), modes.end(), std::back_inserter(out), [](const TrainMode& m) { return m.canBacktest && m.ready; });
    return out;
}

// The back-test reason comes first; the mode's general reason stands in when that is empty.
QString BacktestFormState::whyNoBacktest(const TrainMode& mode) {
    return mode.backtestReason.isEmpty() ? mode.reason : mode.backtestReason;
}

// The complement of backtestable, less the modes without any reason: a mode in neither list has
// nothing to tell the user.
std::vector<TrainMode> BacktestFormState::blocked(const std::vector<TrainMode>& modes) {
    std::vector<TrainMode> out;
    std::copy_if(modes.begin(), modes.end(), std::back_inserter(out), [](const TrainMode& m) {
        return !(m.canBacktest && m.ready) && !whyNoBacktest(m).isEmpty();
    });
    return out;
}

// Searches only the back-testable modes, so a pick that has since become unavailable gives none.
// The result is a copy.
std::optional<TrainMode> BacktestFormState::current(const std::vector<TrainMode>& modes) const {
    if (!mode) return std::nullopt;
    for (const TrainMode& m : backtestable(modes))
        if (m.mode == *mode) return m;
    return std::nullopt;
}

void BacktestFormState::settle(const std::vector<TrainPattern>& patterns, const std::vector<TrainMode>& modes,
                               const std::optional<json::Json>& last, const std::optional<QString>& initialPattern) {
    const auto entryList = entries(patterns);
    const auto exitList = exits(patterns);
    const auto modeList = backtestable(modes);
    // Dropping a stale pick comes before choosing, so that the next step can replace it. An empty
    // catalogue clears the pick too.
    if (entryPattern && !hasId(entryList, *entryPattern, &TrainPattern::id)) entryPattern.reset();
    if (!entryPattern && !entryList.empty()) {
        // The previous request wins over the page's initial pattern, then the first entry in the
        // list. With "a" remembered, "b" initial and a list of c, b, the result is b.
        for (const auto& candidate : {textOf(member(last, "entry_pattern")), initialPattern}) {
            if (candidate && hasId(entryList, *candidate, &TrainPattern::id)) {
                entryPattern = candidate;
                break;
            }
        }
        if (!entryPattern) entryPattern = entryList.front().id;
    }
    // A mode the list no longer offers as back-testable is picked again (none while no
    // list is there): what is sent is always a card on screen.
    if (mode && !hasId(modeList, *mode, &TrainMode::mode)) mode.reset();
    if (!mode && !modeList.empty()) {
        const auto wanted = textOf(member(last, "mode"));
        mode = wanted && hasId(modeList, *wanted, &TrainMode::mode) ? *wanted : modeList.front().mode;
    }
    // An exit pattern is optional, so a dropped one is not replaced.
    if (exitPattern && !hasId(exitList, *exitPattern, &TrainPattern::id)) exitPattern.reset();
    // Must follow the choice of mode, since it depends on the mode just settled. The earlier
    // direction is not remembered when a later mode allows shorting.
    if (const auto m = current(modes); m && !m->allowShort) direction = QStringLiteral("long");
}

// The missing entry pattern is reported first. modesLoading matters only while no mode is picked;
// it separates a list still on its way from one that offers nothing.
std::optional<QString> BacktestFormState::whyBlocked(bool modesLoading) const {
    if (!entryPattern) return QStringLiteral("先在上面挑一个入场形态");
    if (mode) return std::nullopt;
    if (modesLoading) return QStringLiteral("品类清单还在取 —— 取到了才知道在什么上面跑");
    return QStringLiteral("没有可回测的品类，跑不了 —— 上面那一项是空的");
}

// Unset options are left out instead of sent as null, and so is the direction "long", which
// fromLast assumes when the key is absent. Call it once whyBlocked gives none: without an entry
// pattern the key would carry an empty text.
json::Json BacktestFormState::request() const {
    json::Json r = json::Json::object();
    r["entry_pattern"] = entryPattern.value_or(QString()).toStdString();
    if (mode) r["mode"] = mode->toStdString();
    if (direction != QLatin1String("long")) r["direction"] = direction.toStdString();
    r["hold_bars"] = hold;
    if (stopLossPct) r["stop_loss_pct"] = *stopLossPct;
    if (takeProfitPct) r["take_profit_pct"] = *takeProfitPct;
    if (exitPattern) r["exit_pattern"] = exitPattern->toStdString();
    r["universe_n"] = universe;
    r["max_concurrent"] = slotCount;
    if (yearFrom) r["year_from"] = *yearFrom;
    return r;
}

}  // namespace vt
