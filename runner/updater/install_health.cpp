/*
 * Carries a version switch through its trial, with the state kept between runs in a small JSON
 * file in the install root. checkInstallAtStart turns installed into started, confirmStarted turns
 * started into good, and a later start removes the file. A start that still finds started switches
 * back to the previous version. The check has to come before the confirmation in a run, because
 * confirmStarted ignores a trial that is not yet started.
 */
#include "updater/install_health.h"

#include "updater/release_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace vt::runner {

namespace {

Q_LOGGING_CATEGORY(lcInstall, "vt.runner.install")

using Json = nlohmann::ordered_json;

QString trialPath(const InstallLayout& layout) { return layout.root() + QStringLiteral("/trial"); }

const char* stateName(Trial::State s) {
    switch (s) {
    case Trial::State::installed: return "installed";
    case Trial::State::started: return "started";
    case Trial::State::good: return "good";
    }
    return "installed";
}

// "versions/<name>" of a folder that holds a runner, or none.
bool isWholeVersion(const InstallLayout& layout, const QString& relative) {
    if (!relative.startsWith(QLatin1String("versions/"))) return false;
    // Skips the nine characters of "versions/", so "versions/0.3.25+31" gives "0.3.25+31". A
    // deeper path such as "versions/a/b" is refused by the slash test.
    const QString name = relative.mid(9);
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && layout.versions().contains(name);
}

// The canonical path resolves links, so a copy started through "current" still yields its real
// folder, such as "versions/0.3.25+31", comparable with the trial's fields.
QString relativeOf(const InstallLayout& layout, const QString& appDir) {
    return QDir(layout.root()).relativeFilePath(QFileInfo(appDir).canonicalFilePath());
}

// A missing "current" counts as dangling, and so does a link whose target exists but is not a
// version folder with an executable runner.
bool currentDangles(const InstallLayout& layout) {
    const QFileInfo current(layout.currentLink());
    if (!current.isSymLink()) return !current.exists();  // a plain folder there is someone's own
    return !isWholeVersion(layout, layout.currentTarget());
}

}  // namespace

std::optional<Trial> readTrial(const InstallLayout& layout) {
    QFile f(trialPath(layout));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray body = f.read(4096);
    // The final false makes parse return a discarded value instead of throwing, so a damaged trial
    // file reads as no trial at all.
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto text = [&doc](const char* key) {
        const auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    Trial t;
    t.version = text("version");
    t.previous = text("previous");
    t.installer = text("installer");
    const QString state = text("state");
    if (state == QLatin1String("started")) t.state = Trial::State::started;
    else if (state == QLatin1String("good")) t.state = Trial::State::good;
    else if (state != QLatin1String("installed")) return std::nullopt;
    // Going back needs both folders. The installer may be empty, as it only adds one more folder
    // to keep.
    if (t.version.isEmpty() || t.previous.isEmpty()) return std::nullopt;
    return t;
}

void writeTrial(const InstallLayout& layout, const Trial& trial) {
    QSaveFile f(trialPath(layout));
    const Json doc{{"version", trial.version.toStdString()},
                   {"previous", trial.previous.toStdString()},
                   {"state", stateName(trial.state)},
                   {"installer", trial.installer.toStdString()}};
    const std::string text = doc.dump();
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) != qint64(text.size()) ||
        !f.commit())
        throw UpdateError(QStringLiteral("记录新版本状态失败"));
}

void removeTrial(const InstallLayout& layout) { QFile::remove(trialPath(layout)); }

// Entries of keep have the form "versions/<name>"; a bare name would match nothing and its folder
// would go. A folder that cannot be removed is logged and the rest still follow.
void keepOnlyVersions(const InstallLayout& layout, const QStringList& keep) {
    for (const QString& name : QDir(layout.versionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (keep.contains(QStringLiteral("versions/") + name)) continue;
        if (!QDir(layout.versionDir(name)).removeRecursively()) qCWarning(lcInstall) << "could not remove" << name;
    }
}

StartAction checkInstallAtStart(const QString& appDir, const std::function<bool(const QString& program)>& relaunch) {
    const auto layout = InstallLayout::around(appDir);
    // Uses around, not detect, because detect refuses an install whose "current" is broken, and
    // that is one of the things repaired here.
    if (!layout) return StartAction::run;
    // Another copy is updating: what looks half-done is its work in progress.
    const auto lock = UpdateLock::tryTake(*layout);
    if (!lock) return StartAction::run;

    const QString self = relativeOf(*layout, appDir);
    auto trial = readTrial(*layout);
    if (currentDangles(*layout)) {
        // Sorted oldest first, so last() is the newest. With 0.3.24+30 and 0.3.25+31 present and
        // the latter an unconfirmed trial, 0.3.24+30 is chosen. If the trial's folder is the only
        // one, it stays in the list, as there is nothing else to point at.
        QStringList whole = layout->versions();
        // A version that never confirmed a start is the last choice.
        if (trial && trial->state != Trial::State::good && whole.size() > 1)
            whole.removeAll(trial->version.mid(9));
        if (!whole.isEmpty()) {
            try {
                layout->switchCurrent(QStringLiteral("versions/") + whole.last());
                qCWarning(lcInstall) << "current pointed nowhere; now" << whole.last();
            } catch (const UpdateError&) {
                qCWarning(lcInstall) << "could not repair current";
            }
        }
    }

    StartAction action = StartAction::run;
    if (trial) {
        // Read after the repair above, so a trial whose version the repair moved away from is
        // dropped here.
        const QString current = layout->currentTarget();
        if (trial->version != current) {
            removeTrial(*layout);  // switched away since
        } else if (trial->state == Trial::State::installed) {
            // Marked before any window exists: a crash from here until confirmStarted leaves
            // "started" on disk for the next start to find.
            trial->state = Trial::State::started;
            try {
                writeTrial(*layout, *trial);
            } catch (const UpdateError&) {
                qCWarning(lcInstall) << "could not mark the trial started";
            }
        } else if (trial->state == Trial::State::started) {
            // Tried once and never came up: the version before it takes over again.
            if (isWholeVersion(*layout, trial->previous)) {
                try {
                    // The link moves before the trial file goes. If the switch throws, the trial
                    // stays as started and the next start tries again.
                    layout->switchCurrent(trial->previous);
                    removeTrial(*layout);
                    qCWarning(lcInstall) << trial->version << "never confirmed its start; back to" << trial->previous;
                    // Only a copy that is itself the withdrawn version needs replacing. Any other
                    // copy runs on, and so does this one if the relaunch fails.
                    if (self == trial->version && relaunch && relaunch(layout->currentRunner())) action = StartAction::quit;
                } catch (const UpdateError&) {
                    qCWarning(lcInstall) << "could not go back to" << trial->previous;
                }
            }
        } else {
            // The installer has gone by now; this copy still runs.
            keepOnlyVersions(*layout, {trial->version, trial->previous, self});
            removeTrial(*layout);
        }
    }

    // Half-done downloads and unpacks of an update that was cut short.
    const QDir staging(layout->stagingDir());
    for (const QString& name : staging.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = staging.filePath(name);
        // isDir follows links, so a link to a folder is told apart and removed as a link, leaving
        // the folder it points to alone.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
    return action;
}

void confirmStarted(const QString& appDir) {
    const auto layout = InstallLayout::around(appDir);
    if (!layout) return;
    auto trial = readTrial(*layout);
    if (!trial || trial->state != Trial::State::started) return;
    // Both must name this copy: an older copy showing its window must not confirm someone else's
    // trial, nor may a version that "current" has since left confirm its own.
    if (trial->version != relativeOf(*layout, appDir) || trial->version != layout->currentTarget()) return;
    trial->state = Trial::State::good;
    try {
        writeTrial(*layout, *trial);
    } catch (const UpdateError&) {
        qCWarning(lcInstall) << "could not confirm the start";
        // Without the good mark on disk the next start will go back to the previous version, so no
        // folder is removed yet.
        return;
    }
    // This version and the one before it: enough to go back once.
    keepOnlyVersions(*layout, {trial->version, trial->previous, trial->installer});
}

}  // namespace vt::runner
