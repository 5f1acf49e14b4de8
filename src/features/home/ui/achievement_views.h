#pragma once
// Achievements on the home page: the medal and node dots, the card with its streak hint
// and shelf of series medals, and the sheet of every series with its node chips.

#include "design/button.h"
#include "design/icons.h"
#include "features/home/model/achievements.h"
#include "state/state.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace vt {

class VtText;

// A round medal of `size`: filled in the accent when lit, else an outline.
class AchievementMedal : public QWidget {
    Q_OBJECT
public:
    AchievementMedal(const QString& icon, bool lit, double size, QWidget* parent = nullptr);
    bool lit() const { return lit_; }
    static void paint(QPainter& p, const QRectF& box, const QString& icon, bool lit, const QWidget* context);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    bool lit_;
};

// `count` dots of `size`, 2 px apart; the first `earned` filled.
class AchievementNodes : public QWidget {
    Q_OBJECT
public:
    AchievementNodes(int earned, int count, double size, QWidget* parent = nullptr);
    static double widthFor(int count, double size) { return count > 0 ? count * size + (count - 1) * 2 : 0; }
    static void paint(QPainter& p, QPointF at, int earned, int count, double size, const QWidget* context);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int earned_;
    int count_;
    double size_;
};

// The series medals in balanced rows; a slot with a practice opens it.
class AchievementShelf : public QWidget {
    Q_OBJECT
public:
    explicit AchievementShelf(const AchievementBook& book, QWidget* parent = nullptr);
    // Slots in each row at this width.
    std::vector<int> rowsAt(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    double slotWidth() const;
    int slotHeight() const;
    void place();
    std::vector<QWidget*> slots_;
};

// "连打 N 天" and the like, from the daily streak or the recent games; nothing without one.
class StreakHint : public QWidget {
    Q_OBJECT
public:
    explicit StreakHint(state::Scope& scope, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    VtText* text_;
    VtIcon* icon_;
    state::Watch daily_;
    state::Watch history_;
};

// The achievements card; no space at all unless the book is loaded data with a total.
class AchievementStrip : public QWidget {
    Q_OBJECT
public:
    explicit AchievementStrip(state::Scope& scope, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    std::optional<AchievementBook> shown_;
    state::Watch watch_;
};

// The sheet of the book the card held when it was tapped.
QCoro::Task<> showAchievementSheet(QWidget* context, AchievementBook book);

}  // namespace vt
