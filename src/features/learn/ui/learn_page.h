#pragma once
// The course page at "/learn": the header with the reading progress, a search over the
// lessons, the review-book card, the lesson to continue with and one card per stage.

#include "features/learn/model/learn_course.h"
#include "state/state.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLineEdit;

namespace vt {

class LearnBar;
class VtAsyncView;
class VtPullRefresh;

// One lesson found by the search, with its stage (indices into the course).
struct LearnSearchHit {
    std::size_t stage = 0;
    std::size_t lesson = 0;
    bool operator==(const LearnSearchHit&) const = default;
};

// Lessons whose title, or else gist, holds the trimmed text (case-blind), stage by
// stage, ready or not; each lesson once, with the first stage that holds it. Nothing
// for a blank text.
std::vector<LearnSearchHit> learnSearch(const LearnCourse& course, const QString& text);

// A stage's ready lessons and how many of them are read.
struct LearnStageCount {
    int ready = 0;
    int read = 0;
    bool operator==(const LearnStageCount&) const = default;
};
LearnStageCount learnStageCount(const LearnStage& stage, const LearnCourse& course);

// part / whole clamped to 0 … 1; 0 for a whole of 0 or less.
double learnFraction(int part, int whole);
// "读完 <done> / 共 <total> 课" with what is online.
QString learnCourseProgressLine(const LearnCourse& course);
// The review card's text and button.
QString learnReviewCardText(int due);
QString learnReviewCardButton(int due);
// The card shown when there is no lesson to continue with.
QString learnAllDoneText(const LearnCourse& course);

class LearnPage : public QWidget {
    Q_OBJECT
public:
    explicit LearnPage(QWidget* parent = nullptr);
    ~LearnPage() override;

    VtPullRefresh* refresher() const { return refresh_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    VtAsyncView* view_;
    VtPullRefresh* refresh_;
    state::Watch watch_;
};

// The loaded course; keeps its search text while the course reloads.
class LearnCourseBody : public QWidget {
    Q_OBJECT
public:
    explicit LearnCourseBody(const LearnCourse& course, QWidget* parent = nullptr);

    void setCourse(const LearnCourse& course);
    const LearnCourse& course() const { return course_; }
    QLineEdit* searchField() const { return field_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildHeader();
    void rebuildRest();

    LearnCourse course_;
    QWidget* header_;
    QWidget* rest_;
    QLineEdit* field_;
    QWidget* clear_;
    LearnBar* bar_ = nullptr;
    std::optional<bool> wide_;
    QString shownSearch_;
};

// One stage: its name, level and progress, then its lessons.
class LearnStageCard : public QWidget {
    Q_OBJECT
public:
    LearnStageCard(const LearnStage& stage, const LearnCourse& course, QWidget* parent = nullptr);
};

}  // namespace vt
