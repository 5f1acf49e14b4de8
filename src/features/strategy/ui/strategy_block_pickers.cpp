/*
 * Lays out the choice of an entry block as cards and of an exit block as chips, with the chosen
 * block's presets below. Each constructor finds the chosen block from the id or rule it is given
 * and passes its presets to addPresets; an exit that holds for a number of bars gets a SpecHoldRow
 * instead. No choice is stored here: taps leave through the callbacks, and the owner builds the
 * widget again to show the result.
 */
#include "features/strategy/ui/strategy_block_pickers.h"

#include "design/flow_layout.h"
#include "design/option_chip.h"
#include "design/text.h"
#include "features/strategy/ui/rule_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

// Preset chips (only for more than one preset), then the chosen preset's line.
void addPresets(QVBoxLayout* col, QWidget* owner, const std::vector<BlockPreset>& presets, int preset,
                const QString& chipKey, const QString& lead, const QString& textKey, const std::function<void(int)>& onPreset) {
    if (presets.size() > 1) {
        auto* chips = new QWidget(owner);
        auto* flow = new VtFlowLayout(chips, 4, 4);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            const int index = static_cast<int>(i);
            auto* chip = new VtOptionChip(presets[i].label, index == preset, [onPreset, index] { onPreset(index); }, chips);
            chip->setObjectName(chipKey + QString::number(index));
            flow->addWidget(chip);
        }
        col->addWidget(chips);
    }
    // An index out of range, such as 2 with two presets, still shows the chips but marks none and
    // adds no text line.
    if (preset >= 0 && static_cast<std::size_t>(preset) < presets.size()) {
        auto* line = new QWidget(owner);
        line->setObjectName(textKey);
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto* head = new VtText(lead, VtTextStyle(12, 400, VtColor::textMuted), line);
        head->setWordWrap(false);
        // On the first line's baseline: the lead is set smaller than the text after it.
        auto* leadBox = new QVBoxLayout;
        leadBox->setContentsMargins(0, 2, 0, 0);
        leadBox->addWidget(head);
        // Keeps the lead at the top when the text beside it wraps to several lines.
        leadBox->addStretch(1);
        l->addLayout(leadBox);
        l->addWidget(new VtText(presets[static_cast<std::size_t>(preset)].text, VtTextStyle(14), line), 1);
        col->addWidget(line);
    }
}

}  // namespace

StrategyEntryIndicators::StrategyEntryIndicators(const std::vector<EntryBlock>& blocks, const std::optional<QString>& selected,
                                                 int preset, std::function<void(const QString&)> onPick,
                                                 std::function<void(int)> onPreset, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    std::vector<QWidget*> cards;
    const EntryBlock* chosen = nullptr;
    for (const EntryBlock& b : blocks) {
        const bool on = selected && *selected == b.id;
        // The first block with the id supplies the presets. Pointing into blocks is enough, as
        // chosen is used only within this constructor.
        if (on && !chosen) chosen = &b;
        SpecOptionCardArgs a;
        a.key = QStringLiteral("st-ind-") + b.id;
        a.selected = on;
        a.title = b.name;
        a.description = b.why;
        a.onTap = [onPick, id = b.id] { onPick(id); };
        cards.push_back(new SpecOptionCard(std::move(a)));
    }
    col->addWidget(new SpecOptionGrid(cards, this));
    // With nothing selected, or an id that no block has, the cards stand alone.
    if (chosen)
        addPresets(col, this, chosen->presets, preset, QStringLiteral("st-ind-preset-"), QStringLiteral("入场："),
                   QStringLiteral("st-entry-text"), onPreset);
}

StrategyExitPicker::StrategyExitPicker(const std::vector<ExitBlock>& blocks, const QString& rule, int preset, int hold,
                                       std::function<void(const QString&)> onRule, std::function<void(int)> onPreset,
                                       std::function<void(int)> onHold, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Leaves the picker empty; front() below needs at least one block.
    if (blocks.empty()) return;
    // A rule that no block has falls back to the first block, so its chip is marked and its text
    // shown. onRule is not called for this, so the owner still holds the old rule.
    const ExitBlock* chosen = &blocks.front();
    for (const ExitBlock& b : blocks)
        if (b.rule == rule) {
            chosen = &b;
            break;
        }
    auto* chips = new QWidget(this);
    auto* flow = new VtFlowLayout(chips, 4, 4);
    for (const ExitBlock& b : blocks) {
        // Compared with the chosen block's rule, not the one passed in, so the fallback is marked
        // too.
        auto* chip = new VtOptionChip(b.name, b.rule == chosen->rule, [onRule, r = b.rule] { onRule(r); }, chips);
        chip->setObjectName(QStringLiteral("st-exit-") + b.rule);
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    auto* why = new VtText(chosen->why, VtTextStyle(12, 400, VtColor::textMuted), this);
    why->setObjectName(QStringLiteral("st-exit-why"));
    col->addWidget(why);
    // hold and onHold matter only in this branch, preset and onPreset only in the other.
    if (chosen->isHold()) {
        col->addWidget(new SpecHoldRow(hold, std::move(onHold), this));
    } else {
        addPresets(col, this, chosen->presets, preset, QStringLiteral("st-exit-preset-"), QStringLiteral("出场："),
                   QStringLiteral("st-exit-text"), onPreset);
    }
}

}  // namespace vt
