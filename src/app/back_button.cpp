/*
 * Sends the click through a static function, so other code can go back the same way from its own
 * widget.
 */
#include "app/back_button.h"

#include "app/router/router.h"
#include "design/icons.h"

namespace vt {

VtBackButton::VtBackButton(const QString& fallback, std::optional<double> iconSize, QWidget* parent)
    : VtIconButton(icons::arrowBack, QStringLiteral("返回"), parent) {
    setObjectName(QStringLiteral("vt-back"));
    if (iconSize) setIconSize(*iconSize);
    connect(this, &QAbstractButton::clicked, this, [this, fallback] { back(this, fallback); });
}

void VtBackButton::back(const QWidget* context, const QString& fallback) {
    // Looked up at each click, so the button can be built before it sits in a window.
    VtRouter* router = VtRouter::of(context);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(fallback);
    }
}

}  // namespace vt
