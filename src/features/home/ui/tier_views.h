#pragma once
// The tier pill of the verdict card and the tier sheet it opens.

#include "design/button.h"
#include "design/icons.h"
#include "design/text.h"
#include "features/home/model/tier.h"
#include "state/state.h"

#include <qcoro/qcorotask.h>

namespace vt {

// Level 1 or less: muted; 2: text; 3 and up: accent.
VtColor tierBadgeColor(int level);

// The player's tier; no space at all unless the tier is loaded data. A tap opens the sheet.
class TierBadge : public VtStatefulButton {
    Q_OBJECT
public:
    explicit TierBadge(state::Scope& scope, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    state::Scope& scope_;
    std::optional<TierStatus> shown_;
    VtIcon* medal_;
    VtText* label_;
    VtIcon* shield_;
    state::Watch watch_;
};

// The sheet of the tier a badge held when it was tapped.
QCoro::Task<> showTierSheet(QWidget* context, TierStatus status);

}  // namespace vt
