/*
 * Shows up to two lines of text for one pattern id and builds them anew whenever the pattern list
 * changes. The constructor subscribes and then calls refresh() itself, for a list that is already
 * loaded. With nothing to show, refresh() hides the whole widget.
 */
#include "features/training/ui/parts/pattern_verdict_line.h"

#include "design/layout.h"
#include "design/text.h"
#include "features/training/state/training_providers.h"

#include <QVBoxLayout>

namespace vt {

PatternVerdictLine::PatternVerdictLine(state::Scope& scope, QString pattern, int weight, QWidget* parent)
    : QWidget(parent), scope_(scope), pattern_(std::move(pattern)), weight_(weight) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    watch_ = scope_.watch(trainPatternsProvider, [this] { refresh(); });
    refresh();
}

void PatternVerdictLine::refresh() {
    // Without this, each notification would stack another pair of lines under the old one.
    vtClearLayout(layout());
    const TrainPattern* found = nullptr;
    const auto pats = scope_.read(trainPatternsProvider);
    if (pats.value)
        for (const TrainPattern& p : *pats.value)
            if (p.id == pattern_) {
                // This points into the list held by pats, which therefore has to live until the
                // end of the method.
                found = &p;
                break;
            }
    const bool shown = found && found->verdict;
    if (shown) {
        const PatternVerdict& v = *found->verdict;
        const int dir = v.direction();
        // Just the sign of the direction counts; zero takes the subdued colour.
        const VtColor role = dir > 0 ? VtColor::up : dir < 0 ? VtColor::down : VtColor::textSubtle;
        auto* line = new VtText(v.lineFor(found->isExit()), VtTextStyle(12, weight_, role), this);
        line->setObjectName(QStringLiteral("verdict-line"));
        layout()->addWidget(line);
        auto* ruler = new VtText(v.rulerLine(), VtTextStyle(12, 400, VtColor::textSubtle), this);
        ruler->setObjectName(QStringLiteral("verdict-ruler"));
        layout()->addWidget(ruler);
    }
    setVisible(shown);
}

}  // namespace vt
