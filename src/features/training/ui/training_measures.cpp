/*
 * Stateless arithmetic for the training body's sizes.
 */
#include "features/training/ui/training_measures.h"

#include <algorithm>

namespace vt {

bool trainingBodyIsWide(double windowWidth) { return windowWidth > 1100; }

double orderColumnWidth(double textScale) { return 328 * textScale; }

double stackedChartHeight(double height, bool hasSubIndicator) {
    // Height 400 without a sub-indicator: 180 is raised to 240, which fits within 400 - 150 = 250.
    const double wanted = hasSubIndicator ? std::clamp(0.58 * height, 330.0, 520.0) : std::clamp(0.45 * height, 240.0, 420.0);
    return std::max(0.0, std::min(wanted, height - kMinStackedOrder));
}

}  // namespace vt
