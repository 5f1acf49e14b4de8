/*
 * Turns the manifest JSON into plain value types and puts versions in order. Parsing goes top
 * down: AppRelease::fromJson reads the top-level keys and hands each platform entry to
 * PlatformRelease::fromJson. Version strings are stored as received and only cut into digits when
 * compareVersion looks at two of them.
 */
#include "features/update/model/app_release.h"

#include <QStringList>

namespace vt {

namespace {

// The match is exact and case-sensitive: "Web" gives none, and actionable() then turns the entry
// down even if it has an address.
ReleaseKind kindOf(const std::optional<QString>& text) {
    if (!text) return ReleaseKind::none;
    if (*text == QLatin1String("web")) return ReleaseKind::web;
    if (*text == QLatin1String("download")) return ReleaseKind::download;
    if (*text == QLatin1String("script")) return ReleaseKind::script;
    if (*text == QLatin1String("store")) return ReleaseKind::store;
    return ReleaseKind::none;
}

// A JSON value as text: strings as they are, anything else (null too) as JSON.
QString textForm(const json::Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    return QString::fromStdString(j.dump());
}

// The digits of one segment, without leading zeros; "" stands for 0.
QString segmentDigits(const QString& segment) {
    // Other characters drop out and the digits around them join: "3-rc2" gives "32", "007" gives
    // "7" and "000" gives "".
    QString digits;
    for (const QChar c : segment) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0')) ++first;
    return digits.mid(first);
}

// Compares two digit strings without leading zeros by value, however long they are.
int compareDigits(const QString& a, const QString& b) {
    // With no leading zeros, more digits mean a larger number: "10" beats "9" by length, where a
    // text compare would put it lower. Nothing is converted to an integer, so nothing can
    // overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

bool PlatformRelease::actionable() const { return kind != ReleaseKind::none && url && !url->isEmpty(); }

PlatformRelease PlatformRelease::fromJson(const json::Obj& r) {
    PlatformRelease p;
    p.kind = kindOf(r.maybe<QString>("kind"));
    p.url = r.maybe<QString>("url");
    p.note = r.opt<QString>("note", QString());
    p.version = r.maybe<QString>("version");
    return p;
}

std::optional<PlatformRelease> AppRelease::forPlatform(const QString& id) const {
    const auto it = platforms.find(id);
    if (it == platforms.end()) return std::nullopt;
    return it->second;
}

AppRelease AppRelease::fromJson(const json::Obj& r) {
    AppRelease a;
    // Without "latest" the defaults 0.0.0 and build 0 stand, which rank below any version with a
    // non-zero digit, so such a manifest leads to no offer for an app with one.
    if (const auto latest = r.maybe<json::Obj>("latest")) {
        a.version = latest->opt<QString>("version", QStringLiteral("0.0.0"));
        a.build = latest->opt<int>("build", 0);
    }
    a.minSupported = r.opt<QString>("min_supported", QStringLiteral("0.0.0"));
    a.publishedAt = r.opt<QString>("published_at", QString());
    if (const auto notes = r.tolerant("notes")) {
        for (const json::Value& e : notes->list<json::Value>()) a.notes.push_back(textForm(e.raw()));
    }
    if (const auto platforms = r.maybe<json::Obj>("platforms")) {
        platforms->each([&a](const std::string& key, const json::Value& value) {
            a.platforms[QString::fromStdString(key)] = PlatformRelease::fromJson(value.obj());
        });
    }
    return a;
}

QString macInstallCommand(const QString& url) { return QStringLiteral("/bin/bash -c \"$(curl -fsSL %1)\"").arg(url); }

int compareVersion(const QString& a, const QString& b, int buildA, int buildB) {
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    // The first segment that differs decides: 0.3.24 beats 0.3.9 because 24 > 9, and the builds
    // are not looked at. "1.2" and "1.2.0" tie, as the missing segment is "" and so is the
    // stripped "0".
    for (qsizetype i = 0; i < n; ++i) {
        const QString da = i < pa.size() ? segmentDigits(pa[i]) : QString();
        const QString db = i < pb.size() ? segmentDigits(pb[i]) : QString();
        if (const int c = compareDigits(da, db); c != 0) return c;
    }
    if (buildA != buildB) return buildA < buildB ? -1 : 1;
    return 0;
}

}  // namespace vt
