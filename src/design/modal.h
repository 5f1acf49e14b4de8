#pragma once
// Modal routes over a window: centred dialogs and bottom sheets, kept in a stack
// per window so a page can tell whether anything covers it.

#include "design/pending.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace vt {

class VtModalRoute;

class VtModalStack : public QObject {
    Q_OBJECT
public:
    // The stack of the window `w` is in; made on first use.
    static VtModalStack* of(const QWidget* w);
    // The stack of the window, or null when that window never had one.
    static VtModalStack* find(const QWidget* w);

    // Routes that are closing no longer count.
    bool isEmpty() const { return top() == nullptr; }
    int count() const;
    VtModalRoute* top() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VtModalStack(QWidget* window);
    friend class VtModalRoute;
    void add(VtModalRoute* route);
    void remove(VtModalRoute* route);

    QWidget* window_;
    QList<QPointer<VtModalRoute>> routes_;
};

enum class VtModalKind { dialog, bottomSheet };

class VtModalRoute : public QWidget {
    Q_OBJECT
public:
    // Opens over the window of `context`; the route takes `content`.
    static VtModalRoute* open(QWidget* context, VtModalKind kind, QWidget* content, bool barrierDismissible = true);
    // The route `inside` sits in, or null.
    static VtModalRoute* of(const QWidget* inside);

    VtModalKind kind() const { return kind_; }
    QWidget* content() const { return content_; }
    bool isClosing() const { return closing_; }
    // Closes with `result`; an invalid QVariant means dismissed.
    void close(const QVariant& result = {});
    VtPending<QVariant> pending() const { return pending_; }
    // Where the content goes when the window has its current size.
    QRect contentRect() const;

    ~VtModalRoute() override;

signals:
    void closed(const QVariant& result);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VtModalRoute(QWidget* window, VtModalKind kind, QWidget* content, bool barrierDismissible);
    void relayout();
    void animateTo(double target, std::function<void()> done = {});

    VtModalKind kind_;
    QWidget* content_;
    bool barrierDismissible_;
    bool closing_ = false;
    double progress_ = 0;   // 0 hidden … 1 shown
    double dragOffset_ = 0; // bottom sheet dragged down by this much
    std::optional<QPointF> dragStart_;
    bool pressOnBarrier_ = false;
    QPointer<QWidget> previousFocus_;
    QVariantAnimation* anim_ = nullptr;
    VtPending<QVariant> pending_;
};

// A window-wide switch for motion; off, every transition jumps to its end.
bool vtAnimationsEnabled();
void vtSetAnimationsEnabled(bool enabled);

}  // namespace vt
