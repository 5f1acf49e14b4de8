#pragma once
// The back-test verdict of a game's pattern, once the pattern list has loaded: its
// sentence in the colour of its direction, then the ruler it was measured with. Empty
// while the list loads, when the pattern is not in it or has no verdict.

#include "state/state.h"

#include <QWidget>

namespace vt {

class PatternVerdictLine : public QWidget {
    Q_OBJECT
public:
    // `weight`: of the sentence.
    PatternVerdictLine(state::Scope& scope, QString pattern, int weight, QWidget* parent = nullptr);

private:
    void refresh();

    state::Scope& scope_;
    QString pattern_;
    int weight_;
    state::Watch watch_;
};

}  // namespace vt
