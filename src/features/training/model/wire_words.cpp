/*
 * Translates between the server's words and the typed enums through one table per enum. Both
 * directions search the same table, so reading and writing cannot drift apart.
 */
#include "features/training/model/wire_words.h"

#include <array>
#include <utility>

namespace vt {
namespace {

// Compares the whole word with case, so "Buy" gives other, as does an empty word. E must have a
// member named other.
template <class E, std::size_t N>
E lookup(const std::array<std::pair<E, const char*>, N>& table, QStringView word) {
    for (const auto& [value, text] : table)
        if (word == QLatin1String(text)) return value;
    return E::other;
}

// A value without a row, such as other, gives an empty string; the caller must keep the original
// word if it needs to write it back.
template <class E, std::size_t N>
QString wordOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value) return QString::fromLatin1(text);
    return {};
}

// A new enum member needs a row in its table and a larger array size; until then its word reads as
// other. Row order does not affect the result.
constexpr std::array<std::pair<TradeSide, const char*>, 4> kSides{{
    {TradeSide::buy, "buy"}, {TradeSide::sell, "sell"}, {TradeSide::shortSell, "short"}, {TradeSide::cover, "cover"}}};

constexpr std::array<std::pair<FillKind, const char*>, 6> kKinds{{{FillKind::stop, "stop"},
                                                                   {FillKind::take, "take"},
                                                                   {FillKind::liq, "liq"},
                                                                   {FillKind::forced, "forced"},
                                                                   {FillKind::seeded, "seeded"},
                                                                   {FillKind::manual, "manual"}}};

constexpr std::array<std::pair<GameStatus, const char*>, 3> kStatuses{
    {{GameStatus::active, "active"}, {GameStatus::finished, "finished"}, {GameStatus::abandoned, "abandoned"}}};

}  // namespace

TradeSide tradeSideOf(QStringView word) { return lookup(kSides, word); }
FillKind fillKindOf(QStringView word) { return lookup(kKinds, word); }
GameStatus gameStatusOf(QStringView word) { return lookup(kStatuses, word); }

QString wireWord(TradeSide side) { return wordOf(kSides, side); }
QString wireWord(FillKind kind) { return wordOf(kKinds, kind); }
QString wireWord(GameStatus status) { return wordOf(kStatuses, status); }

}  // namespace vt
