// The token refresher's reading of its replies: it never throws, and a result always
// carries a token.

#include "client_support.h"
#include "harness.h"
#include "services/token_refresh_client.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    // Built on the first input and reused for later ones, so whatever the client remembers carries
    // over between inputs.
    static TokenRefreshClient client(ApiConfig{QStringLiteral("https://api.example.com/vt")});
    // The initialiser runs once: the client keeps this transport, and the shared pointer held here
    // lets the loop change its reply.
    static const auto transport = [] {
        auto t = std::make_shared<fuzz::CannedTransport>();
        client.setDebugTransport(t);
        return t;
    }();
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const int status : fuzz::kStatuses) {
        transport->reply = {status, body};
        std::exception_ptr error;
        const auto refreshed = fuzz::run(client.refresh(QStringLiteral("r")), error);
        fuzz::require(!error && refreshed.has_value(), "the refresher threw");
        // Two layers are checked: the outer optional must hold a value, while an empty inner one
        // is an accepted answer. Only a result that is present must carry a token.
        if (*refreshed) fuzz::require(!(*refreshed)->token.isEmpty(), "a refresh without a token");
        const auto renewed = fuzz::run(client.renew(QStringLiteral("t")), error);
        fuzz::require(!error && renewed.has_value(), "the renewal threw");
        if (*renewed) fuzz::require(!(*renewed)->isEmpty(), "a renewal without a token");
    }
    return 0;
}
