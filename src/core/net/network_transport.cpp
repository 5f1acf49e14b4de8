#include "core/net/transport.h"

#include "core/time/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstring>

namespace vt::net {

TransportError::TransportError(TransportFailure kind, QString message, std::optional<int> status)
    : std::runtime_error(transportFailureName(kind)), kind_(kind), message_(std::move(message)), status_(status) {}

const char* transportFailureName(TransportFailure kind) {
    switch (kind) {
    case TransportFailure::connectTimeout: return "connect timeout";
    case TransportFailure::sendTimeout: return "send timeout";
    case TransportFailure::receiveTimeout: return "receive timeout";
    case TransportFailure::connection: return "connection error";
    case TransportFailure::cancelled: return "cancelled";
    case TransportFailure::tooLarge: return "reply too large";
    case TransportFailure::other: return "transport error";
    }
    return "transport error";
}

bool isHeaderToken(const QString& value) {
    qsizetype i = 0;
    const qsizetype n = value.size();
    for (; i < n; ++i) {
        const char16_t c = value[i].unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'+' || c == u'/';
        if (!plain) break;
    }
    if (i == 0) return false;
    while (i < n && value[i] == u'=') ++i;
    return i == n;
}

namespace {

#ifdef VT_TEST_HOOKS
std::function<void(const QUrl&, HttpPhase)>& phaseListener() {
    static std::function<void(const QUrl&, HttpPhase)> listener;
    return listener;
}
#endif

// Follows one reply through its phases and aborts it when a phase, or the whole
// request, runs over its time, or when the reply grows beyond its size limit.
class PhaseWatch final : public QObject {
public:
    PhaseWatch(QNetworkReply* reply, TransportTimeouts timeouts, bool hasBody, bool oneShot, const HttpRequest& request)
        : reply_(reply), timeouts_(timeouts), hasBody_(hasBody), maxBody_(request.maxBodyBytes) {
        const qint64 bodyBytes = request.body ? request.body->size() : 0;
        connect(reply, &QNetworkReply::encrypted, this, [this] { leaveConnect(); });
        // Measured against the body's own size: for a body read from a device, Qt's total
        // is only what it has read so far. An empty one reports (0, 0) once it is out.
        connect(reply, &QNetworkReply::uploadProgress, this, [this, bodyBytes, oneShot](qint64 sent, qint64) {
            if (sent <= 0 && !(oneShot && bodyBytes == 0)) return;
            if (phase_ == HttpPhase::connect) enter(HttpPhase::send);
            if (phase_ != HttpPhase::send) return;
            if (sent >= bodyBytes) enter(HttpPhase::receive);
            else arm();
        });
        // Only a request without a body is reliably out when this comes; with a body it
        // can come after the first chunk, so the upload progress decides instead.
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (!hasBody_) receiving();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (length.isValid() && overLimit(length.toLongLong())) return fail(TransportFailure::tooLarge);
            receiving();
        });
        // The body is read only once it is whole, so what is buffered is what came; Qt
        // holds the progress signal back between some chunks.
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (reply_ && overLimit(reply_->bytesAvailable())) return fail(TransportFailure::tooLarge);
            receiving();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (overLimit(received) || overLimit(total)) return fail(TransportFailure::tooLarge);
            receiving();
        });
        connect(reply, &QNetworkReply::finished, this, [this] { enter(HttpPhase::finished); });
        arm();
        if (request.deadline) deadline_ = appClock().schedule(*request.deadline, [this] { expire(phase_); });
#ifdef VT_TEST_HOOKS
        if (phaseListener()) phaseListener()(reply_->request().url(), phase_);
#endif
    }

    std::optional<TransportFailure> failure() const { return failure_; }

private:
    bool overLimit(qint64 bytes) const { return maxBody_ && bytes > *maxBody_; }
    void leaveConnect() {
        if (phase_ == HttpPhase::connect) enter(hasBody_ ? HttpPhase::send : HttpPhase::receive);
    }
    void receiving() {
        if (phase_ == HttpPhase::finished) return;
        if (phase_ != HttpPhase::receive) {
            enter(HttpPhase::receive);
            return;
        }
        arm();
#ifdef VT_TEST_HOOKS
        if (phaseListener()) phaseListener()(reply_->request().url(), phase_);  // more of the reply came
#endif
    }
    void enter(HttpPhase phase) {
        if (phase_ == phase || phase_ == HttpPhase::finished) return;
        phase_ = phase;
        arm();
        if (phase == HttpPhase::finished) deadline_.reset();
#ifdef VT_TEST_HOOKS
        if (phaseListener()) phaseListener()(reply_->request().url(), phase);
#endif
    }
    void arm() {
        timer_.reset();
        std::chrono::milliseconds limit{0};
        switch (phase_) {
        case HttpPhase::connect: limit = timeouts_.connect; break;
        case HttpPhase::send: limit = timeouts_.send; break;
        case HttpPhase::receive: limit = timeouts_.receive; break;
        case HttpPhase::finished: return;
        }
        if (limit.count() <= 0) return;
        const HttpPhase armedFor = phase_;
        timer_ = appClock().schedule(limit, [this, armedFor] { expire(armedFor); });
    }
    void expire(HttpPhase phase) {
        if (phase_ != phase) return;
        fail(phase == HttpPhase::connect ? TransportFailure::connectTimeout
             : phase == HttpPhase::send  ? TransportFailure::sendTimeout
                                         : TransportFailure::receiveTimeout);
    }
    // Also called from the reply's own signals, which must return before it is aborted.
    void fail(TransportFailure why) {
        if (!reply_ || failure_ || phase_ == HttpPhase::finished) return;
        failure_ = why;
        timer_.reset();
        deadline_.reset();
        QMetaObject::invokeMethod(
            this, [this] {
                if (reply_ && phase_ != HttpPhase::finished) reply_->abort();
            },
            Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> reply_;
    TransportTimeouts timeouts_;
    bool hasBody_;
    std::optional<qint64> maxBody_;
    HttpPhase phase_ = HttpPhase::connect;
    std::unique_ptr<TimerHandle> timer_;
    std::unique_ptr<TimerHandle> deadline_;
    std::optional<TransportFailure> failure_;
};

// A request body that can be read once. Qt sends a request again by itself when its
// connection closes before the reply starts; the server may have acted on it already, so
// a request that is not safe to repeat (a step, an order) would act twice. Over this body
// Qt cannot send it again, and the request fails instead.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return data_.size(); }
    qint64 bytesAvailable() const override { return data_.size() - read_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min(max, data_.size() - read_);
        std::memcpy(out, data_.constData() + read_, static_cast<std::size_t>(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 read_ = 0;
};

// POST and PATCH change something each time they arrive.
bool repeatable(const QByteArray& method) { return method != "POST" && method != "PATCH"; }

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (!reply) return;
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
};

// Qt's texts for some errors quote the whole address; ids and tickets in the path
// must not reach the player or a log, so the address is cut to its origin.
QString withoutPath(QString text, const QUrl& url) {
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    for (const auto form : {QUrl::FullyEncoded, QUrl::PrettyDecoded}) {
        const QString full = url.toString(form);
        if (!full.isEmpty()) text.replace(full, origin);
    }
    return text;
}

TransportFailure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::OperationCanceledError: return TransportFailure::cancelled;
    case QNetworkReply::TimeoutError: return TransportFailure::receiveTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return TransportFailure::connection;
    default:
        break;
    }
    if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
        return TransportFailure::connection;
    return TransportFailure::other;
}

// Network-layer and proxy errors mean no usable reply, even when a status was seen.
bool isWireError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError;
}

// Keeps a reply in the set that close() aborts, for exactly as long as it runs.
class InFlight {
public:
    InFlight(QSet<QNetworkReply*>& set, QNetworkReply* reply) : set_(set), reply_(reply) { set_.insert(reply_); }
    ~InFlight() { set_.remove(reply_); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    QSet<QNetworkReply*>& set_;
    QNetworkReply* reply_;
};

class NetworkTransport final : public Transport, public std::enable_shared_from_this<NetworkTransport> {
public:
    explicit NetworkTransport(TransportTimeouts timeouts) : timeouts_(timeouts) {}
    // The last owner may go inside a reply's own signal, so the manager (which owns the
    // replies) is deleted from the event loop.
    ~NetworkTransport() override {
        close();
        if (manager_) manager_.release()->deleteLater();
    }

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        return run(shared_from_this(), std::move(request));
    }

    void close() override {
        closed_ = true;
        const auto running = inFlight_;
        for (QNetworkReply* reply : running) reply->abort();
    }

private:
    static QCoro::Task<HttpResponse> run(std::shared_ptr<NetworkTransport> self, HttpRequest request) {
        if (self->closed_) throw TransportError(TransportFailure::cancelled, QStringLiteral("closed"));
        if (!self->manager_) self->manager_ = std::make_unique<QNetworkAccessManager>();

        QNetworkRequest req(request.url);
        // Same-origin redirects only: the bearer token must never follow a reply elsewhere.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        req.setTransferTimeout(0);
        for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);

        // A repeatable request's empty body goes without an upload device: with one, Qt
        // never reports the request as sent (the one-shot body's progress does instead).
        const bool oneShot = request.body && !repeatable(request.method);
        const bool hasBody = request.body && !request.body->isEmpty();
        QNetworkReply* sent = nullptr;
        if (oneShot) {
            req.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size());
            req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto* body = new OneShotBody(*request.body, nullptr);
            sent = self->manager_->sendCustomRequest(req, request.method, body);
            body->setParent(sent);
        } else {
            if (request.body && !hasBody) req.setRawHeader("Content-Length", "0");
            sent = hasBody ? self->manager_->sendCustomRequest(req, request.method, *request.body)
                           : self->manager_->sendCustomRequest(req, request.method);
        }
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(sent);
        InFlight inFlight(self->inFlight_, reply.get());
        PhaseWatch watch(reply.get(), self->timeouts_, hasBody, oneShot, request);

        co_await reply.get();

        const auto error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (const auto failure = watch.failure())
            throw TransportError(*failure, *failure == TransportFailure::tooLarge ? QStringLiteral("reply too large")
                                                                                : QStringLiteral("timeout"));
        if (!isWireError(error) && status.isValid())
            co_return HttpResponse{status.toInt(), self->bodyOf(*reply)};
        QString message = withoutPath(reply->errorString(), request.url);
        if (error == QNetworkReply::NoError) message = QStringLiteral("no status line");
        // A one-shot request whose connection closed before the reply; Qt's own text for
        // it says nothing.
        if (error == QNetworkReply::ContentReSendError) message = QStringLiteral("Connection closed");
        throw TransportError(failureOf(error), message);
    }

    // A game reply is half a megabyte. It is read into a buffer kept from reply to reply,
    // which is free again once the caller is done with the last one: no fresh memory per
    // reply. A caller still holding the last reply gets a buffer of its own (the copy detaches).
    QByteArray bodyOf(QNetworkReply& reply) {
        body_.resize(reply.bytesAvailable());
        const qint64 got = reply.read(body_.data(), body_.size());
        body_.resize(std::max<qint64>(got, 0));
        if (reply.bytesAvailable() > 0) body_ += reply.readAll();
        return body_;
    }

    TransportTimeouts timeouts_;
    QByteArray body_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QSet<QNetworkReply*> inFlight_;
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<Transport> makeNetworkTransport(TransportTimeouts timeouts) {
    return std::make_shared<NetworkTransport>(timeouts);
}

#ifdef VT_TEST_HOOKS
void setPhaseListener(std::function<void(const QUrl&, HttpPhase)> listener) {
    phaseListener() = std::move(listener);
}
#endif

}  // namespace vt::net
