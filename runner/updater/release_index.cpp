/*
 * Turns the text of a release index into one shape-checked IndexEntry, builds the statement its
 * signature is made over, and puts releases in order. The helpers throw UpdateError with the name
 * of the field at fault, so a caller gets a full entry or none. The signature is decoded here but
 * not verified: that is left to the caller, who needs signedStatement() for it.
 */
#include "updater/release_index.h"

#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace vt::runner {

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kMaxArchiveBytes = 4LL << 30;

UpdateError malformed(const char* what) {
    return UpdateError(QStringLiteral("更新索引读不懂（%1）").arg(QLatin1String(what)));
}

const Json& member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) throw malformed(key);
    return *it;
}

QString text(const Json& object, const char* key) {
    const Json& v = member(object, key);
    if (!v.is_string()) throw malformed(key);
    return QString::fromStdString(v.get<std::string>());
}

qint64 whole(const Json& object, const char* key, qint64 lo, qint64 hi) {
    const Json& v = member(object, key);
    if (!v.is_number_integer() && !v.is_number_unsigned()) throw malformed(key);
    // Tested while still unsigned: 18446744073709551615 would become -1 in the signed read below.
    // A number written as 1.0 has already failed the integer test.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) throw malformed(key);
    const auto n = v.get<std::int64_t>();
    if (n < lo || n > hi) throw malformed(key);
    return n;
}

}  // namespace

std::optional<IndexEntry> readIndexEntry(const QByteArray& body, const QString& platform, const QUrl& indexUrl) {
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw malformed("json");
    const Json& platforms = member(doc, "platforms");
    if (!platforms.is_object()) throw malformed("platforms");
    const auto it = platforms.find(platform.toStdString());
    // An index that lists other platforms only is well formed, so this is no error.
    if (it == platforms.end()) return std::nullopt;
    const Json& e = *it;
    if (!e.is_object()) throw malformed("entry");

    IndexEntry entry;
    entry.version = text(e, "version");
    // One to four groups of at most nine digits: 0.3.25 fits, 1.2.3.4.5 does not. The limit also
    // keeps the numbers in compareRelease() within range.
    static const QRegularExpression versionShape(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!versionShape.match(entry.version).hasMatch()) throw malformed("version");
    entry.build = static_cast<int>(whole(e, "build", 0, 999'999'999));
    const QUrl relative(text(e, "url"), QUrl::StrictMode);
    if (!relative.isValid()) throw malformed("url");
    entry.url = indexUrl.resolved(relative);
    entry.size = whole(e, "size", 1, kMaxArchiveBytes);
    const QString hex = text(e, "sha256");
    // Needed because fromHex() skips characters it does not know instead of failing.
    static const QRegularExpression hexShape(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!hexShape.match(hex).hasMatch()) throw malformed("sha256");
    entry.sha256 = QByteArray::fromHex(hex.toLatin1());
    const auto signature = QByteArray::fromBase64Encoding(text(e, "signature").toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != 64) throw malformed("signature");
    entry.signature = signature.decoded;
    return entry;
}

// Must match byte for byte what was signed, down to the last newline. The digest is written in
// lower case whatever case the index used.
QByteArray signedStatement(const QString& platform, const IndexEntry& entry) {
    return QStringLiteral("vantle-release\n%1\n%2\n%3\n%4\n%5\n")
        .arg(platform, entry.version, QString::number(entry.build), QString::number(entry.size),
             QString::fromLatin1(entry.sha256.toHex()))
        .toUtf8();
}

// Parts compare as numbers, so 0.3.9 comes before 0.3.10, and a part that is absent counts as 0,
// so 1.2 equals 1.2.0 and the build decides.
int compareRelease(const QString& versionA, int buildA, const QString& versionB, int buildB) {
    const QStringList a = versionA.split(QLatin1Char('.'));
    const QStringList b = versionB.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i].toLongLong() : 0;
        const qint64 y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    if (buildA != buildB) return buildA < buildB ? -1 : 1;
    return 0;
}

}  // namespace vt::runner
