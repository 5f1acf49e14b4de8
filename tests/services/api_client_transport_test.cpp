// Failures below the reply: refused connections, each phase's time-out, replies
// without a status line, and cancelling.

#include "core/net/failure_policy.h"
#include "core/net/transport.h"

#include "net_fixture.h"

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

QString closedPortBase() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/vt").arg(port);
}

template <class T>
ApiException failureOf(QCoro::Task<T>&& task) {
    try {
        test::await(std::move(task));
    } catch (const ApiException& e) {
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
    const ApiException e = failureOf(env.client(base)->get(QStringLiteral("/api/train/modes")));
    EXPECT_EQ(e.message(), QStringLiteral("连不上服务器：") + base);
    EXPECT_EQ(e.status(), std::nullopt);
}

TEST_F(Transport, ConnectTimeOutIsEightSeconds) {
    const auto client = env.client();
    auto request = client->get(QStringLiteral("/api/train/modes"));
    // The event loop has not run, so the connection is not made yet from here.
    clock().advance(7999ms);
    EXPECT_FALSE(request.isReady());
    clock().advance(1ms);
    const ApiException e = failureOf(std::move(request));
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(server().baseUrl()));
    EXPECT_EQ(e.status(), std::nullopt);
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
    const ApiException e = failureOf(std::move(request));
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(peer.baseUrl()));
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
    const ApiException e = failureOf(std::move(request));
    EXPECT_EQ(e.message(), QStringLiteral("网络超时，请重试（%1）").arg(server().baseUrl()));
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

}  // namespace
}  // namespace vt
