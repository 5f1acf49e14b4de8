#pragma once
// What the home page says of a signed-in player's profile: the verdict against simply
// holding (shared with the profile page), and the bars of the recent games, the modes and
// the entry reasons.

#include "features/profile/model/home_verdict.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct SessionRecord;
struct TrainProfile;

struct HomeBar {
    QString label;
    double value = 0;  // sets the bar's length and side
    QString text;      // the value as shown
    std::optional<QString> sub;
    bool accent = false;  // drawn in the accent whatever its sign

    bool operator==(const HomeBar&) const = default;
};

// At most ten finished, counted games with a full score, in list order.
std::vector<HomeBar> recentBars(const std::vector<SessionRecord>& recent);
std::vector<HomeBar> modeBars(const TrainProfile& p);
std::vector<HomeBar> reasonBars(const TrainProfile& p);

struct HomeChart {
    QString key;
    QString title;
    std::vector<HomeBar> bars;
    bool isSigned = false;  // bars grow both ways from a centre axis
    QString note;
    std::optional<QString> footnote;

    bool operator==(const HomeChart&) const = default;
};

// The charts that have bars, in the order recent games, modes, reasons.
std::vector<HomeChart> homeCharts(const TrainProfile& p, const std::vector<SessionRecord>& recent);

// The largest |value| of the bars, 0 for none.
double homeBarsMaxAbs(const std::vector<HomeBar>& bars);
// |value| / maxAbs within 0 … 1; 0 when maxAbs is 0.
double homeBarFraction(double value, double maxAbs);

}  // namespace vt
