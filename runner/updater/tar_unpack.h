#pragma once
// Unpacks a checked release archive (POSIX ustar): regular files and folders only,
// every name relative and plain, into a folder that must not exist yet.

#include <QString>
#include <QStringList>

namespace vt::runner {

// The names of the files written, in archive order. Throws UpdateError on anything
// else in the archive (links, devices, names that climb out, duplicates, a bad header);
// what was written so far stays for the caller to remove.
QStringList unpackTar(const QString& archivePath, const QString& destination);

}  // namespace vt::runner
