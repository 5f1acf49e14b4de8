#pragma once
// Layout facts of the window size and the page body frame.

#include <QLayout>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

enum class VtSizeClass { compact, medium, expanded };

// The one width at which sheets, gutters and navigation switch form.
inline constexpr double kVtWideBreakpoint = 600;

struct VtLayout {
    VtSizeClass sizeClass = VtSizeClass::expanded;
    double width = 0;
    double height = 0;
    bool narrow = false;  // width <= 760
    bool wide = false;    // width > 1100
    double gutter = 16;   // side padding of a page

    static VtLayout fromSize(QSizeF size);
    // From the size of the window the widget is in.
    static VtLayout of(const QWidget* context);

    bool operator==(const VtLayout& o) const;
};

size_t qHash(const VtLayout& l, size_t seed = 0);

// Places one child no wider than `maxWidth`, padded (by the layout's gutter on the
// sides when no padding is given) and aligned within the space it gets.
class VtFrameLayout : public QLayout {
public:
    VtFrameLayout(QWidget* parent, double maxWidth, Qt::Alignment alignment,
                  std::optional<QMargins> padding = std::nullopt);
    ~VtFrameLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return item_ ? 1 : 0; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    void setGeometry(const QRect& rect) override;
    void setMaxWidth(double maxWidth);

private:
    QMargins padding() const;
    QLayoutItem* item_ = nullptr;
    double maxWidth_;
    Qt::Alignment alignment_;
    std::optional<QMargins> padding_;
};

class VtPageFrame : public QWidget {
    Q_OBJECT
public:
    VtPageFrame(QWidget* child, double maxWidth, Qt::Alignment alignment,
                std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    void setMaxWidth(double maxWidth);

private:
    QWidget* child_;
};

// Calls back when the widget shows and whenever its window is resized: layouts that
// follow the window's width, not their own, need both (a widget can move to another window).
class VtWindowResizeWatch : public QObject {
public:
    VtWindowResizeWatch(QWidget* widget, std::function<void()> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QPointer<QWidget> window_;
    std::function<void()> onChange_;
};

// Deletes every item of the layout and the widget each holds, for rows rebuilt from scratch.
void vtClearLayout(QLayout* layout);

// Runs `action` on the next turn of the event loop, and only if `context` is still alive
// then. For a click, menu choice or callback whose work rebuilds, and so deletes, the
// control that is still handling it.
void vtLater(QObject* context, std::function<void()> action);

// The height `layout` needs at `width` (its widget's margins included): the height for
// that width where something in it wraps, its preferred height otherwise. Qt answers -1
// when nothing wraps, which a widget must never pass on as its own height.
int vtLayoutHeight(const QLayout* layout, int width);

}  // namespace vt
