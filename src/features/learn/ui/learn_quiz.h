#pragma once
// The quiz at the end of a lesson: every question at once, each pick judged on the spot
// and final, the answers handed in together, the score and the best score, a fresh
// start. The question card is shared with the review book.

#include "design/button.h"
#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace vt {

class VtButton;
class VtText;

// How an option is drawn.
enum class LearnOptionState { open, correct, wrong, other };
LearnOptionState learnOptionState(const LearnQuestion& question, std::optional<int> pick, int option);

// A stored attempt fits the questions: one pick per question, each one of its options.
bool learnUsablePicks(const std::optional<LearnAttempt>& attempt, const std::vector<LearnQuestion>& questions);

// "上一次交卷", or with " · " and the attempt's time against `now` (both shown in local time).
QString learnLastAttemptLabel(const std::optional<QString>& at, const QDateTime& now);
// "今天 09:05" on the same day, else "03-07 09:05"; both times local.
QString learnLastAttemptStamp(const QDateTime& at, const QDateTime& now);
// "答错的 <wrong> 道明天会进错题本，学习路线页上会提醒。"
QString learnQuizReviewHint(int wrong);

// The state of one quiz on screen, apart from its views.
struct LearnQuizState {
    std::vector<std::optional<int>> picks;
    std::optional<LearnQuizResult> result;
    bool restored = false;
    std::optional<QString> restoredAt;
    bool submitting = false;
    std::optional<QString> error;

    // Every pick empty; or the stored last attempt when it fits the questions.
    static LearnQuizState restore(const std::vector<LearnQuestion>& questions, const LearnProgress& progress);
    // Every pick empty, nothing else.
    static LearnQuizState fresh(std::size_t questions);

    // Sets the pick of a question that has none; false when it has one (a pick is final).
    bool pick(std::size_t question, int option);
    int left() const;
    bool allPicked() const { return left() == 0; }
    bool canSubmit() const { return allPicked() && !submitting; }
    std::vector<int> answers() const;

    // What stands under the questions.
    enum class Under { left, submit, result };
    Under under() const;

    bool operator==(const LearnQuizState&) const = default;
};

// One option: its icon, its text and a tap that counts only while the question is open.
class LearnOption : public VtStatefulButton {
    Q_OBJECT
public:
    LearnOption(const QString& text, LearnOptionState state, std::function<void()> onTap, QWidget* parent = nullptr);
    LearnOptionState state() const { return state_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines(double width) const;

    LearnOptionState state_;
};

// The card of one question: a heading (a link with a heading action), the question,
// its options in one column (two from 720 px), and once picked the verdict and why.
class LearnQuestionCard : public QWidget {
    Q_OBJECT
public:
    LearnQuestionCard(int position, const LearnQuestion& question, std::optional<int> pick, std::function<void(int)> onPick,
                      std::optional<QString> heading = std::nullopt, std::function<void()> onHeading = {},
                      QWidget* parent = nullptr);

    void setPick(std::optional<int> pick);
    std::optional<int> pickValue() const { return pick_; }

private:
    void rebuildAnswer();

    int position_;
    LearnQuestion question_;
    std::optional<int> pick_;
    std::function<void(int)> onPick_;
    QWidget* options_;
    QWidget* card_;
    QVBoxLayout* column_;
    QWidget* answer_ = nullptr;
};

class LearnQuiz : public QWidget {
    Q_OBJECT
public:
    LearnQuiz(const QString& lessonKey, const std::vector<LearnQuestion>& questions, const LearnProgress& progress,
              QWidget* parent = nullptr);

    // New inputs: a new lesson key or number of questions starts over from the progress;
    // anything else leaves the quiz as it stands.
    void setInputs(const QString& lessonKey, const std::vector<LearnQuestion>& questions, const LearnProgress& progress);
    const LearnQuizState& state() const { return state_; }

private:
    void rebuild();
    void rebuildUnder();
    void pick(std::size_t question, int option);
    QCoro::Task<> submit();
    void reset();

    QString key_;
    std::vector<LearnQuestion> questions_;
    LearnQuizState state_;
    std::vector<LearnQuestionCard*> cards_;
    VtText* heading_;
    QWidget* cardsBox_;
    QWidget* under_;
};

}  // namespace vt
