/*
 * Builds the JSON replies and errors, matches paths to handlers, runs the keep-alive loop on each
 * connection and reads typed fields out of request bodies. A worker thread serves one connection
 * at a time: process_and_close_socket wraps the socket in a SocketStream and lets httplib parse
 * and answer request after request. Thread-local variables link a handler to the connection
 * beneath it, so it can drop the reply, send raw bytes instead or ask whether the peer has left.
 * They are reset for each connection, because the thread goes on to serve others.
 */
#include "http.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vtdev {

ApiError notFound(const std::string& message) { return {404, message, message}; }
ApiError badRequest(const std::string& message) { return {400, message, message}; }
ApiError unauthorized(const std::string& message, const std::string& reason) {
    return {401, message, json{{"message", message}, {"reason", reason}}};
}
ApiError forbidden(const std::string& message) { return {403, message, message}; }
// The detail is an object here, so a client can branch on the reason while showing the message;
// notFound, badRequest and forbidden repeat the plain text.
ApiError ruleRefusal(const std::string& message, const std::string& reason) {
    return {422, message, json{{"message", message}, {"reason", reason}}};
}
ApiError invalidField(const std::string& field, const std::string& message, const std::string& type) {
    // The path to the field: "steps" gives ["body", "steps"], and an empty name blames the body as
    // a whole.
    json loc = json::array({"body"});
    if (!field.empty()) loc.push_back(field);
    return {422, message, json::array({json{{"loc", loc}, {"msg", message}, {"type", type}}})};
}

json envelope(json data) {
    return json{{"success", true}, {"data", std::move(data)}, {"message", ""}};
}

json errorBody(const ApiError& e) {
    return json{{"success", false}, {"data", nullptr}, {"message", e.message}, {"detail", e.detail}};
}

json sendDataText(Call& c, const std::function<void(std::string&)>& write) {
    // A game reply runs to half a megabyte late in a long game. Each worker thread builds
    // its replies in one buffer that it keeps, and the reply is sent from there: no fresh
    // memory and no copy per request. The thread writes the reply before it reads the next.
    thread_local std::string body;
    body.clear();
    body += "{\"success\":true,\"data\":";
    write(body);
    body += ",\"message\":\"\"}";
    c.raw = true;
    c.res.status = 200;
    // The lambda captures nothing and reads the buffer of whichever thread runs it, so it must run
    // on the thread that built the reply.
    c.res.set_content_provider(body.size(), "application/json; charset=utf-8",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                   return sink.write(body.data() + offset, length);
                               });
    return nullptr;
}

std::optional<std::string> Call::query(const std::string& key) const {
    if (!req.has_param(key)) return std::nullopt;
    return req.get_param_value(key);
}

const Identity& Call::requireKnown() const {
    if (!who.known()) throw unauthorized("缺少身份：请登录或带上游客编号", "no_identity");
    return who;
}

const Identity& Call::requireSignedIn() const {
    if (!who.signedIn()) throw unauthorized("请先登录", "login_required");
    return who;
}

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
    routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

Router::Match Router::match(const std::string& method, const std::string& path) const {
    Match m;
    // Routes are tried in the order they were added, and the first with both path and method wins.
    // If only the path fits, its methods are collected: no handler with a filled list means a
    // wrong method, an empty list an unknown path.
    for (const auto& r : routes_) {
        std::smatch sm;
        if (!std::regex_match(path, sm, r.pattern)) continue;
        if (r.method != method) {
            m.allowed.push_back(r.method);
            continue;
        }
        // Points into the route list, so adding a route afterwards can leave it dangling.
        m.handler = &r.handler;
        // Group 0 is the whole path and is skipped. Pattern /a/(.*) on /a/7 gives the one
        // parameter "7".
        for (std::size_t i = 1; i < sm.size(); ++i) m.params.push_back(sm[i].str());
        return m;
    }
    return m;
}

namespace {

thread_local bool tlDrop = false;
thread_local std::string tlRaw;
thread_local int tlSocket = -1;

bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        // A signal only interrupts the wait, so it starts over with the full timeout. A hang-up or
        // error also counts as ready; the read or send that follows reports it.
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Only IPv4 is handled. In other cases ip and port keep the values the caller gave them.
    if (r != 0 || addr.ss_family != AF_INET) return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof(buf));
    ip = buf;
    port = ntohs(in->sin_port);
}

// Reads through a buffer of its own: the request parser asks for one byte at a time, which
// would otherwise be a system call per header byte.
class SocketStream final : public httplib::Stream {
public:
    explicit SocketStream(int fd) : fd_(fd) {}
    // Bytes of the next request may already be in the buffer.
    bool hasBuffered() const { return begin_ < end_; }
    bool is_readable() const override { return hasBuffered() || waitFor(fd_, POLLIN, kIoTimeoutMs); }
    bool is_writable() const override { return !tlDrop && waitFor(fd_, POLLOUT, kIoTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override {
        // The socket is read only when the buffer is empty. A call may return less than asked:
        // with 100 bytes left and 200 wanted it gives 100. 0 means the peer closed, -1 an error or
        // a timeout.
        if (!hasBuffered()) {
            if (!waitFor(fd_, POLLIN, kIoTimeoutMs)) return -1;
            const ssize_t n = receive(buffer_, sizeof(buffer_));
            if (n <= 0) return n;
            begin_ = 0;
            end_ = size_t(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (tlDrop) {
            // The raw bytes go out in place of the first piece of the reply and are then cleared,
            // so a later write cannot repeat them. -1 tells httplib that the write failed.
            if (!tlRaw.empty()) {
                sendAll(tlRaw.data(), tlRaw.size());
                tlRaw.clear();
            }
            return -1;
        }
        return sendAll(ptr, size);
    }
    ssize_t sendAll(const char* ptr, size_t size) {
        size_t sent = 0;
        while (sent < size) {
            if (!waitFor(fd_, POLLOUT, kIoTimeoutMs)) return -1;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the process. A short send continues from where it stopped.
            const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            sent += size_t(n);
        }
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    ssize_t receive(char* ptr, size_t size) {
        for (;;) {
            const ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    // Limits one wait, not a whole request: each chunk sent or received gets its own five seconds.
    static constexpr int kIoTimeoutMs = 5000;
    int fd_;
    char buffer_[16384];
    size_t begin_ = 0, end_ = 0;
};

}  // namespace

void HttpServer::dropCurrentConnection() { tlDrop = true; }

bool HttpServer::peerClosed() {
    if (tlSocket < 0) return false;
    pollfd p{tlSocket, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char c;
    // Peeking leaves the byte for the parser. 0 means an orderly close; -1 with nothing to read
    // means the peer is still there.
    return ::recv(tlSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string takeReplyBody(httplib::Response& res) {
    if (!res.content_provider_) return res.body;
    std::string out;
    httplib::DataSink sink;
    sink.write = [&out](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
    };
    sink.is_writable = [] { return true; };
    sink.done = [] {};
    // Runs the provider into a string as if that were the connection. Afterwards its fields are
    // cleared and the text becomes the plain body, so the reply can still be sent and the releaser
    // does not run twice.
    res.content_provider_(0, res.content_length_, sink);
    if (res.content_provider_resource_releaser_) res.content_provider_resource_releaser_(true);
    res.content_provider_ = nullptr;
    res.content_provider_resource_releaser_ = nullptr;
    res.content_length_ = 0;
    res.is_chunked_content_provider_ = false;
    res.body = out;
    return out;
}

void HttpServer::sendRawAndClose(std::string bytes) {
    // Nothing is sent yet; the bytes leave when httplib next writes to the stream.
    tlRaw = std::move(bytes);
    tlDrop = true;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    SocketStream stream(sock);
    tlSocket = sock;
    bool ok = true;
    constexpr int kMaxRequests = 100;
    constexpr int kKeepAliveMs = 5000;
    constexpr int kSliceMs = 100;
    for (int served = 0; served < kMaxRequests; ++served) {
        // Wait for the next request in short slices so stop() is noticed promptly.
        bool readable = false;
        for (int waited = 0; waited < kKeepAliveMs && is_running(); waited += kSliceMs) {
            // The buffer is asked first, because bytes already taken from the socket no longer
            // show up in poll. Fifty slices of 100 ms make the five seconds of idle time.
            if (stream.hasBuffered() || waitFor(sock, POLLIN, kSliceMs)) {
                readable = true;
                break;
            }
        }
        if (!readable) break;
        tlDrop = false;
        bool closed = false;
        // The second argument is true for the hundredth request, so httplib can announce the close
        // in that reply.
        ok = process_request(stream, served + 1 == kMaxRequests, closed, nullptr);
        if (!ok || closed || tlDrop) break;
    }
    tlDrop = false;
    tlRaw.clear();
    // Forgotten before the close, since the system may give the same number to another connection.
    tlSocket = -1;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

// Measures depth without parsing: with limit 1, [1] passes and [[1]] fails. Brackets inside
// strings do not count, and a backslash skips the next character so an escaped quote does not end
// the string. Whether the text is valid JSON is left open.
bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if ((c == '[' || c == '{') && ++depth > limit) return false;
        else if (c == ']' || c == '}') --depth;
    }
    return true;
}

std::string loggablePath(const std::string& path) {
    // Compiled once. Game ids have 16 digits and so stay readable in the log.
    static const std::regex ticket("[0-9a-f]{32}");
    return std::regex_replace(path, ticket, "<ticket>");
}

std::optional<std::string> optString(const json& body, const char* key) {
    auto it = body.find(key);
    // A missing key and an explicit null both mean "not given"; the other readers below follow the
    // same rule.
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw invalidField(key, std::string(key) + " 应为文本", "type_error.str");
    return it->get<std::string>();
}

std::optional<double> optNumber(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw invalidField(key, std::string(key) + " 应为数字", "type_error.number");
    const double v = it->get<double>();
    if (!std::isfinite(v)) throw invalidField(key, std::string(key) + " 应为有限数字", "value_error.number");
    return v;
}

std::optional<long long> optInt(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // A whole number written as a decimal is accepted, so 3.0 gives 3 and 3.5 is refused. The
        // bound lies just under 2^53, up to which a double holds every integer exactly.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
    }
    throw invalidField(key, std::string(key) + " 应为整数", "type_error.integer");
}

std::optional<bool> optBool(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    // No conversion: 0, 1 and "true" are refused.
    if (!it->is_boolean()) throw invalidField(key, std::string(key) + " 应为 true 或 false", "type_error.bool");
    return it->get<bool>();
}

}  // namespace vtdev
