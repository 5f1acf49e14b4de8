#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vt::runner {

namespace {

void setAsideIfOversized(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= kMaxSettingsBytes) return;
    const QString aside = file + QStringLiteral(".damaged");
    QFile::remove(aside);
    // A move, not a copy: a file this size is not read again.
    if (!QFile::rename(file, aside)) QFile::remove(file);
    else QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

SettingsOpener settingsFile(QString file, QSettings::Format format) {
    return [file, format] {
        setAsideIfOversized(file);
        return std::make_unique<QSettings>(file, format);
    };
}

SettingsOpener nativeSettings() {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return [] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantle"),
                                           QStringLiteral("Vantle"));
    };
#else
    // Where the native store keeps this app's file here, opened by name to check its size first.
    return settingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Vantle/Vantle.conf"));
#endif
}

}  // namespace vt::runner
