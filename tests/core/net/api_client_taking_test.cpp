// Calls whose big lists are read straight from the reply's text fail and succeed exactly
// as plain calls do.

#include "core/errors.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"

#include "core/json/number_lists.h"
#include "support/async.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <deque>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

class QueuedTransport final : public net::Transport {
public:
    std::deque<net::HttpResponse> replies;
    QCoro::Task<net::HttpResponse> send(net::HttpRequest) override {
        net::HttpResponse r = replies.front();
        replies.pop_front();
        co_return r;
    }
    void close() override {}
};

QCoro::Task<bool> refreshed() { co_return true; }

struct Outcome {
    std::optional<Json> data;
    QString message;
    std::optional<int> status;
    bool formatError = false;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.data ? o.data->dump() : std::string("(no data)")) << " / " << o.message.toStdString() << " / "
        << o.status.value_or(-1) << (o.formatError ? " / format error" : "");
}

struct Fixture {
    test::ScopedManualClock clock;
    int unauthorized = 0;
    std::shared_ptr<QueuedTransport> transport = std::make_shared<QueuedTransport>();
    ApiClient client{ApiConfig{QStringLiteral("https://api.example.test/vt")},
                     {[] { return QString(); }, [] { return 0; }, [] { return QString(); }, [] { return refreshed(); },
                      [this] { ++unauthorized; }}};
    Fixture() { client.setDebugTransport(transport); }

    Outcome call(const std::vector<net::HttpResponse>& replies, const std::shared_ptr<test::NumberLists>& taker) {
        transport->replies.assign(replies.begin(), replies.end());
        Outcome o;
        try {
            o.data = taker ? test::await(client.get(QStringLiteral("/x"), {}, taker))
                           : test::await(client.get(QStringLiteral("/x")));
        } catch (const ApiException& e) {
            o.message = e.message();
            o.status = e.status();
        } catch (const FormatError&) {
            o.formatError = true;
        }
        return o;
    }
};

net::HttpResponse reply(int status, const char* body) { return {status, QByteArray(body)}; }

TEST(ApiClientTaking, RepliesEndAsPlainCallsEnd) {
    struct Case {
        const char* name;
        std::vector<net::HttpResponse> replies;
        std::vector<double> taken;  // what the taker holds afterwards
    };
    const Case cases[] = {
        {"success", {reply(200, R"({"success":true,"data":{"a":1,"bars":[1,2],"b":"x"}})")}, {1, 2}},
        {"no success flag", {reply(200, R"({"data":{"bars":[3]}})")}, {3}},
        {"a list the taker refuses", {reply(200, R"({"success":true,"data":{"bars":[1,"2"]}})")}, {}},
        {"success false with broken bars", {reply(200, R"({"success":false,"message":"余额不足","data":{"bars":[1,"2"]}})")}, {}},
        {"success false with sound bars", {reply(200, R"({"success":false,"data":{"bars":[1]}})")}, {1}},
        {"message not text", {reply(200, R"({"success":false,"message":{"x":1},"data":{"bars":[1]}})")}, {1}},
        {"error status with bars", {reply(409, R"({"detail":{"message":"已结束","reason":"done"},"data":{"bars":[1]}})")}, {1}},
        {"error status, broken JSON", {reply(500, R"({"detail":"x","data":{"bars":[1]})")}, {}},
        {"broken JSON after the bars", {reply(200, R"({"success":true,"data":{"bars":[1]},})")}, {}},
        {"broken JSON inside the bars", {reply(200, R"({"success":true,"data":{"bars":[1,]}})")}, {}},
        {"a number beyond a double", {reply(200, R"({"success":true,"data":{"bars":[1],"n":1e999}})")}, {}},
        {"data is a list", {reply(200, R"({"success":true,"data":[{"bars":[1]}]})")}, {}},
        {"a list body", {reply(200, R"([{"data":{"bars":[1]}}])")}, {}},
        {"a retry after a refresh",
         {reply(401, R"({"detail":"expired","data":{"bars":[1]}})"), reply(200, R"({"data":{"bars":[2]}})")},
         {2}},
        {"a retry that is refused again",
         {reply(401, R"({"detail":"expired","data":{"bars":[1]}})"), reply(401, R"({"detail":"no","data":{"bars":[2]}})")},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const Outcome plain = f.call(c.replies, nullptr);
        const int plainUnauthorized = f.unauthorized;
        auto taker = std::make_shared<test::NumberLists>(std::vector<std::string>{"bars"});
        Outcome taking = f.call(c.replies, taker);
        EXPECT_EQ(f.unauthorized, 2 * plainUnauthorized);

        const auto it = taker->lists.find("bars");
        EXPECT_EQ(it == taker->lists.end() ? std::vector<double>{} : it->second, c.taken);
        // The taken list comes back empty in place; otherwise the data is the plain call's.
        if (taking.data && it != taker->lists.end()) {
            ASSERT_TRUE(plain.data);
            EXPECT_EQ((*taking.data)["bars"], Json::array());
            (*taking.data)["bars"] = (*plain.data)["bars"];
            EXPECT_EQ(Json(it->second), (*plain.data)["bars"]);
        }
        EXPECT_EQ(taking, plain);
    }
}

}  // namespace
}  // namespace vt
