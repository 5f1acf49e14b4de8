/*
 * Runs the server as a child process, learns its port from the first line it prints, and talks to
 * it over plain blocking sockets. The API and control helpers build a path and a JSON body, hand
 * them to request(), and read the result that parseReply() makes of the raw bytes. Trouble at
 * start-up or an unexpected status is recorded as a test failure rather than thrown, and the
 * caller gets an empty or default value back. A port of 0 means there is no server to talk to.
 */
#include "support/devserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace vt::test {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits a raw reply into status, headers and body. Bytes that do not start with "HTTP/1." or have
// no blank line after the head give a default reply with status 0.
HttpReply parseReply(const std::string& raw) {
    HttpReply reply;
    const auto headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return reply;
    const auto lineEnd = raw.find("\r\n");
    const auto sp = raw.find(' ');
    // In "HTTP/1.1 204 No Content" the first space is at index 8, so the three characters from
    // index 9 give 204.
    reply.status = std::atoi(raw.substr(sp + 1, 3).c_str());
    std::size_t pos = lineEnd + 2;
    // headEnd is where the line break of the last header line starts, so that line still ends at a
    // match and pos then moves past headEnd. With no headers, pos starts beyond headEnd and the
    // loop is skipped.
    while (pos < headEnd) {
        const auto next = raw.find("\r\n", pos);
        const std::string line = raw.substr(pos, next - pos);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            reply.headers.emplace_back(lower(line.substr(0, colon)), value);
        }
        pos = next + 2;
    }
    reply.body = raw.substr(headEnd + 4);
    const std::string length = reply.header("content-length");
    // Cuts off bytes beyond the announced length but never pads: 10 bytes with a length of 4
    // become 4, while 3 bytes with a length of 10 stay 3.
    if (!length.empty()) reply.body.resize(std::min<std::size_t>(reply.body.size(), std::stoul(length)));
    return reply;
}

}  // namespace

// Gives the first match. Stored names are in lower case, so a name with capitals finds nothing; a
// missing header and an empty one both give an empty string.
std::string HttpReply::header(const std::string& lowerName) const {
    for (const auto& [k, v] : headers)
        if (k == lowerName) return v;
    return {};
}

nlohmann::ordered_json HttpReply::json() const { return nlohmann::ordered_json::parse(body, nullptr, false); }

DevServer::DevServer(unsigned seed, const QString& historyEnd, const QStringList& extraArgs)
    : process_(std::make_unique<QProcess>()) {
    process_->setProgram(QStringLiteral(VT_DEVSERVER_BIN));
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QString::number(seed)};
    if (!historyEnd.isEmpty()) args << QStringLiteral("--history-end") << historyEnd;
    process_->setArguments(args + extraArgs);
    // Separate channels keep stderr in the process object for stopAndTakeLog() to read; otherwise
    // it goes straight to the test's own stderr.
    process_->setProcessChannelMode(extraArgs.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    process_->setReadChannel(QProcess::StandardOutput);
    // The server must not outlive a test executable that crashes.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start();
    if (!process_->waitForStarted(10'000)) {
        ADD_FAILURE() << "vt-devserver did not start: " << VT_DEVSERVER_BIN;
        return;
    }
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    // Waits for a whole line, so that a port number is not read half-written. The wait ends early
    // if the process dies, and after about 20 seconds in any case.
    while (!process_->canReadLine() && timer.elapsed() < 20'000 && process_->state() == QProcess::Running)
        process_->waitForReadyRead(500);
    line = process_->readLine().trimmed();
    const QByteArray prefix = "listening on http://127.0.0.1:";
    if (!line.startsWith(prefix)) {
        ADD_FAILURE() << "vt-devserver said: " << line.toStdString();
        return;
    }
    // Both failure paths above return before this, leaving port_ at 0 and running() false.
    port_ = line.mid(prefix.size()).toInt();
}

// Asks the process to end first and kills it only if it is still there after 5 seconds.
DevServer::~DevServer() {
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5'000)) {
            process_->kill();
            process_->waitForFinished(5'000);
        }
    }
}

DevServer& DevServer::shared() {
    static DevServer* instance = nullptr;
    if (!instance) {
        instance = new DevServer(7);
        // The routine runs when the application object is destroyed, while a plain static would
        // live on until program exit. Clearing the pointer lets a later call start a new server.
        qAddPostRoutine([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

QString DevServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
QString DevServer::baseUrl() const { return origin() + QStringLiteral("/vt"); }
QString DevServer::controlUrl() const { return origin() + QStringLiteral("/__dev"); }

// The wait comes before the read so that what the server writes while shutting down is in the log
// too. Zeroing the port makes running() false.
std::string DevServer::stopAndTakeLog() {
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        process_->waitForFinished(5'000);
    }
    port_ = 0;
    return process_->readAllStandardError().toStdString();
}

// Sends the request, then reads until the server closes the connection, which is why "Connection:
// close" is in the head. If no socket can be made or the connection is refused, the reply has
// status 0.
HttpReply DevServer::request(const std::string& method, const std::string& path, const std::string& body,
                             const std::vector<std::pair<std::string, std::string>>& headers) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // Generous: a delayed reply is part of some tests.
    timeval tv{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return {};
    }
    // Names are compared without regard to case. A header with an empty value counts as given, so
    // {"Host", ""} suppresses the default, and the loop below then skips it: the request goes out
    // with no Host at all.
    const auto given = [&headers](const std::string& name) {
        for (const auto& [k, v] : headers)
            if (lower(k) == lower(name)) return true;
        return false;
    };
    std::string out = method + " " + path + " HTTP/1.1\r\nConnection: close\r\nAccept: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n";
    if (!given("Host")) out += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    // Control calls that change anything must say JSON, with a body or without.
    if (!given("Content-Type") && (!body.empty() || (method != "GET" && method != "HEAD")))
        out += "Content-Type: application/json\r\n";
    for (const auto& [k, v] : headers)
        if (!v.empty()) out += k + ": " + v + "\r\n";
    out += "\r\n" + body;
    std::size_t sent = 0;
    while (sent < out.size()) {
        // send() may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing to
        // a connection the server has closed would end the test program with SIGPIPE. After a
        // failed send the reply is still read, as the server may have answered early.
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += std::size_t(n);
    }
    std::string raw;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        // Zero means the server closed the connection, a negative value an error or the 60-second
        // timeout. What has arrived by then is parsed either way.
        if (n <= 0) break;
        raw.append(buf, std::size_t(n));
    }
    ::close(fd);
    return parseReply(raw);
}

// A null body is sent as no body at all, not as the text "null". A bad status fails the test
// without stopping it, and a reply without "data" gives null.
nlohmann::ordered_json DevServer::apiData(const std::string& method, const std::string& apiPath,
                                          const nlohmann::ordered_json& body,
                                          const std::vector<std::pair<std::string, std::string>>& headers) const {
    const HttpReply reply = request(method, "/vt" + apiPath, body.is_null() ? std::string() : body.dump(), headers);
    EXPECT_TRUE(reply.status >= 200 && reply.status < 300) << method << " " << apiPath << " -> " << reply.status << " " << reply.body;
    const auto j = reply.json();
    if (!j.is_object() || !j.contains("data")) return nullptr;
    return j["data"];
}

// Stricter than apiData(): only status 200 passes, and the whole parsed reply is returned, which
// is a discarded value if it is not JSON.
nlohmann::ordered_json DevServer::control(const std::string& method, const std::string& path,
                                          const nlohmann::ordered_json& body) const {
    const HttpReply reply = request(method, "/__dev" + path, body.is_null() ? std::string() : body.dump());
    EXPECT_EQ(reply.status, 200) << method << " /__dev" << path << ": " << reply.body;
    return reply.json();
}

void DevServer::reset() const { control("POST", "/reset"); }

int DevServer::addFault(const nlohmann::ordered_json& spec) const {
    const auto j = control("POST", "/faults", spec);
    // 0 stands for a reply that carried no id.
    return j.is_object() && j.contains("id") ? j["id"].get<int>() : 0;
}

void DevServer::clearFaults() const { control("DELETE", "/faults"); }

// Uses request() directly, so a failed call does not fail the test by itself; -1 tells it apart
// from a true count of 0.
int DevServer::requestCount(const std::string& path) const {
    const HttpReply reply = request("GET", "/__dev/stats?path=" + path);
    const auto j = reply.json();
    return j.is_object() && j.contains("count") ? j["count"].get<int>() : -1;
}

nlohmann::ordered_json DevServer::stats() const { return control("GET", "/stats"); }

DevServer::Tokens DevServer::issueToken(const std::string& userId, long long ttlSec, const std::string& kind) const {
    nlohmann::ordered_json body = {{"user_id", userId}, {"kind", kind}};
    if (ttlSec != 0) body["ttl_sec"] = ttlSec;
    const auto j = control("POST", "/token", body);
    Tokens t;
    // Without a token in the reply, the caller gets empty strings and exp 0.
    if (!j.is_object() || !j.contains("token")) return t;
    t.userId = j["user_id"].get<std::string>();
    t.token = j["token"].get<std::string>();
    t.refreshToken = j["refresh_token"].get<std::string>();
    t.exp = j["exp"].get<long long>();
    return t;
}

// An empty status selects every ticket, and the server's order is kept.
std::vector<std::string> DevServer::tickets(const std::string& status) const {
    std::vector<std::string> out;
    const auto j = control("GET", "/qr");
    if (!j.is_object() || !j.contains("tickets")) return out;
    for (const auto& t : j["tickets"])
        if (status.empty() || t["status"] == status) out.push_back(t["ticket"].get<std::string>());
    return out;
}

void DevServer::confirmTicket(const std::string& ticket, const std::string& userId) const {
    control("POST", "/qr/" + ticket + "/confirm", {{"user_id", userId}});
}

void DevServer::expireTicket(const std::string& ticket) const { control("POST", "/qr/" + ticket + "/expire"); }

void DevServer::scanTicket(const std::string& ticket) const { control("POST", "/qr/" + ticket + "/scan"); }

std::vector<std::pair<std::string, std::string>> DevServer::guestHeader(const std::string& guestId) {
    return {{"X-VT-Guest", guestId}};
}

std::vector<std::pair<std::string, std::string>> DevServer::bearerHeader(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace vt::test
