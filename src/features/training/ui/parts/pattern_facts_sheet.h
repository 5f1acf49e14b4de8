#pragma once
// Why the bar a pattern game is built on counts as that pattern: the measured figures,
// the rule that was applied and, where there is one, the lesson that teaches it.

#include "features/training/model/session_view.h"
#include "state/state.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vt {

class PatternFactsBody : public QWidget {
    Q_OBJECT
public:
    PatternFactsBody(PatternFacts facts, QString name, std::optional<QString> patternId, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshLink();

    std::optional<QString> patternId_;
    QVBoxLayout* col_;
    QWidget* link_ = nullptr;
    state::Watch links_;
};

// Completes when the sheet closes.
QCoro::Task<> showPatternFactsSheet(QWidget* context, PatternFacts facts, QString name, std::optional<QString> patternId);

}  // namespace vt
