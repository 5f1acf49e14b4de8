#pragma once
// Equal-width tiles in rows.

#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <functional>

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

namespace vt {

// Tiles laid out as VtTileGridLayout lays them out, made only when their row comes near
// the visible part of the scroll area around the grid: a long list costs what the screen
// shows. Rows not made yet count with the average height of those made.
class VtLazyTileGrid : public QWidget {
    Q_OBJECT
public:
    VtLazyTileGrid(int count, std::function<QWidget*(int index)> make, double minTileWidth, double maxTileWidth,
                   int maxColumns, double gap, QWidget* parent = nullptr);

    int count() const { return count_; }
    // The tile at `index`, or null while its row is not made.
    QWidget* tile(int index) const;
    int madeCount() const;
    // Makes every tile (tests, and callers that need all of them at once).
    void makeAll();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rows {
        VtTileColumns columns;
        std::vector<int> heights;
        int total = 0;
    };
    Rows rowsFor(int width) const;
    int rowHeight(int row, const VtTileColumns& c) const;
    void makeRow(int row, const VtTileColumns& c);
    void place();
    // Rows that meet the viewport are made, and from the next turn on those of a quarter
    // screen below it.
    void makeVisible();
    void follow();

    int count_;
    std::function<QWidget*(int)> make_;
    double min_, max_, gap_;
    int maxColumns_;
    std::vector<QWidget*> tiles_;
    bool placing_ = false;
    bool checkQueued_ = false;
    bool ahead_ = false;        // rows below the view are made too
    bool aheadQueued_ = false;
    QPointer<QWidget> viewport_;
};

}  // namespace vt
