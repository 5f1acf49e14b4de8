/*
 * Keeps two layers of chart settings, the stored ones and a link's temporary choice, and publishes
 * the second laid over the first. A setter copies persisted_, changes the copy and passes it to
 * commit, which replaces persisted_, drops the link fields the player has just overridden,
 * publishes the merge and then saves. Because the copy is taken from persisted_ and not from the
 * published state, editing one setting does not save a link's choice in another. build has to run
 * first, since it fills prefs_ and persisted_.
 */
#include "features/training/state/indicator_prefs.h"

#include "core/error_text.h"
#include "features/training/model/indicator_choices.h"
#include "services/storage_providers.h"

#include <QDebug>
#include <QStringList>

#include <exception>

namespace vt {

namespace {

// load and save share these keys, so renaming one makes load miss what was stored under the old
// name.
const QString kOverlaysKey = QStringLiteral("vt.chart_overlays");
const QString kSubKey = QStringLiteral("vt.chart_sub");
const QString kPriceAxisKey = QStringLiteral("vt.price_axis");
const QString kCandleStyleKey = QStringLiteral("vt.candle_style");
const QString kChartModeKey = QStringLiteral("vt.chart_mode");
const QString kParamsKey = QStringLiteral("vt.indicator_params");
const QString kPeriodKey = QStringLiteral("vt.chart_period");
const QString kIntradayPeriodKey = QStringLiteral("vt.chart_period_intraday");
const QString kStratLevelsKey = QStringLiteral("vt.strat_levels");

// Absent text and an unknown name both end in the fallback.
template <class E>
E enumOr(const std::optional<QString>& text, E fallback) {
    if (!text) return fallback;
    return vtFromName<E>(*text).value_or(fallback);
}

// Keeps the first position of a repeated value, which preserves the insertion order of the sets.
template <class E>
void addOnce(std::vector<E>& set, E value) {
    if (std::find(set.begin(), set.end(), value) == set.end()) set.push_back(value);
}

// The comma has to match the separator load splits on; an empty set gives empty text.
template <class E>
QString joinNames(const std::vector<E>& set) {
    QStringList names;
    for (E e : set) names << vtName(e);
    return names.join(QLatin1Char(','));
}

// The first pair with the key wins. If its value is unknown, fromQuery leaves the field unset and
// does not try a later pair.
std::optional<QString> queryValue(const QList<std::pair<QString, QString>>& query, const char* key) {
    for (const auto& [k, v] : query)
        if (k == QLatin1String(key)) return v;
    return std::nullopt;
}

}  // namespace

IndicatorPrefs IndicatorPrefs::load(const Prefs& prefs) {
    IndicatorPrefs p;
    if (const auto text = prefs.getString(kOverlaysKey)) {
        // An absent key keeps the default overlay, but present text replaces it, so the default is
        // cleared first. Empty text is what joinNames writes for no overlays and must load as
        // none.
        p.overlays.clear();
        if (!text->isEmpty()) {
            for (const QString& word : text->split(QLatin1Char(',')))
                if (const auto o = vtFromName<VtOverlay>(word)) addOnce(p.overlays, *o);
        }
    }
    if (const auto text = prefs.getString(kSubKey)) {
        for (const QString& word : text->split(QLatin1Char(','))) {
            const auto s = vtFromName<VtSubIndicator>(word.trimmed());
            // Unknown names and none are skipped, so the set holds real sub-charts and "no
            // sub-chart" is the empty set.
            if (s && *s != VtSubIndicator::none) addOnce(p.subs, *s);
        }
    }
    p.priceAxis = enumOr(prefs.getString(kPriceAxisKey), VtPriceAxis::normal);
    p.candleStyle = enumOr(prefs.getString(kCandleStyleKey), VtCandleStyle::solid);
    p.mode = enumOr(prefs.getString(kChartModeKey), VtChartMode::candle);
    p.params = VtIndicatorParams::decode(prefs.getString(kParamsKey).value_or(QString()));
    const VtPeriod period = enumOr(prefs.getString(kPeriodKey), VtPeriod::day);
    // Each slot accepts only its own kind: a minute period found here becomes day, and a day
    // period in the intraday slot below becomes min1. periodFor and merged rely on this split.
    p.period = isDayPeriod(period) ? period : VtPeriod::day;
    const VtPeriod intraday = enumOr(prefs.getString(kIntradayPeriodKey), VtPeriod::min1);
    p.intradayPeriod = isDayPeriod(intraday) ? VtPeriod::min1 : intraday;
    // Only the exact text "false" hides the levels; an absent key or other text shows them.
    p.showStrategyLevels = prefs.getString(kStratLevelsKey) != QStringLiteral("false");
    return p;
}

VtPeriod IndicatorPrefs::periodFor(const std::vector<VtPeriod>& offered) const {
    // at(0) throws std::out_of_range on an empty list.
    const VtPeriod saved = isDayPeriod(offered.at(0)) ? period : intradayPeriod;
    return within(saved, offered);
}

// Sets with the same members in another order are equal. A new field must be added here by hand,
// or a change to it alone would go unnoticed by comparisons.
bool IndicatorPrefs::operator==(const IndicatorPrefs& o) const {
    return sameMembers(overlays, o.overlays) && sameMembers(subs, o.subs) && priceAxis == o.priceAxis &&
           candleStyle == o.candleStyle && mode == o.mode && params == o.params && period == o.period &&
           intradayPeriod == o.intradayPeriod && showStrategyLevels == o.showStrategyLevels;
}

ChartUrlParams ChartUrlParams::fromQuery(const QList<std::pair<QString, QString>>& query) {
    ChartUrlParams c;
    if (const auto v = queryValue(query, "sub")) {
        const auto s = vtFromName<VtSubIndicator>(*v);
        // none is dropped because merged would otherwise replace the stored sub-charts with a set
        // holding just none.
        if (s && *s != VtSubIndicator::none) c.sub = s;
    }
    if (const auto v = queryValue(query, "overlay")) c.overlay = vtFromName<VtOverlay>(*v);
    if (const auto v = queryValue(query, "period")) c.period = vtFromName<VtPeriod>(*v);
    return c;
}

QList<std::pair<QString, QString>> ChartUrlParams::toAction() const {
    QList<std::pair<QString, QString>> out;
    if (sub) out.append({QStringLiteral("sub"), vtName(*sub)});
    if (overlay) out.append({QStringLiteral("overlay"), vtName(*overlay)});
    if (period) out.append({QStringLiteral("period"), vtName(*period)});
    return out;
}

ChartUrlParams ChartUrlParams::without(bool dropOverlay, bool dropPeriod, bool dropSub) const {
    ChartUrlParams c = *this;
    if (dropOverlay) c.overlay.reset();
    if (dropPeriod) c.period.reset();
    if (dropSub) c.sub.reset();
    return c;
}

// Rereads the stored layer in full and leaves transient_ as it is, so a link's choice already held
// is merged into the result.
IndicatorPrefs IndicatorPrefsController::build(state::Ref& ref) {
    prefs_ = ref.watch(prefsProvider);
    persisted_ = IndicatorPrefs::load(*prefs_);
    return merged();
}

// The link's fields combine differently: its overlay joins the stored ones, its sub-chart replaces
// them, and its period goes into the slot of its kind. With overlays {A} and subs {A, B} stored, a
// link with overlay C and sub C shows overlays {A, C} and subs {C}.
IndicatorPrefs IndicatorPrefsController::merged() const {
    if (!transient_.isNotEmpty()) return persisted_;
    IndicatorPrefs m = persisted_;
    if (transient_.overlay) addOnce(m.overlays, *transient_.overlay);
    if (transient_.sub) m.subs = {*transient_.sub};
    if (transient_.period) {
        if (isDayPeriod(*transient_.period)) {
            m.period = *transient_.period;
        } else {
            m.intradayPeriod = *transient_.period;
        }
    }
    return m;
}

// The kind of p picks the slot that is compared and written; the other slot keeps its stored
// value.
QCoro::Task<> IndicatorPrefsController::setPeriod(VtPeriod p) {
    const bool day = isDayPeriod(p);
    const VtPeriod shown = day ? state().period : state().intradayPeriod;
    // A choice equal to what a link put on screen is still the player's own: save it.
    const bool fromLink = transient_.period && isDayPeriod(*transient_.period) == day;
    if (shown == p && !fromLink) co_return;
    IndicatorPrefs next = persisted_;
    (day ? next.period : next.intradayPeriod) = p;
    // transient_ holds a single period, so the link's period is dropped even when it is of the
    // other kind.
    co_await commit(std::move(next), false, true, false);
}

// Toggles s in the set on screen, and none empties that set. The link's sub-chart counts as a
// member: with {A} stored and B from a link, choosing C saves {B, C}, and choosing B saves an
// empty set.
QCoro::Task<> IndicatorPrefsController::setSub(VtSubIndicator s) {
    VtSubSet subs;
    if (s != VtSubIndicator::none) {
        subs = state().subs;
        const auto it = std::find(subs.begin(), subs.end(), s);
        if (it != subs.end()) {
            subs.erase(it);
        } else {
            subs.push_back(s);
        }
    }
    co_await setSubs(std::move(subs));
}

QCoro::Task<> IndicatorPrefsController::setSubs(VtSubSet subs) {
    // A mere reordering of the shown members is no change. With a link's sub-chart on screen even
    // an equal set goes on, so that it becomes the player's own.
    if (sameMembers(subs, state().subs) && !transient_.sub) co_return;
    IndicatorPrefs next = persisted_;
    next.subs.clear();
    for (VtSubIndicator s : subs)
        if (s != VtSubIndicator::none) addOnce(next.subs, s);
    co_await commit(std::move(next), false, false, true);
}

QCoro::Task<> IndicatorPrefsController::setOverlays(VtOverlaySet overlays) {
    if (sameMembers(overlays, state().overlays) && !transient_.overlay) co_return;
    IndicatorPrefs next = persisted_;
    next.overlays.clear();
    for (VtOverlay o : overlays) addOnce(next.overlays, o);
    co_await commit(std::move(next), true, false, false);
}

QCoro::Task<> IndicatorPrefsController::setChartMode(VtChartMode mode) {
    // A link cannot carry a mode, so comparing with the stored layer is enough and no link field
    // has to be dropped.
    if (persisted_.mode == mode) co_return;
    IndicatorPrefs next = persisted_;
    next.mode = mode;
    co_await commit(std::move(next));
}

QCoro::Task<> IndicatorPrefsController::setShowStrategyLevels(bool show) {
    if (persisted_.showStrategyLevels == show) co_return;
    IndicatorPrefs next = persisted_;
    next.showStrategyLevels = show;
    co_await commit(std::move(next));
}

QCoro::Task<> IndicatorPrefsController::setParams(VtIndicatorParams params) {
    IndicatorPrefs next = persisted_;
    next.params = params;
    co_await commit(std::move(next));
}

QCoro::Task<> IndicatorPrefsController::setCandleStyle(VtCandleStyle style) {
    IndicatorPrefs next = persisted_;
    next.candleStyle = style;
    next.mode = VtChartMode::candle;
    co_await commit(std::move(next));
}

QCoro::Task<> IndicatorPrefsController::setPriceAxis(VtPriceAxis axis) {
    IndicatorPrefs next = persisted_;
    next.priceAxis = axis;
    next.mode = VtChartMode::candle;
    co_await commit(std::move(next));
}

// Replaces the whole link choice instead of adding to it: a field missing from params no longer
// overrides its stored value. Nothing is written to the store.
void IndicatorPrefsController::applyTransient(const ChartUrlParams& params) {
    if (params == transient_) return;
    transient_ = params;
    setState(merged());
}

void IndicatorPrefsController::clearTransient() {
    if (!transient_.isNotEmpty()) return;
    transient_ = {};
    setState(merged());
}

// Works on the stored parameters and overwrites them, so a later, longer warm-up does not bring
// the earlier values back.
QCoro::Task<> IndicatorPrefsController::alignToWarmup(int warmupBars) {
    const VtIndicatorParams clamped = VtIndicatorChoices::forWarmup(warmupBars).clamp(persisted_.params);
    if (clamped == persisted_.params) co_return;
    IndicatorPrefs next = persisted_;
    next.params = clamped;
    co_await commit(std::move(next));
}

ChartSettings IndicatorPrefsController::chartSettings() const {
    const IndicatorPrefs& p = state();
    // The initializer is positional and must follow the field order of ChartSettings. The values
    // come from the published state, so a link's overlay and sub-chart are included.
    return ChartSettings{p.priceAxis, p.mode, p.overlays, p.params, p.showStrategyLevels, p.candleStyle, p.subs};
}

QCoro::Task<bool> IndicatorPrefsController::applySettings(ChartSettings s) {
    IndicatorPrefs next = persisted_;
    next.priceAxis = s.axis;
    next.candleStyle = s.style;
    next.params = s.params;
    // As the single setters: a set with the same members as shown is left alone, unless
    // a link's choice is on screen, which the player's own choice then replaces.
    const IndicatorPrefs shown = merged();
    // The flag decides both whether the set is stored and whether commit drops the link's overlay.
    // With {A} stored and B from a link, a dialog returned untouched holds {A, B}; the link makes
    // the flag true, so {A, B} is saved and the link's overlay ends.
    const bool overlays = !sameMembers(s.overlays, shown.overlays) || transient_.overlay.has_value();
    if (overlays) {
        next.overlays.clear();
        for (VtOverlay o : s.overlays) addOnce(next.overlays, o);
    }
    const bool subs = !sameMembers(s.subs, shown.subs) || transient_.sub.has_value();
    if (subs) {
        next.subs.clear();
        for (VtSubIndicator x : s.subs)
            if (x != VtSubIndicator::none) addOnce(next.subs, x);
    }
    next.showStrategyLevels = s.stratLevels;
    // The single axis and style setters force candle mode, but here the dialog's mode is assigned
    // as given.
    next.mode = s.mode;
    // ChartSettings has no period, so a link's period stays on screen.
    co_return co_await commit(std::move(next), overlays, false, subs);
}

// persisted_ and transient_ are both updated before publishing, so listeners see one consistent
// merge. Publishing comes before the awaited save, which lets a setter called during the write
// build on the new settings. A failed save rolls nothing back.
QCoro::Task<bool> IndicatorPrefsController::commit(IndicatorPrefs prefs, bool userOverlay, bool userPeriod, bool userSub) {
    persisted_ = std::move(prefs);
    if (userOverlay || userPeriod || userSub) transient_ = transient_.without(userOverlay, userPeriod, userSub);
    setState(merged());
    co_return co_await save();
}

QCoro::Task<bool> IndicatorPrefsController::save() {
    // Each write reads the newest settings, so overlapping saves end with the newest.
    const auto ref = this->ref();
    // The local copy keeps the store alive across a suspended write, even if the controller goes
    // away meanwhile.
    const std::shared_ptr<Prefs> prefs = prefs_;
    using Field = QString (*)(const IndicatorPrefs&);
    // Each save writes all of these fields in this order, whichever one changed. A new setting
    // needs an entry here and a matching read in load.
    static const std::pair<const QString*, Field> kFields[] = {
        {&kOverlaysKey, [](const IndicatorPrefs& p) { return joinNames(p.overlays); }},
        {&kSubKey, [](const IndicatorPrefs& p) { return joinNames(p.subs); }},
        {&kPriceAxisKey, [](const IndicatorPrefs& p) { return vtName(p.priceAxis); }},
        {&kCandleStyleKey, [](const IndicatorPrefs& p) { return vtName(p.candleStyle); }},
        {&kChartModeKey, [](const IndicatorPrefs& p) { return vtName(p.mode); }},
        {&kParamsKey, [](const IndicatorPrefs& p) { return p.params.encode(); }},
        {&kPeriodKey, [](const IndicatorPrefs& p) { return vtName(p.period); }},
        {&kIntradayPeriodKey, [](const IndicatorPrefs& p) { return vtName(p.intradayPeriod); }},
        {&kStratLevelsKey,
         [](const IndicatorPrefs& p) { return p.showStrategyLevels ? QStringLiteral("true") : QStringLiteral("false"); }},
    };
    for (const auto& [key, field] : kFields) {
        // Checked again after every write, because persisted_ may only be read while the
        // controller is alive. A disposed controller or absent store returns true and is not
        // reported as a failed save.
        if (!ref.alive() || !prefs) co_return true;
        std::exception_ptr error;
        const QString text = field(persisted_);
        try {
            co_await prefs->setString(*key, text);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            qWarning().noquote() << QStringLiteral("保存指标偏好失败: ") + errorText(error);
            // The first failure ends the save: fields written before it stay stored, and this pass
            // does not try the later ones.
            co_return false;
        }
    }
    co_return true;
}

}  // namespace vt
