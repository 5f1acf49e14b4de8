#pragma once
// The small panels that show what lies under the pointer: VtCursorReadout over the
// price pane (the bar's values and the legends), VtPaneReadout over the other panes,
// and VtCursorOverlay, which places one of them next to the pointer. None of them
// takes pointer events.

#include "kline/chart/vt_cursor_readout.h"
#include "kline/model/extra_metric.h"
#include "state/listenable.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class VtChartController;

// One panel: a rounded box 148 px wide with its lines of text.
class VtReadoutPanel : public QWidget {
    Q_OBJECT
public:
    struct Span {
        QString text;
        double size = 12;
        int weight = 400;
        QColor color;
        bool tabular = false;
    };
    struct Line {
        QString key;             // stable key of the line, "" for most
        std::vector<Span> left;  // the whole line, or the left half when `right` is set
        std::vector<Span> right;
        double spaceAbove = 0;
        double spaceBelow = 0;
        QString text() const;
    };

    explicit VtReadoutPanel(QWidget* parent = nullptr);
    const std::vector<Line>& lines() const { return lines_; }
    // Moves the box (not the shadow around it) to `topLeft` in the parent.
    void placeBox(QPointF topLeft);
    QRectF boxGeometry() const;

    // The margin around the box that its shadow needs.
    static QMargins shadowMargins();

protected:
    void setLines(std::vector<Line> lines);
    void paintEvent(QPaintEvent* e) override;

private:
    // A span shaped once and where it goes, so a repaint only blits glyphs.
    struct Placed {
        QFont font;
        QColor color;
        QPointF at;
        QStaticText text;
    };
    double lineHeight(const Line& line) const;
    void place(QSizeF size);
    std::vector<Line> lines_;
    std::vector<Placed> placed_;
    double placedScale_ = 0;
};

// The bar under the pointer with the legend entries, over the price pane. It shows
// the controller's readout as of the last setContent or refresh; the overlay calls
// them whenever the controller publishes a change.
class VtCursorReadout : public VtReadoutPanel {
    Q_OBJECT
public:
    VtCursorReadout(VtChartController& controller, QWidget* parent = nullptr);
    void setContent(std::optional<VtExtraMetric> extraMetric, std::vector<VtLegendEntry> entries);
    void refresh();
    bool hasReadout() const { return !lines().empty(); }

private:
    VtChartController& controller_;
    std::optional<VtExtraMetric> extraMetric_;
    std::vector<VtLegendEntry> entries_;
};

// Readout lines of one indicator or volume pane.
class VtPaneReadout : public VtReadoutPanel {
    Q_OBJECT
public:
    explicit VtPaneReadout(QWidget* parent = nullptr);
    void setRows(const std::vector<VtPaneReadoutLine>& rows);
};

// Shows the readout of the pane under the pointer next to it, following the
// controller's hover position and its changes. The panels are children of `host`,
// whose coordinates are the chart's.
class VtCursorOverlay : public QObject {
    Q_OBJECT
public:
    VtCursorOverlay(VtChartController& controller, QWidget* host,
                    std::function<std::optional<VtExtraMetric>()> extraMetric = {});
    ~VtCursorOverlay() override;
    void rebuild();
    VtCursorReadout* cursorReadout() const { return cursor_; }
    VtPaneReadout* paneReadout() const { return pane_; }

    // Estimated height of the cursor readout, used to place it.
    static double estimatedHeight(int lines) { return 18.0 * lines + 14; }

private:
    VtChartController& controller_;
    QPointer<QWidget> host_;
    std::function<std::optional<VtExtraMetric>()> extraMetric_;
    VtCursorReadout* cursor_;
    VtPaneReadout* pane_;
    // A pointer move within the same pane and row only moves the box.
    bool contentDirty_ = true;
    QString contentPane_;
    int cursorLines_ = 0;
    std::optional<std::vector<VtPaneReadoutLine>> paneRows_;
    ListenerHandle dataListener_;
    ListenerHandle hoverListener_;
};

}  // namespace vt
