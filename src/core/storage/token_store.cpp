/*
 * Holds the login tokens in memory and mirrors them to the secure store in the background. Saving,
 * clearing and replacing change memory before they return, then queue their key operations as one
 * job that starts only after the previous job has ended. A job carries the revision it was queued
 * under and compares it with the current one when its turn comes, so a login or logout makes older
 * waiting jobs drop out.
 */
#include "core/storage/token_store.h"

#include "core/platform/channels.h"
#include "core/shared_task.h"

#include <QLoggingCategory>

#include <vector>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcTokens, "vt.storage.tokens")

struct Op {
    enum Kind { write, remove } kind;
    QString key;
    QString value;
};

QString authKey() { return QString::fromLatin1(TokenStore::kAuthTokenKey); }
QString refreshKey() { return QString::fromLatin1(TokenStore::kRefreshTokenKey); }

}  // namespace

// Shared between the store and its queued jobs, so a job still waiting can finish after the
// TokenStore itself is destroyed.
struct TokenStore::Impl {
    std::optional<QString> token;
    std::optional<QString> refreshToken;
    bool loaded = false;
    int revision = 0;
    SharedTask<bool> writes;  // the tail of the chain; invalid: nothing queued yet
    std::function<void()> onWriteFailed;
    bool writeFailed = false;  // told once per run
};

namespace {

QString failureKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::ChannelError& e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// One job of the chain: waits for every earlier one, then runs unless the identity it
// was queued under is gone. Failures of the secure store do not reach the caller (memory
// is what counts for the rest of the run); they are logged by kind, and a refused write
// is told once, because the login will be gone at the next start.
QCoro::Task<bool> runAfter(SharedTask<bool> previous, std::shared_ptr<TokenStore::Impl> d, int rev, std::vector<Op> ops) {
    // A default SharedTask has no state to await, so the first job must not touch it.
    if (previous.valid()) {
        try {
            co_await previous;
        } catch (...) {
        }
    }
    // Checked once, before the first operation. With a save queued at revision 3 and a clear that
    // moves it to 4, a save still waiting stops here; one already running finishes, and the
    // clear's removals follow it.
    if (d->revision != rev) co_return false;
    std::exception_ptr error;
    Op::Kind failed = Op::write;
    for (const Op& op : ops) {
        try {
            if (op.kind == Op::write) co_await platform::SecureStoreChannel::write(op.key, op.value);
            else co_await platform::SecureStoreChannel::remove(op.key);
        } catch (...) {
            error = std::current_exception();
            failed = op.kind;
            break;
        }
    }
    if (!error) co_return true;
    if (failed == Op::write) {
        qCWarning(lcTokens).noquote() << QStringLiteral("登录信息写入钥匙串失败:") << failureKind(error);
        if (!d->writeFailed) {
            d->writeFailed = true;
            if (d->onWriteFailed) d->onWriteFailed();
        }
    } else {
        qCWarning(lcTokens).noquote() << QStringLiteral("从钥匙串删除登录信息失败:") << failureKind(error);
    }
    co_return false;
}

SharedTask<bool> queueWrite(const std::shared_ptr<TokenStore::Impl>& d, int rev, std::vector<Op> ops) {
    d->writes = SharedTask<bool>::start(runAfter(d->writes, d, rev, std::move(ops)));
    return d->writes;
}

QCoro::Task<> awaitJob(SharedTask<bool> job) {
    if (job.valid()) co_await job;
}

}  // namespace

TokenStore::TokenStore() : d_(std::make_shared<Impl>()) {}
TokenStore::~TokenStore() = default;

const std::optional<QString>& TokenStore::token() const { return d_->token; }
const std::optional<QString>& TokenStore::refreshToken() const { return d_->refreshToken; }
bool TokenStore::loaded() const { return d_->loaded; }
int TokenStore::revision() const { return d_->revision; }

QCoro::Task<> TokenStore::load() {
    auto d = d_;
    try {
        auto token = co_await platform::SecureStoreChannel::read(authKey());
        auto refresh = co_await platform::SecureStoreChannel::read(refreshKey());
        // Memory changes only after both reads have succeeded, so no caller sees one token without
        // the other while the second read is pending.
        d->token = std::move(token);
        d->refreshToken = std::move(refresh);
    } catch (...) {
        d->token.reset();
        d->refreshToken.reset();
    }
    d->loaded = true;
}

QCoro::Task<> TokenStore::save(QString token, int rev, std::optional<QString> refresh, std::optional<QString>) {
    if (rev != d_->revision) return awaitJob({});
    const bool newRefresh = refresh && !refresh->isEmpty();
    d_->token = token;
    if (newRefresh) d_->refreshToken = refresh;
    std::vector<Op> ops{{Op::write, authKey(), token}};
    if (newRefresh) ops.push_back({Op::write, refreshKey(), *refresh});
    return awaitJob(queueWrite(d_, d_->revision, std::move(ops)));
}

QCoro::Task<> TokenStore::clear() {
    // Raised before queueing, so that this job carries the new revision and runs, while waiting
    // jobs of the old login do not.
    ++d_->revision;
    d_->token.reset();
    d_->refreshToken.reset();
    return awaitJob(queueWrite(d_, d_->revision, {{Op::remove, authKey(), {}}, {Op::remove, refreshKey(), {}}}));
}

QCoro::Task<> TokenStore::replaceIdentity(QString token, std::optional<QString> refreshToken, std::optional<QString>) {
    ++d_->revision;
    const bool hasRefresh = refreshToken && !refreshToken->isEmpty();
    d_->token = token;
    d_->refreshToken = hasRefresh ? refreshToken : std::nullopt;
    // The old refresh token is removed before the new one is written, so a failure of that last
    // write does not leave the previous login's refresh token stored.
    std::vector<Op> ops{{Op::write, authKey(), token}, {Op::remove, refreshKey(), {}}};
    if (hasRefresh) ops.push_back({Op::write, refreshKey(), *refreshToken});
    return awaitJob(queueWrite(d_, d_->revision, std::move(ops)));
}

QCoro::Task<> TokenStore::settled() const { return awaitJob(d_->writes); }

// Set this before the first write can fail: the first refusal uses up the single notice even when
// no handler is there.
void TokenStore::setOnWriteFailed(std::function<void()> onWriteFailed) { d_->onWriteFailed = std::move(onWriteFailed); }

}  // namespace vt
