/*
 * Sends the check, download and restart requests over the updater channel and keeps the latest
 * status for listeners. Each operation goes through run, which makes the call and also starts
 * follow, a loop that asks for the state while work is going on. Both feed their replies to apply,
 * where the change counter decides which one is newer. Errors of a call end up in the status
 * through fail, so the operations report failure there and not by throwing.
 */
#include "features/update/data/desktop_updater.h"

#include "core/platform/channels.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "vt.updater")

struct PhaseName {
    const char* name;
    DesktopUpdatePhase phase;
};

constexpr PhaseName kPhases[] = {
    {"idle", DesktopUpdatePhase::idle},
    {"checking", DesktopUpdatePhase::checking},
    {"available", DesktopUpdatePhase::available},
    {"up-to-date", DesktopUpdatePhase::upToDate},
    {"downloading", DesktopUpdatePhase::downloading},
    {"ready", DesktopUpdatePhase::readyToInstall},
    {"installing", DesktopUpdatePhase::installing},
    {"failed", DesktopUpdatePhase::failed},
    {"fresh-install", DesktopUpdatePhase::freshInstallRequired},
};

// The phases that will change without a new request; follow keeps asking while one of them lasts.
bool busy(DesktopUpdatePhase phase) {
    return phase == DesktopUpdatePhase::checking || phase == DesktopUpdatePhase::downloading ||
           phase == DesktopUpdatePhase::installing;
}

QString channelErrorText(const std::exception& e) {
    if (const auto* channel = dynamic_cast<const platform::ChannelError*>(&e)) {
        if (channel->code() == QLatin1String("not-available") || channel->code() == QLatin1String("missing-plugin"))
            return QStringLiteral("这台设备不能自己更新");
    }
    return QStringLiteral("更新出错了：%1").arg(QString::fromUtf8(e.what()));
}

}  // namespace

DesktopUpdateStatus DesktopUpdateStatus::fromChannel(const QVariantMap& map) {
    DesktopUpdateStatus s;
    // Starting from failed means that a missing or unknown phase name, which matches no row of the
    // table, stays failed.
    s.phase = DesktopUpdatePhase::failed;
    const QString phase = map.value(QStringLiteral("phase")).toString();
    for (const auto& [name, value] : kPhases) {
        if (phase == QLatin1String(name)) s.phase = value;
    }
    s.received = map.value(QStringLiteral("received")).toLongLong();
    s.total = map.value(QStringLiteral("total")).toLongLong();
    s.error = map.value(QStringLiteral("error")).toString();
    // Gives a failure without a message a general one, so listeners have text to show.
    if (s.phase == DesktopUpdatePhase::failed && s.error.isEmpty()) s.error = QStringLiteral("更新出错了");
    if (const QString v = map.value(QStringLiteral("version")).toString(); !v.isEmpty()) s.version = v;
    s.seq = map.value(QStringLiteral("seq")).toLongLong();
    return s;
}

QCoro::Task<DesktopUpdateOutcome> DesktopUpdater::checkForUpdates() {
    // Holds a reference in the coroutine frame, so the updater outlives the await even if its
    // owner lets go meanwhile.
    const auto self = shared_from_this();
    // Named first: GCC 12 cannot take these temporaries straight into the call.
    const QString method = QStringLiteral("check");
    QVariantMap args;
    args.insert(QStringLiteral("index"), index_.toString(QUrl::FullyEncoded));
    co_await run(method, args);
    // run has no result of its own, so the outcome is read from the status it left. Any phase
    // other than these three, including one still in progress, counts as failed.
    switch (status().phase) {
    case DesktopUpdatePhase::available: co_return DesktopUpdateOutcome::available;
    case DesktopUpdatePhase::upToDate: co_return DesktopUpdateOutcome::upToDate;
    case DesktopUpdatePhase::freshInstallRequired: co_return DesktopUpdateOutcome::freshInstallRequired;
    default: co_return DesktopUpdateOutcome::failed;
    }
}

QCoro::Task<> DesktopUpdater::downloadUpdate() {
    const auto self = shared_from_this();
    const QString method = QStringLiteral("download");
    co_await run(method, {});
}

QCoro::Task<> DesktopUpdater::restartToUpdate() {
    const auto self = shared_from_this();
    const QString method = QStringLiteral("restart");
    co_await run(method, {});
}

void DesktopUpdater::close() {
    // Set before the notifier is disposed; apply and fail test it, so a reply that arrives later
    // does not write to a disposed notifier.
    closed_ = true;
    status_.dispose();
}

QCoro::Task<> DesktopUpdater::run(QString method, QVariantMap args) {
    if (closed_) co_return;
    follow();  // runs beside the call, for the progress the call itself does not report
    try {
        const QVariant reply = co_await platform::invokeChannel(platform::kUpdaterChannel, method, args);
        // Thrown inside the try, so a reply of the wrong type takes the same path as a failed
        // call.
        if (reply.typeId() != QMetaType::QVariantMap) throw platform::ChannelError(QStringLiteral("bad-reply"), method);
        apply(DesktopUpdateStatus::fromChannel(reply.toMap()));
    } catch (const std::exception& e) {
        qCWarning(lcUpdater) << "self-updater" << method << "failed:" << e.what();
        fail(channelErrorText(e));
    }
}

QCoro::Task<> DesktopUpdater::follow() {
    // One loop serves all operations. The flag is set before the first await, so a second run
    // finds it and does not start another.
    if (following_ || closed_) co_return;
    following_ = true;
    // A weak reference lets the updater be destroyed while a state request is pending; a strong
    // one would keep it alive as long as the loop waits. It is locked after the await, before any
    // member is touched.
    const std::weak_ptr<DesktopUpdater> weak = weak_from_this();
    try {
        while (true) {
            QVariantMap args;
            // Tells the runner the last change already seen here.
            args.insert(QStringLiteral("after"), status().seq);
            const QString method = QStringLiteral("state");
            const QVariant reply = co_await platform::invokeChannel(platform::kUpdaterChannel, method, args);
            const auto self = weak.lock();
            if (!self || closed_) co_return;
            if (reply.typeId() != QMetaType::QVariantMap) break;
            apply(DesktopUpdateStatus::fromChannel(reply.toMap()));
            if (!busy(status().phase)) break;
        }
    } catch (const std::exception&) {
        // The call that started it reports the failure.
    }
    if (const auto self = weak.lock()) following_ = false;
}

void DesktopUpdater::apply(const DesktopUpdateStatus& next) {
    // Replies of run and follow can arrive in either order. With the status at 7, a late reply
    // numbered 5 is dropped, while another 7 is still accepted.
    if (closed_ || next.seq < status().seq) return;
    status_.setValue(next);
}

void DesktopUpdater::fail(const QString& error) {
    if (closed_) return;
    // Starts from the current status, so the offered version and the counter survive the failure.
    // As the counter does not move, the runner's next answer is not taken for an old one.
    DesktopUpdateStatus s = status();
    s.phase = DesktopUpdatePhase::failed;
    s.error = error;
    status_.setValue(s);
}

}  // namespace vt
