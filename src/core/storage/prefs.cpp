/*
 * Keeps an in-memory map of the allowed preferences in front of the platform's store. open() fills
 * the map once, the getters then answer from it without touching the channel, and the setters
 * change it before handing the same value to a channel task. Keyed reads and writes pass the
 * allow-list check first, so an unknown key throws either way.
 */
#include "core/storage/prefs.h"

#include "core/errors.h"
#include "core/platform/channels.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcPrefs, "vt.storage")

void requireAllowed(const QString& key) {
    if (!Prefs::isAllowed(key)) throw ArgumentError("preference key outside the allow-list: " + key.toStdString());
}

// This and unstore() are coroutines that own copies of their arguments, because the caller's key
// reference may be gone by the time the channel answers. QCoro tasks start at once, so the write
// goes ahead even when the returned task is dropped.
QCoro::Task<> store(QString key, QVariant value) { co_await platform::PrefsChannel::set(key, value); }
QCoro::Task<> unstore(QString key) { co_await platform::PrefsChannel::remove(key); }

bool isIntegerType(int type) {
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong || type == QMetaType::Long || type == QMetaType::ULong ||
           type == QMetaType::Short || type == QMetaType::UShort;
}

}  // namespace

const QStringList& Prefs::allowList() {
    static const QStringList keys = {
        QStringLiteral("vt.theme_mode"),
        QStringLiteral("vt.last_mode"),
        QStringLiteral("vt.order_pct"),
        QStringLiteral("vt.pending_login_ticket"),
        QStringLiteral("vt.play_speed"),
        QStringLiteral("vt.action_opacity"),
        QStringLiteral("vt.price_axis"),
        QStringLiteral("vt.candle_style"),
        QStringLiteral("vt.chart_mode"),
        QStringLiteral("vt.chart_period"),
        QStringLiteral("vt.chart_period_intraday"),
        QStringLiteral("vt.indicator_params"),
        QStringLiteral("vt.chart_overlays"),
        QStringLiteral("vt.chart_sub"),
        QStringLiteral("vt.strat_levels"),
        QStringLiteral("vt.guest_id"),
        QStringLiteral("vt.session_lesson"),
        QStringLiteral("vt.pending_login_redirect"),
        QStringLiteral("vt.update_last_check"),
        QStringLiteral("vt.update_skipped"),
        QStringLiteral("vt.how_to_play_seen"),
    };
    return keys;
}

bool Prefs::isAllowed(const QString& key) { return allowList().contains(key); }

QCoro::Task<std::shared_ptr<Prefs>> Prefs::open() {
    QVariantMap values;
    bool failed = false;
    try {
        values = co_await platform::PrefsChannel::getAll(allowList());
    } catch (const platform::ChannelError& e) {
        qCWarning(lcPrefs) << "读取偏好设置失败:" << e.code();
        failed = true;
    } catch (const std::exception&) {
        qCWarning(lcPrefs) << "读取偏好设置失败";
        failed = true;
    }
    auto prefs = std::make_shared<Prefs>(values);
    // An empty map could also mean that nothing was ever stored, so the failure is kept as a flag
    // that lets callers tell the two apart.
    prefs->readFailed_ = failed;
    co_return prefs;
}

Prefs::Prefs(const QVariantMap& values) {
    // Invalid variants are dropped along with stray keys, since containsKey() takes a valid
    // variant to mean that the key is present.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (isAllowed(it.key()) && it.value().isValid()) values_.insert(it.key(), it.value());
}

QVariant Prefs::value(const QString& key) const {
    requireAllowed(key);
    return values_.value(key);
}

bool Prefs::containsKey(const QString& key) const { return value(key).isValid(); }

std::optional<QString> Prefs::getString(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<double> Prefs::getDouble(const QString& key) const {
    const QVariant v = value(key);
    // Integers count as well: a stored 3 reads as 3.0, while the string "3" reads as absent.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float && !isIntegerType(v.typeId()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> Prefs::getInt(const QString& key) const {
    const QVariant v = value(key);
    // No conversion from floating point: a stored 2.0 reads as absent here, though getDouble()
    // returns it.
    if (!isIntegerType(v.typeId())) return std::nullopt;
    return v.toLongLong();
}

std::optional<bool> Prefs::getBool(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

// Not a coroutine, so a disallowed key throws here rather than through the task, and the cache
// already has the value when this returns. A failed store leaves the cache as it is.
QCoro::Task<> Prefs::set(const QString& key, QVariant value) {
    requireAllowed(key);
    values_.insert(key, value);
    return store(key, std::move(value));
}

QCoro::Task<> Prefs::setString(const QString& key, const QString& value) { return set(key, value); }

void Prefs::setStringForThisRun(const QString& key, const QString& value) {
    requireAllowed(key);
    values_.insert(key, value);
}
QCoro::Task<> Prefs::setDouble(const QString& key, double value) { return set(key, value); }
QCoro::Task<> Prefs::setInt(const QString& key, qint64 value) { return set(key, value); }
QCoro::Task<> Prefs::setBool(const QString& key, bool value) { return set(key, value); }

QCoro::Task<> Prefs::keepDamagedCopy() { return platform::PrefsChannel::keepDamagedCopy(); }

QCoro::Task<> Prefs::remove(const QString& key) {
    requireAllowed(key);
    values_.remove(key);
    return unstore(key);
}

}  // namespace vt
