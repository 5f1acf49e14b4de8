// A request that changes something reaches the server once, even when the connection
// closes after the server acted on it and before any byte of its reply: the HTTP stack
// would send it again by itself, and a step would be taken twice.

#include "core/net/failure_policy.h"

#include "net_fixture.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using test::DevServer;

DevServer& server() { return DevServer::shared(); }

struct Case {
    const char* name;
    const char* method;
    const char* path;  // below "/api"; {id} is a fresh game's
    std::optional<Json> body;
};

TEST(ResendAfterDrop, AChangeIsSentOnceWhenItsReplyIsLost) {
    server().reset();
    test::NetEnv env;
    const auto client = env.client();
    const Case cases[] = {
        {"a step", "POST", "/api/train/sessions/{id}/step", Json{{"steps", 1}}},
        {"a finish without a body", "POST", "/api/train/sessions/{id}/finish", std::nullopt},
        {"a change to a record", "PATCH", "/api/train/strategies/s-1", Json{{"name", "突破"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json opened = test::await(client->post(QStringLiteral("/api/train/sessions"), Json{{"mode", "blind_a"}}));
        const std::string id = opened["session_id"].get<std::string>();
        std::string path = c.path;
        if (const auto at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, id);
        // The server acts, then the connection closes without a reply, however often it is asked.
        server().addFault({{"path", path}, {"method", c.method}, {"after", true}, {"drop", true}, {"count", 10}});

        const QString qpath = QString::fromStdString(path);
        auto request = std::string(c.method) == "PATCH" ? client->patch(qpath, c.body.value_or(Json::object()))
                                                        : client->post(qpath, c.body);
        try {
            test::await(std::move(request));
            ADD_FAILURE() << "the request succeeded";
        } catch (const ApiException& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("网络异常："))) << e.what();
            EXPECT_EQ(e.status(), std::nullopt);
        }
        EXPECT_EQ(server().requestCount("/vt" + path), 1);
        server().clearFaults();

        const Json game = test::await(client->get(QStringLiteral("/api/train/sessions/") + QString::fromStdString(id)));
        // The change happened exactly once.
        if (path.ends_with("/step")) {
            EXPECT_EQ(game["cursor"], opened["cursor"].get<int>() + 1);
        } else if (path.ends_with("/finish")) {
            EXPECT_EQ(game["status"], "finished");
        }
    }
}

}  // namespace
}  // namespace vt
