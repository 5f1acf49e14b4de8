#pragma once
// An image loaded from a server-given address into a fixed box: a spinner while it
// loads, the picture scaled to fit once it came, and a fallback view when it cannot be
// had (also for an empty address).

#include <QImage>
#include <QWidget>

#include <functional>

namespace vt {

class VtNetImage : public QWidget {
    Q_OBJECT
public:
    enum class Shows { loading, image, fallback };

    // `fallback` makes the view that takes the image's place when it fails.
    VtNetImage(QString url, QSize box, std::function<QWidget*()> fallback, QWidget* parent = nullptr);

    Shows shows() const { return shows_; }
    const QImage& image() const { return image_; }
    QSize sizeHint() const override { return box_; }

signals:
    void settled();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void load(QString url);
    void showFallback();

    QSize box_;
    std::function<QWidget*()> fallback_;
    Shows shows_ = Shows::loading;
    QImage image_;
    QWidget* placeholder_ = nullptr;
};

}  // namespace vt
