/*
 * Turns the optional sentence into a small widget owned by the parent, or into no widget at all,
 * so a caller has to test the result before using it.
 */
#include "features/training/ui/parts/rule_trade_line.h"

#include "design/text.h"

#include <QVBoxLayout>

namespace vt {

QWidget* ruleTradeLine(const std::optional<ReviewByRule>& byRule, QWidget* parent) {
    if (!byRule || byRule->text.trimmed().isEmpty()) return nullptr;
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 0);
    auto* t = new VtText(byRule->text, VtTextStyle(12, 400, VtColor::text), box);
    t->setObjectName(QStringLiteral("by-rule"));
    col->addWidget(t);
    return box;
}

}  // namespace vt
