#pragma once
// A column of rows of which only those near the visible part of the enclosing scroll area
// are widgets: a list of thousands of rows costs what the screen shows. A row is made when
// it comes near the view and deleted when it has gone well past it; rows not made count
// with the middle height of those measured at the current width (one tall row, say an
// unfolded one, does not move every row below it).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace vt {

class VtLazyRows : public QWidget {
    Q_OBJECT
public:
    // `make(index)` gives a new widget for that row; the list owns it from then on.
    VtLazyRows(int gap, std::function<QWidget*(int index)> make, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(rows_.size()); }
    // Rows past the old count are added below; the rows above keep their widgets.
    void setCount(int count);
    // The widget of row `index`, or null while the row is not made.
    QWidget* row(int index) const;
    // The rows that are widgets now, top to bottom.
    std::vector<QWidget*> madeRows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        int height = -1;  // at width_; -1 while not measured
    };
    int guess() const;
    int heightOf(const Row& r) const { return r.height >= 0 ? r.height : guess(); }
    void measure(Row& r);
    void unmeasure(Row& r);
    void forget(Row& r);
    void layoutTops();
    // Makes the rows near the view, drops those far from it, and places the rest.
    void sync();
    void queueSync();
    void follow();

    std::function<QWidget*(int)> make_;
    int gap_;
    std::vector<Row> rows_;
    std::vector<int> tops_;  // each row's top, then the total height
    int width_ = -1;
    std::map<int, int> heights_;  // how many measured rows have each height
    int measuredCount_ = 0;
    bool syncing_ = false;
    bool syncQueued_ = false;
    bool followed_ = false;
    QPointer<QWidget> viewport_;
};

}  // namespace vt
