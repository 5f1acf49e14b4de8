#pragma once
// Whether the player does better than simply holding the instrument: a headline figure,
// its caption, one sentence and a tone. The home page shows all of it, the profile page
// the sentence.

#include "features/profile/model/train_profile.h"

#include <QString>

namespace vt {

struct HomeVerdict {
    QString big;
    QString caption;
    QString text;
    int tone = 0;  // +1 better than holding beyond luck, -1 worse, 0 not settled

    static HomeVerdict of(const TrainProfile& p);
    bool operator==(const HomeVerdict&) const = default;
};

}  // namespace vt
