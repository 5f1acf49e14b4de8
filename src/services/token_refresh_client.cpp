/*
 * Trades a login token for new ones with a single POST per call. refresh() and renew() hand the
 * shared State to free coroutines, which let post() send the request and cut the reply down to its
 * "data" object, then pick out the text fields they need. post() and optionalText() report trouble
 * by throwing; the catch blocks in doRefresh and doRenew stop it there and log the words that
 * describe() finds for it.
 */
#include "services/token_refresh_client.h"

#include "core/errors.h"
#include "core/json/depth.h"
#include "core/net/transport.h"

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcRefresh, "vt.auth")

using Json = nlohmann::ordered_json;

// A failure of the refresh path: the server's status or the kind of transport failure.
// Its text is all that is logged: never a token, a header or a body.
class RefreshFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// Held by the client and by each running request, so a request can outlast the client that started
// it.
struct TokenRefreshClient::State {
    ApiConfig config;
    std::shared_ptr<net::Transport> transport;  // made on first use
};

namespace {

using StatePtr = std::shared_ptr<TokenRefreshClient::State>;

// Rethrows to sort the error by type. Format, argument and unknown errors get fixed texts in place
// of their what(), which could quote the input.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::TransportError& e) {
        return QString::fromLatin1(net::transportFailureName(e.kind()));
    } catch (const RefreshFailure& e) {
        return QString::fromLatin1(e.what());
    } catch (const FormatError&) {
        return QStringLiteral("reply of the wrong shape");
    } catch (const ArgumentError&) {
        return QStringLiteral("token unfit for a header");
    } catch (...) {
        return QStringLiteral("unexpected error");
    }
}

// Status and "data" of a reply, or none when it is not a 200 with an object "data".
// A status of 500 or more, or none at all, is a failure.
QCoro::Task<std::optional<Json>> post(StatePtr s, QString path, std::optional<QByteArray> body, QByteArray bearer) {
    // Kept in State, so later calls reuse it; a transport put there before the first call is used
    // as it is.
    if (!s->transport)
        s->transport = net::makeNetworkTransport(
            {TokenRefreshClient::kConnectTimeout, std::chrono::milliseconds(0), TokenRefreshClient::kReceiveTimeout});
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(s->config.baseUrl + path, QUrl::StrictMode);
    request.maxBodyBytes = TokenRefreshClient::kMaxReplyBytes;
    request.deadline = TokenRefreshClient::kTotalTimeout;
    request.headers.append(std::make_pair(QByteArray("Accept"), QByteArray("application/json")));
    if (body) request.headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (!bearer.isEmpty()) {
        // Throws before anything is sent; the caller's catch turns it into an empty result.
        if (!net::isHeaderToken(QString::fromUtf8(bearer))) throw ArgumentError("token refresh: not a header token");
        request.headers.append(std::make_pair(QByteArray("Authorization"), "Bearer " + bearer));
    }
    request.body = body.value_or(QByteArray());
    // This copy keeps the transport object alive through the wait even if State is given another
    // one.
    const auto transport = s->transport;
    const net::HttpResponse response = co_await transport->send(std::move(request));
    // A 503 throws and is logged as "status 503"; a 401 just gives none, without a log line.
    if (response.status >= 500) throw RefreshFailure("status " + std::to_string(response.status));
    if (response.status != 200) co_return std::nullopt;
    json::requireDepth(std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())));
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends as none.
    const Json reply = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (!reply.is_object()) co_return std::nullopt;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) co_return std::nullopt;
    co_return *data;
}

// A nullable text field; any other type fails the whole reply.
std::optional<QString> optionalText(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw FormatError(std::string(key) + ": expected string");
    return QString::fromStdString(it->get_ref<const std::string&>());
}

QCoro::Task<std::optional<TokenRefreshResult>> doRefresh(StatePtr s, QString refreshToken) {
    if (refreshToken.isEmpty()) co_return std::nullopt;
    try {
        // dump() escapes the token, so a quote in it cannot break the body; abc gives
        // {"refresh_token":"abc"}.
        const std::string body = Json{{"refresh_token", refreshToken.toStdString()}}.dump();
        const auto data = co_await post(s, QStringLiteral("/api/auth/wechat/refresh"),
                                        QByteArray(body.data(), static_cast<qsizetype>(body.size())), {});
        if (!data) co_return std::nullopt;
        const auto token = optionalText(*data, "token");
        const auto vtToken = optionalText(*data, "vt_token");
        const auto next = optionalText(*data, "refresh_token");
        // All three fields are read before this test, so a number in vt_token or refresh_token
        // fails the reply even when token is good. A reply with vt_token alone gives none.
        if (!token || token->isEmpty()) co_return std::nullopt;
        co_return TokenRefreshResult{vtToken, next, *token};
    } catch (...) {
        qCDebug(lcRefresh).noquote() << "刷新 token 失败:" << describe(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> doRenew(StatePtr s, QString token) {
    if (token.isEmpty()) co_return std::nullopt;
    try {
        // There is no body, so post() leaves out Content-Type; the token travels in the
        // Authorization header.
        const auto data = co_await post(s, QStringLiteral("/api/auth/wechat/vt-session/renew"), std::nullopt,
                                        token.toUtf8());
        if (!data) co_return std::nullopt;
        const auto vtToken = optionalText(*data, "vt_token");
        if (!vtToken || vtToken->isEmpty()) co_return std::nullopt;
        co_return vtToken;
    } catch (...) {
        qCDebug(lcRefresh).noquote() << "续 vt 会话票失败:" << describe(std::current_exception());
    }
    co_return std::nullopt;
}

}  // namespace

TokenRefreshClient::TokenRefreshClient(ApiConfig config) : state_(std::make_shared<State>()) {
    state_->config = std::move(config);
}

TokenRefreshClient::~TokenRefreshClient() {
    // Requests still running keep State alive, but their transport is closed here.
    if (state_->transport) state_->transport->close();
}

const ApiConfig& TokenRefreshClient::config() const { return state_->config; }

// Not a coroutine itself: state_ is copied into doRefresh's frame, so the running call does not
// need this object again.
QCoro::Task<std::optional<TokenRefreshResult>> TokenRefreshClient::refresh(QString refreshToken) {
    return doRefresh(state_, std::move(refreshToken));
}

QCoro::Task<std::optional<QString>> TokenRefreshClient::renew(QString token) {
    return doRenew(state_, std::move(token));
}

#ifdef VT_TEST_HOOKS
void TokenRefreshClient::setDebugTransport(std::shared_ptr<net::Transport> transport) {
    state_->transport = std::move(transport);
}
#endif

}  // namespace vt
