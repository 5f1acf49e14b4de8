#pragma once
// The app's preferences: a cache of the platform's preference store, restricted to the
// keys the app owns. Reads come from memory; a write changes memory at once and is
// stored in the background (its task ends when the store has it).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vt {

class Prefs {
public:
    // Every key the app may read or write, in a fixed order.
    static const QStringList& allowList();
    static bool isAllowed(const QString& key);

    // Loads every allowed key. An unreadable store gives an empty cache (with a warning)
    // rather than an app that cannot start, and says so through readFailed().
    static QCoro::Task<std::shared_ptr<Prefs>> open();

    // A cache over the given values (stray keys dropped); writes still go to the store.
    explicit Prefs(const QVariantMap& values = {});

    // A key outside the allow-list throws vt::ArgumentError. A value of another type
    // than asked reads as absent.
    bool containsKey(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;  // any stored number
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;

    // Throw vt::ArgumentError at once for a key outside the allow-list; the task fails
    // with vt::platform::ChannelError when the store could not keep the value (memory
    // keeps it anyway for this run).
    QCoro::Task<> setString(const QString& key, const QString& value);
    QCoro::Task<> setDouble(const QString& key, double value);
    QCoro::Task<> setInt(const QString& key, qint64 value);
    QCoro::Task<> setBool(const QString& key, bool value);
    QCoro::Task<> remove(const QString& key);
    // Keeps a copy of the store as it is now, before a damaged value in it is replaced;
    // the task fails with vt::platform::ChannelError when no copy could be made.
    QCoro::Task<> keepDamagedCopy();

    // The store could not be read when this cache was opened: what it holds is unknown,
    // so a value that must never be replaced by mistake (the guest id) is not written.
    bool readFailed() const { return readFailed_; }
    // Memory only, for this run (vt::ArgumentError outside the allow-list).
    void setStringForThisRun(const QString& key, const QString& value);

private:
    QCoro::Task<> set(const QString& key, QVariant value);
    QVariant value(const QString& key) const;

    QVariantMap values_;
    bool readFailed_ = false;
};

}  // namespace vt
