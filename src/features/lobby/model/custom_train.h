#pragma once
// The custom-training dialog as values: its choices, what each choice allows, the texts
// that depend on them, and the /training location of the result.

#include "features/training/model/train_filters.h"
#include "features/training/model/train_mode.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct CustomTrainPreset {
    QString label;
    int from = 0;
    int to = 0;
};

// The year presets for the current local year.
std::vector<CustomTrainPreset> customTrainPresets(int year);

struct CustomTrainTrend {
    const char* key;
    QString chip;
    QString description;
};

// "up", "down" and "range", in this order.
const std::vector<CustomTrainTrend>& customTrainTrends();

struct CustomTrainResult {
    TrainFilters filters;
    QString mode;
    bool operator==(const CustomTrainResult&) const = default;
};

struct CustomTrainChoice {
    QString mode;
    std::optional<int> yearFrom;
    std::optional<int> yearTo;
    bool excludeSt = true;
    bool hold = false;
    std::optional<QString> setup;
    bool operator==(const CustomTrainChoice&) const = default;
};

class CustomTrain {
public:
    // Opens on the first ready mode, no preset, no trend, ST excluded, no held position.
    explicit CustomTrain(std::vector<TrainMode> modes);

    const CustomTrainChoice& choice() const { return choice_; }
    const std::vector<TrainMode>& readyModes() const { return ready_; }
    const TrainMode* currentMode() const;
    bool yearsAllowed() const;
    bool trendAllowed() const;
    bool unscored() const;

    void chooseMode(const QString& mode);
    // The selected preset again clears the years.
    void choosePreset(const CustomTrainPreset& preset);
    void chooseTrend(const QString& key);
    void setExcludeSt(bool on) { choice_.excludeSt = on; }
    void setHold(bool on) { choice_.hold = on; }

    bool presetSelected(const CustomTrainPreset& preset) const;
    // Why years or the trend cannot be chosen for the current mode; none when both can.
    std::optional<QString> unsupportedText() const;
    // The chosen trend's description, or none.
    std::optional<QString> trendDescription() const;
    // The lead text before "不计分。", or none while the game stays scored.
    std::optional<QString> nonscoringLead() const;
    QString startLabel() const;
    // None without a ready mode to start from.
    std::optional<CustomTrainResult> result() const;

private:
    std::vector<TrainMode> ready_;
    CustomTrainChoice choice_;
};

}  // namespace vt
