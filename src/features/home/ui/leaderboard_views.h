#pragma once
// The season's board on the home page: the card, one row of it, and the sheet with the
// whole list (a table on wide sheets).

#include "design/palette.h"
#include "features/home/model/leaderboard.h"
#include "state/state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace vt {

// n below 1: muted; else accent.
VtColor netWinsColor(int n);

class LeaderRowTile : public QWidget {
    Q_OBJECT
public:
    // compact: no second line and tighter; large: the card's bigger type.
    LeaderRowTile(const LeaderRow& row, bool compact, bool large, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool me_;
};

// The board; no space at all unless it is loaded data. A tap opens the sheet.
class LeaderboardCard : public QWidget {
    Q_OBJECT
public:
    explicit LeaderboardCard(state::Scope& scope, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    std::optional<Leaderboard> shown_;
    int rows_ = 0;
    state::Watch watch_;
};

// The sheet of the board the card held when it was tapped.
QCoro::Task<> showLeaderboardSheet(QWidget* context, Leaderboard board);

}  // namespace vt
