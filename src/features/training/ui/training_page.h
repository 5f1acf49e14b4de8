#pragma once
// The /training page's values and the prep test; the page itself stands in for the
// training screen until that screen is built.

#include "app/placeholder_page.h"
#include "features/training/ui/training_route.h"

#include <optional>

namespace vt {

class TrainingPage : public VtPlaceholderPage {
public:
    explicit TrainingPage(TrainingPageArgs args, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("训练"), QStringLiteral("/"), parent), args_(std::move(args)) {}
    const TrainingPageArgs& args() const { return args_; }

private:
    TrainingPageArgs args_;
};

}  // namespace vt
