#pragma once
// Small read-only views of the profile page: the family bar and the two cards shown in
// place of a family's profile, progress against the early games, skill per pattern, the
// next step, redraws, the daily split and the skeleton shown while the profile loads.

#include "features/profile/model/train_profile.h"

#include <QWidget>

#include <functional>
#include <map>

namespace vt {

// The chips "全部" and one per family, with the note line under them. Without a callback
// it is the dimmed placeholder of four blank chips.
class ProfileFamilyBar : public QWidget {
    Q_OBJECT
public:
    ProfileFamilyBar(const std::vector<ProfileFamily>& families, const QString& selected,
                     std::function<void(const QString&)> onSelect, QWidget* parent = nullptr);
    static ProfileFamilyBar* placeholder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool dimmed_ = false;
};

// "去练一局{label}" runs `onPractise`.
QWidget* profileFamilyEmpty(const ProfileFamily& family, std::function<void()> onPractise);
QWidget* profileFamilyClosed(const ProfileFamily& family);

// `onPractise` is handed the location of a game.
using ProfileGo = std::function<void(const QString& location)>;

QWidget* profileProgress(const ProfileImprovement& improvement, const std::map<QString, QString>& patternNames);
QWidget* profileSkill(const std::vector<SkillRow>& rows, std::optional<int> minN, const std::map<QString, PatternStat>& patterns);
QWidget* profileNext(const NextStep& step, bool narrow, ProfileGo go);
QWidget* profileRedraws(const TrainRedraws& redraws);
QWidget* profileQuestionSplit(const QuestionSplit& split);
QWidget* profileSkeleton(bool narrow, bool wide);

}  // namespace vt
