// The local training server's plumbing: envelope, error shapes, identity, tokens,
// fault injection and the QR login it simulates.

#include "support/devserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <optional>

using vt::test::DevServer;
using vt::test::HttpReply;
using json = nlohmann::ordered_json;

namespace {

// Checks the server's shared rules through real HTTP requests: the reply envelope, the error
// shapes, who may see what, token life, injected faults, and limits on what is stored. Most tests
// use one shared server that is reset first; the log test starts its own, because it must stop the
// server to read the log. The login flow runs from a ticket bound to a guest, through a scan and a
// confirmation, to tokens that a single poll hands out. Tokens are checked by reading their
// payload here and by sending them back to the server.
const std::string kGuest = "0123456789abcdef0123456789abcdef";
const std::string kOtherGuest = "fedcba9876543210fedcba9876543210";

// Reads the middle part of a three-part token without checking the signature, so it shows what a
// token claims, not that the server would accept it. Anything malformed gives nullopt.
std::optional<json> jwtPayloadOf(const std::string& token) {
    const auto a = token.find('.');
    const auto b = token.find('.', a + 1);
    // Exactly two dots are required. With no dot at all, npos + 1 wraps to 0, so the second search
    // is still well defined and the first condition catches the case.
    if (a == std::string::npos || b == std::string::npos || token.find('.', b + 1) != std::string::npos) return std::nullopt;
    // JWT parts use the URL-safe alphabet without padding, which plain Base64 decoding would not
    // read correctly.
    const QByteArray payload = QByteArray::fromBase64(QByteArray::fromStdString(token.substr(a + 1, b - a - 1)),
                                                      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // With exceptions turned off, bad text yields a discarded value. That is not an object, so the
    // next check covers it together with arrays and plain values.
    auto j = json::parse(payload.toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

class DevServerCore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        // Drops tickets, faults and request counts and changes the signing key, so tokens and
        // tickets must be created after this point.
        server().reset();
    }
    static DevServer& server() { return DevServer::shared(); }

    // The ticket belongs to the guest named here, and later polls must use the same id. The raw
    // reply is returned because the fault tests need its status.
    HttpReply createTicket(const std::string& guest = kGuest) const {
        return server().request("POST", "/vt/api/auth/wechat/qr", R"({"web":false})", DevServer::guestHeader(guest));
    }
    // Not a pure read: on a confirmed ticket it hands out the tokens and uses the ticket up, so a
    // second poll sees "expired".
    json poll(const std::string& ticket, const std::string& guest = kGuest) const {
        return server().apiData("GET", "/api/auth/wechat/qr/" + ticket, nullptr, DevServer::guestHeader(guest));
    }
};

TEST_F(DevServerCore, SuccessRepliesCarryTheEnvelopeWithExactTypes) {
    const HttpReply reply = createTicket();
    ASSERT_EQ(reply.status, 200);
    const json j = reply.json();
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["success"], true);
    EXPECT_EQ(j["message"], "");
    const json& data = j["data"];
    EXPECT_TRUE(data["ticket"].is_string());
    // The type has its own check because nlohmann treats 300 and 300.0 as equal, and the
    // comparison below would accept either.
    EXPECT_TRUE(data["expires_in"].is_number_integer());
    EXPECT_EQ(data["expires_in"], 300);
    // The app opens this address in a browser: it must be loopback http.
    EXPECT_EQ(data["authorize_url"].get<std::string>().rfind(server().origin().toStdString() + "/__dev/", 0), 0u);
}

TEST_F(DevServerCore, ErrorRepliesUseTheThreeDetailShapes) {
    // The forms that "detail" can take: a plain text, an object with a message and a reason, or a
    // list of entries with a msg.
    enum class Shape { Text, Object, List };
    struct Case {
        const char* name;
        std::string method, path, body;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
        Shape shape;
    };
    // The id with a slash has 19 characters, between the refused lengths of 15 and 129, so its
    // characters and not its length cause the 400. The second row asks for an API path without the
    // /vt prefix, which is not found.
    const std::vector<Case> cases = {
        {"unknown api path", "GET", "/vt/api/train/nope", "", {}, 404, Shape::Text},
        {"outside the prefix", "GET", "/api/train/modes", "", {}, 404, Shape::Text},
        {"wrong method", "GET", "/vt/api/auth/wechat/refresh", "", {}, 405, Shape::Text},
        {"malformed guest id", "POST", "/vt/api/auth/wechat/qr", "{}", {{"X-VT-Guest", "not-hex"}}, 400, Shape::Text},
        {"guest id of 15 characters", "POST", "/vt/api/auth/wechat/qr", "{}", {{"X-VT-Guest", "0123456789abcde"}}, 400, Shape::Text},
        {"guest id too long", "POST", "/vt/api/auth/wechat/qr", "{}", {{"X-VT-Guest", std::string(129, 'a')}}, 400, Shape::Text},
        {"guest id with a slash", "POST", "/vt/api/auth/wechat/qr", "{}", {{"X-VT-Guest", "../0123456789abcdef"}}, 400,
         Shape::Text},
        {"body not JSON", "POST", "/vt/api/auth/wechat/refresh", "{oops", {}, 422, Shape::List},
        {"body not an object", "POST", "/vt/api/auth/wechat/refresh", "[1,2]", {}, 422, Shape::List},
        {"field of the wrong type", "POST", "/vt/api/auth/wechat/refresh", R"({"refresh_token":5})", {}, 422, Shape::List},
        {"unknown refresh token", "POST", "/vt/api/auth/wechat/refresh", R"({"refresh_token":"rt_x"})", {}, 401, Shape::Object},
        {"bearer not a token", "POST", "/vt/api/auth/wechat/qr", "{}", {{"Authorization", "Bearer abc"}}, 401, Shape::Object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = server().request(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status);
        const json j = reply.json();
        // A fatal check leaves the whole test and not just this row, so the rows after a failing
        // one are not run.
        ASSERT_TRUE(j.is_object()) << reply.body;
        EXPECT_EQ(j["success"], false);
        const json& detail = j["detail"];
        switch (c.shape) {
            case Shape::Text:
                EXPECT_TRUE(detail.is_string() && !detail.get<std::string>().empty());
                break;
            case Shape::Object:
                EXPECT_TRUE(detail["message"].is_string());
                EXPECT_TRUE(detail["reason"].is_string());
                break;
            case Shape::List:
                // Must be fatal, since the next line reads the first entry and an empty list has
                // none.
                ASSERT_TRUE(detail.is_array() && !detail.empty());
                EXPECT_TRUE(detail[0]["msg"].is_string());
                break;
        }
        // A 405 has to name the methods that would work, and this path takes only POST.
        if (c.status == 405) {
            EXPECT_EQ(reply.header("allow"), "POST");
        }
    }
}

TEST_F(DevServerCore, IssuedTokensAreJwtShapedAndChecked) {
    const auto vt = server().issueToken("alice");
    const auto payload = jwtPayloadOf(vt.token);
    ASSERT_TRUE(payload);
    EXPECT_EQ((*payload)["iss"], "vt");
    EXPECT_EQ((*payload)["sub"], "alice");
    EXPECT_TRUE((*payload)["exp"].is_number_integer());
    // The life of a token must exceed seven days, that is 604800 seconds.
    EXPECT_GT((*payload)["exp"].get<long long>() - (*payload)["iat"].get<long long>(), 7LL * 24 * 3600);
    // The third argument sets the issuer. A lifetime of 0 does not mean expired: such a web token
    // is refused below with 400 for its kind, not with 401 for its age.
    EXPECT_EQ((*jwtPayloadOf(server().issueToken("bob", 0, "web").token))["iss"], "web");

    std::string tampered = vt.token;
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string authorization;
        int status;
        std::string reason;
    };
    // Apart from the expired and tampered rows, the tokens themselves are good. "Basic" fails for
    // its scheme alone, and the web token passes the identity check but cannot be renewed.
    const std::vector<Case> cases = {
        {"valid product token", "Bearer " + vt.token, 200, ""},
        {"expired", "Bearer " + server().issueToken("alice", -60).token, 401, "token_expired"},
        {"tampered signature", "Bearer " + tampered, 401, "token_invalid"},
        {"not a bearer", "Basic " + vt.token, 401, "token_invalid"},
        {"site token cannot be renewed", "Bearer " + server().issueToken("alice", 0, "web").token, 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = server().request("POST", "/vt/api/auth/wechat/vt-session/renew", "",
                                                 {{"Authorization", c.authorization}});
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // An empty reason means that the row makes no claim about it; the 400 has none listed
        // here.
        if (!c.reason.empty()) {
            EXPECT_EQ(reply.json()["detail"]["reason"], c.reason);
        }
        if (c.status == 200) {
            const auto renewed = jwtPayloadOf(reply.json()["data"]["vt_token"].get<std::string>());
            ASSERT_TRUE(renewed);
            // Renewal must keep the user: a new token for somebody else would still have the right
            // shape.
            EXPECT_EQ((*renewed)["sub"], "alice");
        }
    }
    // A reset signs with a new key, so tokens of an earlier test stop working.
    server().reset();
    // This is the very token that was renewed with 200 above, so only the reset can explain the
    // refusal.
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/vt-session/renew", "", DevServer::bearerHeader(vt.token)).status, 401);
}

TEST_F(DevServerCore, RefreshTokensAreSpentOnUse) {
    const auto t = server().issueToken("carol");
    const json body = {{"refresh_token", t.refreshToken}};
    // The first use succeeds and returns a replacement, and the old token is worthless from then
    // on.
    const json fresh = server().apiData("POST", "/api/auth/wechat/refresh", body);
    ASSERT_TRUE(fresh.is_object());
    for (const char* key : {"token", "vt_token", "refresh_token"}) EXPECT_TRUE(fresh[key].is_string()) << key;
    EXPECT_EQ((*jwtPayloadOf(fresh["vt_token"].get<std::string>()))["sub"], "carol");
    // Sends the same body again to show that it is spent; the line after it shows that the
    // replacement works. A client must therefore store the new refresh token each time.
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/refresh", body.dump()).status, 401);
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/refresh", json{{"refresh_token", fresh["refresh_token"]}}.dump()).status, 200);
}

TEST_F(DevServerCore, FaultsAnswerTheNextMatchingRequests) {
    struct Case {
        const char* name;
        json fault;
        // The length of this list also sets how many requests are sent. A closing 200 shows that
        // the fault has been used up.
        std::vector<int> statuses;  // of consecutive POSTs creating a ticket; 0 = dropped
        std::string firstBody;      // exact body of the first reply, when given
    };
    // A fault serves one request unless it has a count: a count of 2 gives 500, 500, 200. The path
    // may be written with or without /vt. A text body goes out as it stands, while an object or
    // list is sent as JSON. A delay on its own changes only the timing, so the ticket is still
    // created.
    const std::vector<Case> cases = {
        {"status with a non-JSON body", {{"path", "/api/auth/wechat/qr"}, {"status", 503}, {"body", "upstream down"}}, {503, 200}, "upstream down"},
        {"success false in a 200", {{"path", "/api/auth/wechat/qr"}, {"status", 200}, {"body", json{{"success", false}}}}, {200, 200}, R"({"success":false})"},
        {"detail list", {{"path", "/api/auth/wechat/qr"}, {"status", 422}, {"body", json::array({json{{"msg", "x"}}})}}, {422, 200}, R"([{"msg":"x"}])"},
        {"count", {{"path", "/vt/api/auth/wechat/qr"}, {"status", 500}, {"count", 2}}, {500, 500, 200}, ""},
        {"dropped connection", {{"path", "/api/auth/wechat/qr"}, {"drop", true}}, {0, 200}, ""},
        {"no status line", {{"path", "/api/auth/wechat/qr"}, {"raw", "garbage\r\n\r\n"}}, {0, 200}, ""},
        {"delay alone still serves", {{"path", "/api/auth/wechat/qr"}, {"delay_ms", 20}}, {200, 200}, ""},
        {"prefix", {{"path", "/api/auth/"}, {"match", "prefix"}, {"status", 502}}, {502, 200}, ""},
        {"exact path does not match others", {{"path", "/api/auth/"}, {"status", 502}}, {200}, ""},
        {"other method untouched", {{"path", "/api/auth/wechat/qr"}, {"method", "get"}, {"status", 502}}, {200}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for every row, because a fault that matches nothing stays in place and would hit
        // a later row, and the count checked at the end must start from zero.
        server().reset();
        EXPECT_GT(server().addFault(c.fault), 0);
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const HttpReply reply = createTicket();
            EXPECT_EQ(reply.status, c.statuses[i]) << "request " << i;
            if (i == 0 && !c.firstBody.empty()) {
                EXPECT_EQ(reply.body, c.firstBody);
            }
        }
        // Requests that were answered by a fault or dropped are counted as well, so the count row
        // gives 3.
        EXPECT_EQ(server().requestCount("/api/auth/wechat/qr"), int(c.statuses.size()));
    }
}

// "after": the request is carried out and only its reply is lost or replaced.
TEST_F(DevServerCore, FaultsAfterServingKeepWhatTheRequestDid) {
    // Three ways to lose a reply: JSON cut off under a 200, a declared length of 90 with only four
    // characters sent, and a closed connection.
    const std::vector<json> faults = {
        {{"path", "/api/auth/wechat/qr"}, {"after", true}, {"status", 200}, {"body", "{\"success\":tr"}},
        {{"path", "/api/auth/wechat/qr"}, {"after", true}, {"raw", "HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"su"}},
        {{"path", "/api/auth/wechat/qr"}, {"after", true}, {"drop", true}},
    };
    for (const json& fault : faults) {
        SCOPED_TRACE(fault.dump());
        server().reset();
        server().addFault(fault);
        const HttpReply reply = createTicket();
        // The client may see no reply at all or a 200 it cannot read as an object, depending on
        // the fault. Both count as lost.
        EXPECT_TRUE(reply.status == 0 || !reply.json().is_object()) << reply.status << " " << reply.body;
        // Must come before the next request, which adds a second ticket. The one found here
        // belongs to the caller that never got its reply.
        EXPECT_EQ(server().tickets().size(), 1u);
        EXPECT_EQ(createTicket().status, 200);
    }
}

TEST_F(DevServerCore, BadFaultSpecsAreRefused) {
    // In order: no path, a path without a leading slash, nothing to do, a status below the valid
    // range, and a count that would never fire.
    for (const json& spec : {json{{"status", 500}}, json{{"path", "x"}, {"status", 500}}, json{{"path", "/api/x"}},
                             json{{"path", "/api/x"}, {"status", 99}}, json{{"path", "/api/x"}, {"drop", true}, {"count", 0}}}) {
        EXPECT_EQ(server().request("POST", "/__dev/faults", spec.dump()).status, 422) << spec.dump();
    }
}

TEST_F(DevServerCore, QrLoginFromTicketToTokens) {
    const std::string ticket = createTicket().json()["data"]["ticket"].get<std::string>();
    EXPECT_EQ(poll(ticket)["status"], "pending");
    // Only the guest that asked for the ticket sees it.
    EXPECT_EQ(server().request("GET", "/vt/api/auth/wechat/qr/" + ticket, "", DevServer::guestHeader(kOtherGuest)).status, 404);
    // An id of the wrong form gets the same 404 as somebody else's ticket, not a 400.
    EXPECT_EQ(server().request("GET", "/vt/api/auth/wechat/qr/nothex", "", DevServer::guestHeader(kGuest)).status, 404);

    // Opening the authorisation page counts as a scan; the dev page lists the ticket.
    const HttpReply page = server().request("GET", "/__dev/authorize?ticket=" + ticket);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.header("content-type").find("text/html"), std::string::npos);
    EXPECT_EQ(poll(ticket)["status"], "scanned");
    // The page need only show the first eight characters of the ticket, so the full value is not
    // searched for.
    EXPECT_NE(server().request("GET", "/__dev/").body.find(ticket.substr(0, 8)), std::string::npos);
    EXPECT_EQ(server().tickets("scanned"), std::vector<std::string>{ticket});

    // Confirming attaches the user but hands out nothing; the tokens come with the next poll.
    server().confirmTicket(ticket, "dana");
    const json confirmed = poll(ticket);
    EXPECT_EQ(confirmed["status"], "confirmed");
    EXPECT_EQ((*jwtPayloadOf(confirmed["vt_token"].get<std::string>()))["iss"], "vt");
    EXPECT_EQ((*jwtPayloadOf(confirmed["token"].get<std::string>()))["sub"], "dana");
    EXPECT_TRUE(confirmed["refresh_token"].is_string());
    // Tokens are handed out once.
    const json again = poll(ticket);
    EXPECT_EQ(again["status"], "expired");
    // The tokens must be gone, not just the status changed, or a repeated poll could sign in a
    // second client.
    EXPECT_FALSE(again.contains("token"));

    // A new ticket is needed because the first one is used up. Once expired it can no longer be
    // confirmed, which is a conflict (409) and not a 404.
    const std::string second = createTicket().json()["data"]["ticket"].get<std::string>();
    server().expireTicket(second);
    EXPECT_EQ(poll(second)["status"], "expired");
    EXPECT_EQ(server().request("POST", "/__dev/qr/" + second + "/confirm").status, 409);
}

// The control page and endpoints are for this machine's tests and developer: a page on
// another site must not drive them, so they take only their own loopback host, and only
// JSON for anything that changes state (a browser will not send that across sites unasked).
TEST_F(DevServerCore, ControlCallsTakeTheirOwnHostAndJsonOnly) {
    // This pending ticket is the witness for the whole table: a confirmation that got through
    // would change its status, and a reset would remove it.
    const std::string ticket = createTicket().json()["data"]["ticket"].get<std::string>();
    const std::string own = "127.0.0.1:" + std::to_string(server().port());
    struct Case {
        const char* what;
        std::string method, path, body;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
    };
    // The Host header is compared as text, so "localhost" is refused although it names the same
    // machine. A charset after the JSON type is accepted. The fault added by the last row is for
    // /api/x, which no later call here asks for.
    const Case cases[] = {
        {"the page", "GET", "/__dev/", "", {}, 200},
        {"the page under another name", "GET", "/__dev/", "", {{"Host", "attacker.example:" + std::to_string(server().port())}}, 403},
        {"the page as localhost", "GET", "/__dev/qr", "", {{"Host", "localhost:" + std::to_string(server().port())}}, 403},
        {"a form post", "POST", "/__dev/qr/" + ticket + "/confirm", "user_id=mallory",
         {{"Content-Type", "application/x-www-form-urlencoded"}}, 403},
        {"plain text", "POST", "/__dev/reset", "{}", {{"Content-Type", "text/plain"}}, 403},
        {"no type at all", "POST", "/__dev/reset", "", {{"Content-Type", ""}}, 403},
        {"JSON from elsewhere", "POST", "/__dev/reset", "{}", {{"Host", "attacker.example"}}, 403},
        {"JSON with a charset", "POST", "/__dev/faults", R"({"path":"/api/x","status":500})",
         {{"Content-Type", "application/json; charset=utf-8"}, {"Host", own}}, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server().request(c.method, c.path, c.body, c.headers).status, c.status) << c.what;
    // Shows that the refused posts had no effect, which their status alone would not prove.
    EXPECT_EQ(server().tickets("pending"), std::vector<std::string>{ticket});
    EXPECT_EQ(server().request("GET", "/__dev/authorize?ticket=" + ticket, "", {{"Host", "attacker.example"}}).status, 403);
    // Opening the authorisation page normally marks the ticket as scanned, so "pending" shows that
    // the host was checked before the ticket was touched.
    EXPECT_EQ(poll(ticket)["status"], "pending");
}

// Copying or printing a parsed value recurses; bodies nested deeper than 64 are refused.
TEST_F(DevServerCore, BodiesNestedBeyondSixtyFourAreRefused) {
    // The outer object is a level of its own: a depth of 63 makes 64 levels in all and passes,
    // while 64 makes 65 and is refused.
    const auto body = [](int depth) {
        return R"({"web":false,"x":)" + std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + "}";
    };
    const auto guest = DevServer::guestHeader(kGuest);
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/qr", body(63), guest).status, 200);
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/qr", body(64), guest).status, 400);
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/qr", body(100000), guest).status, 400);
    // The limit covers the control endpoints too, with the same 400 even where the body's content
    // would not matter.
    EXPECT_EQ(server().request("POST", "/__dev/reset", body(100000)).status, 400);
    // Brackets inside a text are no nesting.
    EXPECT_EQ(server().request("POST", "/vt/api/auth/wechat/qr", R"({"web":false,"s":")" + std::string(500, '[') + R"("})", guest)
                  .status,
              200);
}

// What the server keeps for its callers is bounded: login tickets, the request counts
// (one entry per path, and ids make paths without end) and each player's strategies.
TEST_F(DevServerCore, WhatItKeepsIsBounded) {
    // Kept aside as the oldest ticket. With 299 more, 300 are created and 256 remain, so 44 are
    // dropped, and this one must be among them.
    const std::string first = createTicket().json()["data"]["ticket"].get<std::string>();
    for (int i = 1; i < 300; ++i) ASSERT_EQ(createTicket().status, 200);
    EXPECT_EQ(server().tickets().size(), 256u);
    EXPECT_EQ(server().request("GET", "/vt/api/auth/wechat/qr/" + first, "", DevServer::guestHeader(kGuest)).status, 404);

    server().reset();
    // Each request has a path of its own. The first 1000 get an entry, and the last 100 share
    // "(other)", which makes 1001 entries while the total still reads 1100.
    for (int i = 0; i < 1100; ++i) server().request("GET", "/vt/api/nothing/" + std::to_string(i));
    const json stats = server().stats();
    EXPECT_EQ(stats["total"], 1100);
    EXPECT_EQ(stats["paths"].size(), 1001u);
    EXPECT_EQ(stats["paths"]["(other)"], 100);
    // Paths that already have an entry keep their exact count after the table is full.
    EXPECT_EQ(server().requestCount("/vt/api/nothing/7"), 1);

    // Issued after the reset above, since a token from before it would be refused.
    const auto bearer = DevServer::bearerHeader(server().issueToken("keeper").token);
    const json strategy = {{"name", "均线"}, {"spec", json::object()}};
    // The same name and content are accepted a hundred times, so the limit is on the number of
    // strategies and not on duplicates.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(server().request("POST", "/vt/api/train/strategies", strategy.dump(), bearer).status, 200) << i;
    const HttpReply refused = server().request("POST", "/vt/api/train/strategies", strategy.dump(), bearer);
    EXPECT_EQ(refused.status, 422);
    // A 422 can also carry a detail object with a reason, not only the list sent for malformed
    // bodies, so a client must look at the shape and not just the status.
    EXPECT_EQ(refused.json()["detail"]["reason"], "too_many_strategies");
}

// --verbose lists every request; a login ticket in a path would be a login in the log.
TEST(DevServerLog, VerboseNamesNoTicket) {
    // Has its own server, because the shared one was not started with this option and taking the
    // log stops the process.
    DevServer verbose(7, QStringLiteral("2026-06-30"), {QStringLiteral("--verbose")});
    ASSERT_TRUE(verbose.running());
    const auto guest = DevServer::guestHeader(kGuest);
    const std::string ticket =
        verbose.request("POST", "/vt/api/auth/wechat/qr", "{}", guest).json()["data"]["ticket"].get<std::string>();
    // From here on the ticket is sent in a path, in a query and in a control path, and polled once
    // more after confirmation, so that each place it could be logged is covered.
    verbose.request("GET", "/vt/api/auth/wechat/qr/" + ticket, "", guest);
    verbose.request("GET", "/__dev/authorize?ticket=" + ticket);
    verbose.confirmTicket(ticket);
    verbose.request("GET", "/vt/api/auth/wechat/qr/" + ticket, "", guest);
    // Nothing can be requested from this server afterwards; the log is taken once all the calls
    // have been made.
    const std::string log = verbose.stopAndTakeLog();
    // The two positive checks show that these requests were logged. Without them an empty log
    // would also pass the search for the ticket.
    EXPECT_NE(log.find("GET /vt/api/auth/wechat/qr/<ticket> -> 200"), std::string::npos) << log;
    EXPECT_NE(log.find("/__dev/qr/<ticket>/confirm"), std::string::npos) << log;
    EXPECT_EQ(log.find(ticket), std::string::npos) << log;
}

// What a Qt client sees: bodiless POSTs are served, and a dropped connection is an error.
TEST_F(DevServerCore, QtClientSeesEmptyPostsAndDrops) {
    const auto t = server().issueToken("erin");
    QNetworkAccessManager nam;
    // Makes one call look synchronous: it posts an empty body, runs a local event loop until the
    // reply is finished, and returns the Qt error with the HTTP status.
    auto send = [&](const QString& path) {
        QNetworkRequest req(QUrl(server().baseUrl() + path));
        req.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + t.token));
        QNetworkReply* reply = nam.post(req, QByteArray());
        QEventLoop loop;
        // Connecting after the post loses nothing, as the network work and its finished signal
        // wait for the event loop to run.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Only schedules the deletion, so the reply can still be read on the next line. A plain
        // delete here would leave that line with a dangling pointer.
        reply->deleteLater();
        // Without a status line the attribute is an invalid QVariant, which converts to 0. The
        // dropped call relies on that.
        return std::make_pair(reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    };
    const auto ok = send(QStringLiteral("/api/auth/wechat/vt-session/renew"));
    EXPECT_EQ(ok.first, QNetworkReply::NoError);
    EXPECT_EQ(ok.second, 200);

    // Qt sends a request again once when its connection is dropped, so one failing call takes two.
    server().addFault({{"path", "/api/auth/wechat/vt-session/renew"}, {"drop", true}, {"count", 2}});
    const auto dropped = send(QStringLiteral("/api/auth/wechat/vt-session/renew"));
    EXPECT_NE(dropped.first, QNetworkReply::NoError);
    EXPECT_EQ(dropped.second, 0);
    // A 200 here shows that the single failing call used up both drops, the first attempt and the
    // repeat.
    EXPECT_EQ(send(QStringLiteral("/api/auth/wechat/vt-session/renew")).second, 200);
}

}  // namespace
