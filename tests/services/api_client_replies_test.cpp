// Reading the server's replies: the envelope, error bodies, and answers that arrive
// after the login identity changed.

#include "core/errors.h"
#include "core/net/failure_policy.h"

#include "net_fixture.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using test::DevServer;

DevServer& server() { return DevServer::shared(); }

class Replies : public ::testing::Test {
protected:
    // The server is shared by the whole test program, so whatever an earlier test left in it is
    // cleared first. When the assertion fails, GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    // GoogleTest builds a new fixture for each test, so a login made in one test does not reach
    // the next.
    test::NetEnv env;
};

// Each row is served as a canned reply on one path and read back through the client. A row ends in
// one of two ways, returned data or an ApiException, and whether its data field is set decides
// which one is expected.
TEST_F(Replies, EnvelopeAndErrorBodies) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        // An empty optional means that the row must fail. Success with nothing in it is written
        // Json::object() instead.
        std::optional<Json> data;           // success: the data handed back
        QString message;                    // failure: the message
        // Rows that leave this out still check it: they expect no reason at all, as in the 409
        // row, where the reason is the number 2 and is dropped.
        std::optional<QString> reason = {};
    };
    // Only a real false in "success" makes a 200 reply fail; a missing flag or the text "false"
    // passes. Data that is a list or absent becomes an empty object. With an error status the flag
    // no longer counts: the 403 row says true and still fails. Where no text can be taken from an
    // error body, the message is built from the status, and a list detail is judged by its first
    // item alone, so {"msg":3} followed by "second" gives 请求失败（422）.
    const Case cases[] = {
        {"data object", 200, R"({"success":true,"data":{"a":1,"b":[true]}})", Json{{"a", 1}, {"b", {true}}}, {}},
        {"no success flag", 200, R"({"data":{"a":1}})", Json{{"a", 1}}, {}},
        {"data is a list", 200, R"({"success":true,"data":[1,2]})", Json::object(), {}},
        {"no data", 201, R"({"success":true})", Json::object(), {}},
        {"success false with a message", 200, R"({"success":false,"message":"余额不足"})", {}, QStringLiteral("余额不足")},
        {"success false without a message", 200, R"({"success":false})", {}, QStringLiteral("请求失败")},
        {"success false, message null", 200, R"({"success":false,"message":null})", {}, QStringLiteral("请求失败")},
        {"success is the text false", 200, R"({"success":"false","data":{"a":1}})", Json{{"a", 1}}, {}},
        {"a list body", 200, R"([{"a":1}])", {}, QStringLiteral("服务返回了非预期内容")},
        {"not JSON", 200, "<html>oops</html>", {}, QStringLiteral("服务返回了非预期内容")},
        {"empty body", 200, "", {}, QStringLiteral("服务返回了非预期内容")},
        {"422 with a list detail", 422, R"({"detail":[{"loc":["body","mode"],"msg":"mode 不对","type":"value_error"}]})", {},
         QStringLiteral("mode 不对")},
        {"422 with an empty list", 422, R"({"detail":[]})", {}, QStringLiteral("请求失败（422）")},
        {"422 whose first item has no text", 422, R"({"detail":[{"msg":3},{"msg":"second"}]})", {},
         QStringLiteral("请求失败（422）")},
        {"detail object", 404, R"({"detail":{"message":"这一局不存在","reason":"session_missing"}})", {},
         QStringLiteral("这一局不存在"), QStringLiteral("session_missing")},
        {"detail object of wrong types", 409, R"({"detail":{"message":1,"reason":2}})", {}, QStringLiteral("请求失败（409）")},
        {"detail text", 400, R"({"detail":"参数错"})", {}, QStringLiteral("参数错")},
        {"a success body with an error status", 403, R"({"success":true,"data":{"a":1}})", {}, QStringLiteral("请求失败（403）")},
        {"server error page", 502, "<html>Bad Gateway</html>", {}, QStringLiteral("请求失败（502）")},
    };
    const auto client = env.client();
    // There is no reset between rows, so the table relies on a fault not outliving the one request
    // of its row.
    for (const auto& c : cases) {
        server().addFault({{"path", "/api/t/reply"}, {"status", c.status}, {"body", c.body}, {"content_type", "application/json"}});
        try {
            const Json data = test::await(client->get(QStringLiteral("/api/t/reply")));
            // Fatal, because the next line reads the optional, which must not be empty there.
            ASSERT_TRUE(c.data) << c.what << ": succeeded";
            EXPECT_EQ(data, *c.data) << c.what;
        } catch (const ApiException& e) {
            ASSERT_FALSE(c.data) << c.what << ": " << e.what();
            EXPECT_EQ(e.message(), c.message) << c.what;
            // A refusal inside a 200 reply keeps that 200 as its status; it is not reported as
            // having none.
            EXPECT_EQ(e.status(), c.status) << c.what;
            EXPECT_EQ(e.reason(), c.reason) << c.what;
        }
    }
}

// A null message falls back to the default text in the table above, but an object in its place
// raises FormatError.
TEST_F(Replies, AMessageThatIsNotTextIsAFaultOfTheReply) {
    server().addFault({{"path", "/api/t/reply"}, {"status", 200}, {"body", R"({"success":false,"message":{"x":1}})"}});
    EXPECT_THROW(test::await(env.client()->get(QStringLiteral("/api/t/reply"))), FormatError);
}

TEST_F(Replies, TheServersOwnErrors) {
    const auto client = env.client();
    try {
        test::await(client->get(QStringLiteral("/api/no/such/endpoint")));
        FAIL() << "succeeded";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_FALSE(e.message().isEmpty());
        // The fallback text starts with these words, so a message without them was read from the
        // body the server sent.
        EXPECT_FALSE(e.message().startsWith(QStringLiteral("请求失败")));
    }
    // A real success through the envelope: a login ticket for this guest.
    const Json qr = test::await(client->post(QStringLiteral("/api/auth/wechat/qr"), Json{{"web", false}}));
    EXPECT_TRUE(qr["ticket"].is_string());
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), 1);
}

// A guest id kept from an earlier run need not be the 32 hex digits made now: any
// stored id of 16 characters or more is sent, and the server must take it as the guest.
TEST_F(Replies, AStoredGuestIdIsTheGuestOnTheServer) {
    // The first id has exactly 16 characters, the shortest length that is sent; the second has 36,
    // with capitals and hyphens.
    const QString stored[] = {QStringLiteral("0123456789abcdef"), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")};
    for (const QString& id : stored) {
        SCOPED_TRACE(id.toStdString());
        // A separate environment for each id keeps the stored values apart, and the id is stored
        // before the first request that has to carry it.
        test::NetEnv guest;
        test::await(guest.prefs->setString(QStringLiteral("vt.guest_id"), id));
        const auto client = guest.client();
        const Json qr = test::await(client->post(QStringLiteral("/api/auth/wechat/qr"), Json{{"web", false}}));
        // Only the guest that asked for a ticket may poll it.
        const QString ticket = QString::fromStdString(qr["ticket"].get<std::string>());
        EXPECT_EQ(test::await(client->get(QStringLiteral("/api/auth/wechat/qr/") + ticket))["status"], "pending");
        // The check takes the last ticket in the list for the one just issued, so no other ticket
        // may be requested between the post and this read.
        const Json tickets = server().request("GET", "/__dev/qr").json()["tickets"];
        ASSERT_TRUE(tickets.is_array() && !tickets.empty());
        EXPECT_EQ(tickets.back()["guest_id"], id.toStdString());
        // The client must go on using the stored id and not replace it with one of its own making.
        EXPECT_EQ(guest.prefs->getString(QStringLiteral("vt.guest_id")), id);
    }
}

// An answer is never delivered to an identity other than the one it was asked for; a
// failure after a logout is reported as itself.
TEST_F(Replies, AnIdentityChangeWhileARequestIsInFlight) {
    enum class Change { login, logout };
    enum class Answer { success, serverError, dropped };
    struct Case {
        const char* what;
        Change change;
        Answer answer;
        // True expects StaleSessionException; false expects an ApiException carrying the failure's
        // own status.
        bool stale;
    };
    const Case cases[] = {
        {"success, then a new login", Change::login, Answer::success, true},
        {"success, then a logout", Change::logout, Answer::success, true},
        {"server error, then a new login", Change::login, Answer::serverError, true},
        {"server error, then a logout", Change::logout, Answer::serverError, false},
        {"dropped connection, then a new login", Change::login, Answer::dropped, true},
        {"dropped connection, then a logout", Change::logout, Answer::dropped, false},
    };
    const auto client = env.client();
    for (const auto& c : cases) {
        // The previous case ended as player-b or logged out, so each one signs in as player-a
        // again. The client was made before any of these logins and is kept throughout, so it has
        // to follow the current identity.
        env.signIn(server().issueToken("player-a"));
        if (c.answer == Answer::success)
            server().addFault({{"path", "/api/t/who"}, {"status", 200}, {"body", R"({"success":true,"data":{"user":"player-a"}})"}});
        if (c.answer == Answer::serverError)
            server().addFault({{"path", "/api/t/who"}, {"status", 500}, {"body", R"({"detail":"挂了"})"}});
        // The HTTP stack tries a dropped request again a few times by itself.
        if (c.answer == Answer::dropped) server().addFault({{"path", "/api/t/who"}, {"drop", true}, {"count", 10}});

        auto request = client->get(QStringLiteral("/api/t/who"));  // on the wire now
        // The identity changes before the reply is awaited. Awaiting first would let the request
        // finish as player-a, and no case would be stale.
        if (c.change == Change::login) env.signIn(server().issueToken("player-b"));
        else test::await(env.auth().signOut());
        try {
            test::await(std::move(request));
            ADD_FAILURE() << c.what << ": the answer was delivered";
        } catch (const StaleSessionException&) {
            EXPECT_TRUE(c.stale) << c.what;
        } catch (const ApiException& e) {
            EXPECT_FALSE(c.stale) << c.what << ": " << e.what();
            // A dropped connection brings no status line, so there is no status to report.
            EXPECT_EQ(e.status(), c.answer == Answer::serverError ? std::optional<int>(500) : std::nullopt) << c.what;
        }
        // A stale answer must not make the client ask again under the new identity. Dropped
        // requests are left out because their repeats make the count uncertain.
        if (c.answer != Answer::dropped) {
            EXPECT_EQ(server().requestCount("/api/t/who"), 1) << c.what;
        }
        // Clears the request count and whatever is left of the ten drops, so that the next case
        // can expect exactly one request.
        server().reset();
    }
}

}  // namespace
}  // namespace vt
