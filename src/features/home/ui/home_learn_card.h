#pragma once
// The home page's way into the lessons: the lesson to continue with and the progress.

#include "features/home/state/home_locations.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

// A skeleton while the course first loads; nothing at all (no space) when that load
// failed; the card once there is a course, kept through later failed reloads.
class HomeLearnCard : public QWidget {
    Q_OBJECT
public:
    explicit HomeLearnCard(state::Scope& scope, QWidget* parent = nullptr);

private:
    enum class Shows { none, nothing, skeleton, card };
    void refresh();
    state::Scope& scope_;
    Shows shows_ = Shows::none;
    std::optional<HomeLearnCopy> copy_;
    state::Watch watch_;
};

}  // namespace vt
