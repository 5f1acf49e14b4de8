#pragma once
// The habits section's contents: tiles of entry reasons, exit reasons and tasks, the
// tables by pattern and by mode with their excess over holding, and the player's notes,
// each of which opens the review of its game.

#include "features/profile/model/train_profile.h"
#include "state/state.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vt {

QWidget* profileReasonTile(const ReasonStat& r, bool narrow);
QWidget* profileExitReasonTile(const ExitReasonStat& r, bool narrow);
QWidget* profileGoalTile(const GoalStat& g);

// A label, cells of fixed widths (before the text scale) and a trailing part: one line
// when there are 336 px (times the text scale) or more, else the label, the cells and
// the trailing part on lines of their own.
class ProfileTableRow : public QWidget {
    Q_OBJECT
public:
    ProfileTableRow(QWidget* label, std::vector<std::pair<double, QWidget*>> cells, QWidget* trailing, QWidget* parent = nullptr);
    // One line at this width.
    bool oneLine(int width) const;
};

QWidget* profilePatternTable(const std::vector<PatternStat>& rows);
QWidget* profileModeTable(const std::vector<ModeStat>& rows);

// The notes the player wrote, from the notes holder: nothing while they load, after a
// failure, or when there are none.
class ProfileNoteList : public QWidget {
    Q_OBJECT
public:
    explicit ProfileNoteList(state::Scope& scope, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    state::Watch notes_;
    QWidget* list_ = nullptr;
};

}  // namespace vt
