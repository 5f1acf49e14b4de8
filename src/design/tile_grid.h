#pragma once
// Equal-width tiles in rows.

#include <QLayout>
#include <QWidget>

#include <vector>

namespace vt {

struct VtTileColumns {
    int columns = 0;
    double tile = 0;
    bool operator==(const VtTileColumns&) const = default;
};

// Columns and tile width for `count` children across `width`.
VtTileColumns vtTileColumns(double width, int count, double minTileWidth, double maxTileWidth, int maxColumns,
                            double gap);

class VtTileGridLayout : public QLayout {
public:
    VtTileGridLayout(QWidget* parent, double minTileWidth, double maxTileWidth, int maxColumns, double gap);
    ~VtTileGridLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
    double min_, max_, gap_;
    int maxColumns_;
};

class VtTileGrid : public QWidget {
    Q_OBJECT
public:
    VtTileGrid(double minTileWidth, double maxTileWidth, int maxColumns, double gap, QWidget* parent = nullptr);
    void addTile(QWidget* tile);
};

}  // namespace vt
