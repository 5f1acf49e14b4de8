/*
 * Holds the choices for a custom training round and turns them into the filters it starts with.
 * The chosen mode decides which filters apply, and changing it drops those that no longer do.
 * Labels, hints and the scoring state are worked out from the current choice on each call, so
 * nothing has to be kept in step. The choosers for years and trend don't check the mode
 * themselves; callers ask yearsAllowed() and trendAllowed() first.
 */
#include "features/lobby/model/custom_train.h"

namespace vt {

// For 2024 the last two entries become 2021 to 2024 and 2024 to 2024; the others don't move.
std::vector<CustomTrainPreset> customTrainPresets(int year) {
    return {
        {QStringLiteral("2015 股灾"), 2015, 2015}, {QStringLiteral("2018 熊市"), 2018, 2018},
        {QStringLiteral("2020 疫情底"), 2020, 2020}, {QStringLiteral("2021 抱团"), 2021, 2021},
        {QStringLiteral("近三年"), year - 3, year},   {QStringLiteral("今年以来"), year, year},
    };
}

const std::vector<CustomTrainTrend>& customTrainTrends() {
    static const std::vector<CustomTrainTrend> trends{
        {"up", QStringLiteral("上涨中"), QStringLiteral("开局这 60 根在涨 —— 练追趋势还是等回调")},
        {"down", QStringLiteral("下跌中"), QStringLiteral("开局这 60 根在跌 —— 练抄底，还是空着手")},
        {"range", QStringLiteral("震荡"), QStringLiteral("开局这 60 根横着走 —— 练别乱动")},
    };
    return trends;
}

CustomTrain::CustomTrain(std::vector<TrainMode> modes) {
    for (TrainMode& m : modes)
        if (m.ready) ready_.push_back(std::move(m));
    // With no ready mode the choice matches nothing, so currentMode() is null and result() is
    // empty.
    if (!ready_.empty()) choice_.mode = ready_.front().mode;
}

const TrainMode* CustomTrain::currentMode() const {
    for (const TrainMode& m : ready_)
        if (m.mode == choice_.mode) return &m;
    return nullptr;
}

bool CustomTrain::yearsAllowed() const {
    const TrainMode* m = currentMode();
    return m && m->barFreq != QLatin1String("minute");
}

bool CustomTrain::trendAllowed() const {
    const TrainMode* m = currentMode();
    // Stricter than yearsAllowed(): a mode sampled around events keeps its years but has no trend
    // to choose.
    return m && !m->eventSampled && m->barFreq != QLatin1String("minute");
}

bool CustomTrain::unscored() const { return choice_.yearFrom || choice_.yearTo || choice_.setup; }

void CustomTrain::chooseMode(const QString& mode) {
    // Set first, because both checks below look at the new mode.
    choice_.mode = mode;
    if (!trendAllowed()) choice_.setup.reset();
    if (!yearsAllowed()) {
        choice_.yearFrom.reset();
        choice_.yearTo.reset();
    }
}

void CustomTrain::choosePreset(const CustomTrainPreset& preset) {
    // Choosing the selected preset again clears it.
    if (presetSelected(preset)) {
        choice_.yearFrom.reset();
        choice_.yearTo.reset();
    } else {
        choice_.yearFrom = preset.from;
        choice_.yearTo = preset.to;
    }
}

void CustomTrain::chooseTrend(const QString& key) {
    if (choice_.setup == key)
        choice_.setup.reset();
    else
        choice_.setup = key;
}

bool CustomTrain::presetSelected(const CustomTrainPreset& preset) const {
    // Compares the years, not the label; an unset bound matches no preset.
    return choice_.yearFrom == preset.from && choice_.yearTo == preset.to;
}

std::optional<QString> CustomTrain::unsupportedText() const {
    if (yearsAllowed() && trendAllowed()) return std::nullopt;
    const TrainMode* m = currentMode();
    if (m && m->barFreq == QLatin1String("minute")) return QStringLiteral("分钟局按交易日切窗口 —— 市况与开局走势都用不上");
    // Minute modes have returned above, so event sampling is what rules the trend out here.
    return (m ? m->label : QString()) + QStringLiteral("是围绕「事件那一根」出题的 —— 用不上开局走势");
}

std::optional<QString> CustomTrain::trendDescription() const {
    if (!choice_.setup) return std::nullopt;
    for (const CustomTrainTrend& t : customTrainTrends())
        if (*choice_.setup == QLatin1String(t.key)) return t.description;
    return std::nullopt;
}

std::optional<QString> CustomTrain::nonscoringLead() const {
    const bool years = choice_.yearFrom || choice_.yearTo;
    const bool trend = choice_.setup.has_value();
    // Tested before the single cases, which would otherwise hide it. Each text stops mid-sentence,
    // for the caller to finish.
    if (years && trend) return QStringLiteral("选了市况就知道这段是哪几年，挑了走势又替你判了开局 —— 双盲没了，这一局");
    if (years) return QStringLiteral("选了市况就等于知道了这段是哪几年 —— 双盲没了，这一局");
    if (trend) return QStringLiteral("开局是涨还是跌，本来是你自己要判的第一件事 —— 挑了走势就等于替你判了，这一局");
    return std::nullopt;
}

QString CustomTrain::startLabel() const { return unscored() ? QStringLiteral("开始（不计分）") : QStringLiteral("开始"); }

std::optional<CustomTrainResult> CustomTrain::result() const {
    if (!currentMode()) return std::nullopt;
    CustomTrainResult r;
    r.mode = choice_.mode;
    r.filters.yearFrom = choice_.yearFrom;
    r.filters.yearTo = choice_.yearTo;
    r.filters.excludeSt = choice_.excludeSt;
    r.filters.setup = choice_.setup;
    r.filters.hold = choice_.hold;
    return r;
}

}  // namespace vt
