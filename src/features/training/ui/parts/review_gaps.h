#pragma once
// The review's gap list (where the player and the rule stood differently, by impact)
// with the repeat of a misstep across recent games, and the comparison with the
// player's usual games. On the review page a gap row marks its stretch on the chart.

#include "design/button.h"
#include "features/training/model/session_review.h"
#include "state/state.h"

#include <functional>

namespace vt {

class VtText;

QWidget* reviewGapList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive,
                       QWidget* parent);
QWidget* reviewVsUsual(const ReviewVsUsual& vs, QWidget* parent);

// One gap: range, presence and impact on one line when they fit, else range and impact
// over the presence; the cause under them.
class ReviewGapRow : public VtStatefulButton {
    Q_OBJECT
public:
    ReviewGapRow(const ReviewGap& gap, int index, std::function<void()> onTap, QWidget* parent = nullptr);

    bool focused() const { return focused_; }
    void setFocused(bool focused);
    bool tappable() const { return static_cast<bool>(onTap_); }
    // Whether the three texts share one line at this width.
    bool oneLineAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;

    std::function<void()> onTap_;
    bool focused_ = false;
    VtText* range_;
    VtText* presence_;
    VtText* impact_;
    VtText* cause_ = nullptr;
};

// The repeat of a misstep, with the games it was made in, folded at first.
class ReviewRepeatLine : public QWidget {
    Q_OBJECT
public:
    ReviewRepeatLine(const ReviewRepeat& repeat, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void toggle();
    void relayout();

    ReviewRepeat repeat_;
    bool open_ = false;
    QWidget* toggle_ = nullptr;
    VtText* toggleText_ = nullptr;
    QWidget* items_ = nullptr;
};

}  // namespace vt
