/*
 * Sends a request to the training server and turns the reply into its "data" object or an
 * exception. The public verbs pack their arguments into a Call, send() notes the identity
 * revision, and attempt() refreshes an ageing token, builds the request, awaits the transport and
 * unwraps the envelope. The revision is compared again after the awaits, because the login may
 * change while a coroutine is suspended. Requests share one State, through which they join a
 * single running refresh.
 */
#include "core/net/api_client.h"

#include "core/errors.h"
#include "core/json/depth.h"
#include "core/json/split_parse.h"
#include "core/net/failure_policy.h"
#include "core/net/jwt.h"
#include "core/shared_task.h"
#include "core/time/clock.h"

#include <QUrl>

namespace vt {

using Json = nlohmann::ordered_json;

// Coroutines hold this through a shared_ptr, so it may outlive the ApiClient that made it. Run
// numbers start at 1; a refreshingRun of 0 means no refresh is stored.
struct ApiClient::State {
    ApiConfig config;
    Callbacks callbacks;
    std::shared_ptr<net::Transport> transport;
    SharedTask<bool> refreshing;  // the refresh in flight, if any
    quint64 refreshingRun = 0;
    quint64 runs = 0;
};

namespace {

using StatePtr = std::shared_ptr<ApiClient::State>;

// Kept by value in the coroutine, so that a retry can build a new request from the same parts. The
// taker is shared: both tries would use the same one.
struct Call {
    QByteArray method;
    QString path;
    ApiQuery query;
    std::optional<Json> body;
    std::shared_ptr<json::ListTaker> taker;  // lists of "data" read from the text, if any
};

// An unset callback reads as signed out here and as revision 0 below; with a constant revision no
// reply is ever judged stale.
QString tokenNow(const ApiClient::State& s) { return s.callbacks.token ? s.callbacks.token() : QString(); }
int revisionNow(const ApiClient::State& s) { return s.callbacks.revision ? s.callbacks.revision() : 0; }

QUrl urlOf(const ApiClient::State& s, const Call& call) {
    if (!call.path.startsWith(QLatin1Char('/'))) throw ArgumentError("ApiClient: a path starts with '/'");
    QUrl url(s.config.baseUrl + call.path, QUrl::StrictMode);
    if (!url.isValid()) throw ArgumentError("ApiClient: not a valid request address");
    if (!call.query.isEmpty()) {
        QByteArray query;
        // Keys and values are encoded before they are joined, so a value "a&b" is sent as "a%26b"
        // and cannot split into two parameters.
        for (const auto& [key, value] : call.query) {
            if (!query.isEmpty()) query.append('&');
            query.append(QUrl::toPercentEncoding(key)).append('=').append(QUrl::toPercentEncoding(value));
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    return url;
}

void addHeader(net::HttpRequest& request, const char* name, const QByteArray& value) {
    request.headers.append(std::make_pair(QByteArray(name), value));
}

// The request hook: identity headers are read afresh for every request.
net::HttpRequest requestOf(const ApiClient::State& s, const Call& call) {
    net::HttpRequest request;
    request.method = call.method;
    request.url = urlOf(s, call);
    request.maxBodyBytes = ApiClient::kMaxReplyBytes;
    request.deadline = ApiClient::kTotalTimeout;
    addHeader(request, "Accept", "application/json");
    const QString token = tokenNow(s);
    if (!token.isEmpty()) {
        // The check comes before toLatin1(), which would silently alter characters outside
        // Latin-1.
        if (!net::isHeaderToken(token)) throw ArgumentError("ApiClient: the access token is not a header token");
        addHeader(request, "Authorization", "Bearer " + token.toLatin1());
    }
    const QString guest = s.callbacks.guestId ? s.callbacks.guestId() : QString();
    if (!guest.isEmpty()) {
        if (!net::isHeaderToken(guest)) throw ArgumentError("ApiClient: the guest id is not a header token");
        addHeader(request, "X-VT-Guest", guest.toLatin1());
    }
    if (call.body) {
        addHeader(request, "Content-Type", "application/json");
        const std::string text = call.body->dump();
        request.body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } else if (call.method != "GET" && call.method != "DELETE") {
        request.body = QByteArray();  // an explicit empty body, so the length is sent
    }
    return request;
}

// An answer that belongs to an identity which has since been replaced is never handed
// over; a failure under an identity that has since been logged out is reported as is.
void throwIfStale(const ApiClient::State& s, int rev, bool errorPath = false) {
    // Say a request began at revision 4 and it is now 5. A good reply throws. A failure throws too
    // if a token is present, but returns if the token is empty, so the caller goes on to report
    // the original error.
    if (revisionNow(s) == rev) return;
    if (errorPath && tokenNow(s).isEmpty()) return;
    throw StaleSessionException();
}

// A wrong type counts as absent instead of throwing, so an oddly shaped error body still leads to
// a message made from the status.
std::optional<QString> stringAt(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// "detail" may be plain text, an object with "message", or a list whose first entry has "msg":
// {"detail":[{"msg":"x"}]} gives "x". For a list, later entries are ignored.
std::optional<QString> extractDetail(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find("detail");
    if (it == body.end()) return std::nullopt;
    const Json& detail = *it;
    if (detail.is_string()) return QString::fromStdString(detail.get_ref<const std::string&>());
    if (detail.is_object()) return stringAt(detail, "message");
    if (detail.is_array() && !detail.empty()) return stringAt(detail.front(), "msg");
    return std::nullopt;
}

std::optional<QString> extractReason(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find("detail");
    if (it == body.end()) return std::nullopt;
    return stringAt(*it, "reason");
}

// The callback is taken by value, so the callable stays in this coroutine's frame until the task
// it started has finished.
QCoro::Task<bool> callRefresh(std::function<QCoro::Task<bool>()> refresh) {
    if (!refresh) co_return false;
    co_return co_await refresh();
}

// However many requests need a refresh at once, one refresh runs and all see its result.
SharedTask<bool> joinRefresh(const StatePtr& s) {
    if (s->refreshing.valid()) return s->refreshing;
    const quint64 run = ++s->runs;
    std::weak_ptr<ApiClient::State> weak = s;
    // The weak pointer keeps the stored task from owning the State that stores it. The run number
    // lets the callback clear only its own entry, not that of a later refresh.
    auto shared = SharedTask<bool>::start(callRefresh(s->callbacks.refresh), [weak, run] {
        if (auto st = weak.lock(); st && st->refreshingRun == run) {
            st->refreshing = {};
            st->refreshingRun = 0;
        }
    });
    // A refresh that is already done is not stored; otherwise later callers would join its old
    // result instead of starting a new one.
    if (!shared.done()) {
        s->refreshing = shared;
        s->refreshingRun = run;
    }
    return shared;
}

QCoro::Task<> refreshIfExpiring(StatePtr s) {
    const QString token = tokenNow(*s);
    if (token.isEmpty()) co_return;
    // A token whose payload cannot be read, or that has no numeric "exp", is sent as it is; a 401
    // can still trigger the refresh in attempt().
    const auto payload = jwtPayload(token);
    if (!payload) co_return;
    const auto exp = payload->find("exp");
    if (exp == payload->end() || !exp->is_number()) co_return;
    const double now = static_cast<double>(appClock().nowMs()) / 1000.0;
    const double threshold = isVtToken(token) ? 604800.0 : 600.0;
    // Both sides are in seconds: seven days for a token isVtToken() recognises, ten minutes for
    // others. With an hour left only the first kind is refreshed; an expired token gives a
    // negative difference and is refreshed either way.
    if (exp->get<double>() - now > threshold) co_return;
    try {
        co_await joinRefresh(s);
    } catch (...) {
        // The request goes out either way; the server will say if the token is dead.
    }
}

QCoro::Task<Json> attempt(StatePtr s, Call call, bool retried, int rev) {
    // This must precede requestOf(), which reads the token, so that a refreshed one is used at
    // once. The refresh may suspend, hence the check after it. A retry skips this step, having
    // just come from a refresh.
    if (!retried) co_await refreshIfExpiring(s);
    throwIfStale(*s, rev);

    const net::HttpRequest request = requestOf(*s, call);
    // A local reference keeps the transport alive across the await even if the State is given
    // another one meanwhile.
    const auto transport = s->transport;
    net::HttpResponse response;
    try {
        response = co_await transport->send(request);
    } catch (const net::TransportError& e) {
        // A change of identity outranks the network error, unless the player has signed out.
        throwIfStale(*s, rev, true);
        QString message = ApiClient::networkMessageFor(e.kind(), s->config.baseUrl, e.message());
        switch (e.kind()) {
        case net::TransportFailure::connectTimeout:
        case net::TransportFailure::sendTimeout:
        case net::TransportFailure::receiveTimeout: throw TimedOutException(std::move(message));
        default: break;
        }
        throw ApiException(std::move(message), e.status());
    }

    const int status = response.status;
    // Checked before parsing, so the taker receives nothing from a reply that belongs to a
    // replaced identity.
    throwIfStale(*s, rev, status >= 400);
    const std::string_view bytes(response.body.constData(), static_cast<std::size_t>(response.body.size()));
    json::requireDepth(bytes);
    // Parsing runs without exceptions here: invalid text gives a discarded value, which is not an
    // object. A 502 with an HTML page is thus still reported by its status, and a 200 with one as
    // unexpected content.
    Json body = call.taker ? json::parseTaking(bytes, *call.taker, "data", json::OnInvalid::discard)
                           : Json::parse(bytes.begin(), bytes.end(), nullptr, false);

    if (status == 401) {
        // One shared refresh and one retry; a refresh that throws reaches the caller.
        if (!retried) {
            const bool refreshed = co_await joinRefresh(s);
            // Signing out during the refresh does not throw here; if the refresh also failed, the
            // flow goes on to onUnauthorized and reports the 401.
            throwIfStale(*s, rev, true);
            if (refreshed) co_return co_await attempt(s, std::move(call), true, rev);
        }
        // Reached when the refresh returned false or the retry got another 401. The callback runs
        // before the exception below is thrown.
        if (s->callbacks.onUnauthorized) s->callbacks.onUnauthorized();
    }
    if (status > 399) {
        throw ApiException(extractDetail(body).value_or(QStringLiteral("请求失败（%1）").arg(status)), status,
                           extractReason(body));
    }
    if (!body.is_object()) throw ApiException(QStringLiteral("服务返回了非预期内容"), status);

    const auto success = body.find("success");
    // Only a boolean false marks a failure; a missing "success" or one of another type passes. An
    // absent or null "message" gets the general text.
    if (success != body.end() && success->is_boolean() && !success->get<bool>()) {
        const auto message = body.find("message");
        if (message == body.end() || message->is_null()) throw ApiException(QStringLiteral("请求失败"), status);
        if (!message->is_string()) throw FormatError("reply envelope: \"message\" is not a string");
        throw ApiException(QString::fromStdString(message->get_ref<const std::string&>()), status);
    }
    const auto data = body.find("data");
    // Moved out: a game's "data" is most of the reply.
    if (data != body.end() && data->is_object()) co_return std::move(*data);
    co_return Json::object();
}

QCoro::Task<Json> send(StatePtr s, Call call) {
    // Read before the first await, so a change of identity during the early refresh is noticed as
    // well. It also has to come before s is moved into attempt().
    const int rev = revisionNow(*s);
    co_return co_await attempt(std::move(s), std::move(call), false, rev);
}

}  // namespace

ApiClient::ApiClient(ApiConfig config, Callbacks callbacks) : state_(std::make_shared<State>()) {
    state_->config = std::move(config);
    state_->callbacks = std::move(callbacks);
    state_->transport =
        net::makeNetworkTransport({kConnectTimeout, kSendTimeout, kReceiveTimeout});
}

// Running coroutines keep the State alive, so destroying the client does not end them by itself;
// closing the transport does.
ApiClient::~ApiClient() { close(); }

const ApiConfig& ApiClient::config() const { return state_->config; }

QCoro::Task<Json> ApiClient::get(QString path, ApiQuery query) {
    return send(state_, Call{"GET", std::move(path), std::move(query), std::nullopt, nullptr});
}

QCoro::Task<Json> ApiClient::get(QString path, ApiQuery query, std::shared_ptr<json::ListTaker> taker) {
    return send(state_, Call{"GET", std::move(path), std::move(query), std::nullopt, std::move(taker)});
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body) {
    return send(state_, Call{"POST", std::move(path), {}, std::move(body), nullptr});
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body, std::shared_ptr<json::ListTaker> taker) {
    return send(state_, Call{"POST", std::move(path), {}, std::move(body), std::move(taker)});
}

QCoro::Task<Json> ApiClient::put(QString path, std::optional<Json> body) {
    return send(state_, Call{"PUT", std::move(path), {}, std::move(body), nullptr});
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body) {
    return send(state_, Call{"PATCH", std::move(path), {}, std::move(body), nullptr});
}

QCoro::Task<Json> ApiClient::del(QString path) {
    return send(state_, Call{"DELETE", std::move(path), {}, std::nullopt, nullptr});
}

void ApiClient::close() {
    if (state_->transport) state_->transport->close();
}

QString ApiClient::networkMessageFor(net::TransportFailure type, const QString& baseUrl, const QString& message) {
    const QUrl parsed(baseUrl, QUrl::StrictMode);
    // The address is shown only if it parses and has a scheme; an empty or relative base gives the
    // wording without it.
    const std::optional<QString> address =
        parsed.isValid() && !parsed.scheme().isEmpty() ? std::optional<QString>(baseUrl) : std::nullopt;
    switch (type) {
    case net::TransportFailure::connectTimeout:
    case net::TransportFailure::sendTimeout:
    case net::TransportFailure::receiveTimeout:
        return address ? QStringLiteral("网络超时，请重试（%1）").arg(*address) : QStringLiteral("网络超时，请重试");
    case net::TransportFailure::connection:
        return address ? QStringLiteral("连不上服务器：%1").arg(*address) : QStringLiteral("连不上服务器，检查网络后重试");
    case net::TransportFailure::cancelled:
        return QStringLiteral("请求已取消");
    case net::TransportFailure::tooLarge:
        return QStringLiteral("网络异常：服务器返回的内容过大");
    case net::TransportFailure::other:
        break;
    }
    // Here an empty transport message becomes "网络异常：未知".
    return QStringLiteral("网络异常：%1").arg(message.isEmpty() ? QStringLiteral("未知") : message);
}

#ifdef VT_TEST_HOOKS
// A request already past its own copy in attempt() stays on the earlier transport; later ones use
// this.
void ApiClient::setDebugTransport(std::shared_ptr<net::Transport> transport) {
    state_->transport = std::move(transport);
}
#endif

}  // namespace vt
