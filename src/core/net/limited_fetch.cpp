/*
 * Downloads a small file into memory over a transport made for that one call, turning a
 * TransportError into a LimitedFetchError.
 */
#include "core/net/limited_fetch.h"

#include "core/net/fetch_rule.h"
#include "core/net/transport.h"

namespace vt {

QCoro::Task<QByteArray> fetchLimited(QUrl url, FetchLimits limits) {
    if (!vtIsFetchableUrl(url)) throw LimitedFetchError("address refused");
    const auto transport = net::makeNetworkTransport({limits.timeout, limits.timeout, limits.timeout});
    net::HttpRequest request{"GET", url, {}, std::nullopt, limits.maxBytes, limits.timeout};
    net::HttpResponse response;
    try {
        response = co_await transport->send(std::move(request));
    } catch (const net::TransportError& e) {
        throw LimitedFetchError(e.what());
    }
    if (response.status != 200) throw LimitedFetchError("status " + std::to_string(response.status));
    // The limit itself is allowed: with the default of 2 << 20, a body of 2097152 bytes passes and
    // one of 2097153 is refused.
    if (response.body.size() > limits.maxBytes) throw LimitedFetchError("reply too large");
    co_return response.body;
}

}  // namespace vt
