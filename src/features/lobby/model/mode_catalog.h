#pragma once
// What the lobby shows of each training mode: its accent and blurb, its trading rules,
// the order of the cards, the pool line and the games the player has played in it.

#include "features/lobby/model/mode_pool.h"
#include "features/training/model/train_mode.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct TrainProfile;

// 0xRRGGBB of a known mode; none for an id outside the table.
std::optional<std::uint32_t> modeAccent(const QString& mode);
std::optional<QString> modeBlurb(const QString& mode);
// "可做空", "T+0", "5× 杠杆", in this order, each only when it applies.
QStringList modeRules(const TrainMode& mode);

// Ready modes first; the server's order within each group.
std::vector<TrainMode> modesInCardOrder(const std::vector<TrainMode>& modes);

// A ready mode's blurb from the table ("" when none), a closed mode's reason.
QString modeCardBlurb(const TrainMode& mode);

// The pool line of a card: the pool's count label, the mode's own pool size
// "… 可出题" without a pool, or "暂未开放" for a closed mode.
QString modePoolLine(const TrainMode& mode, const ModePool* pool);

// The coverage line, only for a ready mode with a pool that has one.
std::optional<QString> modeCoverageLine(const TrainMode& mode, const ModePool* pool);

// What assistive technologies read for a card.
QString modeCardLabel(const TrainMode& mode, bool enabled);

// Mode id to games played, from the profile's by-mode rows (a later row wins).
using ModeGames = std::vector<std::pair<QString, int>>;
ModeGames modeGamesOf(const std::optional<TrainProfile>& profile);
std::optional<int> modeGamesFor(const ModeGames& games, const QString& mode);

}  // namespace vt
