#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

#include <optional>

namespace vt {

class BacktestPage : public VtPlaceholderPage {
public:
    BacktestPage(std::optional<QString> pattern, std::optional<QString> job, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("形态回测"), QStringLiteral("/"), parent),
          pattern_(std::move(pattern)), job_(std::move(job)) {}
    const std::optional<QString>& pattern() const { return pattern_; }
    const std::optional<QString>& job() const { return job_; }

private:
    std::optional<QString> pattern_;
    std::optional<QString> job_;
};

}  // namespace vt
