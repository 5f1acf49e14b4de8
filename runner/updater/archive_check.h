#pragma once
// Checks a release against its index entry: the Ed25519 signature of the release
// statement before anything is downloaded, then the downloaded archive's size and
// SHA-256 (and the signature again) before anything of it is unpacked.

#include "updater/release_index.h"

class QFile;

namespace vt::runner {

// Throws UpdateError when the entry's signature does not hold under `publicKey`.
void checkEntrySignature(const QString& platform, const IndexEntry& entry, const QByteArray& publicKey);

// Reads `file` (open) from its start. Throws UpdateError naming what does not match.
void checkArchive(QFile& file, const QString& platform, const IndexEntry& entry, const QByteArray& publicKey);
void checkArchive(const QString& path, const QString& platform, const IndexEntry& entry, const QByteArray& publicKey);

// True when `signature` is a valid Ed25519 signature of `message` under the 32-byte key.
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

}  // namespace vt::runner
