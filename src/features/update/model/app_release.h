#pragma once
// The release manifest the training server publishes: the latest version, the lowest
// one that may still run, release notes and where each platform gets the app.

#include "core/json/reader.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vt {

enum class ReleaseKind { web, download, script, store, none };

struct PlatformRelease {
    ReleaseKind kind = ReleaseKind::none;
    std::optional<QString> url;
    QString note;
    std::optional<QString> version;  // a platform may lag behind the latest version

    // Something can be done with it: a kind other than none and an address. Opening the
    // address still keeps to the link rule (https only), which may refuse it.
    bool actionable() const;

    // "kind" (unknown or absent: none), "url", "note", "version"; a key of another type fails.
    static PlatformRelease fromJson(const json::Obj& r);
    bool operator==(const PlatformRelease&) const = default;
};

struct AppRelease {
    QString version = QStringLiteral("0.0.0");
    int build = 0;
    QString minSupported = QStringLiteral("0.0.0");
    QString publishedAt;
    std::vector<QString> notes;
    std::map<QString, PlatformRelease> platforms;

    std::optional<PlatformRelease> forPlatform(const QString& id) const;

    // A present key of the wrong type, or a platform entry that is not an object, fails
    // the whole manifest.
    static AppRelease fromJson(const json::Obj& r);
    bool operator==(const AppRelease&) const = default;
};

// The install command of a script entry, shown for the player to paste; the app never runs it.
QString macInstallCommand(const QString& url);

// −1, 0 or 1. Versions are cut at "."; each segment keeps only its digits (none counts as
// 0) and missing segments count as 0; the builds decide between equal versions.
int compareVersion(const QString& a, const QString& b, int buildA = 0, int buildB = 0);

}  // namespace vt
