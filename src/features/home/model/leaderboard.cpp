/*
 * Reads the board reply into plain structs and words the lines shown with it.
 * Leaderboard::fromJson builds its rows and the optional player entry through the other two
 * readers, and the text functions then work from the finished structs alone.
 */
#include "features/home/model/leaderboard.h"

#include <QStringList>

#include <algorithm>

namespace vt {

LeaderRow LeaderRow::fromJson(const json::Obj& r) {
    LeaderRow row;
    row.rank = r.opt<int>("rank", 0);
    row.name = r.opt<QString>("name", {});
    row.games = r.opt<int>("games", 0);
    row.netWins = r.opt<int>("net_wins", 0);
    r.dropped<double>("avg_excess_pct");
    // Only the label is kept from the tier object; without the object the row simply has no tier.
    if (const auto tier = r.tolerantObj("tier")) row.tierLabel = tier->maybe<QString>("label");
    row.achievements = r.maybe<int>("achievements");
    row.me = r.opt<bool>("me", false);
    return row;
}

LeaderMe LeaderMe::fromJson(const json::Obj& r) {
    LeaderMe me;
    me.rank = r.maybe<int>("rank");
    me.games = r.opt<int>("games", 0);
    me.netWins = r.opt<int>("net_wins", 0);
    me.minGames = r.opt<int>("min_games", 5);
    return me;
}

Leaderboard Leaderboard::fromJson(const json::Obj& r) {
    Leaderboard b;
    b.windowDays = r.opt<int>("window_days", 30);
    b.minGames = r.opt<int>("min_games", 5);
    b.rows = r.list("rows", LeaderRow::fromJson);
    b.total = r.opt<int>("total", 0);
    b.note = r.maybe<QString>("note");
    if (const auto me = r.tolerantObj("me")) b.me = LeaderMe::fromJson(*me);
    return b;
}

// Only positive numbers need a sign added, since a negative one brings its own and zero stays
// bare.
QString signedCount(int n) { return n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n); }

QString leaderMeLine(const Leaderboard& board) {
    if (!board.me) return QStringLiteral("登录后你打完的局才会上榜。");
    const LeaderMe& me = *board.me;
    // A rank settles the line at once, so the games still missing are worked out for unranked
    // players only.
    if (me.rank) return QStringLiteral("你排第 %1（净胜 %2 局）。").arg(*me.rank).arg(signedCount(me.netWins));
    // With a minimum of 5 and 3 games played this is 2; more games than the minimum give 0, not a
    // negative number.
    const int need = std::clamp(me.minGames - me.games, 0, 999);
    const QString played = QStringLiteral("你近 %1 天打了 %2 局，").arg(board.windowDays).arg(me.games);
    // Enough games but no rank yet: say so rather than ask for zero more games.
    if (need == 0) return played + QStringLiteral("已经够 %1 局，暂时还没有名次。").arg(me.minGames);
    return played + QStringLiteral("再打 %1 局上榜。").arg(need);
}

int leaderCardRows(double windowWidth) { return windowWidth >= 900 ? 5 : 3; }

std::optional<QString> leaderRestLine(const Leaderboard& board) {
    const int listed = static_cast<int>(board.rows.size());
    // Also covers a total smaller than the list, so the difference below is at least 1.
    if (listed >= board.total) return std::nullopt;
    return QStringLiteral("另有 %1 人没列出来").arg(board.total - listed);
}

// The game count is always added, so the line is never empty even without a tier or achievements.
QString leaderRowDetail(const LeaderRow& row) {
    QStringList parts;
    if (row.tierLabel) parts << *row.tierLabel;
    if (row.achievements) parts << QStringLiteral("成就 %1").arg(*row.achievements);
    parts << QStringLiteral("%1 局").arg(row.games);
    return parts.join(QStringLiteral(" · "));
}

}  // namespace vt
