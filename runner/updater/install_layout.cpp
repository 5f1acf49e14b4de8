/*
 * Finds an install's root from the folder of a running copy and manages what lies in it: the
 * version folders, the "current" link, the staging folder and the update lock. Switching versions
 * replaces only the link and leaves the version folders untouched. UpdateLock keeps two copies
 * from holding the same install's lock at once, and lets go when the object is destroyed.
 */
#include "updater/install_layout.h"

#include "updater/release_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::runner {

// Accepts only an install whose "current" link is intact. A copy started through /x/current
// resolves to /x/versions/0.3.25+31, whose parent must be named "versions", and the root is then
// /x.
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
    // A dangling link has an empty canonical path and fails isDir. The second test wants the
    // target directly inside this same versions folder, not nested deeper or in another install.
    if (!target.isDir() || target.absolutePath() != versions.canonicalPath()) return std::nullopt;
    return InstallLayout(root.canonicalPath());
}

// The looser form of detect: it never looks at "current", so it still finds an install whose link
// is broken or missing.
std::optional<InstallLayout> InstallLayout::around(const QString& appDir) {
    const QFileInfo app(appDir);
    if (!app.isDir()) return std::nullopt;
    QDir root(QFileInfo(app.canonicalFilePath()).absolutePath());
    if (root.dirName() != QLatin1String("versions") || !root.cdUp()) return std::nullopt;
    return InstallLayout(root.canonicalPath());
}

QString InstallLayout::versionsDir() const { return root_ + QStringLiteral("/versions"); }
QString InstallLayout::versionDir(const QString& id) const { return versionsDir() + QLatin1Char('/') + id; }
QString InstallLayout::stagingDir() const { return root_ + QStringLiteral("/staging"); }
QString InstallLayout::currentLink() const { return root_ + QStringLiteral("/current"); }

// Gives the "versions/<name>" form with all links resolved. For a dangling link the result is
// empty, which matches no version.
QString InstallLayout::currentTarget() const {
    return QDir(root_).relativeFilePath(QFileInfo(currentLink()).canonicalFilePath());
}

QString InstallLayout::currentRunner() const { return currentLink() + QLatin1Char('/') + QLatin1String(kRunnerFileName); }

QStringList InstallLayout::versions() const {
    QStringList out;
    for (const QString& name : QDir(versionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        // A folder counts as a version only with an executable runner in it, so an incomplete one
        // is not offered as a switch target.
        if (QFileInfo(versionDir(name) + QLatin1Char('/') + QLatin1String(kRunnerFileName)).isExecutable()) out << name;
    }
    // "0.3.25+31-2": the release before the dash, then the copy's number.
    auto key = [](const QString& name) {
        // "0.3.25+31-2" becomes ("0.3.25", 31, 2) and plain "0.3.25+31" becomes ("0.3.25", 31, 0),
        // so the first copy sorts before its later ones. Missing or non-numeric parts count as 0.
        const qsizetype plus = name.indexOf(QLatin1Char('+'));
        const QString version = plus < 0 ? name : name.left(plus);
        const QStringList rest = (plus < 0 ? QString() : name.mid(plus + 1)).split(QLatin1Char('-'));
        return std::tuple(version, rest.value(0).toInt(), rest.value(1).toInt());
    };
    std::sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
        const auto [va, ba, ca] = key(a);
        const auto [vb, bb, cb] = key(b);
        if (const int c = compareRelease(va, ba, vb, bb); c != 0) return c < 0;
        return ca < cb;
    });
    return out;
}

QString InstallLayout::freshVersionName(const QString& id) const {
    QString name = id;
    // If the plain id is taken, tries id-2, then id-3 and so on. exists() follows links and
    // reports a dangling one as absent, hence the separate isSymLink test.
    for (int copy = 2; QFileInfo(versionDir(name)).exists() || QFileInfo(versionDir(name)).isSymLink(); ++copy)
        name = id + QLatin1Char('-') + QString::number(copy);
    return name;
}

QString InstallLayout::makeStaging() const {
    const QString dir = stagingDir();
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) throw UpdateError(QStringLiteral("准备下载目录失败"));
    struct stat st {};
    // EEXIST above may also mean a file or a link. lstat does not follow links, so only a real
    // folder passes, and chmod then narrows one that existed with wider permissions.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::chmod(path.constData(), 0700) != 0)
        throw UpdateError(QStringLiteral("准备下载目录失败"));
    return dir;
}

void InstallLayout::switchCurrent(const QString& relativeTarget) const {
    // The new link is built under this side name, cleared first because a leftover from an
    // interrupted switch would make symlink fail.
    const QByteArray next = QFile::encodeName(root_ + QStringLiteral("/current.next"));
    const QByteArray link = QFile::encodeName(currentLink());
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(relativeTarget).constData(), next.constData()) != 0)
        throw UpdateError(QStringLiteral("切换到新版本失败"));
    // rename replaces the old link in one step, so another process sees either the old "current"
    // or the new one, never none.
    if (std::rename(next.constData(), link.constData()) != 0) {
        ::unlink(next.constData());
        throw UpdateError(QStringLiteral("切换到新版本失败"));
    }
    // The switch holds across a power cut only once the root folder is on disk.
    if (const int fd = ::open(QFile::encodeName(root_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

UpdateLock::UpdateLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}
UpdateLock::~UpdateLock() = default;

std::unique_ptr<UpdateLock> UpdateLock::tryTake(const InstallLayout& layout) {
    auto file = std::make_unique<QLockFile>(layout.root() + QStringLiteral("/update.lock"));
    // Held through a long download: only a holder that is no longer running frees it.
    file->setStaleLockTime(0);
    // Does not wait: null comes back at once when another holder has the lock or the lock file
    // cannot be created.
    if (!file->tryLock(0)) return nullptr;
    return std::unique_ptr<UpdateLock>(new UpdateLock(std::move(file)));
}

}  // namespace vt::runner
