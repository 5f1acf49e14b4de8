#pragma once
// The strategy editor's choices and rules, apart from its widgets: what it starts from,
// which entry and exit it shows as chosen, why saving is blocked, and the draft it saves.

#include "features/strategy/model/strategy_blocks.h"
#include "features/strategy/model/train_strategy.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// A template's name as a new strategy's: trimmed, cut to 20 characters, then "（我的）".
QString kTemplateDraftName(const QString& name);

inline constexpr int kStrategyNameMax = 24;
inline constexpr int kStrategyMemoMax = 60;

// What the editor is shown with: the lists it watches, as loaded so far.
struct StrategySpecLists {
    std::optional<std::vector<TrainMode>> modes;  // none until the mode list has a value
    std::vector<TrainPattern> patterns;           // empty while loading or after a failure
    const StrategyBlocks* blocks = nullptr;       // none while loading or after a failure
};

struct StrategyEntryPick {
    bool kept = false;                 // the seed's entry rule carried over unchanged
    const EntryBlock* block = nullptr;  // an indicator block; none for a pattern entry
    int preset = 0;
};

struct StrategyExitPick {
    bool kept = false;
    const ExitBlock* block = nullptr;  // none: holding a number of bars
    int preset = 0;
};

class StrategySpecForm {
public:
    // `editing` wins over `tmpl` when both are given.
    StrategySpecForm(const std::optional<TrainStrategy>& editing, const std::optional<TrainStrategy>& tmpl);

    QString title() const { return title_; }
    QString initialName() const { return initialName_; }
    QString initialMemo() const { return initialMemo_; }
    const std::optional<StrategySpec>& seedSpec() const { return seedSpec_; }
    // The seed's rule texts, shown for a carried-over entry or exit.
    const std::optional<QString>& seedEntryText() const { return seedEntryText_; }
    const std::optional<QString>& seedExitText() const { return seedExitText_; }

    static std::vector<TrainMode> readyModes(const StrategySpecLists& lists);
    // Entry-side patterns that are ready, and the seed's own pattern even when it is not.
    std::vector<TrainPattern> entryPatterns(const std::vector<TrainPattern>& patterns) const;
    // The chosen mode, only while it is offered; else the first ready mode.
    std::optional<QString> modeOf(const std::vector<TrainMode>& ready) const;
    std::optional<QString> entryOf(const std::vector<TrainPattern>& entries) const;
    // The chosen mode is offered and allows short selling.
    bool offersShort(const std::vector<TrainMode>& ready) const;
    // The side that would be saved: short only where the chosen mode allows it.
    QString savedSide(const std::vector<TrainMode>& ready) const;

    StrategyEntryPick entryPick(const StrategyBlocks* blocks) const;
    StrategyExitPick exitPick(const StrategyBlocks* blocks) const;
    bool entryKept() const { return keepEntry_ && !entryTouched_; }
    bool exitKept() const { return keepExit_ && !exitTouched_; }
    // The chosen entry pattern is listed but cannot be drawn now.
    bool entryNotReady(const StrategySpecLists& lists) const;

    // Why saving is refused, or none.
    std::optional<QString> blockedReason(const QString& name, const StrategySpecLists& lists) const;
    // The draft of the trimmed texts and the chosen rules; none while saving is blocked.
    std::optional<StrategyDraft> draft(const QString& name, const QString& memo, const StrategySpecLists& lists) const;

    // What the controls change.
    void pickMode(const QString& id, const std::vector<TrainMode>& allModes);
    void pickDirection(const QString& side) { direction_ = side; }
    void pickEntryPattern(const std::optional<QString>& id);
    void pickIndicator(const QString& id, const StrategyBlocks* blocks);
    void pickIndicatorPreset(int index, const StrategyBlocks* blocks);
    void switchEntry();
    void pickExit(const QString& rule, const StrategyBlocks* blocks);
    void pickExitPreset(int index, const StrategyBlocks* blocks);
    void setHoldInExitPicker(int bars);
    void setHoldAlone(int bars);
    void switchExit();
    void setStop(std::optional<double> pct) { stop_ = pct; }
    void setTake(std::optional<double> pct) { take_ = pct; }
    void setYearFrom(std::optional<int> year) { yearFrom_ = year; }

    const QString& direction() const { return direction_; }
    int hold() const { return hold_; }
    std::optional<double> stop() const { return stop_; }
    std::optional<double> take() const { return take_; }
    std::optional<int> yearFrom() const { return yearFrom_; }
    std::optional<int> maxOpens() const { return seedSpec_ ? seedSpec_->maxOpens : std::nullopt; }

private:
    QString title_;
    QString initialName_;
    QString initialMemo_;
    std::optional<StrategySpec> seedSpec_;
    std::optional<QString> seedEntryText_;
    std::optional<QString> seedExitText_;

    std::optional<QString> mode_;
    QString direction_ = QStringLiteral("long");
    std::optional<QString> entry_;
    std::optional<QString> initialEntry_;
    int hold_ = 10;
    std::optional<double> stop_;
    std::optional<double> take_;
    std::optional<int> yearFrom_;
    bool keepEntry_ = false;
    bool keepExit_ = false;
    QString exitRule_ = QStringLiteral("hold");
    std::optional<int> exitPreset_;
    bool exitTouched_ = false;
    std::optional<QString> entryBlockId_;
    std::optional<int> entryPreset_;
    bool entryTouched_ = false;
};

}  // namespace vt
