#pragma once
// Where an installed app lives, side by side with the versions before it:
//
//   <root>/versions/0.3.24+30/vantle, libApp.so, …
//   <root>/versions/0.3.25+31/…
//   <root>/current -> versions/0.3.25+31     (the version that starts)
//   <root>/staging/                           (downloads and unpacking in progress, 0700)
//   <root>/update.lock                        (held by the one updater at work)
//   <root>/trial                              (a switch the new version has not yet confirmed)
//
// The app runs from a version folder; a version folder, once made, is never written
// again. A new release goes into a fresh folder and switching is one rename of a new link
// over "current", so a start always finds one whole version.

#include <QString>

#include <QStringList>

#include <memory>
#include <optional>

class QLockFile;

namespace vt::runner {

class InstallLayout {
public:
    // The install the app in `appDir` runs from, or none (a build folder, a copy made by hand).
    static std::optional<InstallLayout> detect(const QString& appDir);
    // The install whose versions folder holds `appDir`, whether or not "current" is whole.
    static std::optional<InstallLayout> around(const QString& appDir);

    const QString& root() const { return root_; }
    QString versionsDir() const;
    QString versionDir(const QString& id) const;
    QString stagingDir() const;
    QString currentLink() const;
    // The folder "current" names, relative to the root ("versions/0.3.24+30").
    QString currentTarget() const;
    // The runner that "current" starts.
    QString currentRunner() const;
    // The names of the version folders that hold a runner, oldest release first.
    QStringList versions() const;
    // A folder name for release `id` that nothing uses yet: `id`, else `id`-2, -3, ….
    QString freshVersionName(const QString& id) const;
    // The staging folder, made 0700 whatever the umask. Throws UpdateError.
    QString makeStaging() const;

    // Points "current" at `relativeTarget` with one atomic rename. Throws UpdateError.
    void switchCurrent(const QString& relativeTarget) const;

private:
    explicit InstallLayout(QString root) : root_(std::move(root)) {}
    QString root_;
};

// One updater at a time across every running copy of the app: a lock file in the
// install's root, given up with this object (or when its process ends).
class UpdateLock {
public:
    // Locked, or none when another process holds it.
    static std::unique_ptr<UpdateLock> tryTake(const InstallLayout& layout);
    ~UpdateLock();

private:
    explicit UpdateLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> file_;
};

inline constexpr const char* kRunnerFileName = "vantle";

}  // namespace vt::runner
