#pragma once
// The one client of the training server: identity headers, token refresh, stale-identity
// checks, envelope unwrapping and one error type (ApiException) for every failure.

#include "core/net/api_config.h"
#include "core/net/transport.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vt {

namespace json {
class ListTaker;
}

// Query parameters in the order they are sent; values already in text form.
using ApiQuery = QList<std::pair<QString, QString>>;

class ApiClient {
public:
    // Asked afresh for every request. Coroutine callbacks must not be capturing lambdas
    // (the lambda dies before its coroutine ends): call a free function from them.
    struct Callbacks {
        std::function<QString()> token;              // the access token; empty when signed out
        std::function<int()> revision;               // the token store's identity revision
        std::function<QString()> guestId;            // sent as "X-VT-Guest" when non-empty
        std::function<QCoro::Task<bool>()> refresh;  // true when new tokens were stored
        std::function<void()> onUnauthorized;        // a 401 that a refresh could not cure
    };

    static constexpr std::chrono::milliseconds kConnectTimeout{8000};
    static constexpr std::chrono::milliseconds kSendTimeout{8000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{12000};
    // However the phases go: a reply that trickles in still ends here.
    static constexpr std::chrono::milliseconds kTotalTimeout{60000};
    // A long game's reply is about half a megabyte; anything this size is not a reply.
    static constexpr qint64 kMaxReplyBytes = qint64(32) << 20;

    ApiClient(ApiConfig config, Callbacks callbacks);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const ApiConfig& config() const;

    // Each resolves to the reply's "data" object (an empty object when "data" is not one)
    // and fails with ApiException. `path` starts with "/" and is appended to the base
    // address; build id segments with pathSegment() (core/net/api_path.h).
    QCoro::Task<nlohmann::ordered_json> get(QString path, ApiQuery query = {});
    QCoro::Task<nlohmann::ordered_json> post(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);
    QCoro::Task<nlohmann::ordered_json> put(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);
    QCoro::Task<nlohmann::ordered_json> patch(QString path, nlohmann::ordered_json body);
    QCoro::Task<nlohmann::ordered_json> del(QString path);

    // As above, except that the lists under "data" which `taker` takes are read by it
    // straight from the reply's text and stay in the returned object as empty lists
    // (core/json/split_parse.h). Failures are the same in every way.
    QCoro::Task<nlohmann::ordered_json> get(QString path, ApiQuery query, std::shared_ptr<json::ListTaker> taker);
    QCoro::Task<nlohmann::ordered_json> post(QString path, std::optional<nlohmann::ordered_json> body,
                                             std::shared_ptr<json::ListTaker> taker);

    // Cancels everything in flight ("请求已取消"); later requests are cancelled at once.
    void close();

    // The player's text for a transport failure.
    static QString networkMessageFor(net::TransportFailure type, const QString& baseUrl, const QString& message);

#ifdef VT_TEST_HOOKS
    // Test builds only: replaces the network under the client.
    void setDebugTransport(std::shared_ptr<net::Transport> transport);
#endif

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vt
