// Failures below the reply: refused connections, each phase's time-out, replies
// without a status line, and cancelling.

#include "core/net/failure_policy.h"
#include "core/net/transport.h"

#include "net_fixture.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace vt {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using test::DevServer;

DevServer& server() { return DevServer::shared(); }

using test::PhaseLog;

// A peer on loopback that accepts connections and never reads, so a sender's buffers fill.
class SilentPeer {
public:
    SilentPeer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) socket->setReadBufferSize(1);
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/vt").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// A peer on loopback that answers every request with `head` at once and then sends
// more bytes only when told; it remembers what came to it.
class ScriptedPeer {
public:
    explicit ScriptedPeer(QByteArray head = {}) : head_(std::move(head)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket_ = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    received_ += socket->readAll();
                    if (!answered_ && received_.contains("\r\n\r\n")) {
                        answered_ = true;
                        if (!head_.isEmpty()) socket->write(head_);
                    }
                });
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    QString baseUrl() const { return origin() + QStringLiteral("/vt"); }
    void send(const QByteArray& bytes) {
        if (socket_) socket_->write(bytes);
    }
    const QByteArray& received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray head_;
    QPointer<QTcpSocket> socket_;
    QByteArray received_;
    bool answered_ = false;
};

QString closedPortBase() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/vt").arg(port);
}

// timedOut, when given, tells whether the failure says the wait was given up (the request
// may have reached the server all the same).
template <class T>
ApiException failureOf(QCoro::Task<T>&& task, bool* timedOut = nullptr) {
    try {
        test::await(std::move(task));
    } catch (const ApiException& e) {
        if (timedOut) *timedOut = dynamic_cast<const TimedOutException*>(&e) != nullptr;
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return ApiException(QString());
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    test::NetEnv env;
    test::ManualClock& clock() { return env.clock.clock; }
};

TEST_F(Transport, ARefusedConnection) {
    const QString base = closedPortBase();
    bool timedOut = true;
    const ApiException e = failureOf(env.client(base)->get(QStringLiteral("/api/train/modes")), &timedOut);
    EXPECT_EQ(e.message(), QStringLiteral("连不上服务器：") + base);
    EXPECT_EQ(e.status(), std::nullopt);
    EXPECT_FALSE(timedOut);
}

TEST_F(Transport, ConnectTimeOutIsEightSeconds) {
    const auto client = env.client();
    auto request = client->get(QStringLiteral("/api/train/modes"));
    // The event loop has not run, so the connection is not made yet from here.
    clock().advance(7999ms);
    EXPECT_FALSE(request.isReady());
    clock().advance(1ms);
    bool timedOut = false;
    const ApiException e = failureOf(std::move(request), &timedOut);
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(server().baseUrl()));
    EXPECT_EQ(e.status(), std::nullopt);
    EXPECT_TRUE(timedOut);
}

TEST_F(Transport, SendTimeOutIsEightSecondsWithoutProgress) {
    PhaseLog phases;
    SilentPeer peer;
    const auto client = env.client(peer.baseUrl());
    const std::string blob(24 << 20, 'x');  // more than the socket buffers hold
    auto request = client->post(QStringLiteral("/api/t/upload"), Json{{"blob", blob}});
    ASSERT_TRUE(test::spinUntil([&] { return phases.reached(QStringLiteral("/vt/api/t/upload"), net::HttpPhase::send); }));
    clock().advance(7999ms);
    EXPECT_FALSE(request.isReady());
    clock().advance(1ms);
    bool timedOut = false;
    const ApiException e = failureOf(std::move(request), &timedOut);
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(peer.baseUrl()));
    EXPECT_TRUE(timedOut);
}

TEST_F(Transport, ReceiveTimeOutIsTwelveSeconds) {
    PhaseLog phases;
    server().addFault({{"path", "/api/t/slow"}, {"status", 200}, {"body", R"({"success":true})"}, {"delay_ms", 30000}});
    const auto client = env.client();
    auto request = client->get(QStringLiteral("/api/t/slow"));
    ASSERT_TRUE(test::spinUntil([&] { return phases.reached(QStringLiteral("/vt/api/t/slow"), net::HttpPhase::receive); }));
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount("/api/t/slow") == 1; }));  // the server holds it
    clock().advance(11999ms);
    EXPECT_FALSE(request.isReady());
    clock().advance(1ms);
    bool timedOut = false;
    const ApiException e = failureOf(std::move(request), &timedOut);
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(server().baseUrl()));
    EXPECT_TRUE(timedOut);
}

// The HTTP stack tries such a request again a few times by itself, so every try meets the fault.
TEST_F(Transport, RepliesWithoutAStatusLine) {
    server().addFault({{"path", "/api/t/drop"}, {"drop", true}, {"count", 10}});
    const ApiException dropped = failureOf(env.client()->get(QStringLiteral("/api/t/drop")));
    EXPECT_TRUE(dropped.message().startsWith(QStringLiteral("网络异常："))) << dropped.what();
    EXPECT_EQ(dropped.status(), std::nullopt);

    server().addFault({{"path", "/api/t/garbage"}, {"raw", "SSH-2.0-NotHttp\r\n\r\n"}, {"count", 10}});
    const ApiException garbage = failureOf(env.client()->get(QStringLiteral("/api/t/garbage")));
    EXPECT_TRUE(garbage.message().startsWith(QStringLiteral("网络异常："))) << garbage.what();
    EXPECT_EQ(garbage.status(), std::nullopt);
}

TEST_F(Transport, ClosingCancelsWhatIsInFlightAndWhatComesAfter) {
    PhaseLog phases;
    server().addFault({{"path", "/api/t/slow"}, {"count", 2}, {"status", 200}, {"body", R"({"success":true})"}, {"delay_ms", 30000}});
    const auto client = env.client();
    auto request = client->get(QStringLiteral("/api/t/slow"));
    ASSERT_TRUE(test::spinUntil([&] { return phases.reached(QStringLiteral("/vt/api/t/slow"), net::HttpPhase::receive); }));
    client->close();
    EXPECT_EQ(failureOf(std::move(request)).message(), QStringLiteral("请求已取消"));
    const ApiException later = failureOf(client->get(QStringLiteral("/api/train/modes")));
    EXPECT_EQ(later.message(), QStringLiteral("请求已取消"));
    EXPECT_EQ(later.status(), std::nullopt);

    // Dropping the client does the same.
    auto other = env.client();
    auto orphan = other->get(QStringLiteral("/api/t/slow"));
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount("/api/t/slow") == 2; }));
    other.reset();
    EXPECT_EQ(failureOf(std::move(orphan)).message(), QStringLiteral("请求已取消"));
    test::drainEvents();
}

// The receive time-out starts again with every chunk of the reply, so a peer that sends
// a byte every eleven seconds would hold a request for ever; the whole request still
// ends after sixty seconds.
TEST_F(Transport, ATricklingReplyStillEndsAfterSixtySeconds) {
    PhaseLog phases;
    ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
    const QString path = QStringLiteral("/vt/api/t/trickle");
    const auto client = env.client(peer.baseUrl());
    auto request = client->get(QStringLiteral("/api/t/trickle"));
    ASSERT_TRUE(test::spinUntil([&] { return phases.reached(path, net::HttpPhase::receive); }));
    for (int i = 1; i <= 5; ++i) {
        clock().advance(11000ms);
        if (request.isReady()) {
            ADD_FAILURE() << "ended after " << i * 11 << " s: " << failureOf(std::move(request)).what();
            return;
        }
        const int seen = phases.receives(path);
        peer.send(" ");
        ASSERT_TRUE(test::spinUntil([&] { return phases.receives(path) > seen; }));
    }
    clock().advance(4999ms);
    EXPECT_FALSE(request.isReady());
    clock().advance(1ms);
    const ApiException e = failureOf(std::move(request));
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(peer.baseUrl()));
}

// A reply is read into memory whole: one that announces more than 32 MiB is refused
// before its body comes, and one without a length stops being read past the limit.
TEST_F(Transport, RepliesBeyondTheSizeLimitAreRefused) {
    ScriptedPeer announced(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ") +
                           QByteArray::number(ApiClient::kMaxReplyBytes + 1) + "\r\n\r\n{");
    const ApiException e = failureOf(env.client(announced.baseUrl())->get(QStringLiteral("/api/t/big")));
    EXPECT_EQ(e.message(), QStringLiteral("网络异常：服务器返回的内容过大"));
    EXPECT_EQ(e.status(), std::nullopt);

    // The same limit, made small, on a reply that only ends when its connection closes.
    ScriptedPeer streamed("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    const auto transport = net::makeNetworkTransport({});
    auto reply = transport->send({"GET", QUrl(streamed.origin() + QStringLiteral("/big")), {}, std::nullopt, 4096, std::nullopt});
    ASSERT_TRUE(test::spinUntil([&] { return !streamed.received().isEmpty(); }));
    for (int i = 0; i < 8 && !reply.isReady(); ++i) {
        streamed.send(QByteArray(1024, ' '));
        test::drainEvents();
    }
    try {
        test::await(std::move(reply));
        ADD_FAILURE() << "the reply was read";
    } catch (const net::TransportError& error) {
        EXPECT_EQ(error.kind(), net::TransportFailure::tooLarge);
    }
}

// Only same-origin redirects are followed: the bearer token never reaches another origin.
TEST_F(Transport, ARedirectToAnotherOriginIsNotFollowed) {
    ScriptedPeer elsewhere("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n\r\n{\"success\":true}");
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: " + elsewhere.origin().toStdString() +
                                 "/vt/api/train/modes\r\nContent-Length: 0\r\n\r\n";
    server().addFault({{"path", "/api/train/modes"}, {"raw", redirect}, {"count", 10}});
    const auto tokens = server().issueToken("redirected");
    env.signIn(tokens);
    try {
        test::await(env.client()->get(QStringLiteral("/api/train/modes")));
        ADD_FAILURE() << "the redirect was followed to a reply";
    } catch (const ApiException&) {
    }
    test::drainEvents();
    EXPECT_TRUE(elsewhere.received().isEmpty()) << elsewhere.received().toStdString();
    EXPECT_FALSE(elsewhere.received().contains(tokens.token.c_str()));
}

}  // namespace
}  // namespace vt
