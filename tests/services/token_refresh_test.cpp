// Token refresh against the local server: one shared refresh for any number of
// requests, what happens when it fails, and the refresher's own replies.

#include "core/net/failure_policy.h"
#include "core/net/jwt.h"

#include "net_fixture.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using test::DevServer;

// The same server instance is used by every test here, so request counts carry over until reset()
// clears them.
DevServer& server() { return DevServer::shared(); }

const QString kQr = QStringLiteral("/api/auth/wechat/qr");
// The phase log keys requests by the full URL path, with the /vt of the base URL; the server
// counts the same requests without it.
const QString kQrWire = QStringLiteral("/vt/api/auth/wechat/qr");
// Both fields inside detail matter: the client is expected to put them on the ApiException as
// message() and reason().
const Json kExpired401 = {{"detail", {{"message", "登录已过期，请重新扫码"}, {"reason", "token_expired"}}}};

class Refresh : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so without a server the tests stop
    // here instead of failing one by one on network errors.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }

    // n requests that each meet a 401 first; the refresh is held until all of them have.
    std::vector<std::exception_ptr> stormOf401s(int n, int faults) {
        // The count decides what the retries meet. With faults equal to n, the first tries use up
        // the 401s and the retries reach the real handler; one more fault than requests makes a
        // retry fail as well.
        server().addFault({{"path", kQr.toStdString()}, {"method", "POST"}, {"count", faults}, {"status", 401},
                           {"body", kExpired401.dump()}});
        // The listener has to be in place before the first request starts, or finished() would
        // miss some and the wait below would not reach n.
        test::PhaseLog phases;
        // Closed before any request goes out: a refresh that finished early would let late
        // requests run with the new token, and they would not share it.
        env.refreshGate.close();
        const auto client = env.client();
        std::vector<QCoro::Task<Json>> requests;
        // QCoro tasks start running when they are created, so all n requests are in flight before
        // any is awaited.
        for (int i = 0; i < n; ++i) requests.push_back(client->post(kQr, Json{{"web", false}}));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // this way the gate is also released after a failed wait.
        EXPECT_TRUE(test::spinUntil([&] { return phases.finished(kQrWire) >= n; }));
        env.refreshGate.release();
        return test::awaitAll(std::move(requests));
    }

    // gtest builds a new fixture for each test, so store, clock and call counters start afresh,
    // unlike the server.
    test::NetEnv env;
};

TEST_F(Refresh, AStormOf401sSharesOneRefreshAndEveryRequestIsRetriedOnce) {
    const auto tokens = server().issueToken("storm");
    env.signIn(tokens);
    const int rev = env.store->revision();

    const auto errors = stormOf401s(8, 8);
    for (const auto& error : errors) EXPECT_FALSE(error) << apiErrorCode(error).toStdString();
    EXPECT_EQ(env.refreshCalls, 1);
    // The signed-in token is a product token, so refreshLogin takes its renew branch and leaves
    // the refresh token alone.
    EXPECT_EQ(server().requestCount("/api/auth/wechat/vt-session/renew"), 1);
    // Eight first tries that got a 401 plus eight retries.
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 16);
    EXPECT_EQ(env.unauthorizedCalls, 0);
    // Renewed in place: same identity, new token.
    EXPECT_EQ(env.store->revision(), rev);
    EXPECT_NE(env.store->token(), QString::fromStdString(tokens.token));
    EXPECT_TRUE(isVtToken(env.store->token().value_or(QString())));
}

TEST_F(Refresh, AFailedRefreshEndsTheLoginAndKeepsTheStatus) {
    // A site token cannot be renewed and this refresh token is unknown to the server.
    const auto tokens = server().issueToken("gone", 0, "web");
    // refreshLogin skips renewal for a site token, gets no result for this refresh token and
    // returns false, so each waiting request fails with its own 401.
    test::await(env.auth().signIn(QString::fromStdString(tokens.token), std::nullopt, QStringLiteral("not-a-refresh-token")));
    const int rev = env.store->revision();

    const auto errors = stormOf401s(5, 5);
    EXPECT_EQ(env.refreshCalls, 1);
    EXPECT_EQ(server().requestCount("/api/auth/wechat/refresh"), 1);
    // The callback runs once per failed request, so markUnauthorized() has to tolerate repeats;
    // the revision check below shows that one of them took effect.
    EXPECT_EQ(env.unauthorizedCalls, 5);
    // One forced logout, however many requests failed.
    EXPECT_EQ(env.store->revision(), rev + 1);
    // markUnauthorized() is given no arguments, so this text is not passed on from the reply,
    // though the reply has the same words.
    EXPECT_EQ(env.scope.read(authControllerProvider),
              (AuthState{AuthStatus::unauthenticated, QStringLiteral("登录已过期，请重新扫码"), rev + 1}));
    EXPECT_FALSE(env.store->token());
    for (const auto& error : errors) {
        // Must stop here on a null pointer, since rethrowing a null exception_ptr is undefined
        // behaviour.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status(), 401);
            EXPECT_EQ(e.message(), QStringLiteral("登录已过期，请重新扫码"));
            EXPECT_EQ(e.reason(), QStringLiteral("token_expired"));
            EXPECT_TRUE(needsLogin(error));
        }
    }
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 5);  // nothing was retried
}

TEST_F(Refresh, A401OnTheRetriedRequestEndsTheLoginWithoutASecondRefresh) {
    env.signIn(server().issueToken("twice"));
    // One request and two faults: the first try and its retry both get a 401.
    const auto errors = stormOf401s(1, 2);
    ASSERT_TRUE(errors[0]);
    EXPECT_EQ(apiErrorCode(errors[0]), QStringLiteral("登录 · 401"));
    // The refresh itself succeeds; it is the second 401 that ends the login. Refreshing again for
    // it could go round without end.
    EXPECT_EQ(env.refreshCalls, 1);
    EXPECT_EQ(env.unauthorizedCalls, 1);
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 2);
}

TEST_F(Refresh, AnExpiringTokenIsRefreshedOnceBeforeTheRequestsGoOut) {
    struct Case {
        const char* what;
        const char* kind;
        // In seconds, so 540 is nine minutes; a negative value gives a token that has already
        // expired.
        long long ttl;
        const char* refreshPath;
    };
    // The path tells which branch of refreshLogin ran: renewal for the product token, the refresh
    // token for the site token.
    const Case cases[] = {
        {"product token, an hour left", "vt", 3600, "/api/auth/wechat/vt-session/renew"},
        {"site token, 9 minutes left", "web", 540, "/api/auth/wechat/refresh"},
    };
    for (const auto& c : cases) {
        // The fixture lives through both cases, so the server's counts and refreshCalls are set
        // back by hand.
        server().reset();
        env.refreshCalls = 0;
        env.signIn(server().issueToken("soon", c.ttl, c.kind));
        const auto client = env.client();
        std::vector<QCoro::Task<Json>> requests;
        for (int i = 0; i < 6; ++i) requests.push_back(client->post(kQr, Json{{"web", false}}));
        for (const auto& error : test::awaitAll(std::move(requests))) EXPECT_FALSE(error) << c.what;
        EXPECT_EQ(env.refreshCalls, 1) << c.what;
        EXPECT_EQ(server().requestCount(c.refreshPath), 1) << c.what;
        // Six requests for six posts means that none went out with the old token, got a 401 and
        // was sent again.
        EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 6) << c.what;
        // Holds for the site token too, because refreshLogin prefers the vtToken of the reply to
        // its plain token.
        EXPECT_TRUE(isVtToken(env.store->token().value_or(QString()))) << c.what;
    }
}

TEST_F(Refresh, AFailingRefreshBeforeSendingStillSendsTheRequest) {
    // Expired site token, no refresh token: nothing can be refreshed, the server decides.
    const auto tokens = server().issueToken("late", -60, "web");
    test::await(env.auth().signIn(QString::fromStdString(tokens.token), std::nullopt, std::nullopt));
    try {
        // The temporary client lives until the end of the full expression, so it outlasts the
        // request being awaited.
        test::await(env.client()->post(kQr, Json{{"web", false}}));
        FAIL() << "an expired token was accepted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status(), 401);
    }
    EXPECT_EQ(env.refreshCalls, 2);  // once before sending, once for the 401
    // The failed refresh before sending does not end the login; the server's 401 does.
    EXPECT_EQ(env.unauthorizedCalls, 1);
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 1);
}

TEST_F(Refresh, RefresherRepliesAgainstTheServer) {
    TokenRefreshClient& refresher = env.refresher;
    const auto tokens = server().issueToken("r1");
    const QString refreshToken = QString::fromStdString(tokens.refreshToken);

    const auto first = test::await(refresher.refresh(refreshToken));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->token.isEmpty());
    EXPECT_TRUE(first->vtToken && isVtToken(*first->vtToken));
    EXPECT_TRUE(first->refreshToken && !first->refreshToken->isEmpty());
    EXPECT_EQ(test::await(refresher.refresh(refreshToken)), std::nullopt);  // spent
    EXPECT_EQ(test::await(refresher.refresh(QString())), std::nullopt);
    // Three calls but two requests: the good token and the spent one. The empty token is turned
    // down before anything is sent.
    EXPECT_EQ(server().requestCount("/api/auth/wechat/refresh"), 2);

    const auto renewed = test::await(refresher.renew(QString::fromStdString(tokens.token)));
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(isVtToken(*renewed));
    EXPECT_EQ(test::await(refresher.renew(QString::fromStdString(server().issueToken("r2", 0, "web").token))),
              std::nullopt);  // only product tokens renew
    EXPECT_EQ(test::await(refresher.renew(QStringLiteral("garbage"))), std::nullopt);
    EXPECT_EQ(test::await(refresher.renew(QString())), std::nullopt);
    // Taken as a baseline, so the check below does not depend on which of the bad tokens above
    // reached the server.
    const int renewals = server().requestCount("/api/auth/wechat/vt-session/renew");
    // A token that would add a header of its own never goes out.
    EXPECT_EQ(test::await(refresher.renew(QString::fromStdString(tokens.token) + QStringLiteral("\r\nX-Evil: 1"))),
              std::nullopt);
    EXPECT_EQ(server().requestCount("/api/auth/wechat/vt-session/renew"), renewals);
}

TEST_F(Refresh, RefresherTurnsEveryFailureIntoNoResult) {
    struct Case {
        const char* what;
        Json fault;
    };
    // Each reply breaks one condition. A badly typed refresh token voids a reply with a good
    // token, 201 fails despite a good body, and the deep nesting is balanced, so its depth is what
    // gets it refused. The drop has a count of 10 so that repeated tries would meet it too.
    const Case cases[] = {
        {"server error", {{"status", 503}, {"body", R"({"detail":"忙"})"}}},
        {"no token in data", {{"status", 200}, {"body", R"({"success":true,"data":{"vt_token":"x"}})"}}},
        {"empty token", {{"status", 200}, {"body", R"({"success":true,"data":{"token":""}})"}}},
        {"token of the wrong type", {{"status", 200}, {"body", R"({"success":true,"data":{"token":5}})"}}},
        {"refresh token of the wrong type", {{"status", 200}, {"body", R"({"data":{"token":"t","refresh_token":[]}})"}}},
        {"data is not an object", {{"status", 200}, {"body", R"({"success":true,"data":"t"})"}}},
        {"other status", {{"status", 201}, {"body", R"({"success":true,"data":{"token":"t"}})"}}},
        {"not JSON", {{"status", 200}, {"body", "token=t"}}},
        {"nested too deep",
         {{"status", 200},
          {"body", R"({"data":{"token":"t","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}}"}}},
        {"dropped", {{"drop", true}, {"count", 10}}},
    };
    for (const auto& c : cases) {
        server().reset();
        Json fault = c.fault;
        fault["path"] = "/api/auth/wechat/refresh";
        server().addFault(fault);
        EXPECT_EQ(test::await(env.refresher.refresh(QStringLiteral("some-refresh-token"))), std::nullopt) << c.what;
    }
    // The success flag of the envelope is not read.
    server().reset();
    server().addFault({{"path", "/api/auth/wechat/refresh"}, {"status", 200},
                       {"body", R"({"success":false,"data":{"token":"t","vt_token":null}})"}});
    // A null vt_token and a missing refresh_token both read as absent, while the wrongly typed
    // refresh token above voids the whole reply.
    EXPECT_EQ(test::await(env.refresher.refresh(QStringLiteral("x"))),
              (TokenRefreshResult{std::nullopt, std::nullopt, QStringLiteral("t")}));
}

TEST_F(Refresh, RefresherGivesUpAfterEightSecondsOfWaiting) {
    // Created before the refresh, which starts running as soon as it is called.
    test::PhaseLog phases;
    server().addFault({{"path", "/api/auth/wechat/refresh"}, {"status", 200}, {"body", "{}"}, {"delay_ms", 30000}});
    auto refresh = env.refresher.refresh(QStringLiteral("x"));
    // The clock may move only once the request is waiting for its reply, or the eight seconds
    // would not be measured over that wait.
    ASSERT_TRUE(test::spinUntil(
        [&] { return phases.reached(QStringLiteral("/vt/api/auth/wechat/refresh"), net::HttpPhase::receive); }));
    // 7999 ms leaves the wait 1 ms short of its limit; the next step lands exactly on 8000 ms.
    env.clock.clock.advance(7999ms);
    EXPECT_FALSE(refresh.isReady());
    env.clock.clock.advance(1ms);
    EXPECT_EQ(test::await(std::move(refresh)), std::nullopt);
}

}  // namespace
}  // namespace vt
