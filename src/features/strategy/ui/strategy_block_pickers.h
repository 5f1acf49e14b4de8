#pragma once
// The editor's pickers of the server's blocks: indicator entries with their presets, and
// exit rules with theirs (or the hold slider for the plain hold exit).

#include "features/strategy/model/strategy_blocks.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vt {

class StrategyEntryIndicators : public QWidget {
    Q_OBJECT
public:
    StrategyEntryIndicators(const std::vector<EntryBlock>& blocks, const std::optional<QString>& selected, int preset,
                            std::function<void(const QString&)> onPick, std::function<void(int)> onPreset,
                            QWidget* parent = nullptr);
};

class StrategyExitPicker : public QWidget {
    Q_OBJECT
public:
    // `blocks` is never empty.
    StrategyExitPicker(const std::vector<ExitBlock>& blocks, const QString& rule, int preset, int hold,
                       std::function<void(const QString&)> onRule, std::function<void(int)> onPreset,
                       std::function<void(int)> onHold, QWidget* parent = nullptr);
};

}  // namespace vt
