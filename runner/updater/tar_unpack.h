#pragma once
// Unpacks a checked release archive (POSIX ustar): regular files and folders only,
// every name relative and plain, into a folder that must not exist yet. Every write is
// checked, every file and folder reaches the disk before this returns, and each file is
// read back at its size: a full disk ends in an error, never in a short file.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <sys/types.h>

class QFile;

namespace vt::runner {

// How bytes reach a file; tests and fuzzing put failures in between. Each behaves like
// the system call of its name: -1 with errno set on failure.
struct UnpackIo {
    std::function<ssize_t(int fd, const char* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
};

// The names of the files written, in archive order. Reads `archive` (open, from its start)
// without reopening it by name. Throws UpdateError on anything else in the archive (links,
// devices, names that climb out, duplicates, a bad header) and on a failed write, with
// "磁盘空间不够" when the disk is full; what was written so far stays for the caller to remove.
// Folders get mode 0755 and files 0644 or 0755, whatever the umask.
QStringList unpackTar(QFile& archive, const QString& destination, const UnpackIo& io = {});
QStringList unpackTar(const QString& archivePath, const QString& destination, const UnpackIo& io = {});

// Makes a folder's entries durable: fsync of the folder itself.
bool syncFolder(const QString& path);

}  // namespace vt::runner
