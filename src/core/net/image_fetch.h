#pragma once
// Fetches a small image named by a server (a QR code, a picture): only over https or
// http to a loopback host, no bigger than a limit, within a time-out.

#include <QImage>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace vt {

struct ImageFetchLimits {
    qint64 maxBytes = 2 << 20;
    std::chrono::milliseconds timeout{15'000};
};

class ImageFetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ImageFetchError: an address outside the rule, no reply in time, a status other
// than 200, a body over the limit, or bytes that are not an image.
QCoro::Task<QImage> fetchImage(QUrl url, ImageFetchLimits limits = {});

}  // namespace vt
