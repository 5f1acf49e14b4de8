// The client's request hook and its refresh-before-send rule, over a scripted transport.

#include "core/errors.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"

#include "net_test_util.h"
#include "support/async.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

class ScriptedTransport final : public net::Transport {
public:
    QList<net::HttpRequest> sent;
    net::HttpResponse reply{200, R"({"success":true,"data":{"ok":1}})"};
    QCoro::Task<net::HttpResponse> send(net::HttpRequest request) override {
        sent.append(request);
        net::HttpResponse copy = reply;  // co_return of the member itself would move it out
        co_return copy;
    }
    void close() override {}

    QByteArray header(int i, const QByteArray& name) const {
        for (const auto& [n, v] : sent.at(i).headers)
            if (n == name) return v;
        return {};
    }
    bool hasHeader(int i, const QByteArray& name) const {
        for (const auto& h : sent.at(i).headers)
            if (h.first == name) return true;
        return false;
    }
};

QCoro::Task<bool> countRefresh(int* calls, bool throws) {
    ++*calls;
    if (throws) throw std::runtime_error("secure store locked");
    co_return true;
}

struct Fixture {
    test::ScopedManualClock clock;
    QString token;
    QString guest = QStringLiteral("0123456789abcdef0123456789abcdef");
    int refreshCalls = 0;
    bool refreshThrows = false;
    int unauthorizedCalls = 0;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    ApiClient client{ApiConfig{QStringLiteral("https://api.example.test/vt")},
                     {[this] { return token; }, [] { return 0; }, [this] { return guest; },
                      [this] { return countRefresh(&refreshCalls, refreshThrows); }, [this] { ++unauthorizedCalls; }}};
    Fixture() { client.setDebugTransport(transport); }
};

TEST(ApiClientHook, IdentityHeadersAreReadForEveryRequest) {
    Fixture f;
    f.token = QStringLiteral("tok-1");
    test::await(f.client.get(QStringLiteral("/api/train/modes")));
    f.token.clear();
    f.guest.clear();
    test::await(f.client.post(QStringLiteral("/api/train/adopt")));

    ASSERT_EQ(f.transport->sent.size(), 2);
    EXPECT_EQ(f.transport->header(0, "Authorization"), "Bearer tok-1");
    EXPECT_EQ(f.transport->header(0, "X-VT-Guest"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(f.transport->header(0, "Accept"), "application/json");
    EXPECT_FALSE(f.transport->hasHeader(1, "Authorization"));
    EXPECT_FALSE(f.transport->hasHeader(1, "X-VT-Guest"));
}

TEST(ApiClientHook, AddressQueryAndBody) {
    Fixture f;
    const Json data = test::await(f.client.get(QStringLiteral("/api/train/history"),
                                               {{QStringLiteral("limit"), QStringLiteral("12")},
                                                {QStringLiteral("q"), QStringLiteral("a+b c&d=é")}}));
    EXPECT_EQ(data, Json({{"ok", 1}}));
    test::await(f.client.patch(QStringLiteral("/api/train/strategies/s1"), Json{{"name", "均线"}, {"memo", nullptr}}));
    test::await(f.client.del(QStringLiteral("/api/train/focus")));

    const auto& sent = f.transport->sent;
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.test/vt/api/train/history?limit=12&q=a%2Bb%20c%26d%3D%C3%A9"));
    EXPECT_FALSE(sent[0].body);
    EXPECT_EQ(sent[1].method, "PATCH");
    EXPECT_EQ(*sent[1].body, QByteArray(R"({"name":"均线","memo":null})"));
    EXPECT_EQ(f.transport->header(1, "Content-Type"), "application/json");
    EXPECT_EQ(sent[2].method, "DELETE");
    EXPECT_FALSE(sent[2].body);
    EXPECT_THROW(test::await(f.client.get(QStringLiteral("api/no-slash"))), ArgumentError);
}

// A token is refreshed before sending when it expires within 7 days (product token)
// or within 10 minutes (any other token); a token without a readable expiry never is.
TEST(ApiClientHook, RefreshBeforeSendingAnExpiringToken) {
    Fixture f;
    const qint64 now = f.clock.clock.nowMs() / 1000;
    struct Case {
        const char* what;
        QString token;
        int refreshes;
    };
    const Case cases[] = {
        {"product token, 6 days left", test::makeJwt({{"iss", "vt"}, {"exp", now + 6 * 86400}}), 1},
        {"product token, exactly 7 days left", test::makeJwt({{"iss", "vt"}, {"exp", now + 7 * 86400}}), 1},
        {"product token, 8 days left", test::makeJwt({{"iss", "vt"}, {"exp", now + 8 * 86400}}), 0},
        {"product token, already expired", test::makeJwt({{"iss", "vt"}, {"exp", now - 5}}), 1},
        {"site token, 11 minutes left", test::makeJwt({{"iss", "web"}, {"exp", now + 660}}), 0},
        {"site token, 9 minutes left", test::makeJwt({{"iss", "web"}, {"exp", now + 540}}), 1},
        {"site token, fractional expiry", test::makeJwt({{"exp", static_cast<double>(now) + 599.5}}), 1},
        {"expiry is text", test::makeJwt({{"iss", "vt"}, {"exp", std::to_string(now)}}), 0},
        {"no expiry", test::makeJwt({{"iss", "vt"}}), 0},
        {"two segments", QStringLiteral("abc.def"), 0},
        {"undecodable payload", QStringLiteral("a.A.c"), 0},
    };
    for (const auto& c : cases) {
        f.refreshCalls = 0;
        f.token = c.token;
        const int before = static_cast<int>(f.transport->sent.size());
        test::await(f.client.get(QStringLiteral("/api/train/modes")));
        EXPECT_EQ(f.refreshCalls, c.refreshes) << c.what;
        ASSERT_EQ(f.transport->sent.size(), before + 1) << c.what;
        EXPECT_EQ(f.transport->header(before, "Authorization"), "Bearer " + c.token.toUtf8()) << c.what;
    }
}

// A refresh routine that throws is not a failed login: on the 401 path its error
// reaches the caller, the login is not ended, and the next 401 tries a refresh again.
TEST(ApiClientHook, ARefreshThatThrowsOnA401ReachesTheCaller) {
    Fixture f;
    f.token = QStringLiteral("tok-1");
    f.refreshThrows = true;
    f.transport->reply = {401, R"({"detail":"expired"})"};
    for (int call = 1; call <= 2; ++call) {
        try {
            test::await(f.client.get(QStringLiteral("/api/train/modes")));
            ADD_FAILURE() << "succeeded";
        } catch (const ApiException& e) {
            ADD_FAILURE() << "the refresh's error was replaced: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "secure store locked");
        }
        EXPECT_EQ(f.refreshCalls, call);
    }
    EXPECT_EQ(f.transport->sent.size(), 2);
    EXPECT_EQ(f.unauthorizedCalls, 0);
}

// Identity values go into raw headers: anything outside the token68 alphabet (a CR or LF
// above all, which would start a header of the sender's choosing) stops the request.
TEST(ApiClientHook, IdentityValuesOutsideTheTokenAlphabetAreNeverSent) {
    struct Case {
        const char* what;
        QString token;
        QString guest;
        bool sent;
    };
    const QString guest = QStringLiteral("0123456789abcdef0123456789abcdef");
    const Case cases[] = {
        {"a JWT", test::makeJwt({{"iss", "vt"}}), guest, true},
        {"base64 with padding", QStringLiteral("ab+/cd=="), guest, true},
        {"CR LF in the token", QStringLiteral("tok\r\nX-Evil: 1"), guest, false},
        {"LF alone", QStringLiteral("tok\n"), guest, false},
        {"a space", QStringLiteral("tok en"), guest, false},
        {"padding in the middle", QStringLiteral("ab=cd"), guest, false},
        {"not ASCII", QStringLiteral("tök"), guest, false},
        {"CR LF in the guest id", QStringLiteral("tok"), guest + QStringLiteral("\r\nX-Evil: 1"), false},
        {"a quote in the guest id", QStringLiteral("tok"), guest + QStringLiteral("\""), false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.token = c.token;
        f.guest = c.guest;
        if (c.sent) {
            test::await(f.client.get(QStringLiteral("/api/train/modes")));
        } else {
            EXPECT_THROW(test::await(f.client.get(QStringLiteral("/api/train/modes"))), ArgumentError) << c.what;
        }
        EXPECT_EQ(f.transport->sent.size(), c.sent ? 1 : 0) << c.what;
    }
}

// Copying or printing a value nested a hundred thousand deep runs the stack out, so such
// a reply fails as a reply of the wrong shape before it is parsed, whatever its status.
TEST(ApiClientHook, RepliesNestedTooDeepFailBeforeParsing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const int status : {200, 401, 500}) {
        Fixture f;
        f.transport->reply = {status, QByteArray::fromStdString(R"({"success":true,"data":{"score":)" + deep + "}}")};
        EXPECT_THROW(test::await(f.client.get(QStringLiteral("/api/train/sessions/s1"))), FormatError) << status;
        EXPECT_EQ(f.refreshCalls, 0) << status;
    }
    Fixture f;
    f.transport->reply = {200, QByteArray::fromStdString(R"({"success":true,"data":{"score":)" + std::string(62, '[') +
                                                       std::string(62, ']') + "}}")};
    EXPECT_TRUE(test::await(f.client.get(QStringLiteral("/api/train/sessions/s1"))).contains("score"));
}

}  // namespace
}  // namespace vt
