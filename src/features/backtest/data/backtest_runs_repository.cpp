/*
 * Sends the list, save, fetch and delete calls for saved back-test reports to one base path and
 * parses the replies into model records. Each call checks its argument, copies the shared client
 * into its coroutine and then awaits the request. The checks run inside the coroutine, so a
 * refused argument reaches the caller as an ApiException when the task is awaited.
 */
#include "features/backtest/data/backtest_runs_repository.h"

#include "core/net/api_client.h"
#include "core/net/api_path.h"
#include "core/net/failure_policy.h"

namespace vt {

namespace {

using Json = nlohmann::ordered_json;

const QString kRuns = QStringLiteral("/api/train/backtest-runs");

// The id becomes part of the URL, so its form is checked before joining; detail and remove call
// this ahead of any request.
QString runPath(const QString& id) {
    if (!isCanonicalUuid(id)) throw ApiException(QStringLiteral("报告编号格式不正确"), 422);
    return kRuns + QLatin1Char('/') + pathSegment(id);
}

}  // namespace

BacktestRunsRepository::BacktestRunsRepository(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<SavedBacktestRunPage> BacktestRunsRepository::list(int offset) const {
    // Both ends are allowed. With 20 reports a page, page k (from 0) starts at 20 * k, so 10000 is
    // page 500.
    if (offset < 0 || offset > 10000) throw ApiException(QStringLiteral("翻页位置超出范围"), 422);
    // The coroutine owns this copy, so the client outlives the await even if the repository is
    // destroyed meanwhile.
    const auto client = client_;
    ApiQuery query{{QStringLiteral("limit"), QString::number(kPageSize)}, {QStringLiteral("offset"), QString::number(offset)}};
    QString path = kRuns;
    const Json reply = co_await client->get(std::move(path), std::move(query));
    co_return SavedBacktestRunPage::fromJson(reply);
}

QCoro::Task<SavedBacktestRunSummary> BacktestRunsRepository::save(QString jobId) const {
    if (!isLowerHex32(jobId)) throw ApiException(QStringLiteral("作业编号格式不正确"), 422);
    const auto client = client_;
    QString path = kRuns;
    std::optional<Json> body(Json{{"job_id", jobId.toStdString()}});
    const Json reply = co_await client->post(std::move(path), std::move(body));
    co_return SavedBacktestRunSummary::fromJson(reply);
}

QCoro::Task<SavedBacktestRunDetail> BacktestRunsRepository::detail(QString id) const {
    QString path = runPath(id);
    const auto client = client_;
    const Json reply = co_await client->get(std::move(path));
    co_return SavedBacktestRunDetail::fromJson(reply);
}

QCoro::Task<void> BacktestRunsRepository::remove(QString id) const {
    QString path = runPath(id);
    const auto client = client_;
    co_await client->del(std::move(path));
}

}  // namespace vt
