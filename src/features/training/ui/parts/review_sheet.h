#pragma once
// The review of one game: its blocks in the order the plan gives, shown in the review
// sheet over the training screen and on the review page.

#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/ui/review_plan.h"
#include "state/state.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace vt {

class VtAsyncView;

// Opens the review sheet of a game; completes when it closes.
QCoro::Task<> showReviewSheet(QWidget* context, QString sessionId);

class ReviewBody : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QMargins padding;
        QWidget* chart = nullptr;  // the page's chart of the game; the body takes it
        bool interactive = false;  // trips and gaps point the page's chart at themselves
        bool showNote = false;     // repeat the note the player wrote
    };

    ReviewBody(state::Scope& scope, QString sessionId, Options options, QWidget* parent = nullptr);

    const QString& sessionId() const { return sessionId_; }
    // The blocks on show; empty while the review loads or after it failed.
    const std::vector<ReviewBlock>& blocks() const { return blocks_; }
    VtAsyncView* view() const { return view_; }

private:
    void refresh();
    QWidget* build(const SessionReview& review, const SessionView* record);
    QWidget* block(ReviewBlock b, const SessionReview& review, const SessionView* record, QWidget* parent);

    state::Scope& scope_;
    QString sessionId_;
    Options options_;
    QPointer<QWidget> chart_;
    VtAsyncView* view_;
    std::vector<ReviewBlock> blocks_;
    // What the blocks on show were built from.
    std::optional<SessionReview> shownReview_;
    std::optional<SessionView> shownRecord_;
    state::Watch sessionWatch_;
    state::Watch reviewWatch_;
};

}  // namespace vt
