/*
 * Stacks title, body and actions in a column, takes the dialog's size from that layout, and closes
 * the modal route around a given widget.
 */
#include "design/dialog_frame.h"

#include "design/layout.h"
#include "design/modal.h"
#include "design/text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

DialogFrame::DialogFrame(const QString& title, QWidget* body, std::vector<QWidget*> actions, int maxWidth,
                         QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(14);
    auto* head = new VtText(title, VtTextStyle(17, 700), this);
    head->setObjectName(QStringLiteral("dialog-title"));
    col->addWidget(head);
    // The stretch gives spare height to the body, which keeps the actions at the bottom.
    if (body) col->addWidget(body, 1);
    if (!actions.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget* a : actions) row->addWidget(a);
        col->addLayout(row);
    }
}

QSize DialogFrame::sizeHint() const {
    // With the default maximum of 420, a layout 200 wide gives 320 and one 600 wide gives 420; a
    // maximum below 320 wins.
    const int w = std::min(maxWidth_, std::max(320, layout()->sizeHint().width()));
    return QSize(w, heightForWidth(w));
}

int DialogFrame::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

void DialogFrame::close(QWidget* inside, const QVariant& result) {
    if (auto* route = VtModalRoute::of(inside)) route->close(result);
}

}  // namespace vt
