#pragma once
// Checks a downloaded release archive against its index entry before anything of it is
// unpacked: its size, its SHA-256, and the Ed25519 signature of the release statement.

#include "updater/release_index.h"

namespace vt::runner {

// Throws UpdateError naming what does not match.
void checkArchive(const QString& path, const QString& platform, const IndexEntry& entry, const QByteArray& publicKey);

// True when `signature` is a valid Ed25519 signature of `message` under the 32-byte key.
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

}  // namespace vt::runner
