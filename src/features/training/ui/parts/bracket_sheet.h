#pragma once
// The take-profit / stop-loss sheet of the open position: two price fields with preset
// distances from the cost, checked against the current price before anything is sent.

#include "features/training/model/session_view.h"
#include "features/training/ui/bracket_rules.h"

#include <QLineEdit>
#include <QValidator>

#include <functional>
#include <optional>

namespace vt {

namespace state {
class Scope;
class WeakScope;
}

// Lets only digits and points into a price field; anything else typed or pasted is dropped.
class BracketPriceFilter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Sends the brackets; gives the server's refusal, or none once they are set.
using BracketApply = std::function<QCoro::Task<std::optional<QString>>(BracketChoice)>;

// The game controller sends the brackets: a refusal is what the controller was told.
QCoro::Task<std::optional<QString>> applyBracket(state::WeakScope scope, BracketChoice choice);

// Opens the sheet for the game as it stands and completes with the brackets it set, or
// none when it was cancelled or dismissed. With `apply`, "确定" and "撤单" send through it
// and the sheet stays open, the typed prices kept, while the server refuses; without, it
// closes with the choice for the caller to send.
QCoro::Task<std::optional<BracketChoice>> showBracketSheet(QWidget* context, SessionView view, BracketApply apply = {});

}  // namespace vt
