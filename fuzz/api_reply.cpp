// The API client's handling of a reply: the envelope, error details and reasons, the
// refresh on a 401, and the split reading of a game's bar lists. Every failure is an
// ApiException, or a FormatError for an envelope of the wrong shape.

#include "client_support.h"
#include "core/errors.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "features/training/model/session_view.h"
#include "harness.h"
#include "kline/model/kline_bar_list.h"

#include <memory>

using namespace vt;

namespace {

QCoro::Task<bool> noRefresh() { co_return false; }

struct Client {
    std::shared_ptr<fuzz::CannedTransport> transport = std::make_shared<fuzz::CannedTransport>();
    ApiClient client;

    Client()
        : client(ApiConfig{QStringLiteral("https://api.example.com/vt")},
                 ApiClient::Callbacks{[] { return QStringLiteral("a.b.c"); }, [] { return 1; },
                                      [] { return QStringLiteral("0123456789abcdef0123456789abcdef"); }, noRefresh,
                                      [] {}}) {
        client.setDebugTransport(transport);
    }
};

template <class T>
void expectOnlyItsFailures(std::exception_ptr error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        fuzz::require(e.status().has_value(), "a reply's failure without its status");
        (void)apiErrorCode(error);
        (void)e.toString();
    } catch (const FormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    static Client c;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const int status : fuzz::kStatuses) {
        c.transport->reply = {status, body};
        std::exception_ptr error;
        (void)fuzz::run(c.client.get(QStringLiteral("/api/train/modes")), error);
        expectOnlyItsFailures<void>(error);

        auto lists = std::make_shared<KlineBarLists>(SessionView::barLists());
        (void)fuzz::run(c.client.post(QStringLiteral("/api/train/sessions/0123456789abcdef/step"),
                                      nlohmann::ordered_json{{"steps", 1}}, lists),
                        error);
        expectOnlyItsFailures<void>(error);
    }
    return 0;
}
