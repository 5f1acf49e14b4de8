// The self-updater's release index: an entry it hands on has the shape its checks rely on.

#include "harness.h"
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
    }
    return 0;
}
