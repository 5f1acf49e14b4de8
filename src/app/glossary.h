#pragma once
// The nine words that carry a fixed meaning throughout the app, and the dialog that
// explains them. Opened from the training screen and from the home and lobby bars.

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace vt {

struct VtTerm {
    QString key;  // what a caller highlights by
    QString title;
    QString body;
};

// In the order the dialog lists them.
const std::vector<VtTerm>& vtTerms();

// Completes when the dialog closes. A highlight that names no term highlights nothing.
QCoro::Task<> showGlossarySheet(QWidget* context, std::optional<QString> highlight = std::nullopt);

}  // namespace vt
