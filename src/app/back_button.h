#pragma once
// The back arrow: pops a page when there is one, else goes to its fallback location.

#include "design/button.h"

#include <optional>

namespace vt {

class VtBackButton : public VtIconButton {
    Q_OBJECT
public:
    explicit VtBackButton(const QString& fallback, std::optional<double> iconSize = std::nullopt,
                          QWidget* parent = nullptr);
    // Pops the router of `context`'s window when it can, else goes to `fallback`.
    static void back(const QWidget* context, const QString& fallback);
};

}  // namespace vt
