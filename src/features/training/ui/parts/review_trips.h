#pragma once
// The trip-by-trip blocks of the review: a row per closed trip and per lot still open at
// the settlement, with the entry and exit sentences, and the causes the server gave.
// On the review page a trip row frames the page's chart at the bar it was opened on.

#include "design/button.h"
#include "features/training/model/session_review.h"
#include "state/state.h"

#include <functional>

namespace vt {

// "逐笔", its hint and the exit summary, then the rows (or "这一局一笔都没做").
QWidget* reviewTripList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive,
                        QWidget* parent);
// The content of the card "每一笔": the summary and a row per trip and open lot.
QWidget* reviewTripCauses(const SessionReview& review, QWidget* parent);

// One trip or open lot, painted as one widget (a long game has dozens of them). A row
// with a tap action answers to the pointer and the keyboard.
class ReviewTripRow : public VtStatefulButton {
    Q_OBJECT
public:
    struct Content {
        QString side;
        QString title;
        QString sub;
        double pnl = 0;
        double pnlPct = 0;
        std::optional<QString> entryNote;
        std::optional<QString> exitNote;
        bool exitAccent = false;
    };
    ReviewTripRow(Content content, std::function<void()> onTap, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool tappable() const { return static_cast<bool>(onTap_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Laid;
    const Laid& laid(int width) const;

    Content content_;
    std::function<void()> onTap_;
    bool selected_ = false;
    mutable std::shared_ptr<Laid> laid_;
};

}  // namespace vt
