#pragma once
// The end of a lesson page: the practice card that turns the lesson's practice into one
// button (a new game, or the strategy, back-test or profile page), and the links to the
// previous and next lesson.

#include "features/learn/model/learn_lesson.h"

#include <QWidget>

#include <optional>

namespace vt {

// "去战法页", "去形态回测", "去看画像", else "去练".
QString learnPracticeButton(const LearnPractice& practice);
// The line that says when the lesson counts as practised, or none.
std::optional<QString> learnPracticeDoneLine(const LearnPractice& practice, bool hasDestination);

class LearnPracticeCard : public QWidget {
    Q_OBJECT
public:
    LearnPracticeCard(const LearnPractice& practice, bool practiced, const QString& lessonKey, QWidget* parent = nullptr);

    const std::optional<QString>& destination() const { return destination_; }

private:
    std::optional<QString> destination_;
};

// "上一课" and "下一课": side by side, or stacked in a compact window or when alone.
class LearnLessonNav : public QWidget {
    Q_OBJECT
public:
    LearnLessonNav(const std::optional<LearnRef>& prev, const std::optional<LearnRef>& next, QWidget* parent = nullptr);

    bool sideBySide() const { return sideBySide_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    bool wantsSideBySide() const;
    void place();

    std::vector<QWidget*> cards_;
    bool sideBySide_ = false;
};

}  // namespace vt
