#pragma once
// A back-test job on the server and the report it carries once done. Every number is
// the server's; these records only read it.

#include "core/json/reader.h"
#include "features/backtest/model/run_manifest.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct BacktestScope {
    int symbols = 0;
    int symbolsWithSignal = 0;
    int signalCount = 0;  // "signals" (a Qt keyword)
    int trades = 0;
    std::optional<QString> firstEntry;
    std::optional<QString> lastEntry;
    QString survivorship;
    std::optional<QString> market;  // blank or not a text: none
    std::vector<QString> adjustSkipped;
    std::vector<QString> flatSkipped;
    std::optional<double> edgeT;
    std::optional<double> edgeLocalPp;
    std::optional<double> edgeLocalT;
    std::optional<QString> universeNote;

    static BacktestScope fromJson(const json::Obj& r);
    bool operator==(const BacktestScope&) const = default;
};

struct BacktestSummary {
    int n = 0;
    double winRate = 0;
    double medianRet = 0;
    std::optional<double> payoff;
    double expectancy = 0;
    double avgHold = 0;
    double maxDdOfTrade = 0;
    double avgMae = 0;
    double avgMfe = 0;
    double winMaeP80 = 0;
    double costDrag = 0;
    std::vector<std::pair<QString, int>> exitMix;  // in the server's order
    double runUp = 0;

    static BacktestSummary fromJson(const json::Obj& r);
    bool operator==(const BacktestSummary&) const = default;
};

struct BacktestCurve {
    std::vector<QString> dates;
    std::vector<double> nav;
    double annualReturn = 0;
    double maxDrawdown = 0;
    std::optional<double> sharpe;
    double exposure = 0;
    int skipped = 0;

    static BacktestCurve fromJson(const json::Obj& r);
    bool operator==(const BacktestCurve&) const = default;
};

struct BacktestReport {
    BacktestScope scope;
    BacktestSummary overall;
    BacktestSummary inSample;
    BacktestSummary outOfSample;
    BacktestSummary baseline;
    BacktestSummary baselineLocal;
    BacktestCurve curve;
    std::vector<QString> warnings;
    std::optional<RunManifest> runManifest;

    static BacktestReport fromJson(const json::Obj& r);
    bool operator==(const BacktestReport&) const = default;
};

struct BacktestJob {
    QString jobId;
    QString status = QStringLiteral("queued");
    QString phase;
    double progress = 0;
    std::optional<BacktestReport> result;

    bool isRunning() const;
    bool isDone() const { return status == QLatin1String("done"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    // One of the four statuses the server speaks.
    bool knownStatus() const { return isRunning() || isDone() || isFailed(); }

    static BacktestJob fromJson(const json::Obj& r);
    bool operator==(const BacktestJob&) const = default;
};

namespace backtest_json {
// The string form of a list element or a map key: a text as it is, a number as its
// decimal text.
QString stringForm(const json::Json& j);
}  // namespace backtest_json

}  // namespace vt
