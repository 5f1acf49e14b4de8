#pragma once
// HTTP plumbing: the connection loop, the router, the reply envelope and the error shapes.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace vtdev {

using json = nlohmann::ordered_json;

// A failure answered as {"success": false, "message", "detail"} with its status.
struct ApiError {
    int status = 500;
    std::string message;
    json detail;  // a text, an object {"message","reason"} or a list of {"loc","msg","type"}
};

ApiError notFound(const std::string& message = "没找到");
ApiError badRequest(const std::string& message);
ApiError unauthorized(const std::string& message, const std::string& reason);
ApiError forbidden(const std::string& message);
// A refusal under a game rule: 422 with the object form so the reason travels too.
ApiError ruleRefusal(const std::string& message, const std::string& reason);
// A malformed field: 422 with the list form.
ApiError invalidField(const std::string& field, const std::string& message, const std::string& type = "value_error");

json envelope(json data);
json errorBody(const ApiError& e);

// Who is calling: an account (verified bearer token) and/or a guest id.
struct Identity {
    std::string userId;   // empty unless a valid bearer token came
    std::string guestId;  // empty unless a well-formed X-VT-Guest came
    std::string issuer;   // of the bearer token
    bool signedIn() const { return !userId.empty(); }
    bool known() const { return signedIn() || !guestId.empty(); }
    // The owner key of everything this caller creates.
    std::string owner() const { return signedIn() ? "u:" + userId : guestId.empty() ? "" : "g:" + guestId; }
};

struct Call {
    const httplib::Request& req;
    httplib::Response& res;
    std::vector<std::string> params;  // regex groups of the route
    Identity who;
    json body = json::object();
    bool raw = false;  // the handler wrote res itself (HTML, redirects, plain control replies)

    const std::string& param(std::size_t i) const { return params.at(i); }
    std::optional<std::string> query(const std::string& key) const;
    // Identity required: a caller with neither account nor guest id gets 401.
    const Identity& requireKnown() const;
    const Identity& requireSignedIn() const;
};

using Handler = std::function<json(Call&)>;

// Answers with an envelope around data that `write` appends as JSON text.
json sendDataText(Call& c, const std::function<void(std::string&)>& write);

class Router {
public:
    void add(const std::string& method, const std::string& pattern, Handler handler);
    // nullopt: no such path; a route with an empty handler: the path exists under other methods.
    struct Match {
        const Handler* handler = nullptr;
        std::vector<std::string> params;
        std::vector<std::string> allowed;
    };
    Match match(const std::string& method, const std::string& path) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// The accepted connection is served by our own loop so that a handler can drop it
// without any reply bytes, which the stock loop cannot do.
class HttpServer : public httplib::Server {
public:
    // Called from a handler: nothing is written back and the socket is closed.
    static void dropCurrentConnection();
    // Called from a handler: these bytes go out instead of a reply, then the socket is closed.
    static void sendRawAndClose(std::string bytes);
    // Called from a handler: the client has closed its end of the connection.
    static bool peerClosed();

private:
    bool process_and_close_socket(socket_t sock) override;
};

// The body of a reply a handler made, its content provider's output included; the reply
// holds it as a plain body afterwards.
std::string takeReplyBody(httplib::Response& res);

// Request bodies nest no deeper than this: copying or printing a parsed value recurses.
inline constexpr int kMaxBodyDepth = 64;
// False when lists and objects in `text` nest deeper than `limit` (brackets in strings do not count).
bool nestsWithin(std::string_view text, int limit = kMaxBodyDepth);

// The request path for a log line: login tickets (32 hex digits) are cut out.
std::string loggablePath(const std::string& path);

// Body helpers for handlers.
std::optional<std::string> optString(const json& body, const char* key);
std::optional<double> optNumber(const json& body, const char* key);
std::optional<long long> optInt(const json& body, const char* key);
std::optional<bool> optBool(const json& body, const char* key);

}  // namespace vtdev
