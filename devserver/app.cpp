/*
 * Answers the development server's requests: one catch-all handler passes each to dispatch, which
 * sends control paths to dispatchDev and the rest through fault injection to serveApi. A fault can
 * replace the reply before the request is served, or spoil it after the work is done. The handlers
 * share stores guarded by mu, held while a handler runs but released during artificial delays. The
 * constructor builds the stores before the routes that use them, and shutdown ends running delays.
 */
#include "app.h"

#include "catalogue.h"
#include "chaos.h"
#include "game_store.h"
#include "market.h"
#include "update.h"

#include <cstdio>

namespace vtdev {

namespace {

void writeJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Methods outside this list, such as GET, have their body ignored by parseBody.
bool hasJsonBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Returns an object or throws. An empty body and a JSON null both become {}, so handlers can look
// up fields without checking the type; an array or a bare number is refused. Nesting depth is
// checked on the raw text, before the parser builds anything from it.
json parseBody(const httplib::Request& req) {
    if (!hasJsonBody(req.method) || req.body.empty()) return json::object();
    if (!nestsWithin(req.body)) throw badRequest("请求体嵌套太深");
    auto body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw invalidField("", "请求体不是合法的 JSON", "value_error.jsondecode");
    if (body.is_null()) return json::object();
    if (!body.is_object()) throw invalidField("", "请求体应是 JSON 对象", "type_error.dict");
    return body;
}

}  // namespace

// Order matters: the market reads a file from the catalogue, and the game store is given both.
// Route registration gets the whole App, so it follows the stores, and chaos is created before its
// own routes.
App::App(Options options) : options_(std::move(options)) {
    catalogue = std::make_unique<Catalogue>(options_.dataDir);
    market = std::make_unique<Market>(options_.seed, options_.historyEnd, catalogue->file("instruments"));
    games = std::make_unique<GameStore>(*market, *catalogue, options_.seed);
    updates = std::make_unique<UpdateFeed>();
    registerAuthRoutes(*this);
    registerControlRoutes(*this);
    registerTrainRoutes(*this);
    registerStrategyRoutes(*this);
    registerBacktestRoutes(*this);
    registerLearnRoutes(*this);
    registerUpdateRoutes(*this);
    registerCrowdRoutes(*this);
    chaos = std::make_unique<Chaos>();
    registerChaosRoutes(*this);
}

// Defined here, where the headers of the types held by the unique_ptr members are included.
App::~App() = default;

// Takes no lock itself; a handler run by dispatchDev already holds mu. Modules with state of their
// own take part through resetHooks. The stopping flag is left alone, so a reset does not revive
// delays after shutdown.
void App::reset() {
    tokens.reset();
    qr.clear();
    faults.clear();
    stats.clear();
    games->clear();
    for (const auto& hook : resetHooks) hook();
    updates->configure({});
    chaos->reset();
}

// The flag is set under sleepMu_, so a waiter cannot check it, miss the notification and then
// sleep on. Later calls of waitDelay return at once.
void App::shutdown() {
    std::lock_guard lock(sleepMu_);
    stopping_ = true;
    sleepCv_.notify_all();
}

void App::waitDelay(int ms) {
    // In slices, so that a wait ends as soon as its client has gone.
    ++holding_;
    // A deadline on the steady clock: neither the slicing nor a change of the system time
    // stretches the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock lock(sleepMu_);
    while (!stopping_ && !HttpServer::peerClosed()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        // A closed peer sends no notification, so it is polled at least every 20 ms; a delay of 50
        // ms waits about 20, 20 and 10.
        sleepCv_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)),
                          [this] { return stopping_; });
    }
    --holding_;
}

// Every path goes to dispatch, since matching is done by this class's own route tables and faults
// must be drawn before it.
void App::install(HttpServer& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    // 1 << 20 is 1,048,576 bytes; httplib turns away a larger body before the handler sees it.
    server.set_payload_max_length(1 << 20);
    // An idle keep-alive connection holds its worker for up to five seconds, and a page
    // of the app opens a dozen at once: with too few workers a test's next call waits.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    if (options_.verbose) {
        // Login tickets in a path are as good as the login they lead to: never logged.
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), loggablePath(req.path).c_str(), res.status);
        });
    }
}

// The two headers are independent: a request may carry both, one or neither, and with neither the
// identity stays empty. A header that is present but malformed throws instead of being taken as
// absent.
Identity App::identify(const httplib::Request& req) {
    Identity id;
    if (req.has_header("Authorization")) {
        const std::string auth = req.get_header_value("Authorization");
        constexpr std::string_view kBearer = "Bearer ";
        // The scheme must match exactly, including case and the space, and something must follow
        // it: "Bearer " alone is refused.
        if (auth.compare(0, kBearer.size(), kBearer) != 0 || auth.size() == kBearer.size())
            throw unauthorized("登录凭证格式不对，请重新扫码", "token_invalid");
        const Verified v = tokens.verify(auth.substr(kBearer.size()));
        if (!v.ok)
            throw unauthorized(v.reason == "token_expired" ? "登录已过期，请重新扫码" : "登录凭证无效，请重新扫码",
                               v.reason);
        id.userId = v.userId;
        id.issuer = v.issuer;
    }
    if (req.has_header("X-VT-Guest")) {
        const std::string guest = req.get_header_value("X-VT-Guest");
        if (!isGuestId(guest)) throw badRequest("游客编号格式不对");
        id.guestId = guest;
    }
    return id;
}

void App::dispatch(const httplib::Request& req, httplib::Response& res) {
    // The slash in the second test keeps a path such as /__devices out. Control calls return here,
    // so they are not counted and draw no faults.
    if (req.path == "/__dev" || req.path.rfind("/__dev/", 0) == 0) {
        dispatchDev(req, res);
        return;
    }
    std::optional<Fault> fault;
    {
        // Held just long enough to choose the fault: serveApi takes mu itself, and a delay under
        // it would hold up other requests. A queued fault goes first, and chaos is asked when
        // there is none.
        std::lock_guard lock(mu);
        stats.count(req.method, req.path);
        fault = faults.take(req.method, req.path);
        if (!fault) fault = chaos->draw(req);
    }
    // A fault that is merely a delay returns false here, and the request is then served normally.
    if (fault && !fault->after && answerWithFault(*fault, res)) return;
    serveApi(req, res);
    {
        // Chaos sees the reply as it was served, before spoilReply changes it.
        std::lock_guard lock(mu);
        chaos->served(req, res);
    }
    // The request was carried out; the client never gets to read what came of it.
    if (fault && fault->after) spoilReply(*fault, res);
}

// Waits first, then applies the first of drop, raw bytes or status that is set. Returns true if
// that settled the reply, false if the fault asked for nothing beyond the delay. Call it without
// holding mu, as it may sleep.
bool App::answerWithFault(const Fault& fault, httplib::Response& res) {
    if (fault.delayMs > 0) waitDelay(fault.delayMs);
    if (fault.drop) {
        HttpServer::dropCurrentConnection();
        return true;
    }
    if (fault.raw) {
        HttpServer::sendRawAndClose(*fault.raw);
        return true;
    }
    if (fault.status) {
        res.status = *fault.status;
        res.headers.clear();  // nothing of a served reply goes out with the fault's
        takeReplyBody(res);   // nor its body, when a provider writes it
        res.set_content(fault.body, fault.contentType);
        return true;
    }
    return false;
}

// Mangling and the ordinary fault actions can combine: the body is damaged first, then the reply
// may still be delayed, dropped or replaced by a status.
void App::spoilReply(const Fault& fault, httplib::Response& res) {
    if (!fault.mangle.empty()) {
        std::string body = takeReplyBody(res);
        {
            std::lock_guard lock(mu);
            body = chaos->mangle(fault.mangle, std::move(body));
        }
        res.set_content(body, "application/json; charset=utf-8");
    }
    answerWithFault(fault, res);
}

void App::serveApi(const httplib::Request& req, httplib::Response& res) {
    // Update files go out without the API envelope. Other methods on these paths fall through to
    // the prefix test and get a 404.
    if (req.path.rfind("/vantle/", 0) == 0 && req.method == "GET") {
        std::lock_guard lock(mu);
        if (!updates->serve(req.path, res)) writeJson(res, 404, errorBody(notFound("没有这个文件")));
        return;
    }

    constexpr std::string_view kPrefix = "/vt/";
    if (req.path.compare(0, kPrefix.size(), kPrefix) != 0) {
        writeJson(res, 404, errorBody(notFound("接口不存在")));
        return;
    }
    // Keeps the prefix's last slash, so /vt/train/x is matched as /train/x.
    const std::string path = req.path.substr(kPrefix.size() - 1);
    const auto match = api.match(req.method, path);
    if (!match.handler) {
        // No allowed methods means the path is unknown, a 404; otherwise the path exists under
        // other methods, which the 405 lists in its Allow header.
        if (match.allowed.empty()) {
            writeJson(res, 404, errorBody(notFound("接口不存在")));
        } else {
            std::string allow;
            for (const auto& m : match.allowed) allow += (allow.empty() ? "" : ", ") + m;
            res.set_header("Allow", allow);
            writeJson(res, 405, errorBody({405, "不支持这个请求方法", "不支持这个请求方法"}));
        }
        return;
    }

    Call call{req, res, match.params, {}, json::object(), false};
    try {
        // One lock covers identity, body and handler, so a handler does not meet another request's
        // half-finished changes. On an exception it is released before the error reply is written.
        std::lock_guard lock(mu);
        // Checked before the body, so a bad login is reported even if the JSON is broken too.
        call.who = identify(req);
        call.body = parseBody(req);
        json data = (*match.handler)(call);
        // A handler that sets raw has written the response itself, and its return value is
        // dropped.
        if (!call.raw) writeJson(res, 200, envelope(std::move(data)));
    } catch (const ApiError& e) {
        writeJson(res, e.status, errorBody(e));
    } catch (const std::exception& e) {
        // The cause goes to stderr, while the client gets a general message.
        std::fprintf(stderr, "vt-devserver: %s %s failed: %s\n", req.method.c_str(), loggablePath(req.path).c_str(), e.what());
        writeJson(res, 500, errorBody({500, "服务器出错了", "服务器出错了"}));
    }
}

// The control page and endpoints answer only their own loopback origin (a page on another
// site cannot reach them through a name that points here), and only JSON changes
// anything: a browser sends that to another origin only after asking, which nobody
// answers here.
std::optional<std::string> App::refuseControl(const httplib::Request& req) const {
    // An exact match on address and port: a missing header, another name for this machine or
    // another port is refused.
    if (req.get_header_value("Host") != "127.0.0.1:" + std::to_string(port_)) return "wrong host";
    if (req.method == "GET" || req.method == "HEAD") return std::nullopt;
    // Cut down to the bare type: "Application/JSON ; charset=utf-8" loses its parameters, then the
    // trailing space, then its capitals.
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (auto& ch : type) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (type != "application/json") return "control calls take application/json";
    return std::nullopt;
}

void App::dispatchDev(const httplib::Request& req, httplib::Response& res) {
    if (const auto refused = refuseControl(req)) {
        writeJson(res, 403, json{{"error", *refused}});
        return;
    }
    // "/__dev" is six characters long, so /__dev/reset becomes /reset, and both /__dev and /__dev/
    // become the root.
    const std::string path = req.path.size() > 6 ? req.path.substr(6) : "/";
    const auto match = dev.match(req.method, path);
    if (!match.handler) {
        writeJson(res, match.allowed.empty() ? 404 : 405, json{{"error", "no such control endpoint"}});
        return;
    }
    // Unlike in serveApi, no identity is read, so call.who stays empty; results go out without the
    // envelope and errors carry their own text.
    Call call{req, res, match.params, {}, json::object(), false};
    try {
        std::lock_guard lock(mu);
        call.body = parseBody(req);
        json data = (*match.handler)(call);
        if (!call.raw) writeJson(res, 200, data);
    } catch (const ApiError& e) {
        writeJson(res, e.status, json{{"error", e.message}, {"detail", e.detail}});
    } catch (const std::exception& e) {
        writeJson(res, 500, json{{"error", e.what()}});
    }
}

}  // namespace vtdev
