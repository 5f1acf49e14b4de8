#pragma once
// The three lesson link views that screens outside the lessons place: a text button
// naming the lesson, a button back to the lesson a game came from, and a small icon
// for dense rows. Each pushes the lesson page, so back returns to where it was.

#include "design/button.h"
#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_links.h"
#include "state/state.h"

#include <functional>
#include <optional>

namespace vt {

// A start-aligned text button: school icon and a label; pushes `location` after onTap.
// Shown disabled where no router serves the window.
class LearnLinkButton : public VtStatefulButton {
    Q_OBJECT
public:
    LearnLinkButton(QString label, QString location, std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& location() const { return location_; }
    // The label as drawn at the current width.
    virtual QString shownLabel() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The width left for the label.
    double labelRoom() const;
    QFont labelFont() const;

private:
    QString location_;
    std::function<void()> onTap_;
};

// reason + "在学习路线第 N 课讲过 ·「title」".
class LearnRefLink : public LearnLinkButton {
    Q_OBJECT
public:
    LearnRefLink(const QString& reason, const LearnLessonRef& lessonRef, std::function<void()> onTap = {},
                 QWidget* parent = nullptr);
};

// "回到第 N 课「title」", or "回到第 N 课" when the whole label does not fit.
class LearnBackLink : public LearnLinkButton {
    Q_OBJECT
public:
    explicit LearnBackLink(const LearnLessonItem& lesson, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    QString shownLabel() const override;
    QSize minimumSizeHint() const override;

private:
    QString shortLabel_;
};

// The back link of one lesson, found by its key in the course once the course has
// loaded; nothing while it loads, after it failed or when no lesson has the key.
// Carries `key` as its object name.
class LearnBackLinkFor : public QWidget {
    Q_OBJECT
public:
    LearnBackLinkFor(state::Scope& scope, QString lessonKey, QString key, std::function<void()> onTap = {},
                     QWidget* parent = nullptr);
    ~LearnBackLinkFor() override;

    // The link shown now, or null.
    LearnBackLink* link() const { return link_; }

private:
    void refresh();

    state::Scope& scope_;
    QString lessonKey_;
    std::function<void()> onTap_;
    LearnBackLink* link_ = nullptr;
    std::optional<LearnLessonItem> shown_;
    state::Watch watch_;
};

// A 22 px slot with a small school icon at the bottom; its tooltip says how the thing
// relates to the lesson.
class LearnRefIcon : public QWidget {
    Q_OBJECT
public:
    LearnRefIcon(const QString& reason, const LearnLessonRef& lessonRef, QWidget* parent = nullptr);

    const QString& location() const { return location_; }
    // 44 px high in a narrow window, else 14.
    double tapHeight() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRectF tapArea() const;
    QString location_;
};

}  // namespace vt
