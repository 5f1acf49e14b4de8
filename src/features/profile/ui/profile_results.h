#pragma once
// The results section of the profile page and its three habit-finding sections: the
// note on too few games, the net-win trend, the overall figures with the verdict and the
// biggest problem, the link to the statistics, and the habit tiles with their evidence
// and drill links.

#include "design/palette.h"
#include "features/profile/model/train_profile.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace vt {

class ProfileSection;

struct VerdictLook {
    char32_t icon = 0;
    VtColor role = VtColor::textMuted;
    bool operator==(const VerdictLook&) const = default;
};
// The icon and colour of a verdict name ("good", "warn", "thin", anything else).
VerdictLook verdictStyle(const QString& verdict);
QString verdictName(HabitVerdict v);

// Opens a location above the page.
void profilePush(const QWidget* from, const QString& location);

// The drill link: its title and " →"; `flush` inside habit tiles, padded in reason tiles.
QWidget* profileDrillChip(const QString& id, const QString& title, const json::Json& action, bool flush, bool narrow);

QWidget* profileNotEnough(const TrainProfile& p);
QWidget* profileTrend(const std::vector<double>& values);
// `verdict` is the sentence on the player's excess against holding, shown when `enough`.
QWidget* profileOverall(const TrainProfile& p, const std::optional<QString>& verdict);
QWidget* profileStatsLink(bool narrow);

// What the habit tiles keep while their body lives: the ids of the tiles opened.
struct ProfileHabitState {
    std::set<QString> expanded;
};

struct ProfileHabitSections {
    ProfileSection* warn = nullptr;
    ProfileSection* good = nullptr;
    ProfileSection* unclear = nullptr;
};
// The sections "要改的", "做得好的" and "还看不出", each only when it has habits.
ProfileHabitSections profileHabitSections(const std::vector<Habit>& habits, bool narrow, std::shared_ptr<ProfileHabitState> state);

}  // namespace vt
