#include "updater/install_layout.h"

#include "updater/release_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace vt::runner {

std::optional<InstallLayout> InstallLayout::detect(const QString& appDir) {
    const QFileInfo app(appDir);
    if (!app.isDir()) return std::nullopt;
    const QDir versions(QFileInfo(app.canonicalFilePath()).absolutePath());
    if (versions.dirName() != QLatin1String("versions")) return std::nullopt;
    QDir root = versions;
    if (!root.cdUp()) return std::nullopt;
    const QFileInfo current(root.filePath(QStringLiteral("current")));
    if (!current.isSymLink()) return std::nullopt;
    // "current" must name a folder of this install's versions.
    const QFileInfo target(current.canonicalFilePath());
    if (!target.isDir() || target.absolutePath() != versions.canonicalPath()) return std::nullopt;
    return InstallLayout(root.canonicalPath());
}

QString InstallLayout::versionsDir() const { return root_ + QStringLiteral("/versions"); }
QString InstallLayout::versionDir(const QString& id) const { return versionsDir() + QLatin1Char('/') + id; }
QString InstallLayout::stagingDir() const { return root_ + QStringLiteral("/staging"); }
QString InstallLayout::currentLink() const { return root_ + QStringLiteral("/current"); }

QString InstallLayout::currentTarget() const {
    return QDir(root_).relativeFilePath(QFileInfo(currentLink()).canonicalFilePath());
}

QString InstallLayout::currentRunner() const { return currentLink() + QLatin1Char('/') + QLatin1String(kRunnerFileName); }

void InstallLayout::switchCurrent(const QString& relativeTarget) const {
    const QByteArray next = QFile::encodeName(root_ + QStringLiteral("/current.next"));
    const QByteArray link = QFile::encodeName(currentLink());
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(relativeTarget).constData(), next.constData()) != 0)
        throw UpdateError(QStringLiteral("切换到新版本失败"));
    if (std::rename(next.constData(), link.constData()) != 0) {
        ::unlink(next.constData());
        throw UpdateError(QStringLiteral("切换到新版本失败"));
    }
}

}  // namespace vt::runner
