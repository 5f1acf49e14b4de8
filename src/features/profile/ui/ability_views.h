#pragma once
// The ability radar the app draws itself, with its legend, the numbered axes, score
// cards, targets, coverage, goal tally and diagnosis; and the list that explains each
// ability item.

#include "features/profile/model/train_ability.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace vt {

class VtIcon;

// Where the radar's parts stand in a paint area of `size` with n axes.
struct RadarGeometry {
    int n = 0;
    QPointF centre;
    double radius = 0;  // min(W, H) / 2 × 0.6

    static RadarGeometry of(int axes, QSizeF size);
    // Axis 0 points straight up, the others follow clockwise.
    double angle(int axis) const;
    // A 0 … 10 value on the axis, clamped to the rings.
    QPointF at(int axis, double value) const;
    QPointF end(int axis, double share) const;
};

// The indexes of the scored axes with a score, split into runs of neighbours; a run that
// ends on the last axis joins one that starts on axis 0.
std::vector<std::vector<int>> radarRuns(const std::vector<AbilityItem>& items);
// The three weakest scored axes (lowest score first, then lower index).
std::vector<int> radarWeakest(const std::vector<AbilityItem>& items);
// The dashes of a spoke of length r: [t, min(t + 4, r)] every 7 px from the centre.
std::vector<std::pair<double, double>> radarSpokeDashes(double r);
// The boxes of the axis names, each placed against those before it: outside the ring at
// 1.1 r, kept inside the paint area, nudged in 4 px steps away from a name it overlaps.
std::vector<QRectF> radarNameBoxes(const std::vector<QSizeF>& sizes, QSizeF paint);

// Draws translucent shapes through a clear layer: `draw` copies its colours in (Source) and
// the layer is laid over the painter within `bounds`. The pixels are those of drawing the
// shapes straight on, but Qt's raster engine keeps the work on this thread; straight on,
// it splits every translucent fill of many rows across its thread pool and waits.
void paintTranslucent(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& draw);

struct AbilityRadarPainter {
    std::shared_ptr<const std::vector<AbilityItem>> items;
    QColor axisColor, gridColor, untestedColor, targetColor, valueColor, labelColor, nameColor, weakColor, haloColor;

    std::vector<int> weakestAxes() const;
    void paint(QPainter& p, QSizeF size) const;
    // Another list, or any colour differs.
    bool shouldRepaint(const AbilityRadarPainter& old) const;
    // A name wider than the paint area leaves room for the clamp: it is cut with "…".
    static QString fittedName(const QString& name, const QFont& font, double width);
    static QString fittedName(const QString& name, const QFontMetricsF& metrics, double width);
};

class AbilityRadar : public QWidget {
    Q_OBJECT
public:
    explicit AbilityRadar(std::shared_ptr<const std::vector<AbilityItem>> items, QWidget* parent = nullptr);
    AbilityRadarPainter painter() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return std::min(w, 520); }
    QSize sizeHint() const override { return QSize(520, 520); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const std::vector<AbilityItem>> items_;
    QPixmap cache_;
    std::optional<AbilityRadarPainter> drawn_;
    int drawnSide_ = 0;
};

QWidget* profileAbility(const TrainAbility& ability);

// The collapsible explanation of every item; an empty box without items.
class ProfileAbilityItems : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAbilityItems(const TrainAbility& ability, bool open = false, QWidget* parent = nullptr);
    bool open() const { return open_; }

signals:
    void openChanged(bool open);

private:
    void setOpen(bool open);
    void buildList();
    bool open_;
    std::vector<AbilityItem> items_;
    QWidget* list_ = nullptr;
    VtIcon* chevron_ = nullptr;
};

}  // namespace vt
