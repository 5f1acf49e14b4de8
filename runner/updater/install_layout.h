#pragma once
// Where an installed app lives, side by side with the versions before it:
//
//   <root>/versions/0.3.24+30/vantle, libApp.so, …
//   <root>/versions/0.3.25+31/…
//   <root>/current -> versions/0.3.25+31     (the version that starts)
//   <root>/staging/                           (downloads and unpacking in progress)
//
// The app runs from a version folder; switching is one rename of a new link over
// "current", so a start always finds one whole version.

#include <QString>

#include <optional>

namespace vt::runner {

class InstallLayout {
public:
    // The install the app in `appDir` runs from, or none (a build folder, a copy made by hand).
    static std::optional<InstallLayout> detect(const QString& appDir);

    const QString& root() const { return root_; }
    QString versionsDir() const;
    QString versionDir(const QString& id) const;
    QString stagingDir() const;
    QString currentLink() const;
    // The folder "current" names, relative to the root ("versions/0.3.24+30").
    QString currentTarget() const;
    // The runner that "current" starts.
    QString currentRunner() const;

    // Points "current" at `relativeTarget` with one atomic rename. Throws UpdateError.
    void switchCurrent(const QString& relativeTarget) const;

private:
    explicit InstallLayout(QString root) : root_(std::move(root)) {}
    QString root_;
};

inline constexpr const char* kRunnerFileName = "vantle";

}  // namespace vt::runner
