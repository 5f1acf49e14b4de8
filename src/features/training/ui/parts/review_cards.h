#pragma once
// The review's cards: where the result against the market came from, the strategy the
// game was played under, the fingerprint of its data, and the way on to the profile.

#include "design/button.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/model/strategy_execution.h"
#include "state/state.h"

class QVBoxLayout;

namespace vt {

class VtBox;

// The framed card of the review's blocks: the title over the content column it hands out.
VtBox* reviewCard(const QString& title, QWidget* parent, QVBoxLayout** content);

QWidget* reviewAttributionCard(const SessionReview& review, QWidget* parent);
QWidget* reviewStrategyCard(const SessionView& record, const std::vector<ExecutionLine>& lines,
                            const std::optional<ReviewByRule>& byRule, QWidget* parent);
// Loads the data recipe itself; its failure stays inside the card's place.
QWidget* reviewDataRecipeCard(state::Scope& scope, const QString& sessionId, QWidget* parent);
QWidget* reviewToProfile(state::Scope& scope, const SessionReview& review, const SessionView* record, QWidget* parent);

// A small accent text on one line that opens a location on top of the page (closing the
// sheet it sits in first).
class ReviewLink : public VtStatefulButton {
    Q_OBJECT
public:
    ReviewLink(const QString& key, const QString& label, QString location, int weight = 700, QWidget* parent = nullptr);
    const QString& location() const { return location_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString location_;
};

// Pushes `location`; inside a sheet the sheet closes first.
void openFromReview(QWidget* from, const QString& location);

}  // namespace vt
