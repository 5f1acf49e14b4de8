#pragma once
// The controls for the player's drawings on the chart: a row of small buttons with the
// drawing menu, a compact pill whose menu holds every action, and the overlay that
// floats them over the chart and out of the cursor readout's way.

#include "features/training/ui/ref_tools_layout.h"
#include "kline/model/extra_metric.h"
#include "state/listenable.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMenu>

namespace vt {

class VtChartController;

// Runs one action on the controller; `refPrice` is the game's last close.
void runRefToolAction(VtChartController& controller, RefToolAction action, double refPrice);

// A small control of the tools; in a narrow window it stands at the top centre of a
// 44 × 44 tap box that reacts as a whole.
class RefToolButton : public QAbstractButton {
    Q_OBJECT
public:
    // An empty label with `dropDown` draws the menu pill.
    RefToolButton(char32_t glyph, const QString& label, const QString& tooltip, bool pill, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The drawn control inside the tap box.
    QRectF face() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QSizeF faceSize() const;
    char32_t glyph_;
    bool pill_;
    bool hovered_ = false;
};

// The drawing menu: a popup of kRefMenuItems; `onAction` gets the chosen action.
QMenu* buildRefMenu(const std::vector<RefMenuItem>& items, std::function<void(RefToolAction)> onAction,
                    QWidget* parent);

class RefLineTools : public QWidget {
    Q_OBJECT
public:
    RefLineTools(VtChartController& controller, QWidget* parent = nullptr);
    void setRefPrice(double price);
    // Follows the controller's drawings and tool.
    void sync();
    QMenu* menu() const { return menu_; }
    RefToolButton* pill() const { return pill_; }
    // The row's width with every button shown.
    int widestWidth() const;
    void openMenu();
    // What the menu of the row hands over; undo, clear and the reference line are
    // buttons of the row and never come from it.
    void runMenuAction(RefToolAction action);

private:
    VtChartController& controller_;
    double refPrice_ = 0;
    RefToolButton* undo_;
    RefToolButton* clear_;
    RefToolButton* pill_;
    RefToolButton* refLine_;
    QPointer<QMenu> menu_;
};

class RefLineToolsGrain : public QWidget {
    Q_OBJECT
public:
    RefLineToolsGrain(VtChartController& controller, QWidget* parent = nullptr);
    void setRefPrice(double price);
    QMenu* menu() const { return menu_; }
    RefToolButton* pill() const { return pill_; }
    void openMenu();

private:
    VtChartController& controller_;
    double refPrice_ = 0;
    RefToolButton* pill_;
    QPointer<QMenu> menu_;
};

class RefLineToolsOverlay : public QWidget {
    Q_OBJECT
public:
    // Lies in the stack over the chart; the chart is at the stack's origin.
    RefLineToolsOverlay(VtChartController& controller, QWidget* stack);
    ~RefLineToolsOverlay() override;

    void setRefPrice(double price);
    void setHomeTop(double top);
    void setExtraMetric(std::optional<VtExtraMetric> metric);
    // Computes the placement again (also on data, pointer and stack size changes).
    void rebuild();

    RefLineTools* row() const { return row_; }
    RefLineToolsGrain* grain() const { return grain_; }
    const std::optional<RefToolsPlacement>& placement() const { return placement_; }
    bool isCompact() const { return grain_->isVisible(); }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool frozen() const;
    RefToolsPlacement place();

    VtChartController& controller_;
    QWidget* stack_;
    double homeTop_ = 4;
    std::optional<VtExtraMetric> extraMetric_;
    RefLineTools* row_;
    RefLineToolsGrain* grain_;
    bool hovering_ = false;
    std::optional<RefToolsPlacement> placement_;
    std::optional<bool> grainOnLeft_;
    ListenerHandle data_;
    ListenerHandle hover_;
};

}  // namespace vt
