// The local training server's back-test: 100 instruments of about 4,000 daily bars each,
// from the request to the finished report, with the longest wait between two changes of
// the reported progress. The server runs as its own process; the job is polled every 5 ms.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using json = nlohmann::ordered_json;

// Owns the server process for the whole run. The constructor blocks until the process has written
// its first output, because the port isn't known before that.
struct Server {
    QProcess process;
    int port = 0;
    Server() {
        // The process is started with port 0, so the real port has to be read back from what it
        // prints.
        process.start(QStringLiteral(VT_DEVSERVER_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                                         QStringLiteral("7"), QStringLiteral("--history-end"), QStringLiteral("2026-06-30")});
        process.waitForReadyRead(10000);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        // The port is the text after the last colon of the first line, so a line ending in ":5123"
        // gives 5123. Text that isn't a number gives 0.
        port = line.section(QLatin1Char(':'), -1).toInt();
    }
    // Asks the process to quit and gives it up to 5 seconds before the QProcess member is
    // destroyed.
    ~Server() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

const httplib::Headers kGuest = {{"X-VT-Guest", "0123456789abcdef0123456789abcdef"}};

void BM_ServerBacktest100(benchmark::State& state) {
    // Static and outside the timed loop, so one server start serves each call and is not part of
    // the figure.
    static Server server;
    httplib::Client client("127.0.0.1", server.port);
    const json body = {{"entry_pattern", "new_high_60"}, {"mode", "blind_a"}, {"hold_bars", 10}, {"universe_n", 100}, {"max_concurrent", 5}};
    double worstGap = 0;
    int bars = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto started = client.Post("/vt/api/train/backtest", kGuest, body.dump(), "application/json");
        const std::string id = json::parse(started->body)["data"]["job_id"];
        // Differs from any progress of 0 or more, so the first poll counts as a change and the
        // wait since the request becomes the first gap.
        double lastProgress = -1;
        qint64 lastChange = 0;
        for (;;) {
            const auto polled = client.Get("/vt/api/train/backtest/" + id, kGuest);
            const json job = json::parse(polled->body)["data"];
            const qint64 now = clock.elapsed();
            if (job["progress"].get<double>() != lastProgress) {
                // The maximum runs over the iterations together. Changes seen at 40, 95 and 300 ms
                // give gaps of 40, 55 and 205, so 205 is kept.
                worstGap = std::max(worstGap, double(now - lastChange));
                lastChange = now;
                lastProgress = job["progress"].get<double>();
            }
            if (job["status"] == "done" || job["status"] == "failed") {
                // The divisor is the universe_n of the request: 400,000 loaded bars give 4,000 per
                // instrument. A failed job leaves the earlier value in place.
                if (job["status"] == "done") bars = job["result"]["run_manifest"]["coverage"]["loaded_bars"].get<int>() / 100;
                break;
            }
            // Reached only while the job is unfinished, so the sleep adds nothing after the final
            // reply has been seen.
            QThread::msleep(5);
        }
    }
    state.counters["longest_progress_gap_ms"] = worstGap;
    state.counters["bars_per_instrument"] = bars;
}
// Wall time is needed because the work happens in another process while this thread mostly sleeps,
// which its CPU time would not show.
BENCHMARK(BM_ServerBacktest100)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
