/*
 * Fetches an image in a coroutine, decodes it and paints it centred in a fixed box. A placeholder
 * child in the layout holds the spinner first and the fallback view later; a loaded picture
 * removes it and is drawn by paintEvent() instead. Either outcome sets shows_ and then emits
 * settled().
 */
#include "design/net_image.h"

#include "core/net/limited_fetch.h"
#include "design/async_view.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcNetImage, "vt.image")

// A small file can still claim a huge picture: its size is read before its pixels.
QImage decoded(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A side of 4096 still passes, 4097 does not. A size the reader cannot tell is invalid and
    // refused too; the caller sees a null image and shows the fallback.
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096) return {};
    return reader.read();
}

}  // namespace

VtNetImage::VtNetImage(QString url, QSize box, std::function<QWidget*()> fallback, QWidget* parent)
    : QWidget(parent), box_(box), fallback_(std::move(fallback)) {
    setFixedSize(box_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new VtSpinner(24);
    placeholder_ = spinner;
    l->addWidget(spinner, 0, Qt::AlignCenter);
    if (url.trimmed().isEmpty()) {
        // This runs inside the constructor, so settled() fires before a caller can connect;
        // shows() already tells the outcome.
        showFallback();
        return;
    }
    load(std::move(url));
}

void VtNetImage::load(QString url) {
    const QPointer<VtNetImage> self(this);
    // The lambda object is gone once this statement ends, while the coroutine may still be
    // waiting. Pointer and address are therefore parameters, which live in the coroutine's frame,
    // and not captures.
    [](QPointer<VtNetImage> self, QString url) -> QCoro::Task<> {
        QImage image;
        try {
            image = decoded(co_await fetchLimited(QUrl(url, QUrl::StrictMode)));
        } catch (const std::exception& e) {
            qCWarning(lcNetImage) << "image not loaded:" << e.what();
        }
        // The widget may have been deleted during the wait.
        if (!self) co_return;
        if (image.isNull()) {
            self->showFallback();
            co_return;
        }
        self->image_ = std::move(image);
        self->shows_ = Shows::image;
        delete self->placeholder_;
        self->placeholder_ = nullptr;
        self->update();
        emit self->settled();
    }(self, std::move(url));
}

void VtNetImage::showFallback() {
    shows_ = Shows::fallback;
    delete placeholder_;
    placeholder_ = fallback_ ? fallback_() : nullptr;
    if (placeholder_) static_cast<QVBoxLayout*>(layout())->addWidget(placeholder_, 0, Qt::AlignCenter);
    update();
    emit settled();
}

void VtNetImage::paintEvent(QPaintEvent*) {
    if (shows_ != Shows::image) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 200 picture in a 100 x 100 box is drawn 100 x 50, starting 25 px down.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
}

}  // namespace vt
