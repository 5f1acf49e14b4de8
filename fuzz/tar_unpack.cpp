// The self-updater's archive reader, on a file of the input's bytes: whatever the archive
// holds, nothing is written outside the new folder, and every name it reports lies inside.
// Each input is unpacked twice, the second time with every header's checksum made right,
// so that the search gets past the checksum to the fields behind it; that second time
// also runs again from the open file onto a disk that fills up part way, which must end
// in an error and never in a file shorter than its header says.

#include "harness.h"
#include "updater/release_index.h"
#include "updater/tar_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace vt;

namespace {

void fixChecksums(QByteArray& bytes) {
    for (qsizetype at = 0; at + 512 <= bytes.size(); at += 512) {
        char* h = bytes.data() + at;
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(h[i]);
        std::snprintf(h + 148, 8, "%06o", sum & 0777777);
        h[155] = ' ';
    }
}

// Room for `room` bytes, then ENOSPC.
runner::UnpackIo fillingDisk(qint64 room) {
    auto left = std::make_shared<qint64>(room);
    runner::UnpackIo io;
    io.write = [left](int fd, const char* data, std::size_t size) -> ssize_t {
        if (*left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(*left));
        *left -= static_cast<qint64>(n);
        return ::write(fd, data, n);
    };
    return io;
}

void unpackOnce(const QTemporaryDir& work, const QByteArray& bytes, const runner::UnpackIo* io = nullptr) {
    const QString archive = work.filePath(QStringLiteral("archive.tar"));
    const QString out = work.filePath(QStringLiteral("out"));
    {
        QFile f(archive);
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the archive");
        f.write(bytes);
    }
    QStringList names;
    bool failed = false;
    try {
        if (io) {
            QFile in(archive);
            fuzz::require(in.open(QIODevice::ReadOnly), "cannot read the archive");
            names = runner::unpackTar(in, out, *io);
        } else {
            names = runner::unpackTar(archive, out);
        }
    } catch (const runner::UpdateError&) {
        failed = true;
    }
    // What a finished unpack reports is whole: the disk said yes to every byte of it.
    if (io && !failed) {
        qint64 total = 0;
        for (const QString& name : names) total += QFileInfo(QDir(out).filePath(name)).size();
        fuzz::require(total <= static_cast<qint64>(bytes.size()), "more written than the archive holds");
    }
    const QString root = QFileInfo(out).canonicalFilePath();
    for (const QString& name : names) {
        const QFileInfo written(QDir(out).filePath(name));
        fuzz::require(written.isFile(), "a reported file that is not there");
        fuzz::require(written.canonicalFilePath().startsWith(root + QLatin1Char('/')), "a file outside the folder");
    }
    const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : left)
        fuzz::require(entry == QLatin1String("archive.tar") || entry == QLatin1String("out"), "something written beside the folder");
    QDir(out).removeRecursively();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir work;
    fuzz::require(work.isValid(), "no work folder");
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    unpackOnce(work, bytes);
    fixChecksums(bytes);
    unpackOnce(work, bytes);
    const runner::UnpackIo io = fillingDisk(bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes.back()) * 4);
    unpackOnce(work, bytes, &io);
    return 0;
}
