#pragma once
// The player's chart settings, saved in the preference store, with a link's transient
// chart choice laid over them (shown, never saved).

#include "kline/model/indicator_params.h"
#include "kline/model/vt_period.h"
#include "state/state.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

class Prefs;

// Insertion-ordered sets: the stored text keeps the order in which members came.
using VtOverlaySet = std::vector<VtOverlay>;
using VtSubSet = std::vector<VtSubIndicator>;

struct IndicatorPrefs {
    VtOverlaySet overlays{VtOverlay::ma};
    VtSubSet subs;
    VtPriceAxis priceAxis = VtPriceAxis::normal;
    VtCandleStyle candleStyle = VtCandleStyle::solid;
    VtChartMode mode = VtChartMode::candle;
    VtIndicatorParams params;
    VtPeriod period = VtPeriod::day;
    VtPeriod intradayPeriod = VtPeriod::min1;
    bool showStrategyLevels = true;

    // Each field from its key; an unreadable value falls back for that field alone.
    static IndicatorPrefs load(const Prefs& prefs);

    // The saved day or minute period, by the kind of the first offered one, kept within
    // the offered list. The list must not be empty.
    VtPeriod periodFor(const std::vector<VtPeriod>& offered) const;

    // The sets compare as sets.
    bool operator==(const IndicatorPrefs& o) const;
};

// Every chart setting the settings dialog hands back at once.
struct ChartSettings {
    VtPriceAxis axis = VtPriceAxis::normal;
    VtChartMode mode = VtChartMode::candle;
    VtOverlaySet overlays;
    VtIndicatorParams params;
    bool stratLevels = true;
    VtCandleStyle style = VtCandleStyle::solid;
    VtSubSet subs;

    bool operator==(const ChartSettings&) const = default;
};

// A chart choice carried by a link into the training page.
struct ChartUrlParams {
    std::optional<VtSubIndicator> sub;  // never none
    std::optional<VtOverlay> overlay;
    std::optional<VtPeriod> period;

    // Reads "sub", "overlay" and "period"; missing, empty or unknown values give none.
    static ChartUrlParams fromQuery(const QList<std::pair<QString, QString>>& query);
    // "sub", "overlay", "period" for the fields that are set.
    QList<std::pair<QString, QString>> toAction() const;
    bool isNotEmpty() const { return sub || overlay || period; }
    ChartUrlParams without(bool overlay, bool period, bool sub) const;

    bool operator==(const ChartUrlParams&) const = default;
};

class IndicatorPrefsController : public state::Notifier<IndicatorPrefs> {
public:
    IndicatorPrefs build(state::Ref& ref) override;

    // Each completes after the save, or at once when nothing changes.
    QCoro::Task<> setPeriod(VtPeriod p);
    QCoro::Task<> setSub(VtSubIndicator s);
    QCoro::Task<> setSubs(VtSubSet subs);
    QCoro::Task<> setOverlays(VtOverlaySet overlays);
    QCoro::Task<> setChartMode(VtChartMode mode);
    QCoro::Task<> setShowStrategyLevels(bool show);
    QCoro::Task<> setParams(VtIndicatorParams params);
    // Both also leave the time-share mode.
    QCoro::Task<> setCandleStyle(VtCandleStyle style);
    QCoro::Task<> setPriceAxis(VtPriceAxis axis);

    // The end state of setting the price axis, candle style, parameters, overlays,
    // sub-charts, strategy levels and mode in that order, published and saved once.
    // False when the store could not keep it (the settings stay for this run).
    QCoro::Task<bool> applySettings(ChartSettings settings);
    // The dialog's starting values.
    ChartSettings chartSettings() const;

    void applyTransient(const ChartUrlParams& params);
    void clearTransient();
    // Narrows the stored indicator periods to what this warm-up can seed, and saves them.
    QCoro::Task<> alignToWarmup(int warmupBars);

    const IndicatorPrefs& persisted() const { return persisted_; }
    const ChartUrlParams& transient() const { return transient_; }

private:
    IndicatorPrefs merged() const;
    QCoro::Task<bool> commit(IndicatorPrefs prefs, bool userOverlay = false, bool userPeriod = false, bool userSub = false);
    QCoro::Task<bool> save();

    IndicatorPrefs persisted_;
    ChartUrlParams transient_;
    std::shared_ptr<Prefs> prefs_;
};

inline const auto indicatorPrefsProvider = state::NotifierProvider<IndicatorPrefsController>::make();

// Set helpers shared with the chart wiring.
template <class E>
bool sameMembers(const std::vector<E>& a, const std::vector<E>& b) {
    if (a.size() != b.size()) return false;
    for (const E& e : a)
        if (std::find(b.begin(), b.end(), e) == b.end()) return false;
    return true;
}

}  // namespace vt
