#pragma once
// The self-updater's release index: per platform the version, build, archive address,
// size, SHA-256 and Ed25519 signature of a release archive.
//
//   {"platforms": {"linux": {"version": "0.3.25", "build": 31, "url": "archives/….tar",
//                            "size": 123, "sha256": "<64 hex>", "signature": "<base64>"}}}
//
// The signature covers the signed statement below, which binds the archive's size and
// SHA-256 to the platform, version and build: an index cannot pass off an older signed
// archive as a newer release.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace vt::runner {

// Every failure of the self-updater, with a text for the player.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

struct IndexEntry {
    QString version;  // digits and dots only
    int build = 0;
    QUrl url;         // resolved against the index address
    qint64 size = 0;
    QByteArray sha256;     // 32 bytes
    QByteArray signature;  // 64 bytes

    // "0.3.25+31": the name of its version folder too.
    QString id() const { return version + QLatin1Char('+') + QString::number(build); }
};

// The entry for `platform`, or none when the index lists no such platform. Throws
// UpdateError when the index is malformed.
std::optional<IndexEntry> readIndexEntry(const QByteArray& body, const QString& platform, const QUrl& indexUrl);

// What the release's signature is made over.
QByteArray signedStatement(const QString& platform, const IndexEntry& entry);

// −1, 0 or 1 by the numbers of the dotted versions, then the builds.
int compareRelease(const QString& versionA, int buildA, const QString& versionB, int buildB);

}  // namespace vt::runner
