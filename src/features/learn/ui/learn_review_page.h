#pragma once
// The review book at "/learn/review": the questions answered wrong that are due again,
// each answered once, judged on the spot and sent at once.

#include "features/learn/model/learn_review.h"
#include "state/state.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <optional>

namespace vt {

class LearnQuestionCard;
class VtAsyncView;
class VtText;

// The answers of one visit.
struct LearnReviewVisit {
    std::map<int, int> picks;       // position in the batch -> option
    std::map<int, QString> errors;  // position -> why its answer was not recorded
    std::optional<int> left;        // still due, by the newest request that answered

    // Takes an answer for an open position and gives the number of its request; none
    // when the position was answered already.
    std::optional<std::uint64_t> pick(int position, int option);
    // A reply that comes after the reply to a newer request has no say on the count.
    void answered(std::uint64_t request, int stillDue);
    void failed(int position, const QString& message);

    bool allPicked(std::size_t items) const { return picks.size() >= items; }
    // The status line under the cards.
    QString status(const LearnReviewBatch& batch) const;

private:
    std::uint64_t sent_ = 0;
    std::uint64_t applied_ = 0;
};

class LearnReviewPage : public QWidget {
    Q_OBJECT
public:
    explicit LearnReviewPage(QWidget* parent = nullptr);
    ~LearnReviewPage() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    VtAsyncView* view_;
    state::Watch watch_;
};

// The batch with at least one item, and this visit's answers.
class LearnReviewBody : public QWidget {
    Q_OBJECT
public:
    LearnReviewBody(const LearnReviewBatch& batch, QWidget* parent = nullptr);
    const LearnReviewBatch& batch() const { return batch_; }
    const LearnReviewVisit& visit() const { return visit_; }

private:
    QCoro::Task<> pick(int position, int option);
    void refreshStatus();

    LearnReviewBatch batch_;
    LearnReviewVisit visit_;
    std::vector<LearnQuestionCard*> cards_;
    std::vector<VtText*> errors_;
    VtText* status_;
    QWidget* back_;
};

}  // namespace vt
