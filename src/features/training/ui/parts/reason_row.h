#pragma once
// The order reasons under the prompt "为什么": chips in the server's order, a picked one
// travelling with the next order.

#include "features/training/model/catalog.h"
#include "features/training/state/reason_pick.h"

#include "design/button.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace vt {

class VtFlowLayout;
class VtText;

class ReasonChip : public VtStatefulButton {
    Q_OBJECT
public:
    ReasonChip(const TrainReason& reason, QWidget* parent = nullptr);
    const TrainReason& reason() const { return reason_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QFont labelFont() const;
    TrainReason reason_;
    bool selected_ = false;
};

class ReasonRow : public QWidget {
    Q_OBJECT
public:
    using Toggle = std::function<void(const TrainReason&)>;
    explicit ReasonRow(Toggle onToggle, QWidget* parent = nullptr);

    // reasons: the loaded list (empty while loading or after a failure).
    void setState(const std::vector<TrainReason>& reasons, const ReasonPick& pick, bool hasPosition, bool enabled,
                  bool loading);

    std::vector<ReasonChip*> chips() const;
    // The room kept while the list loads: one row of chips and the gap under it.
    bool placeholderShown() const;
    // One row of chips: the height of "国" at 12 px, the spacing above and below, the border.
    double chipRowExtent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();

    Toggle onToggle_;
    std::vector<TrainReason> shown_;
    bool placeholder_ = false;
    bool narrow_ = false;
    VtText* prompt_;
    QWidget* chipsBox_;
    VtFlowLayout* flow_;
};

}  // namespace vt
