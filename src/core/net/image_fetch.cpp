/*
 * Downloads a picture and decodes it, giving up with an ImageFetchError at the first check that
 * fails. The address is checked before a transport is made, the reply's status and length before
 * decoding, and the claimed dimensions before the pixels are read.
 */
#include "core/net/image_fetch.h"

#include "core/net/fetch_rule.h"
#include "core/net/transport.h"

#include <QImageReader>
#include <QBuffer>

namespace vt {

QCoro::Task<QImage> fetchImage(QUrl url, ImageFetchLimits limits) {
    if (!vtIsFetchableUrl(url)) throw ImageFetchError("address refused");
    const auto transport = net::makeNetworkTransport({limits.timeout, limits.timeout, limits.timeout});
    net::HttpRequest request{"GET", url, {}, std::nullopt, limits.maxBytes, limits.timeout};
    net::HttpResponse response;
    try {
        response = co_await transport->send(std::move(request));
    } catch (const net::TransportError& e) {
        throw ImageFetchError(e.what());
    }
    if (response.status != 200) throw ImageFetchError("status " + std::to_string(response.status));
    if (response.body.size() > limits.maxBytes) throw ImageFetchError("reply too large");
    // The buffer reads response.body in place rather than copying it, so response must stay alive
    // and unchanged until the reader is done.
    QBuffer buffer(&response.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file can still claim a huge picture.
    if (const QSize size = reader.size(); !size.isValid() || size.width() > 4096 || size.height() > 4096)
        throw ImageFetchError("not an image of a sensible size");
    const QImage image = reader.read();
    if (image.isNull()) throw ImageFetchError("not an image");
    co_return image;
}

}  // namespace vt
