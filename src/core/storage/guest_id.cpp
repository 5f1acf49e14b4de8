#include "core/storage/guest_id.h"

#include "core/net/transport.h"
#include "core/storage/prefs.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace vt {

namespace {

// The copy is asked for first, so the store makes it before the new id reaches the file.
void keepCopyThenStore(Prefs& prefs, const QString& key, const QString& id) {
    [](QCoro::Task<> copy) -> QCoro::Task<> {
        try {
            co_await std::move(copy);
        } catch (const std::exception&) {
            // The new id is stored all the same: a player needs one that works.
        }
    }(prefs.keepDamagedCopy());
    prefs.setString(key, id);
}

}  // namespace

QString ensureGuestId(Prefs& prefs) {
    const QString key = QStringLiteral("vt.guest_id");
    const auto stored = prefs.getString(key);
    if (stored && stored->size() >= 16 && net::isHeaderToken(*stored)) return *stored;

    // The operating system's generator: cryptographically secure where it matters here.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    const QString id = QString::fromLatin1(bytes.toHex());
    // After a failed read the stored id may well be there still: a new one is for this run
    // only, never written over it.
    if (prefs.readFailed()) {
        prefs.setStringForThisRun(key, id);
        return id;
    }
    // An id that cannot be sent is damaged: the store's copy keeps it before it is replaced.
    if (prefs.containsKey(key)) keepCopyThenStore(prefs, key, id);
    // The cache holds it at once; a failed write only means a new id next run.
    else prefs.setString(key, id);
    return id;
}

}  // namespace vt
