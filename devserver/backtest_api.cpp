// Back-test jobs and saved reports. Jobs run one after another on a worker thread of
// their own, so the server keeps answering (and polls see progress) while one runs.
// A job belongs to the account or guest that started it; saved reports to an account.

#include "app.h"

#include "backtest.h"
#include "catalogue.h"
#include "crypto.h"
#include "market.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

namespace vtdev {

namespace {

// Until it is queued, a job is touched by start() alone. From then on status, phase, progress,
// result and error change only under the service's mu_, while parsed, request, bars and
// submittedAt are no longer written, which lets the worker read them without the lock.
struct Job {
    std::string id;
    std::vector<std::string> owners;  // the account and/or guest that started it
    std::string status = "queued";
    std::string phase = "排队中";
    double progress = 0;
    json request;
    // The checked form that drives the run; `request` keeps the body as sent and is handed on in
    // BacktestRun.
    BacktestRequest parsed;
    BacktestBars bars;
    std::string submittedAt;
    json result;
    std::string error;
};

struct SavedRun {
    std::string id;
    // save() looks for this id so that one job is stored at most once per account.
    std::string sourceJobId;
    std::string savedAt;
    json report;
};

// Random hex with the version and variant digits of a random UUID forced in. Digit 12 becomes 4,
// and digit 16 is reduced to one of 8, 9, a or b: an 'e' is 14, 14 & 3 is 2, so it turns into 'a'.
std::string uuid4() {
    std::string h = randomHex(16);
    h[12] = '4';
    h[16] = "89ab"[std::stoi(h.substr(16, 1), nullptr, 16) & 3];
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// The prefixes keep an account and a guest with equal ids apart. One match is enough for find(),
// so a job started as a guest is still found after signing in if the guest id is still sent. A
// caller with neither id gets an empty list and matches no job.
std::vector<std::string> ownersOf(const Identity& who) {
    std::vector<std::string> out;
    if (who.signedIn()) out.push_back("u:" + who.userId);
    if (!who.guestId.empty()) out.push_back("g:" + who.guestId);
    return out;
}

class BacktestService {
public:
    BacktestService(App& app) : app_(app), worker_([this] { work(); }) {}
    ~BacktestService() {
        {
            // The flag is set under mu_ so the worker cannot miss the wake-up between testing its
            // condition and going to sleep. cancel_ asks a run in progress to stop early, so that
            // join() need not wait for its full length; queued jobs are left unrun.
            std::lock_guard lock(mu_);
            stopping_ = true;
            cancel_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }

    // The worker holds its own pointer to the running job, so that Job outlives its map entry and
    // can still be written to, but polls for it now answer "not found".
    void clear() {
        std::lock_guard lock(mu_);
        jobs_.clear();
        queue_.clear();
        runs_.clear();
        cancel_ = true;  // the running job, if any, is dropped
    }

    json start(const Call& c) {
        const Identity& who = c.requireKnown();
        auto job = std::make_shared<Job>();
        // Checked before a job is stored, so a refused request leaves nothing in the queue.
        job->parsed = readBacktestRequest(c.body, *app_.catalogue);
        job->id = randomHex(16);
        job->owners = ownersOf(who);
        job->request = c.body;
        job->submittedAt = isoNowUtc();
        job->bars = fetchBacktestBars(*app_.market);  // the server's lock is held here
        // Taken after the server's lock, the order mu_ requires. It is held until the reply is
        // built, so the worker cannot change the job in between.
        std::lock_guard lock(mu_);
        jobs_[job->id] = job;
        queue_.push_back(job);
        cv_.notify_all();
        return view(*job);
    }

    // Waits until no job is queued or running (tests use it instead of polling in a loop).
    json settle() {
        std::unique_lock lock(mu_);
        // Both tests are needed: a job being run has already left the queue, and only busy_ shows
        // it. After 60 seconds the reply is idle = false, not an error.
        const bool idle = idleCv_.wait_for(lock, std::chrono::seconds(60), [this] { return queue_.empty() && !busy_; });
        return json{{"idle", idle}};
    }

    json poll(const Call& c, const std::string& id) {
        std::lock_guard lock(mu_);
        return view(*find(c.who, id));
    }

    json save(const Call& c) {
        const Identity& who = c.requireSignedIn();
        const auto jobId = optString(c.body, "job_id");
        if (!jobId || jobId->empty()) throw invalidField("job_id", "缺少 job_id", "value_error.missing");
        std::lock_guard lock(mu_);
        const std::shared_ptr<Job> job = find(who, *jobId);
        if (job->status != "done") throw ruleRefusal("这次回测还没跑完，存不了", "job_not_done");
        auto& mine = runs_["u:" + who.userId];
        // Saving the same job again returns the first record instead of adding a second. Once that
        // record is removed, a new save gets a new id.
        for (const SavedRun& r : mine)
            if (r.sourceJobId == job->id) return summary(r);
        mine.push_back({uuid4(), job->id, isoNowUtc(), job->result});
        return summary(mine.back());
    }

    json list(const Call& c, int limit, int offset) {
        const Identity& who = c.requireSignedIn();
        std::lock_guard lock(mu_);
        // Records are stored oldest first and read from the back. With 5 records, offset 1 and
        // limit 2, k = 1 and 2 give indexes 3 and 2, and has_more is true because 3 < 5. An offset
        // past the end gives an empty page.
        const auto& mine = runs_["u:" + who.userId];
        json items = json::array();
        const int total = int(mine.size());
        // Newest first.
        for (int k = offset; k < total && int(items.size()) < limit; ++k) items.push_back(summary(mine[std::size_t(total - 1 - k)]));
        return json{{"items", items}, {"limit", limit}, {"offset", offset}, {"has_more", offset + limit < total}};
    }

    json detail(const Call& c, const std::string& id) {
        const Identity& who = c.requireSignedIn();
        std::lock_guard lock(mu_);
        for (const SavedRun& r : runs_["u:" + who.userId]) {
            if (r.id != id) continue;
            json out = summary(r);
            out["report"] = r.report;
            return out;
        }
        throw notFound("这条记录不在");
    }

    json remove(const Call& c, const std::string& id) {
        const Identity& who = c.requireSignedIn();
        std::lock_guard lock(mu_);
        auto& mine = runs_["u:" + who.userId];
        const auto it = std::find_if(mine.begin(), mine.end(), [&](const SavedRun& r) { return r.id == id; });
        if (it == mine.end()) throw notFound("这条记录不在");
        mine.erase(it);
        return json{{"deleted", true}};
    }

private:
    // A job that is not the caller's answers like one that does not exist.
    std::shared_ptr<Job> find(const Identity& who, const std::string& id) {
        // Call with mu_ held, since both jobs_ and the returned job are guarded by it.
        const auto it = jobs_.find(id);
        if (it == jobs_.end()) throw notFound("没有这个回测");
        for (const std::string& o : ownersOf(who))
            if (std::find(it->second->owners.begin(), it->second->owners.end(), o) != it->second->owners.end())
                return it->second;
        throw notFound("没有这个回测");
    }

    // Call with mu_ held. The result is sent only once the job is done; until then, and after a
    // failure, it is null.
    static json view(const Job& j) {
        json out{{"job_id", j.id}, {"status", j.status}, {"phase", j.phase}, {"progress", j.progress}};
        out["result"] = j.status == "done" ? j.result : json();
        out["error"] = j.error.empty() ? json() : json(j.error);
        return out;
    }

    // Builds the list row out of the stored report. A section the report lacks is replaced by an
    // empty object, so its fields come out as null instead of throwing.
    static json summary(const SavedRun& r) {
        const json& strategy = r.report.contains("strategy") ? r.report["strategy"] : json::object();
        const json& manifest = r.report.contains("run_manifest") ? r.report["run_manifest"] : json::object();
        const json coverage = manifest.is_object() && manifest.contains("coverage") ? manifest["coverage"] : json::object();
        const json scope = r.report.contains("scope") ? r.report["scope"] : json::object();
        return json{{"id", r.id},
                    {"source_job_id", r.sourceJobId},
                    {"saved_at_utc", r.savedAt},
                    {"entry_pattern", strategy.value("entry_pattern", json())},
                    {"entry_name", strategy.value("entry_name", json())},
                    {"market", strategy.value("mode_label", json())},
                    {"trade_count", scope.value("trades", json())},
                    {"requested_start", coverage.value("requested_start", json())},
                    {"requested_end", coverage.value("requested_end", json())}};
    }

    // The worker's loop: take one job under the lock, run it without the lock, then publish the
    // outcome under the lock again. That keeps polls answered during a long run.
    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
                busy_ = true;
                // Clears a cancel left by an earlier clear(). It happens in the same locked step
                // as the stopping_ test, so it cannot wipe out the cancel set by the destructor.
                cancel_ = false;
                job->status = "running";
                job->phase = "取行情";
                job->progress = 0.02;
            }
            // mu_ must be free from here on, because the progress callback locks it and a
            // std::mutex cannot be locked twice by one thread.
            BacktestRun run{job->id, job->submittedAt, isoNowUtc(), job->request};
            json result;
            std::string error;
            try {
                result = runBacktest(job->parsed, run, *app_.market, job->bars, *app_.catalogue,
                                     [this, &job](const std::string& phase, double progress) {
                                         std::lock_guard lock(mu_);
                                         job->phase = phase;
                                         // Kept to three decimals: 0.12345 becomes 123 / 1000 =
                                         // 0.123.
                                         job->progress = std::round(progress * 1000) / 1000;
                                     },
                                     cancel_);
            } catch (const std::exception& e) {
                error = e.what();
            }
            std::lock_guard lock(mu_);
            if (error.empty()) {
                job->status = "done";
                job->phase = "完成";
                job->progress = 1;
                job->result = std::move(result);
            } else {
                job->status = "failed";
                job->phase = "";
                // The client gets this fixed text, while the exception's own message goes to
                // stderr only. A cancelled run also throws and ends here.
                job->error = "回测中断了";
                std::fprintf(stderr, "vt-devserver: back-test %s stopped: %s\n", job->id.c_str(), error.c_str());
            }
            busy_ = false;
            idleCv_.notify_all();
        }
    }

    App& app_;
    std::mutex mu_;  // taken alone, or after the server's lock; never the other way round
    std::condition_variable cv_;
    std::condition_variable idleCv_;
    bool busy_ = false;
    // Finished jobs stay here so they can still be polled and saved, until clear().
    std::map<std::string, std::shared_ptr<Job>> jobs_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::map<std::string, std::vector<SavedRun>> runs_;
    // Atomic because the run reads it without holding mu_.
    std::atomic<bool> cancel_{false};
    bool stopping_ = false;
    // Declared last so that the mutex, the condition variables and the flags exist before the
    // thread starts using them.
    std::thread worker_;
};

// Reads a whole number from the query, with both bounds allowed. stoi stops at the first character
// it cannot use, so "20x" gives 20 with used = 2 and is refused because the text has 3. A number
// too big for int is reported as a type error too.
int queryNumber(const Call& c, const char* key, int fallback, int lo, int hi) {
    const auto text = c.query(key);
    if (!text) return fallback;
    int v = 0;
    try {
        std::size_t used = 0;
        v = std::stoi(*text, &used);
        if (used != text->size()) throw std::invalid_argument(key);
    } catch (const std::exception&) {
        throw invalidField(key, std::string(key) + " 应为整数", "type_error.integer");
    }
    if (v < lo || v > hi) throw invalidField(key, std::string(key) + " 超出范围", "value_error.range");
    return v;
}

}  // namespace

void registerBacktestRoutes(App& app) {
    // The route handlers share ownership of the service and keep it alive. The reset hook holds a
    // weak pointer, so it does not prolong that life and does nothing once the service has gone.
    auto service = std::make_shared<BacktestService>(app);
    std::weak_ptr<BacktestService> weak = service;
    app.resetHooks.push_back([weak] {
        if (auto s = weak.lock()) s->clear();
    });
    Router& r = app.api;
    r.add("POST", "/api/train/backtest", [service](Call& c) -> json { return service->start(c); });
    r.add("GET", "/api/train/backtest/([^/]+)", [service](Call& c) -> json { return service->poll(c, c.param(0)); });
    r.add("GET", "/api/train/backtest-runs", [service](Call& c) -> json {
        return service->list(c, queryNumber(c, "limit", 20, 1, 50), queryNumber(c, "offset", 0, 0, 10000));
    });
    r.add("POST", "/api/train/backtest-runs", [service](Call& c) -> json { return service->save(c); });
    r.add("GET", "/api/train/backtest-runs/([^/]+)", [service](Call& c) -> json { return service->detail(c, c.param(0)); });
    r.add("DELETE", "/api/train/backtest-runs/([^/]+)", [service](Call& c) -> json { return service->remove(c, c.param(0)); });
    app.dev.add("POST", "/backtest/settle", [service](Call&) -> json { return service->settle(); });
}

}  // namespace vtdev
