#pragma once
// A new version proves itself by starting: the switch to it is a trial until its window
// shows. A start that finds a trial already tried and never confirmed goes back to the
// version before it; a start that finds "current" dangling points it at a whole version.

#include "updater/install_layout.h"

#include <QString>

#include <functional>
#include <optional>

namespace vt::runner {

// The trial of one switch, kept in the install's "trial" file.
struct Trial {
    enum class State { installed, started, good };
    QString version;   // "versions/0.3.25+31": the folder switched to
    QString previous;  // the folder that was current before
    State state = State::installed;
    QString installer;  // the folder of the copy that installed it, still running meanwhile
    bool operator==(const Trial&) const = default;
};

std::optional<Trial> readTrial(const InstallLayout& layout);
// Written whole or not at all. Throws UpdateError.
void writeTrial(const InstallLayout& layout, const Trial& trial);
void removeTrial(const InstallLayout& layout);

enum class StartAction { run, quit };

// Run once at start-up, before the window, by the copy of the app in `appDir`. Under the
// update lock: points a dangling "current" at the newest whole version, takes back a
// trial that was started and never confirmed, ends a confirmed one (keeping only the
// current and the previous version), and clears what an interrupted update left in
// staging. `quit` when this copy is the version taken back and `relaunch` started the one
// now current instead.
StartAction checkInstallAtStart(const QString& appDir, const std::function<bool(const QString& program)>& relaunch);

// The window of the copy in `appDir` is up: a trial of this version becomes good, and
// version folders other than it, the previous one and the installer's are removed.
void confirmStarted(const QString& appDir);

// Removes every version folder but `keep`.
void keepOnlyVersions(const InstallLayout& layout, const QStringList& keep);

}  // namespace vt::runner
