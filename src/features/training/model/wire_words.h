#pragma once
// The closed words of the game replies and requests, typed. The server may grow a set, so
// each has `other`; the records keep the word as sent, for display and for writing back.

#include <QString>
#include <QStringView>

namespace vt {

// "buy", "sell", "short", "cover"
enum class TradeSide { buy, sell, shortSell, cover, other };
// "stop", "take", "liq", "forced", "seeded", "manual"
enum class FillKind { stop, take, liq, forced, seeded, manual, other };
// "active", "finished", "abandoned"
enum class GameStatus { active, finished, abandoned, other };

TradeSide tradeSideOf(QStringView word);
FillKind fillKindOf(QStringView word);
GameStatus gameStatusOf(QStringView word);

// The wire word; empty for `other`, which has none of its own.
QString wireWord(TradeSide side);
QString wireWord(FillKind kind);
QString wireWord(GameStatus status);

}  // namespace vt
