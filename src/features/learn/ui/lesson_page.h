#pragma once
// The page of one lesson at "/learn/<key>": its header, blocks, quiz, practice and the
// links to its neighbours, a reading bar under the top bar and, in wide windows, a rail
// with the lessons of its stage. Reading to the end marks the lesson read.

#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"
#include "state/listenable.h"
#include "state/state.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace vt {

class LearnQuiz;
class LearnTopBar;
class VtAsyncView;
class VtPageFrame;

// How far the reader is: 1 once 80 px or less remain below the viewport (or nothing
// scrolls), else the offset over the scroll extent, clamped to 0 … 1.
double learnReadingProgress(double maxExtent, double offset);
// What remains below the viewport at which reaching the end counts.
inline constexpr double kLearnReadSlack = 80;

// The lesson a stage row leads to: the first ready lesson not read yet, else the first
// ready lesson; none without a ready lesson.
std::optional<QString> learnStageTarget(const LearnStage& stage, const LearnCourse& course);
// The top bar's title: the lesson's stage name, else "学习路线".
QString learnLessonTitle(const std::optional<LearnLesson>& lesson);

class LessonPage : public QWidget {
    Q_OBJECT
public:
    explicit LessonPage(QString key, QWidget* parent = nullptr);
    ~LessonPage() override;

    const QString& key() const { return key_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    QString key_;
    LearnTopBar* bar_;
    VtAsyncView* view_;
    state::Watch watch_;
};

// One lesson on screen; it keeps its scroll position, quiz and read mark while the same
// lesson reloads.
class LessonBody : public QWidget {
    Q_OBJECT
public:
    explicit LessonBody(const LearnLesson& lesson, QWidget* parent = nullptr);
    ~LessonBody() override;

    void setLesson(const LearnLesson& lesson);
    const LearnLesson& lesson() const { return lesson_; }
    double progress() const { return progress_.value(); }
    bool marking() const { return marking_; }
    bool wide() const { return wide_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void rebuildHeader();
    void rebuildBlocks();
    void rebuildTail();
    void arrange();
    void onScroll();
    void firstFrame();
    QCoro::Task<> markRead();

    LearnLesson lesson_;
    ValueNotifier<double> progress_{0.0};
    ListenerHandle progressBar_;
    bool marking_ = false;
    bool firstFrameDone_ = false;
    bool wide_ = false;
    QVBoxLayout* outer_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QWidget* readingBar_;
    QScrollArea* scroll_;
    VtPageFrame* frame_;
    QWidget* content_;
    QWidget* header_;
    QWidget* blocks_;
    QWidget* tail_;
    QPointer<LearnQuiz> quiz_;
    QWidget* rail_ = nullptr;
};

// The lessons of the current lesson's stage and the other stages (wide windows only).
class LearnStageRail : public QWidget {
    Q_OBJECT
public:
    explicit LearnStageRail(const LearnLesson& lesson, QWidget* parent = nullptr);
    void setLesson(const LearnLesson& lesson);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    LearnLesson lesson_;
    std::optional<LearnCourse> shown_;
    bool built_ = false;
    QScrollArea* scroll_;
    state::Watch watch_;
};

}  // namespace vt
