/*
 * Turns a seed strategy, or none, into the editor's starting choices, resolves them against lists
 * that may still be loading, and builds the draft to save. The constructor copies the seed's
 * values; the pick and set methods overwrite them and, for entry and exit, raise a touched flag
 * that is not lowered again. What is in effect is worked out on each call rather than cached, so a
 * list that arrives later changes the answer by itself. Give blockedReason and draft the same
 * lists, or the reason shown and the draft may disagree.
 */
#include "features/strategy/model/strategy_spec_form.h"

#include "core/errors.h"

namespace vt {

namespace {

// A kept rule map that holds nothing is no rule: saving it back would write an empty
// entry or exit the strategy never had.
bool keptRule(const std::optional<json::Json>& rule) { return rule && !(rule->is_object() && rule->empty()); }

// The result points into the given vector and must not outlive it; among duplicate ids the first
// wins.
const TrainMode* modeById(const std::vector<TrainMode>& modes, const QString& id) {
    for (const TrainMode& m : modes)
        if (m.mode == id) return &m;
    return nullptr;
}

}  // namespace

QString kTemplateDraftName(const QString& name) {
    const QString trimmed = name.trimmed();
    // Cut by characters, never inside a surrogate pair.
    qsizetype end = 0;
    int count = 0;
    // Twenty-five plain letters stop at end = 20, while 25 surrogate pairs stop at end = 40,
    // because a pair moves end by 2 but count by 1.
    while (end < trimmed.size() && count < 20) {
        // The bound check lets a lone high surrogate at the very end count as one unit, so end
        // cannot pass the size.
        end += trimmed.at(end).isHighSurrogate() && end + 1 < trimmed.size() ? 2 : 1;
        ++count;
    }
    // The suffix adds 4 characters after the cut, so the longest result is 24, exactly
    // kStrategyNameMax.
    return trimmed.left(end) + QStringLiteral("（我的）");
}

StrategySpecForm::StrategySpecForm(const std::optional<TrainStrategy>& editing, const std::optional<TrainStrategy>& tmpl) {
    const TrainStrategy* seed = editing ? &*editing : tmpl ? &*tmpl : nullptr;
    if (editing) {
        title_ = QStringLiteral("改这个战法：") + editing->name;
        initialName_ = editing->name;
    } else if (tmpl) {
        title_ = QStringLiteral("新建战法（以「%1」为模板）").arg(tmpl->name);
        initialName_ = kTemplateDraftName(tmpl->name);
    } else {
        title_ = QStringLiteral("新建战法");
    }
    // Without a seed the member defaults stand: long side, 10 bars, the hold exit and nothing
    // kept.
    if (!seed) return;
    initialMemo_ = seed->memo;
    seedEntryText_ = seed->entryText;
    seedExitText_ = seed->exitText;
    seedSpec_ = seed->spec;
    if (!seedSpec_) return;
    const StrategySpec& s = *seedSpec_;
    mode_ = s.mode;
    direction_ = s.side;
    entry_ = s.entryId;
    // Remembered apart from entry_, so the seed's pattern stays listed after another one is
    // picked.
    initialEntry_ = s.entryId;
    hold_ = s.holdBars;
    stop_ = s.stopPct;
    take_ = s.takePct;
    yearFrom_ = s.yearFrom;
    keepEntry_ = keptRule(s.entry);
    keepExit_ = keptRule(s.exit);
}

std::vector<TrainMode> StrategySpecForm::readyModes(const StrategySpecLists& lists) {
    std::vector<TrainMode> out;
    if (!lists.modes) return out;
    for (const TrainMode& m : *lists.modes)
        if (m.ready) out.push_back(m);
    return out;
}

std::vector<TrainPattern> StrategySpecForm::entryPatterns(const std::vector<TrainPattern>& patterns) const {
    std::vector<TrainPattern> out;
    for (const TrainPattern& p : patterns)
        if (!p.isExit() && (p.ready || (initialEntry_ && p.id == *initialEntry_))) out.push_back(p);
    return out;
}

// Falling back does not change mode_, so the chosen mode takes effect again once a later list
// offers it.
std::optional<QString> StrategySpecForm::modeOf(const std::vector<TrainMode>& ready) const {
    if (mode_ && modeById(ready, *mode_)) return mode_;
    if (!ready.empty()) return ready.front().mode;
    return std::nullopt;
}

// A chosen id is returned even when entries lacks it; the list matters only for the default.
std::optional<QString> StrategySpecForm::entryOf(const std::vector<TrainPattern>& entries) const {
    if (entry_) return entry_;
    if (!entries.empty()) return entries.front().id;
    return std::nullopt;
}

bool StrategySpecForm::offersShort(const std::vector<TrainMode>& ready) const {
    const auto id = modeOf(ready);
    const TrainMode* m = id ? modeById(ready, *id) : nullptr;
    return m && m->allowShort;
}

// direction_ itself stays as it is: a "short" choice is saved as "long" while the resolved mode
// forbids short, and counts again when one allows it.
QString StrategySpecForm::savedSide(const std::vector<TrainMode>& ready) const {
    return offersShort(ready) ? direction_ : QStringLiteral("long");
}

StrategyEntryPick StrategySpecForm::entryPick(const StrategyBlocks* blocks) const {
    if (!entryTouched_) {
        if (blocks && seedSpec_) {
            try {
                // Matching a preset comes before the kept rule, so a recognised seed is shown as
                // its block. entryKept() can therefore be true while this pick has kept = false.
                if (const auto found = blocks->findEntry(seedSpec_->entry)) return {false, found->first, found->second};
            } catch (const FormatError&) {
                // Params of another shape match no preset.
            }
        }
        if (keepEntry_) return {true, nullptr, 0};
    }
    const EntryBlock* block = blocks && entryBlockId_ ? blocks->entryBlock(*entryBlockId_) : nullptr;
    // The preset is the explicit choice, else the block's default, else 0 when there is no block.
    return {false, block, entryPreset_ ? *entryPreset_ : block ? block->defaultIndex : 0};
}

StrategyExitPick StrategySpecForm::exitPick(const StrategyBlocks* blocks) const {
    if (!exitTouched_) {
        if (blocks && seedSpec_) {
            try {
                if (const auto found = blocks->find(seedSpec_->exit)) return {false, found->first, found->second};
            } catch (const FormatError&) {
            }
        }
        if (keepExit_) return {true, nullptr, 0};
    }
    // exitRule_ starts as "hold", so an untouched exit with no match and no kept rule looks up the
    // hold block.
    const ExitBlock* block = blocks ? blocks->block(exitRule_) : nullptr;
    return {false, block, exitPreset_ ? *exitPreset_ : block ? block->defaultIndex : 0};
}

bool StrategySpecForm::entryNotReady(const StrategySpecLists& lists) const {
    const StrategyEntryPick pick = entryPick(lists.blocks);
    // Readiness belongs to patterns, so a kept rule or an indicator block is not checked. An id
    // absent from the list, as during loading, also gives false.
    if (pick.kept || pick.block) return false;
    const auto id = entryOf(entryPatterns(lists.patterns));
    if (!id) return false;
    for (const TrainPattern& p : lists.patterns)
        if (p.id == *id) return !p.ready;
    return false;
}

std::optional<QString> StrategySpecForm::blockedReason(const QString& name, const StrategySpecLists& lists) const {
    // Tested before the ready modes, because readyModes returns an empty list both for unloaded
    // modes and for none ready.
    if (!lists.modes) return QStringLiteral("品类清单还没取到 —— 取到了才知道这一局练什么");
    if (name.trimmed().isEmpty()) return QStringLiteral("先给这个战法起个名字");
    if (!modeOf(readyModes(lists))) return QStringLiteral("没有可练的品类，存不了");
    // A kept entry needs neither a block nor a pattern, so it can be saved while those lists are
    // empty.
    if (entryKept()) return std::nullopt;
    if (!entryPick(lists.blocks).block && !entryOf(entryPatterns(lists.patterns)))
        return QStringLiteral("服务端没给任何买点形态，存不了");
    return std::nullopt;
}

std::optional<StrategyDraft> StrategySpecForm::draft(const QString& name, const QString& memo,
                                                     const StrategySpecLists& lists) const {
    if (blockedReason(name, lists)) return std::nullopt;
    const std::vector<TrainMode> ready = readyModes(lists);
    const StrategyEntryPick entry = entryPick(lists.blocks);
    const StrategyExitPick exit = exitPick(lists.blocks);
    // The kept test outranks the pick: an untouched seed rule that matches a preset still has
    // entry.block set, yet both entry fields of the form stay empty and the rule is not rebuilt
    // from the preset.
    const EntryBlock* entryBlock = entryKept() ? nullptr : entry.block;
    // A hold block counts as no rule, so it goes out as holdBars below instead of as an exit
    // object.
    const ExitBlock* exitBlock = exitKept() || !exit.block || exit.block->isHold() ? nullptr : exit.block;

    StrategyForm form;
    if (entryBlock) {
        form.entryBlock = entryBlock->entryJson(entry.preset);
    } else if (!entryKept()) {
        form.entryPattern = entryOf(entryPatterns(lists.patterns));
    }
    if (exitBlock) {
        form.exitBlock = exitBlock->exitJson(exit.preset);
    } else if (!exitKept()) {
        form.holdBars = hold_;
    }
    form.mode = modeOf(ready);
    form.side = savedSide(ready);
    form.stopPct = stop_;
    form.takePct = take_;
    form.yearFrom = yearFrom_;
    // The seed's spec is the base because the form has no field for values such as yearTo and
    // maxOpens.
    const StrategySpec base = seedSpec_.value_or(StrategySpec{});
    return StrategyDraft{name.trimmed(), memo.trimmed(), base.withForm(form)};
}

void StrategySpecForm::pickMode(const QString& id, const std::vector<TrainMode>& allModes) {
    mode_ = id;
    const TrainMode* m = modeById(allModes, id);
    // A mode missing from the list also resets the side, and returning to the earlier mode does
    // not bring "short" back.
    if (!m || !m->allowShort) direction_ = QStringLiteral("long");
}

void StrategySpecForm::pickEntryPattern(const std::optional<QString>& id) {
    if (!id) return;
    entryTouched_ = true;
    // While a block id is set, entryPick can return a block, which draft prefers to any pattern.
    entryBlockId_.reset();
    entry_ = id;
}

void StrategySpecForm::pickIndicator(const QString& id, const StrategyBlocks* blocks) {
    const StrategyEntryPick pick = entryPick(blocks);
    // Compared with the pick in effect, since an untouched seed's block is not in entryBlockId_.
    // Picking it again leaves the preset and the kept entry alone.
    if (pick.block && pick.block->id == id) return;
    entryTouched_ = true;
    entryBlockId_ = id;
    entryPreset_.reset();
}

void StrategySpecForm::pickIndicatorPreset(int index, const StrategyBlocks* blocks) {
    // Must run before entryTouched_ is set, after which entryPick ignores the seed. With a seed on
    // preset 1 and index 2 picked, the seed's block id is stored here and the next pick gives that
    // block with preset 2.
    const StrategyEntryPick pick = entryPick(blocks);
    entryTouched_ = true;
    entryBlockId_ = pick.block ? std::optional<QString>(pick.block->id) : std::nullopt;
    entryPreset_ = index;
}

void StrategySpecForm::switchEntry() {
    entryTouched_ = true;
    entryBlockId_.reset();
    // With no id left, entryOf falls to the first offered pattern.
    entry_.reset();
}

void StrategySpecForm::pickExit(const QString& rule, const StrategyBlocks* blocks) {
    const StrategyExitPick pick = exitPick(blocks);
    const QString current = pick.block ? pick.block->rule : QStringLiteral("hold");
    if (rule == current) return;
    exitTouched_ = true;
    exitRule_ = rule;
    exitPreset_.reset();
}

void StrategySpecForm::pickExitPreset(int index, const StrategyBlocks* blocks) {
    // Resolved before the flag is raised, as for the entry, so that the seed's rule is carried
    // into exitRule_.
    const StrategyExitPick pick = exitPick(blocks);
    exitTouched_ = true;
    exitRule_ = pick.block ? pick.block->rule : QStringLiteral("hold");
    exitPreset_ = index;
}

void StrategySpecForm::setHoldInExitPicker(int bars) {
    exitTouched_ = true;
    exitRule_ = QStringLiteral("hold");
    hold_ = bars;
}

void StrategySpecForm::setHoldAlone(int bars) {
    // Without the flag a kept exit would stay in force and draft would leave holdBars empty.
    // exitRule_ is not changed here, unlike in setHoldInExitPicker.
    exitTouched_ = true;
    hold_ = bars;
}

void StrategySpecForm::switchExit() {
    exitTouched_ = true;
    exitRule_ = QStringLiteral("hold");
}

}  // namespace vt
