#include "features/lobby/ui/lobby_page.h"

#include "app/router/router.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/styles.h"

namespace vt {

LobbyPage::LobbyPage(QWidget* parent) : VtPlaceholderPage(QStringLiteral("练习"), std::nullopt, parent) {
    auto* start = new VtButton(QStringLiteral("开始练习"));
    start->setObjectName(QStringLiteral("lobby-start-training"));
    start->setGlyph(icons::candlestickChart);
    start->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    connect(start, &QAbstractButton::clicked, this, [this] {
        if (auto* r = VtRouter::of(this)) r->push(QStringLiteral("/training"));
    });
    addBody(start);
}

}  // namespace vt
