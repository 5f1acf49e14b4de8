#pragma once
// The wire under ApiClient and the token refresher: one request in, one status and body
// out, or a TransportError. The network transport runs each request through three
// phases with their own time-outs (connect, send, receive).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vt::net {

struct HttpRequest {
    QByteArray method;  // "GET", "POST", ...
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;  // none: no body at all
    // A longer reply body is refused (TransportFailure::tooLarge) as soon as it shows:
    // announced by its length or received so far.
    std::optional<qint64> maxBodyBytes;
    // The whole exchange must end within this, whatever the phase time-outs allow: a reply
    // that trickles in keeps the receive time-out from firing, this one still does.
    std::optional<std::chrono::milliseconds> deadline;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

enum class TransportFailure { connectTimeout, sendTimeout, receiveTimeout, connection, cancelled, tooLarge, other };

// A request that got no usable reply. `what()` names the kind only; `message` is the
// transport's own text with the request's path taken out.
class TransportError : public std::runtime_error {
public:
    TransportError(TransportFailure kind, QString message, std::optional<int> status = std::nullopt);
    TransportFailure kind() const noexcept { return kind_; }
    const QString& message() const noexcept { return message_; }
    std::optional<int> status() const noexcept { return status_; }

private:
    TransportFailure kind_;
    QString message_;
    std::optional<int> status_;
};

const char* transportFailureName(TransportFailure kind);

// Whether `value` may go into a credential header as it is: token68 (letters, digits,
// "-._~+/", then "=" padding only at the end), so no CR, LF or space can start a header
// of its own.
bool isHeaderToken(const QString& value);

class Transport {
public:
    virtual ~Transport() = default;
    // Throws TransportError; any status code counts as a reply.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Cancels what is in flight and refuses new requests.
    virtual void close() = 0;
};

struct TransportTimeouts {
    std::chrono::milliseconds connect{0};  // until the request starts going out
    std::chrono::milliseconds send{0};     // longest pause while the request goes out; 0: none
    std::chrono::milliseconds receive{0};  // longest wait for the reply and between its chunks
};

// Over QNetworkAccessManager, timed by vt::appClock().
std::shared_ptr<Transport> makeNetworkTransport(TransportTimeouts timeouts);

enum class HttpPhase { connect, send, receive, finished };

#ifdef VT_TEST_HOOKS
// Test builds only: told whenever a network request enters a phase.
void setPhaseListener(std::function<void(const QUrl&, HttpPhase)> listener);
#endif

}  // namespace vt::net
