#include "design/tile_grid.h"

#include <cmath>

namespace vt {

VtTileColumns vtTileColumns(double width, int count, double minTile, double maxTile, int maxColumns, double gap) {
    if (count <= 0) return {};
    auto clampCols = [&](double c) {
        int cols = static_cast<int>(std::clamp(c, 1.0, static_cast<double>(std::max(1, maxColumns))));
        return std::min(cols, count);
    };
    int columns = clampCols(std::floor((width + gap) / (minTile + gap)));
    double tile = (width - (columns - 1) * gap) / columns;
    if (tile > maxTile) {
        columns = clampCols(std::ceil((width + gap) / (maxTile + gap)));
        tile = std::min((width - (columns - 1) * gap) / columns, maxTile);
    }
    return {columns, tile};
}

VtTileGridLayout::VtTileGridLayout(QWidget* parent, double minTile, double maxTile, int maxColumns, double gap)
    : QLayout(parent), min_(minTile), max_(maxTile), gap_(gap), maxColumns_(maxColumns) {
    setContentsMargins(0, 0, 0, 0);
}

VtTileGridLayout::~VtTileGridLayout() {
    for (auto* it : items_) delete it;
}

void VtTileGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* VtTileGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* VtTileGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* it = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return it;
}

QSize VtTileGridLayout::sizeHint() const {
    if (items_.empty()) return QSize(0, 0);
    const int w = static_cast<int>(std::ceil(min_ * std::min<int>(maxColumns_, count()) +
                                             gap_ * (std::min<int>(maxColumns_, count()) - 1)));
    return QSize(w, heightForWidth(w));
}

QSize VtTileGridLayout::minimumSize() const {
    if (items_.empty()) return QSize(0, 0);
    return QSize(0, heightForWidth(static_cast<int>(min_)));
}

int VtTileGridLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

void VtTileGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int VtTileGridLayout::place(const QRect& rect, bool apply) const {
    const auto cols = vtTileColumns(rect.width(), count(), min_, max_, maxColumns_, gap_);
    if (cols.columns == 0) return 0;
    const int tileW = static_cast<int>(std::floor(cols.tile));
    double y = rect.top();
    for (size_t row = 0; row * cols.columns < items_.size(); ++row) {
        int rowH = 0;
        const size_t first = row * cols.columns;
        const size_t last = std::min(items_.size(), first + cols.columns);
        for (size_t i = first; i < last; ++i) {
            auto* it = items_[i];
            rowH = std::max(rowH, it->hasHeightForWidth() ? it->heightForWidth(tileW) : it->sizeHint().height());
        }
        if (apply) {
            for (size_t i = first; i < last; ++i) {
                const double x = rect.left() + (i - first) * (cols.tile + gap_);
                items_[i]->setGeometry(QRect(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), tileW, rowH));
            }
        }
        y += rowH + (last < items_.size() ? gap_ : 0);
    }
    return static_cast<int>(std::ceil(y - rect.top()));
}

VtTileGrid::VtTileGrid(double minTile, double maxTile, int maxColumns, double gap, QWidget* parent)
    : QWidget(parent) {
    new VtTileGridLayout(this, minTile, maxTile, maxColumns, gap);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void VtTileGrid::addTile(QWidget* tile) { layout()->addWidget(tile); }

}  // namespace vt
