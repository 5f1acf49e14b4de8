#pragma once
// The server's state and its request pipeline: counting, faults, identity, routing.

#include "auth.h"
#include "faults.h"
#include "http.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vtdev {

class Catalogue;
class Chaos;
class Market;
class GameStore;
class UpdateFeed;

struct Options {
    int port = 0;
    unsigned seed = 7;
    std::string dataDir;
    bool verbose = false;
    int historyEnd = 0;  // yyyymmdd; 0: yesterday
    int crowd = 0;       // other players who play a few games at start (and after a reset)
};

class App {
public:
    explicit App(Options options);
    ~App();

    void install(HttpServer& server);
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    const Options& options() const { return options_; }
    // Wakes delayed replies so the process can stop promptly.
    void shutdown();

    // Everything below is guarded by `mu`; handlers run with it held.
    std::mutex mu;
    TokenService tokens;
    QrBook qr;
    FaultBook faults;
    Stats stats;
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Market> market;
    std::unique_ptr<GameStore> games;
    std::unique_ptr<UpdateFeed> updates;  // the self-updater's files below "/vantle/"
    std::unique_ptr<Chaos> chaos;         // faults at random (chaos.h)

    Router api;  // paths below "/vt"
    Router dev;  // paths below "/__dev"

    // Back to a freshly started server (market data stays: it is derived from the seed).
    void reset();
    // Run by reset(): route tables that keep state of their own clear it here.
    std::vector<std::function<void()>> resetHooks;

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Replies held back by a delay right now.
    int holding() const { return holding_; }

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);
    void dispatchDev(const httplib::Request& req, httplib::Response& res);
    std::optional<std::string> refuseControl(const httplib::Request& req) const;
    void serveApi(const httplib::Request& req, httplib::Response& res);
    // Answers with what the fault says instead of a reply; false when it only delays.
    bool answerWithFault(const Fault& fault, httplib::Response& res);
    // After serving: mangles the reply's body when the fault says so, then answers as above.
    void spoilReply(const Fault& fault, httplib::Response& res);
    Identity identify(const httplib::Request& req);
    void waitDelay(int ms);

    Options options_;
    int port_ = 0;
    std::mutex sleepMu_;
    std::condition_variable sleepCv_;
    bool stopping_ = false;
    std::atomic<int> holding_{0};
};

// Route tables, one file each.
void registerAuthRoutes(App& app);
void registerControlRoutes(App& app);
void registerTrainRoutes(App& app);
void registerStrategyRoutes(App& app);
void registerBacktestRoutes(App& app);
void registerLearnRoutes(App& app);
void registerUpdateRoutes(App& app);
void registerCrowdRoutes(App& app);
void registerChaosRoutes(App& app);

}  // namespace vtdev
