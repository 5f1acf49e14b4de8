// The self-updater's release index: an entry it hands on has the shape its checks rely on,
// and no entry's signature holds under a key whose private half nobody has.

#include "harness.h"
#include "updater/archive_check.h"
#include "updater/release_index.h"

using namespace vt;
using runner::IndexEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QUrl indexUrl(QStringLiteral("https://static.example.com/vantle/app-archive.json"));
    for (const char* platform : {"linux", "macos", "windows"}) {
        std::optional<IndexEntry> entry;
        try {
            entry = runner::readIndexEntry(body, QString::fromLatin1(platform), indexUrl);
        } catch (const runner::UpdateError&) {
            continue;
        }
        if (!entry) continue;
        fuzz::require(entry->sha256.size() == 32, "a digest that is not 32 bytes");
        fuzz::require(entry->signature.size() == 64, "a signature that is not 64 bytes");
        fuzz::require(entry->size > 0, "an empty archive");
        fuzz::require(entry->build >= 0, "a negative build");
        fuzz::require(entry->url.isValid(), "an archive without an address");
        fuzz::require(runner::compareRelease(entry->version, entry->build, entry->version, entry->build) == 0,
                      "a release differs from itself");
        const int order = runner::compareRelease(entry->version, entry->build, QStringLiteral("0.3.24"), 30);
        fuzz::require(order == -runner::compareRelease(QStringLiteral("0.3.24"), 30, entry->version, entry->build),
                      "releases compare differently each way");
        (void)runner::signedStatement(QString::fromLatin1(platform), *entry);
        // A key whose private half was thrown away the moment it was made.
        static const QByteArray key = QByteArray::fromHex("af0d66fcadef31bb24c371e070c2c84037936243c59ceed94934e893cdc26296");
        bool holds = true;
        try {
            runner::checkEntrySignature(QString::fromLatin1(platform), *entry, key);
        } catch (const runner::UpdateError&) {
            holds = false;
        }
        fuzz::require(!holds, "a signature that holds without the signing key");
    }
    return 0;
}
