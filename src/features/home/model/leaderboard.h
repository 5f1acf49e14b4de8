#pragma once
// The season's board of net wins against holding, the player's own standing on it, and
// the texts of its card and sheet.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct LeaderRow {
    int rank = 0;
    QString name;
    int games = 0;
    int netWins = 0;
    std::optional<QString> tierLabel;
    std::optional<int> achievements;
    bool me = false;

    static LeaderRow fromJson(const json::Obj& r);
    bool operator==(const LeaderRow&) const = default;
};

struct LeaderMe {
    std::optional<int> rank;  // none: not listed
    int games = 0;
    int netWins = 0;
    int minGames = 5;

    static LeaderMe fromJson(const json::Obj& r);
    bool operator==(const LeaderMe&) const = default;
};

struct Leaderboard {
    int windowDays = 30;
    int minGames = 5;
    std::vector<LeaderRow> rows;  // the server's order
    int total = 0;
    std::optional<QString> note;
    std::optional<LeaderMe> me;

    static Leaderboard fromJson(const json::Obj& r);
    bool operator==(const Leaderboard&) const = default;
};

// "+5", "0", "-2".
QString signedCount(int n);
// The player's line under the board.
QString leaderMeLine(const Leaderboard& board);
// Rows the home card shows: 5 on a window at least 900 wide, else 3.
int leaderCardRows(double windowWidth);
// "另有 N 人没列出来" when the board lists fewer than its total.
std::optional<QString> leaderRestLine(const Leaderboard& board);
// A row's second line: the tier, the achievements and the games, those that are there.
QString leaderRowDetail(const LeaderRow& row);

}  // namespace vt
