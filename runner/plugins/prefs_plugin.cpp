#include "plugins/args.h"
#include "plugins/plugins.h"

namespace vt::runner {

namespace {

// Text files (the Linux store) give back every number and flag as text. Storing
// everything but text inside a one-entry map makes the store keep its exact type.
const QString kWrapKey = QStringLiteral("value");

QVariant encode(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value;
    return QVariantMap{{kWrapKey, value}};
}

QVariant decode(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored.toMap();
        if (map.size() == 1 && map.contains(kWrapKey)) return map.value(kWrapKey);
    }
    return stored;
}

class PrefsPlugin final : public platform::Channel {
public:
    explicit PrefsPlugin(SettingsOpener open) : open_(std::move(open)) {}

    QString name() const override { return QString::fromLatin1(platform::kPrefsChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        if (method == QLatin1String("getAll")) co_return getAll(map.value(QStringLiteral("keys")).toStringList());
        if (method == QLatin1String("set")) {
            const QVariant value = map.value(QStringLiteral("value"));
            if (!value.isValid()) throw badArgs(QStringLiteral("value is missing"));
            write(stringArg(map, "key"), value);
            co_return {};
        }
        if (method == QLatin1String("remove")) {
            write(stringArg(map, "key"), QVariant());
            co_return {};
        }
        throw unknownMethod(name(), method);
    }

private:
    QVariantMap getAll(const QStringList& keys) const {
        auto store = open_();
        QVariantMap out;
        // A damaged or unreadable file counts as empty; the next write replaces it.
        if (store->status() != QSettings::NoError) return out;
        for (const QString& key : keys) {
            if (store->contains(key)) out.insert(key, decode(store->value(key)));
        }
        return out;
    }

    // An invalid value removes the key.
    void write(const QString& key, const QVariant& value) const {
        if (key.isEmpty()) throw badArgs(QStringLiteral("key is empty"));
        auto store = open_();
        if (value.isValid()) {
            store->setValue(key, encode(value));
        } else {
            store->remove(key);
        }
        store->sync();
        // FormatError only tells that the old file was damaged; the write itself went through.
        if (store->status() == QSettings::AccessError)
            throw platform::ChannelError(QStringLiteral("write-failed"), QStringLiteral("the preferences could not be written"));
    }

    SettingsOpener open_;
};

}  // namespace

std::unique_ptr<platform::Channel> makePrefsPlugin(SettingsOpener open) { return std::make_unique<PrefsPlugin>(std::move(open)); }

}  // namespace vt::runner
