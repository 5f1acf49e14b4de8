#include "core/storage/guest_id.h"

#include "core/storage/prefs.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace vt {

QString ensureGuestId(Prefs& prefs) {
    const QString key = QStringLiteral("vt.guest_id");
    if (const auto stored = prefs.getString(key); stored && stored->size() >= 16) return *stored;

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
    // The cache holds it at once; a failed write only means a new id next run.
    prefs.setString(key, id);
    return id;
}

}  // namespace vt
