#pragma once
// Starts vt-devserver on a free loopback port for integration tests and talks to its
// control API ("/__dev/") with small blocking calls that never run the Qt event loop.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QProcess;

namespace vt::test {

struct HttpReply {
    int status = 0;  // 0: no status line came (connection dropped or refused)
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

    std::string header(const std::string& lowerName) const;
    // The body parsed; a discarded value when it is not JSON.
    nlohmann::ordered_json json() const;
};

class DevServer {
public:
    // Tests pin the end of the synthetic history so that every draw is the same on every day;
    // an empty historyEnd lets it grow up to yesterday like the development server does.
    // `extraArgs` go on the command line; with them, what the server writes to stderr is kept
    // for log() instead of passed through.
    explicit DevServer(unsigned seed = 7, const QString& historyEnd = QStringLiteral("2026-06-30"),
                       const QStringList& extraArgs = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // One server per test executable (seed 7, pinned history), stopped when the application object goes away.
    static DevServer& shared();

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    QString origin() const;      // http://127.0.0.1:PORT
    QString baseUrl() const;     // origin + "/vt": what VT_API_BASE / ApiConfig would hold
    QString controlUrl() const;  // origin + "/__dev"

    // Stops the server and gives what it wrote to stderr (only when started with extra arguments).
    std::string stopAndTakeLog();

    // One blocking HTTP/1.1 exchange on its own connection. `path` starts with "/". Host,
    // and Content-Type for a body or a method other than GET, are sent as the server
    // expects unless `headers` names them; a header given with an empty value is left out.
    HttpReply request(const std::string& method, const std::string& path, const std::string& body = {},
                      const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
    // request() on an API path with the envelope's data taken out; fails the test on a non-2xx reply.
    nlohmann::ordered_json apiData(const std::string& method, const std::string& apiPath,
                                   const nlohmann::ordered_json& body = nullptr,
                                   const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

    // Control API.
    void reset() const;  // fresh state: no games, tokens, tickets, faults or counts
    // spec keys: path (an "/api/..." path is taken under "/vt"), match ("exact"|"prefix"), method,
    // count, status, body (raw text or JSON), content_type, delay_ms, drop, raw (bytes sent instead
    // of a reply, then the connection closes), after (carry the request out first, then answer
    // with the fault instead of its reply).
    // Qt sends a request once more when its connection is dropped: a drop meant to fail one
    // QNetworkAccessManager GET, PUT or DELETE needs count 2 (the app's POST and PATCH go once).
    // mangle ("truncate" or "retype", with after) spoils the served reply's body instead.
    int addFault(const nlohmann::ordered_json& spec) const;
    void clearFaults() const;
    int requestCount(const std::string& path) const;  // requests seen on an exact path since the last reset
    nlohmann::ordered_json stats() const;

    struct Tokens {
        std::string userId;
        std::string token;         // bearer token ("iss" "vt" unless kind is "web")
        std::string refreshToken;  // good for one refresh
        long long exp = 0;
    };
    // ttlSec 0 keeps the server's default lifetime; a negative one gives an expired token.
    Tokens issueToken(const std::string& userId = "tester", long long ttlSec = 0, const std::string& kind = "vt") const;

    // Login tickets, oldest first; optionally only those in one status.
    std::vector<std::string> tickets(const std::string& status = {}) const;
    void confirmTicket(const std::string& ticket, const std::string& userId = "dev-user") const;
    void expireTicket(const std::string& ticket) const;
    void scanTicket(const std::string& ticket) const;

    static std::vector<std::pair<std::string, std::string>> guestHeader(const std::string& guestId);
    static std::vector<std::pair<std::string, std::string>> bearerHeader(const std::string& token);

private:
    nlohmann::ordered_json control(const std::string& method, const std::string& path,
                                   const nlohmann::ordered_json& body = nullptr) const;

    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

}  // namespace vt::test
