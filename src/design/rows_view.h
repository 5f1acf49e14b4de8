#pragma once
// A column of rows for long lists: each row's height for the current width is kept, so
// adding rows measures only the new ones and a change inside a row measures that row
// alone. A box layout would measure every row again on each change.

#include <QWidget>

#include <vector>

namespace vt {

class VtRowsView : public QWidget {
    Q_OBJECT
public:
    explicit VtRowsView(int gap, QWidget* parent = nullptr);

    // Takes the row.
    void append(QWidget* row);
    int count() const { return static_cast<int>(rows_.size()); }
    QWidget* row(int i) const { return rows_[static_cast<std::size_t>(i)].widget; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Heights at the last two widths asked for: the layouts above ask at the list's own
    // width and at a neighbour of it, and one entry would be measured again each time.
    struct Row {
        QWidget* widget;
        mutable int width[2] = {-1, -1};
        mutable int height[2] = {0, 0};
        mutable int next = 0;
    };
    int heightOf(const Row& r, int width) const;
    void place();

    std::vector<Row> rows_;
    int gap_;
};

}  // namespace vt
